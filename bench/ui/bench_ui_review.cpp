// Opening the review of a 10-minute FMD examination at 30 fps with contours, regions and
// calibration lines on every frame, as the documents table opens it: the shell's review window
// reads the document on a worker and then loads the module's review screen on it. The figures:
// the growth of the process's resident memory from before the document is read to the screen
// showing it, and the longest the GUI thread was held while the document was read and while the
// screen was made and first drawn on it. The document is made with the
// module's own class (loaded from its library, as the program does) and stored before the
// measurement; what making it took is given back to the system first.

#include "AnalysisScreenBench.h"
#include "LongFmdDocument.h"

#include "LMVPluginInterface.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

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
#include <memory>

namespace {

constexpr double kMinutes = 10;
constexpr double kGrowthTargetMb = 250;

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

} // namespace

LMV_UI_BENCH(75, "review")
{
    const UiFigure failed{QStringLiteral("review_open_10min_rss_growth_mb"), -1, QStringLiteral("MB"), true, false,
                          QStringLiteral("< 250 MB")};
    AnalysisScreenBench bench("review");
    if (!bench.ok())
        return {failed};
    QPluginLoader library(QStringLiteral(LMV_BENCH_TESMIRA_PLUGIN));
    QObject *fmd = library.instance();
    auto *module = fmd ? static_cast<LMVPluginInterface *>(fmd->qt_metacast(LMVPluginInterface_iid)) : nullptr;
    if (!module) {
        std::fprintf(stderr, "review: the module does not load: %s\n", qPrintable(library.errorString()));
        return {failed};
    }
    module->registerProperties(bench.engine().rootContext());
    int studyId = -1, documentId = -1;
    {
        QString error;
        std::unique_ptr<StudyEntity> made(makeLongFmdStudy(fmd, kMinutes, &error));
        StudyDocument *doc = longFmdDocument(made.get());
        if (!doc) {
            std::fprintf(stderr, "review: %s\n", qPrintable(error));
            return {failed};
        }
        studyId = made->id();
        documentId = doc->id();
    }
    malloc_trim(0);

    const double before = residentMegabytes();
    // As the documents table holds the row's study: loaded for the module, its documents unread.
    StudyEntity study;
    if (!study.loadWithFactory(fmd, studyId) || !study.getDocumentFromId(documentId))
        return {failed};
    StudyDocument *document = study.getDocumentFromId(documentId);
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
        // The turn that delivers the document also makes the screen on it: counted with the screen.
        if (window->property("documentLoading").toBool()) {
            longest = qMax(longest, turnMs);
            readMs = opening.nsecsElapsed() / 1e6;
        } else {
            longestScreen = qMax(longestScreen, turnMs);
        }
        peak = qMax(peak, residentMegabytes());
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
    bench.waitFor([] { return false; }, 300); // the first frames of the screen
    const double after = residentMegabytes();
    const double growth = after - before;
    window.reset();
    return {UiFigure{QStringLiteral("review_open_10min_rss_growth_mb"), growth, QStringLiteral("MB"), true,
                     growth >= 0 && growth < kGrowthTargetMb, QStringLiteral("< 250 MB")},
            UiFigure{QStringLiteral("review_open_10min_rss_peak_growth_mb"), qMax(peak, after) - before,
                     QStringLiteral("MB")},
            UiFigure{QStringLiteral("review_open_10min_read_ms"), readMs, QStringLiteral("ms")},
            UiFigure{QStringLiteral("review_open_10min_shown_ms"), readyMs, QStringLiteral("ms")},
            UiFigure{QStringLiteral("review_open_10min_gui_block_while_reading_ms"), longest, QStringLiteral("ms")},
            UiFigure{QStringLiteral("review_open_10min_gui_block_screen_ms"), longestScreen, QStringLiteral("ms")}};
}
