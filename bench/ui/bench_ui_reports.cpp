// PDF reports of long examinations, as the operator starts them: the longest the GUI thread was
// held from the start to the report written (a timer-like loop on the GUI thread noting the longest
// turn). The web engine's own turns are in every figure; a report of short documents, made first
// (it also loads the web engine), gives the part that is the engine's.
//
// The group "report_fmd": the documents table's PDF reports of three unread 10-minute FMD
// examinations (read on a worker, then laid out), and the GUI thread's time to fill one such
// document's report (values and plots drawn; the plots are encoded on the report's worker). The
// web engine is first started as the program starts it while idle after login, in the report
// writer's own process (the GUI thread's longest turn meanwhile, the time, the memory it adds to
// the program's process and the writer's own); then the session's first report, of one document,
// and the report of all three.
//
// The group "report_carotid": the carotid study report of a study holding three 10-minute
// stiffness-and-IMT cine-loops, an IMT and a plaque document, as the study sheet starts it (its
// documents unread).

#include "AnalysisScreenBench.h"
#include "LongFmdDocument.h"

#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "LMVDatabase.h"
#include "LMVGraphValues.h"
#include "LMVOrvella.h"
#include "LMVPluginInterface.h"
#include "PermissionHook.h"
#include "ReportGenerator.h"
#include "ResidentMemory.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "TagsQueryFilter.h"
#include "TimedList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPluginLoader>
#include <QPointF>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

const double kMinutes = bench::pick(10.0, 1.0);
constexpr double kFps = 30;
constexpr int kLongDocuments = 3;
constexpr double kBlockTargetMs = 100;
// The first report of a session, its web engine started while the program was idle after login.
constexpr double kFirstBlockTargetMs = 150;

// A process's resident memory in MB; -1 when it cannot be read.
double residentMbOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/statm").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// Runs the event loop until `done` holds or `timeoutMs` pass, noting the GUI thread's longest turn
// in `longest`; false on the timeout.
bool runNoting(const std::function<bool()> &done, int timeoutMs, QElapsedTimer &turn, double *longest)
{
    QElapsedTimer whole;
    whole.start();
    while (!done()) {
        if (whole.elapsed() > timeoutMs)
            return false;
        turn.restart();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        *longest = qMax(*longest, turn.nsecsElapsed() / 1e6);
    }
    return true;
}

// --- FMD: the documents table's PDF reports ----------------------------------------------------

const char *kPdfBar = R"(
import QtQuick 2.15
import "qrc:/qml"
Item {
    property alias bar: bar
    property alias table: table
    width: 1024
    height: 50
    QtObject {
        id: table
        property var studies: []
        property var selection: ({})
        property var plugin: null
        property var currentStudy: null
        property var currentPlugin: null
        property int currentDocumentID: -1
        property var currentDocument: null
        property int selectedCount: 1
        property int rowCount: 1
        function currentDocumentLoaded() { return false }
        function getSelectedDocumentsAndStudiesIds() { return selection }
        function getStudyAndPlugin(studyId) {
            for (var i = 0; i < studies.length; ++i)
                if (studies[i].id === Number(studyId))
                    return { "study": studies[i], "plugin": plugin }
            return null
        }
    }
    DocumentsTableButtons { id: bar; documentsTable: table }
}
)";

} // namespace

LMV_UI_BENCH(78, "report_fmd")
{
    const QString prefix = QStringLiteral("report_fmd_%1x10min_unread_").arg(kLongDocuments);
    const QString target = QStringLiteral("< %1 ms").arg(kBlockTargetMs);
    const UiFigure failed{prefix + QStringLiteral("pdf_gui_block_ms"), -1, QStringLiteral("ms"), true, false, target};
    AnalysisScreenBench bench("report_fmd");
    if (!bench.ok())
        return {failed};
    QPluginLoader library(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    LMVPluginInterface *module = nullptr;
    QObject *fmd = loadModule(bench, library, &module);
    if (!fmd)
        return {failed};
    int studyId = -1;
    QVariantList documentIds;
    QString error;
    if (!storeLongFmdDocuments(fmd, kMinutes, kLongDocuments, &studyId, &documentIds, &error)) {
        std::fprintf(stderr, "report_fmd: %s\n", qPrintable(error));
        return {failed};
    }
    malloc_trim(0);
    QList<UiFigure> figures;

    // The GUI thread's part of one report: its values and plots, the document already read.
    {
        StudyEntity study;
        if (!study.loadWithFactory(fmd, studyId))
            return {failed};
        StudyDocument *document = study.getDocumentFromId(documentIds.first().toInt());
        if (!document || !document->load(document->id()))
            return {failed};
        QList<double> fills;
        for (int i = 0; i < 3; ++i) {
            QTemporaryDir work;
            QVariantMap values;
            // As a report fills it: its pictures written on the report's worker.
            ReportGenerator::instance()->deferImages();
            QElapsedTimer fill;
            fill.start();
            document->fillReport(values, QDir(work.path()));
            fills << fill.nsecsElapsed() / 1e6;
            ReportGenerator::instance()->discardImages();
        }
        figures << UiFigure{QStringLiteral("report_fmd_10min_fill_gui_ms"), uiBenchMedian(fills), QStringLiteral("ms")};
    }

    // As the program after login: the web engine started while nothing else happens (the longest
    // turn is the freeze the operator may meet then, at the dashboard), and the memory it takes in
    // the program's own process and in the report writer's.
    {
        malloc_trim(0);
        const double before = residentMb();
        QElapsedTimer turn;
        turn.start();
        ReportGenerator::instance()->prepareWhenIdle();
        double longest = turn.nsecsElapsed() / 1e6;
        QElapsedTimer whole;
        whole.start();
        const bool ready = runNoting([] { return ReportGenerator::instance()->writerReady(); }, 60000, turn, &longest);
        figures << UiFigure{QStringLiteral("report_engine_start_at_idle_gui_block_ms"), ready ? longest : -1,
                            QStringLiteral("ms"), true, ready && longest < kBlockTargetMs, target};
        figures << UiFigure{QStringLiteral("report_engine_start_at_idle_done_ms"), ready ? whole.nsecsElapsed() / 1e6 : -1,
                            QStringLiteral("ms")};
        bench.waitFor([] { return false; }, 1000);
        malloc_trim(0);
        figures << uiDifference({QStringLiteral("report_engine_start_at_idle_rss_mb"),
                                 ready ? residentMb() - before : qQNaN(), QStringLiteral("MB")});
        const double writer = residentMbOf(ReportGenerator::instance()->writerProcessId());
        figures << UiFigure{QStringLiteral("report_engine_start_at_idle_writer_rss_mb"), ready ? writer : qQNaN(),
                            QStringLiteral("MB")};
    }

    QQmlComponent component(&bench.engine());
    component.setData(kPdfBar, QUrl(QStringLiteral("bench_report_bar.qml")));
    // First one document (the first report of the session), then all of them.
    const struct {
        const char *name;
        int documents;
    } rounds[] = {{"first_pdf", 1}, {"pdf", kLongDocuments}};
    for (const auto &round : rounds) {
        StudyEntity study;
        if (!study.loadWithFactory(fmd, studyId))
            return {failed};
        std::unique_ptr<QObject> root(component.create());
        QObject *bar = child(root.get(), "bar");
        QObject *table = child(root.get(), "table");
        if (!bar || !table) {
            std::fprintf(stderr, "report_fmd: %s\n", qPrintable(component.errorString()));
            return {failed};
        }
        qobject_cast<QQuickItem *>(root.get())->setParentItem(bench.window().contentItem());
        table->setProperty("plugin", QVariant::fromValue<QObject *>(fmd));
        table->setProperty("studies", QVariantList{QVariant::fromValue<QObject *>(&study)});
        table->setProperty("selection", QVariantMap{{QString::number(studyId), documentIds.mid(0, round.documents)}});
        QDir folder(bench.filePath(QString::fromLatin1(round.name)));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        QObject *outcome = bar->findChild<QObject *>(QStringLiteral("exportCompletedDialog"));
        QElapsedTimer turn, whole;
        whole.start();
        turn.start();
        QMetaObject::invokeMethod(bar, "exportMultiplePdf", Q_ARG(QVariant, QUrl::fromLocalFile(folder.path())));
        double longest = turn.nsecsElapsed() / 1e6;
        const bool ended = runNoting([outcome] { return outcome && outcome->property("visible").toBool(); }, 300000,
                                     turn, &longest);
        const double doneMs = whole.nsecsElapsed() / 1e6;
        const bool ok = ended && outcome->property("icon").toInt() == 1
            && folder.entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == round.documents;
        if (!ok)
            std::fprintf(stderr, "report_fmd: %s failed: %s\n", round.name,
                         outcome ? qPrintable(outcome->property("text").toString()) : "no outcome");
        const bool measured = round.documents == kLongDocuments;
        const QString name = measured ? prefix + QStringLiteral("pdf") : QStringLiteral("report_fmd_10min_first_pdf");
        const double limit = measured ? kBlockTargetMs : kFirstBlockTargetMs;
        figures << UiFigure{name + QStringLiteral("_gui_block_ms"), ok ? longest : -1, QStringLiteral("ms"), true,
                            ok && longest < limit, QStringLiteral("< %1 ms").arg(limit)};
        figures << UiFigure{name + QStringLiteral("_done_ms"), ok ? doneMs : -1, QStringLiteral("ms")};
        root.reset();
        bench.waitFor([] { return false; }, 500);
        malloc_trim(0);
    }
    return figures;
}

// --- carotid: the study report ---------------------------------------------------------------------

namespace {

QVariantList wallPoints(int frame, int y)
{
    QVariantList points;
    points.reserve(150);
    for (int x = 0; x < 150; ++x)
        points << QPointF(200 + x, y + std::lround(2 * std::sin((x + frame) * 0.05)));
    return points;
}

// The carotid module's rows (its plug-in, an institute, a man born in 1958): false on failure.
bool insertCarotidRows(int *patient, int *institute)
{
    QSqlQuery q(storage::db());
    const QString stamp = QStringLiteral("2024-01-01T10:00:00.000Z");
    bool ok = q.exec(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES ('%1', 'Orvella', '1')")
                         .arg(LMVOrvella::kUuid.toString()));
    ok = ok && q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                                     "VALUES ('X240101100000002', 'Carotid clinic', '%1', '%1')").arg(stamp));
    *institute = ok ? q.lastInsertId().toInt() : -1;
    ok = ok && q.exec(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                                     "modification_date) VALUES ('P240101100000002', 'Carlo', 'Long', 'M', "
                                     "'1958-05-02', '%1', '%1')").arg(stamp));
    *patient = ok ? q.lastInsertId().toInt() : -1;
    return ok;
}

// A study of the carotid module; null on failure.
StudyEntity *makeCarotidStudy(int patient, int institute, QString *error)
{
    auto *study = new StudyEntity;
    study->setPluginUUID(LMVOrvella::kUuid.toString());
    study->setStudyType(QStringLiteral("Orvella"));
    study->setPatientId(patient);
    study->setInstituteId(institute);
    study->setCreatorId(guards::loggedUserId() > 0 ? guards::loggedUserId() : 1);
    if (!study->save()) {
        *error = QStringLiteral("the study could not be saved: ") + study->lastError();
        delete study;
        return nullptr;
    }
    return study;
}

bool addTagged(StudyEntity *study, StudyDocument *document, int tagId)
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(40, 40, 40));
    document->setPicture(QVariant::fromValue(picture));
    document->setCreatorId(study->creator_id());
    study->addDocument(document);
    return document->save()
        && TagsQueryFilter().associateTagToDocument(QString::number(tagId), QString::number(document->id()));
}

// A 10-minute cine-loop as the analysis screen saves it: the diameter and IMT series and, per
// frame, the region, both walls' LI and MA points, the calibration line and the centre points.
bool addLongStiffness(StudyEntity *study)
{
    auto *doc = new LMVCarotidDocumentStiffnessAndIMT;
    const int frames = int(std::lround(kMinutes * 60 * kFps));
    LMVGraphValues diameter, imt;
    diameter.setFps(kFps);
    imt.setFps(kFps);
    TimedList rois, li, ma, calibration, centre;
    for (TimedList *list : {&rois, &li, &ma, &calibration, &centre})
        list->setFps(kFps);
    for (int f = 0; f < frames; ++f) {
        diameter.append(6.5 + 0.4 * std::sin(f / kFps * 2 * M_PI));
        imt.append(0.7 + 0.02 * std::cos(f / 10.0));
        rois.append(QVariant::fromValue(QRectF(190, 150, 180, 200)));
        li.append(QVariantList{wallPoints(f, 180), wallPoints(f, 300)});
        ma.append(QVariantList{wallPoints(f, 172), wallPoints(f, 308)});
        calibration.append(QVariantMap{{"p0", QPointF(600, 100)}, {"p1", QPointF(600, 225)}, {"value", 10}});
        centre.append(QPointF(280, 240));
    }
    doc->setInstantDiameterValue(diameter);
    doc->setImtValue(imt);
    doc->setRoisDiameterValue(rois);
    doc->setPointsDiameterLIValue(li);
    doc->setPointsDiameterMAValue(ma);
    doc->setCalibrationLinesValue(calibration);
    doc->setCenterPointsValue(centre);
    doc->setCalibrationValue(12.5);
    doc->setEndTime(frames / kFps);
    doc->setMaxDuration(frames / kFps);
    doc->setMeanImt(0.7);
    doc->setMaxImt(0.74);
    doc->setDistension(0.8);
    doc->setDistensibility(22);
    doc->setSystolicPressure(125);
    doc->setDiastolicPressure(80);
    return addTagged(study, doc, -6);
}

} // namespace

LMV_UI_BENCH(79, "report_carotid")
{
    const QString name = QStringLiteral("report_carotid_%1x10min_unread_gui_block_ms").arg(kLongDocuments);
    const QString target = QStringLiteral("< %1 ms").arg(kBlockTargetMs);
    const UiFigure failed{name, -1, QStringLiteral("ms"), true, false, target};
    AnalysisScreenBench bench("report_carotid");
    if (!bench.ok())
        return {failed};
    LMVOrvella plugin;
    int shortId = -1, longId = -1;
    {
        QString error = QStringLiteral("the rows could not be written");
        int patient = -1, institute = -1;
        const bool rows = insertCarotidRows(&patient, &institute);
        std::unique_ptr<StudyEntity> small(rows ? makeCarotidStudy(patient, institute, &error) : nullptr);
        std::unique_ptr<StudyEntity> large(small ? makeCarotidStudy(patient, institute, &error) : nullptr);
        if (!small || !large) {
            std::fprintf(stderr, "report_carotid: %s\n", qPrintable(error));
            return {failed};
        }
        for (StudyEntity *study : {small.get(), large.get()}) {
            auto *imt = new LMVCarotidDocumentIMT;
            imt->setMeanIMT(0.68);
            imt->setMaxIMT(0.8);
            auto *plaque = new LMVCarotidDocumentPlaque;
            plaque->setStenosi(30);
            if (!addTagged(study, imt, -1) || !addTagged(study, plaque, -3)) {
                std::fprintf(stderr, "report_carotid: the documents could not be saved\n");
                return {failed};
            }
        }
        if (!addLongStiffness(large.get())) {
            std::fprintf(stderr, "report_carotid: the cine-loop could not be saved\n");
            return {failed};
        }
        const int loop = large->documentList().last()->id();
        // The copies keep the tag.
        for (int i = 1; i < kLongDocuments; ++i) {
            if (!large->duplicateDoc(&plugin, loop)) {
                std::fprintf(stderr, "report_carotid: the cine-loop could not be copied\n");
                return {failed};
            }
        }
        shortId = small->id();
        longId = large->id();
    }
    malloc_trim(0);
    QList<UiFigure> figures;
    // The short study first (the web engine is loaded then), and again: the web engine's own turns.
    const struct {
        int studyId;
        QString figure;
        bool measured;
    } rounds[] = {{shortId, QStringLiteral("report_carotid_first"), false},
                  {shortId, QStringLiteral("report_carotid_short_documents"), false},
                  {longId, QStringLiteral("report_carotid_%1x10min_unread").arg(kLongDocuments), true}};
    for (const auto &round : rounds) {
        StudyEntity study;
        if (!study.loadWithFactory(&plugin, round.studyId))
            return {failed};
        const QString pdf = bench.filePath(round.figure + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        bool ended = false, result = false;
        const auto connection = QObject::connect(&plugin, &LMVPluginInterface::exportStudyReportComplete,
                                                 [&](bool ok) { ended = true; result = ok; });
        QElapsedTimer turn, whole;
        whole.start();
        turn.start();
        const bool started = plugin.exportStudyReport(&study, QUrl::fromLocalFile(pdf));
        double longest = turn.nsecsElapsed() / 1e6;
        const bool inTime = started && runNoting([&ended] { return ended; }, 300000, turn, &longest);
        const double doneMs = whole.nsecsElapsed() / 1e6;
        QObject::disconnect(connection);
        const bool ok = inTime && result && QFile(pdf).size() > 0;
        if (!ok)
            std::fprintf(stderr, "report_carotid: %s failed\n", qPrintable(round.figure));
        figures << UiFigure{round.figure + QStringLiteral("_gui_block_ms"), ok ? longest : -1, QStringLiteral("ms"),
                            round.measured, ok && longest < kBlockTargetMs, round.measured ? target : QString()};
        figures << UiFigure{round.figure + QStringLiteral("_done_ms"), ok ? doneMs : -1, QStringLiteral("ms")};
        bench.waitFor([] { return false; }, 500);
        malloc_trim(0);
    }
    return figures;
}
