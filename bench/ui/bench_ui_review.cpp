// Opening the review of a 10-minute FMD examination at 30 fps with contours, regions and
// calibration lines on every frame, as the documents table opens it: the shell's review window
// reads the document on a worker and then loads the module's review screen on it. The figures:
// the growth of the process's resident memory from before the document is read to the screen
// showing it, and the longest the GUI thread was held while the document was read and while the
// screen was made and first drawn on it. The document is made with the
// module's own class (loaded from its library, as the program does) and stored before the
// measurement; what making it took is given back to the system first.
//
// The group "export": the documents table's single-document exports (results and per-frame data
// as CSV) of the same unread document, as the button bar runs them when the operator accepts the
// file: the longest the GUI thread was held from choosing the export to the file written and the
// outcome shown (both written on a worker), and the document's data the export leaves in memory.
//
// The group "export_multiple": the exports of several selected documents (three unread 10-minute
// examinations of one study) as the button bar runs them when the operator accepts the
// folder or the file: one CSV file of results or of per-frame data per document, and the
// aggregated results; the longest the GUI thread was held from the start to the outcome shown, and
// the memory the results export still holds a moment after it has ended.

#include "AnalysisScreenBench.h"
#include "LongFmdDocument.h"

#include "LMVPluginInterface.h"
#include "ResidentMemory.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const double kMinutes = bench::pick(10.0, 1.0);
constexpr double kGrowthTargetMb = 250;
constexpr double kExportBlockTargetMs = 100;
// The screen is made in slices between frames: no turn of the GUI thread may freeze the windows.
constexpr double kScreenBlockTargetMs = 100;

// A stored 10-minute examination; false on failure.
bool storeLongDocument(QObject *fmd, int *studyId, int *documentId)
{
    QString error;
    std::unique_ptr<StudyEntity> made(makeLongFmdStudy(fmd, kMinutes, &error));
    StudyDocument *doc = longFmdDocument(made.get());
    if (!doc) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    *studyId = made->id();
    *documentId = doc->id();
    return true;
}

// The button bar over a table that holds the row's study (documents unread) as its current row.
const char *kExportBar = R"(
import QtQuick 2.15
import "qrc:/qml"
Item {
    property alias bar: bar
    property alias table: table
    width: 1024
    height: 50
    QtObject {
        id: table
        property var currentStudy: null
        property var currentPlugin: null
        property int currentDocumentID: -1
        property var currentDocument: null
        property int selectedCount: 1
        property int rowCount: 1
        function currentDocumentLoaded() { return currentDocument !== null && currentDocument.id === currentDocumentID }
    }
    DocumentsTableButtons { id: bar; documentsTable: table }
}
)";

// The button bar over a table whose selection is the given unread documents of the given studies.
const char *kMultipleExportBar = R"(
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
        property int selectedCount: 3
        property int rowCount: 3
        function currentDocumentLoaded() { return currentDocument !== null && currentDocument.id === currentDocumentID }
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

constexpr int kMultipleDocuments = 3;

} // namespace

LMV_UI_BENCH(77, "export_multiple")
{
    const QString prefix = QStringLiteral("export_%1x10min_unread_").arg(kMultipleDocuments);
    const QString target = QStringLiteral("< %1 ms").arg(kExportBlockTargetMs);
    const UiFigure failed{prefix + QStringLiteral("results_csv_gui_block_ms"), -1, QStringLiteral("ms"), true, false,
                          target};
    AnalysisScreenBench bench("export_multiple");
    if (!bench.ok())
        return {failed};
    QPluginLoader library(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    LMVPluginInterface *module = nullptr;
    QObject *fmd = loadModule(bench, library, &module);
    if (!fmd)
        return {failed};
    // One study holding the stored examination and copies of it.
    int studyId = -1;
    QVariantList documentIds;
    QString error;
    if (!storeLongFmdDocuments(fmd, kMinutes, kMultipleDocuments, &studyId, &documentIds, &error)) {
        std::fprintf(stderr, "export_multiple: %s\n", qPrintable(error));
        return {failed};
    }
    malloc_trim(0);
    QQmlComponent component(&bench.engine());
    component.setData(kMultipleExportBar, QUrl(QStringLiteral("bench_multiple_export_bar.qml")));
    const struct {
        const char *type;
        const char *name;
        bool aggregated;
        bool hasTarget;
    } kinds[] = {{"CSV", "results_csv", false, true},
                 {"CSVinstant", "data_csv", false, true},
                 {"CSV", "aggregated_csv", true, true}};
    QList<UiFigure> figures;
    for (const auto &kind : kinds) {
        StudyEntity study;
        if (!study.loadWithFactory(fmd, studyId))
            return {failed};
        std::unique_ptr<QObject> root(component.create());
        QObject *bar = child(root.get(), "bar");
        QObject *table = child(root.get(), "table");
        if (!bar || !table) {
            std::fprintf(stderr, "export_multiple: %s\n", qPrintable(component.errorString()));
            return {failed};
        }
        qobject_cast<QQuickItem *>(root.get())->setParentItem(bench.window().contentItem());
        table->setProperty("plugin", QVariant::fromValue<QObject *>(fmd));
        table->setProperty("studies", QVariantList{QVariant::fromValue<QObject *>(&study)});
        table->setProperty("selection", QVariantMap{{QString::number(studyId), documentIds}});
        QDir folder(bench.filePath(QString::fromLatin1(kind.name)));
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        const QString aggregatedFile = folder.filePath(QStringLiteral("aggregated.csv"));
        QObject *outcome = bar->findChild<QObject *>(QStringLiteral("exportCompletedDialog"));
        malloc_trim(0);
        const double before = residentMb();
        QElapsedTimer turn, whole;
        whole.start();
        turn.start();
        if (kind.aggregated)
            QMetaObject::invokeMethod(bar, "exportAggregated", Q_ARG(QVariant, QUrl::fromLocalFile(aggregatedFile)),
                                      Q_ARG(QVariant, QString::fromLatin1(kind.type)), Q_ARG(QVariant, QVariant()));
        else
            QMetaObject::invokeMethod(bar, "exportMultiple", Q_ARG(QVariant, QUrl::fromLocalFile(folder.path())),
                                      Q_ARG(QVariant, QString::fromLatin1(kind.type)));
        double longest = turn.nsecsElapsed() / 1e6;
        while (!(outcome && outcome->property("visible").toBool()) && whole.elapsed() < 120000) {
            turn.restart();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            longest = qMax(longest, turn.nsecsElapsed() / 1e6);
        }
        const double doneMs = whole.nsecsElapsed() / 1e6;
        const int written = kind.aggregated ? int(QFile::exists(aggregatedFile)) : int(folder.entryList(QDir::Files).size());
        const bool ok = outcome && outcome->property("icon").toInt() == 1
            && written == (kind.aggregated ? 1 : kMultipleDocuments);
        if (!ok)
            std::fprintf(stderr, "export_multiple: %s failed: %s\n", kind.name,
                         outcome ? qPrintable(outcome->property("text").toString()) : "no outcome");
        const double block = ok ? longest : -1;
        figures << UiFigure{prefix + QString::fromLatin1(kind.name) + QStringLiteral("_gui_block_ms"), block,
                            QStringLiteral("ms"), kind.hasTarget, block >= 0 && block < kExportBlockTargetMs,
                            kind.hasTarget ? target : QString()};
        figures << UiFigure{prefix + QString::fromLatin1(kind.name) + QStringLiteral("_done_ms"), ok ? doneMs : -1,
                            QStringLiteral("ms")};
        // What the export keeps once it has ended (the documents stay listed in their study), and a
        // quiet start for the next kind.
        bench.waitFor([] { return false; }, 1500);
        malloc_trim(0);
        if (!kind.aggregated && kind.hasTarget)
            figures << uiDifference({prefix + QString::fromLatin1(kind.name) + QStringLiteral("_kept_mb"),
                                     ok ? residentMb() - before : qQNaN(), QStringLiteral("MB")});
        root.reset();
        malloc_trim(0);
    }
    return figures;
}

LMV_UI_BENCH(76, "export")
{
    const QString figureName = QStringLiteral("export_10min_unread_gui_block_ms");
    const QString target = QStringLiteral("< %1 ms").arg(kExportBlockTargetMs);
    const UiFigure failed{figureName, -1, QStringLiteral("ms"), true, false, target};
    AnalysisScreenBench bench("export");
    if (!bench.ok())
        return {failed};
    QPluginLoader library(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    LMVPluginInterface *module = nullptr;
    QObject *fmd = loadModule(bench, library, &module);
    int studyId = -1, documentId = -1;
    if (!fmd || !storeLongDocument(fmd, &studyId, &documentId))
        return {failed};
    malloc_trim(0);
    QQmlComponent component(&bench.engine());
    component.setData(kExportBar, QUrl(QStringLiteral("bench_export_bar.qml")));
    QList<UiFigure> figures;
    double results = -1;
    const struct {
        const char *type;
        const char *name;
    } kinds[] = {{"CSV", "export_10min_unread_results_csv"}, {"CSVinstant", "export_10min_unread_data_csv"}};
    for (const auto &kind : kinds) {
        StudyEntity study;
        std::unique_ptr<QObject> root(component.create());
        QObject *bar = child(root.get(), "bar");
        QObject *table = child(root.get(), "table");
        if (!bar || !table || !study.loadWithFactory(fmd, studyId)) {
            std::fprintf(stderr, "export: %s\n", qPrintable(component.errorString()));
            return {failed};
        }
        qobject_cast<QQuickItem *>(root.get())->setParentItem(bench.window().contentItem());
        table->setProperty("currentStudy", QVariant::fromValue<QObject *>(&study));
        table->setProperty("currentPlugin", QVariant::fromValue<QObject *>(fmd));
        table->setProperty("currentDocumentID", documentId);
        const QString file = bench.filePath(QString::fromLatin1(kind.type) + QStringLiteral(".csv"));
        QFile::remove(file);
        QObject *outcome = bar->findChild<QObject *>(QStringLiteral("exportCompletedDialog"));
        malloc_trim(0);
        const double before = residentMb();
        QElapsedTimer turn, whole;
        whole.start();
        turn.start();
        QMetaObject::invokeMethod(bar, "startSingleExport", Q_ARG(QVariant, QString::fromLatin1(kind.type)));
        // The operator takes longer than this to name the file: accepted at once, the read still running.
        QMetaObject::invokeMethod(bar, "runSingleExport", Q_ARG(QVariant, QUrl::fromLocalFile(file)));
        double longest = turn.nsecsElapsed() / 1e6;
        while (!(outcome && outcome->property("visible").toBool()) && whole.elapsed() < 60000) {
            turn.restart();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            longest = qMax(longest, turn.nsecsElapsed() / 1e6);
        }
        const double doneMs = whole.nsecsElapsed() / 1e6;
        const bool ok = outcome && outcome->property("icon").toInt() == 1 && QFile(file).size() > 0;
        if (!ok)
            std::fprintf(stderr, "export: %s failed: %s\n", kind.type,
                         outcome ? qPrintable(outcome->property("text").toString()) : "no outcome");
        if (std::strcmp(kind.type, "CSV") == 0)
            results = ok ? longest : -1;
        else
            figures << UiFigure{QString::fromLatin1(kind.name) + QStringLiteral("_gui_block_ms"), ok ? longest : -1,
                                QStringLiteral("ms"), true, ok && longest < kExportBlockTargetMs, target};
        figures << UiFigure{QString::fromLatin1(kind.name) + QStringLiteral("_done_ms"), ok ? doneMs : -1,
                            QStringLiteral("ms")};
        // What the export keeps a moment after it has ended, its row still selected.
        bench.waitFor([] { return false; }, 1500);
        malloc_trim(0);
        figures << uiDifference({QString::fromLatin1(kind.name) + QStringLiteral("_kept_mb"),
                                 ok ? residentMb() - before : qQNaN(), QStringLiteral("MB")});
        root.reset();
    }
    figures << UiFigure{figureName, results, QStringLiteral("ms"), true, results >= 0 && results < kExportBlockTargetMs,
                        target};
    return figures;
}

LMV_UI_BENCH(75, "review")
{
    const UiFigure failed{QStringLiteral("review_open_10min_rss_growth_mb"), -1, QStringLiteral("MB"), true, false,
                          QStringLiteral("< 250 MB")};
    AnalysisScreenBench bench("review");
    if (!bench.ok())
        return {failed};
    QPluginLoader library(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    LMVPluginInterface *module = nullptr;
    QObject *fmd = loadModule(bench, library, &module);
    int studyId = -1, documentId = -1;
    if (!fmd || !storeLongDocument(fmd, &studyId, &documentId))
        return {failed};
    malloc_trim(0);

    const double before = residentMb();
    // As the documents table holds the row's study: loaded for the module, its documents unread.
    StudyEntity study;
    if (!study.loadWithFactory(fmd, studyId) || !study.getDocumentFromId(documentId))
        return {failed};
    StudyDocument *document = study.getDocumentFromId(documentId);
    // As in the program, whose engine (a QQmlApplicationEngine) takes its main window's: screens
    // made asynchronously are made between that window's frames.
    bench.engine().setIncubationController(bench.window().incubationController());
    QQmlComponent component(&bench.engine(), QUrl(QStringLiteral("qrc:/qml/ReviewWindow.qml")));
    QElapsedTimer opening;
    opening.start();
    std::unique_ptr<QObject> window(component.createWithInitialProperties(
        {{QStringLiteral("currentFile"), module->getPluginReviewQMLFile(document->getDocumentType())},
         {QStringLiteral("currentStudy"), QVariant::fromValue<QObject *>(&study)},
         {QStringLiteral("currentPlugin"), QVariant::fromValue<QObject *>(fmd)},
         {QStringLiteral("currentDocument"), QVariant::fromValue<QObject *>(document)},
         {QStringLiteral("bFromArchive"), true},
         {QStringLiteral("readDocument"), true}}));
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    if (!quickWindow) {
        std::fprintf(stderr, "review: %s\n", qPrintable(component.errorString()));
        return {failed};
    }
    quickWindow->show();
    // The GUI thread's longest turn while the document is read, and from its delivery on (the
    // review screen made on it and first drawn).
    double longest = opening.nsecsElapsed() / 1e6, longestScreen = 0;
    double readMs = -1;
    double peak = before;
    QQuickItem *screen = nullptr;
    while (opening.elapsed() < 120000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double turnMs = turn.nsecsElapsed() / 1e6;
        // The turn that delivers the document starts the screen on it: counted with the screen.
        if (window->property("documentLoading").toBool()) {
            longest = qMax(longest, turnMs);
            readMs = opening.nsecsElapsed() / 1e6;
        } else {
            longestScreen = qMax(longestScreen, turnMs);
        }
        peak = qMax(peak, residentMb());
        QObject *loader = child(window.get(), "reviewLoader");
        screen = loader ? qobject_cast<QQuickItem *>(child(loader, "item")) : nullptr;
        if (screen && screen->property("bLoadedDocument").toBool())
            break;
    }
    const double readyMs = opening.nsecsElapsed() / 1e6;
    if (!screen || !screen->property("bLoadedDocument").toBool()) {
        std::fprintf(stderr, "review: the review did not show the document (%s)\n",
                     qPrintable(window->property("documentFailure").toString()));
        return {failed};
    }
    // The screen's first frame: the GUI thread's turns until the window has drawn it count too.
    int swaps = 0;
    const auto counting = QObject::connect(quickWindow, &QQuickWindow::frameSwapped, [&swaps] { ++swaps; });
    QElapsedTimer drawing;
    drawing.start();
    while (swaps == 0 && drawing.elapsed() < 5000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longestScreen = qMax(longestScreen, turn.nsecsElapsed() / 1e6);
    }
    QObject::disconnect(counting);
    bench.waitFor([] { return false; }, 300); // the next frames of the screen
    const double after = residentMb();
    const double growth = after - before;
    window.reset();
    return {uiDifference({QStringLiteral("review_open_10min_rss_growth_mb"), growth, QStringLiteral("MB"), true,
                          growth >= 0 && growth < kGrowthTargetMb, QStringLiteral("< 250 MB")}),
            uiDifference({QStringLiteral("review_open_10min_rss_peak_growth_mb"), qMax(peak, after) - before,
                          QStringLiteral("MB")}),
            UiFigure{QStringLiteral("review_open_10min_read_ms"), readMs, QStringLiteral("ms")},
            UiFigure{QStringLiteral("review_open_10min_shown_ms"), readyMs, QStringLiteral("ms")},
            UiFigure{QStringLiteral("review_open_10min_gui_block_while_reading_ms"), longest, QStringLiteral("ms")},
            UiFigure{QStringLiteral("review_open_10min_gui_block_screen_ms"), longestScreen, QStringLiteral("ms"), true,
                     longestScreen < kScreenBlockTargetMs, QStringLiteral("< %1 ms").arg(kScreenBlockTargetMs)}};
}
