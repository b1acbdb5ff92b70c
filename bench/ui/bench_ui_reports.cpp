// PDF reports of long examinations, as the operator starts them: the longest the GUI thread was
// held from the start to the report written (a timer-like loop on the GUI thread noting the longest
// turn). The web engine's own turns are in every figure; a report of short documents, made first
// (it also loads the web engine), gives the part that is the engine's.
//
// The group "report_fmd": first the program after login, in a fresh process (this program run
// again as a child, with fresh folders) that starts as the program does and logs in, then is left
// idle at the dashboard for 12 s: the GUI thread's longest turn from the login on (and its
// processor time in it), what the program's memory grew by from the dashboard's first frame, and
// the memory of the processes it started meanwhile (the report writer and its web engine's, resident
// and proportional; none runs before a report is asked for). Then the documents table's PDF reports of three unread
// 10-minute FMD examinations (read on a worker, then laid out), and the GUI thread's time to fill
// one such document's report (values and plots drawn; the plots are encoded on the report's
// worker): the session's first report, of one document, which starts the report writer and its
// web engine in their own process, then the report of all three.
//
// The group "report_carotid": the carotid study report of a study holding three 10-minute
// stiffness-and-IMT cine-loops, an IMT and a plaque document, as the study sheet starts it (its
// documents unread).

#include "AnalysisScreenBench.h"
#include "LongFmdDocument.h"

#include "LMVInit.h"
#include "LMVProgram.h"
#include "SettingsManager.h"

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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPluginLoader>
#include <QPointF>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTranslator>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const double kMinutes = bench::pick(10.0, 1.0);
constexpr double kFps = 30;
constexpr int kLongDocuments = 3;
constexpr double kBlockTargetMs = 100;
// The first report of a session, which starts the report writer.
constexpr double kFirstBlockTargetMs = 150;
// The program after login: left idle at the dashboard for so long, in the child named so.
const int kIdleAfterLoginMs = bench::pick(12000, 3000);
constexpr const char *kLoginChildVariable = "LMV_UI_BENCH_REPORT_LOGIN_CHILD";

// A process's resident memory in MB; -1 when it cannot be read.
double residentMbOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/statm").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// A process's proportional share of memory in MB (its pages shared with others counted by share);
// -1 when it cannot be read.
double proportionalMbOf(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (pid <= 0 || !rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The memory in MB of `pid`'s descendants (0 when it has none), by `of` (resident or proportional);
// -1 when /proc cannot be read.
double descendantsMb(qint64 pid, double (*of)(qint64))
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    if (entries.isEmpty())
        return -1;
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), child);
    }
    double total = 0;
    QList<qint64> next = children.values(pid);
    while (!next.isEmpty()) {
        const qint64 child = next.takeFirst();
        // One gone meanwhile holds nothing.
        total += qMax(0.0, of(child));
        next += children.values(child);
    }
    return total;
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

// --- the program after login ----------------------------------------------------------------------

[[noreturn]] void loginChildFails(const char *what)
{
    std::fprintf(stderr, "report_fmd: after login: %s\n", what);
    std::_Exit(1);
}

QObject *screenItem(QQuickWindow *window)
{
    QObject *loader = window->findChild<QObject *>(QStringLiteral("mainLoader"));
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

// The screen of that name, once the window has drawn it; null after two minutes.
QObject *waitForScreen(QQuickWindow *window, const QString &name)
{
    if (!uiBenchWaitFor([&] { QObject *item = screenItem(window); return item && item->objectName() == name; },
                        120000, 5))
        return nullptr;
    bool swapped = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    window->update();
    const bool ok = uiBenchWaitFor([&] { return swapped; }, 10000, 5);
    QObject::disconnect(c);
    return ok ? screenItem(window) : nullptr;
}

// The child: the program started and logged in, then left idle; prints "login <name> <value>" lines.
void runLoginChild()
{
    auto *init = new LMVInit(qApp);
    auto *translator = new QTranslator(qApp);
    program::ScreenFacts screen;
    screen.size = QSize(1920, 1080);
    if (program::start(*qApp, *init, *translator, screen) != 0)
        loginChildFails("the program did not start");
    auto *window = qobject_cast<QQuickWindow *>(init->engine()->rootObjects().value(0));
    QObject *login = window ? waitForScreen(window, QStringLiteral("loginScreen")) : nullptr;
    if (!login)
        loginChildFails("no login screen");
    // The login screen's late parts come first.
    uiBenchWaitFor([] { return false; }, 1500);
    login->setProperty("userName", QStringLiteral("doziv"));
    login->setProperty("password", SettingsManager::defaultAdministratorPassword());
    TurnWatch watch;
    QElapsedTimer sinceLogin;
    watch.start();
    sinceLogin.start();
    QMetaObject::invokeMethod(login, "tryLogin");
    if (!waitForScreen(window, QStringLiteral("dashboard")))
        loginChildFails("no dashboard after the login");
    const double dashboardMb = residentMb();
    uiBenchWaitFor([&] { return sinceLogin.elapsed() >= kIdleAfterLoginMs; }, kIdleAfterLoginMs + 1000, 5);
    const double longest = watch.stop();
    const double idleMb = residentMb();
    const qint64 self = QCoreApplication::applicationPid();
    std::printf("login longest_turn %.3f\nlogin longest_turn_cpu %.3f\nlogin rss_growth %.3f\nlogin children_rss %.3f\n"
                "login children_pss %.3f\n",
                longest, watch.longestCpu(), dashboardMb >= 0 && idleMb >= 0 ? idleMb - dashboardMb : qQNaN(),
                descendantsMb(self, residentMbOf), descendantsMb(self, proportionalMbOf));
    std::fflush(stdout);
}

// The program after login, in a fresh child (see the file's head); its figures, named as not
// measured where the child did not give them.
QList<UiFigure> afterLoginFigures()
{
    QTemporaryDir folders;
    const QProcessEnvironment env = uiBenchNewUserEnvironment(folders, kLoginChildVariable);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("report_fmd")});
    if (!process.waitForFinished(kIdleAfterLoginMs + 300000)) {
        process.kill();
        process.waitForFinished();
    }
    QMap<QString, double> measured;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts.at(0) == "login")
            measured.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
    }
    const bool ended = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const auto value = [&](const char *name) {
        return ended ? measured.value(QLatin1String(name), qQNaN()) : qQNaN();
    };
    const QString prefix = QStringLiteral("report_login_idle_%1s_").arg(kIdleAfterLoginMs / 1000);
    const double longest = value("longest_turn");
    const double started = value("children_rss");
    const QString turnTarget = QStringLiteral("< %1 ms").arg(kBlockTargetMs);
    return {UiFigure{prefix + QStringLiteral("longest_turn_ms"), longest, QStringLiteral("ms"), true,
                     bench::measured(longest) && longest < kBlockTargetMs, turnTarget},
            // The GUI thread's own time in its longest turn: less shaken by a loaded machine.
            UiFigure{prefix + QStringLiteral("longest_turn_gui_cpu_ms"), value("longest_turn_cpu"), QStringLiteral("ms")},
            uiDifference({prefix + QStringLiteral("rss_growth_mb"), value("rss_growth"), QStringLiteral("MB")}),
            UiFigure{prefix + QStringLiteral("writer_rss_mb"), started, QStringLiteral("MB"), true,
                     bench::measured(started) && started == 0, QStringLiteral("= 0 MB, no writer before a report")},
            // The same without counting twice what those processes share.
            UiFigure{prefix + QStringLiteral("writer_pss_mb"), value("children_pss"), QStringLiteral("MB")}};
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
    if (qEnvironmentVariableIsSet(kLoginChildVariable)) {
        runLoginChild();
        return {};
    }
    // First, before this process has loaded anything of the reports.
    const QList<UiFigure> afterLogin = afterLoginFigures();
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
    QList<UiFigure> figures = afterLogin;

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
        // What the first report started: the report writer and its web engine's processes.
        if (!measured) {
            const qint64 self = QCoreApplication::applicationPid();
            figures << UiFigure{QStringLiteral("report_fmd_10min_first_pdf_writer_rss_mb"),
                                ok ? descendantsMb(self, residentMbOf) : -1, QStringLiteral("MB")};
            figures << UiFigure{QStringLiteral("report_fmd_10min_first_pdf_writer_pss_mb"),
                                ok ? descendantsMb(self, proportionalMbOf) : -1, QStringLiteral("MB")};
        }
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
