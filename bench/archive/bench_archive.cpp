// Archive lists at scale: 50,000 studies with 500,000 documents, made by this program in a
// throw-away data folder; the study and document lists refresh with a search text and a tag
// condition, timed as medians: the refresh gives the first screenful, the count follows from a
// worker thread (timed until it lands, beside the longest the event loop was busy meanwhile) and
// the rest comes a page at a time as a view scrolls. The whole document list is then read to row
// 400,000, where a page is timed beside the same page read by its offset. Each document of a
// 20-document study is then duplicated once, as the documents table's button does; a 10-minute FMD
// document is selected in the documents table and opened (bench_archive_documents.cpp). Each figure
// with a target prints it beside its value.
#include "bench_archive_documents.h"
#include "bench_archive_exchange.h"
#include "bench_archive_saves.h"
#include "bench_archive_studyfolder.h"

#include "BenchReport.h"
#include "BenchStudies.h"
#include "DocumentQueryFilter.h"
#include "FakeArchive.h"
#include "FakeModule.h"
#include "LargeArchive.h"
#include "LMVDatabase.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyQueryFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
// A short run: a tenth of the archive, of fewer patients, so that the lists still find more than a
// page and their counts come from a worker; a few runs.
const int kStudies = bench::pick(50000, 5000);
constexpr int kDocumentsPerStudy = 10;
const int kPatients = bench::pick(1000, 12);
const int kRuns = bench::pick(15, 3);
constexpr double kListTargetMs = 50;
const int kDeepRow = bench::pick(400000, 40000);
const int kDeepPages = bench::pick(5, 2);
constexpr int kDuplicated = 20;
const int kDuplicateRounds = bench::pick(5, 2);
constexpr double kDuplicateTargetMs = 200;

bool fill()
{
    FakeModule module;
    FakeArchive::registerPlugin(module.getPluginUUID().toString(), module.getPluginName());
    const int institute = FakeArchive::addInstitute("Clinic");
    const int creator = FakeArchive::addOperator("bench", "Ben", "Marker");
    return fillLargeArchive(storage::db(), kStudies, kDocumentsPerStudy, kPatients, module.getPluginUUID().toString(),
                            institute, creator);
}

// Duplicating each document of a 20-document study once, in ms (median of a few rounds, each
// starting from the same study); -1 when a step failed.
double duplicateMs(int patient, int institute, int creator)
{
    FakeModule module;
    QScopedPointer<StudyEntity> study(makeBenchStudy(kDuplicated, 1024, patient, institute, creator));
    QVector<double> times;
    bool ok = study->documentList().size() == kDuplicated;
    for (int round = 0; round < kDuplicateRounds && ok; ++round) {
        const QList<StudyDocument *> originals = study->documentList();
        QElapsedTimer timer;
        timer.start();
        for (StudyDocument *document : originals)
            ok = ok && study->duplicateDoc(&module, document->id());
        times << timer.nsecsElapsed() / 1e6;
        const QList<StudyDocument *> all = study->documentList();
        for (int i = kDuplicated; i < all.size(); ++i)
            study->removeDocument(all.at(i));
        ok = ok && all.size() == 2 * kDuplicated && study->save();
    }
    study->remove();
    return ok ? median(times) : -1;
}

// `run` returns its own time in ms, or a negative number to be timed whole. NaN when a run could
// not be measured.
template <typename F>
double medianMs(F &&run)
{
    QVector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double own = run();
        if (std::isnan(own))
            return own;
        times << (own >= 0 ? own : timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}
} // namespace

int main(int argc, char **argv)
{
    bench::takeShortOption(argc, argv);
    // Another program holding the archive, for the save figures: it opens no data folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold-archive") == 0) {
            QCoreApplication holder(argc, argv);
            return holdArchive(holder.arguments());
        }
    }
    QTemporaryDir data;
    // The slow disk's process is given a data folder of its own.
    if (!qEnvironmentVariableIsSet("LMV_SLOW_SYNC_MS"))
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    FakeArchive archive;
    // "--study-folders": only the study folder figures, in a small archive.
    if (app.arguments().contains(QStringLiteral("--study-folders")) && archive.ok()) {
        FakeArchive::registerPlugin(FakeModule().getPluginUUID().toString(), FakeModule().getPluginName());
        const QStringList missed = benchStudyFolders(FakeArchive::addPatient("P1", "Anna", "Rossi"),
                                                     FakeArchive::addInstitute("Clinic"),
                                                     FakeArchive::addOperator("bench", "Ben", "Marker"));
        return bench::finish(missed);
    }
    // "--saves": only the save figures (the window while another program holds the archive, and
    // on a slow disk), in a small archive; "--saves-slow-sync" is the slow disk's own process.
    const bool slowSync = app.arguments().contains(QStringLiteral("--saves-slow-sync"));
    if ((slowSync || app.arguments().contains(QStringLiteral("--saves"))) && archive.ok()) {
        FakeArchive::registerPlugin(FakeModule().getPluginUUID().toString(), FakeModule().getPluginName());
        const int creator = FakeArchive::addOperator("bench", "Ben", "Marker");
        if (slowSync) {
            const QStringList missed = benchSlowSyncSave(creator);
            return missed.isEmpty() ? 0 : 1;
        }
        return bench::finish(benchSaves(creator));
    }
    // "--documents": only the long document's figures, in a small archive.
    if (app.arguments().contains(QStringLiteral("--documents")) && archive.ok()) {
        return bench::finish(benchLongDocuments());
    }
    if (!archive.ok() || !fill()) {
        std::fprintf(stderr, "the archive could not be made\n");
        bench::notMeasured("archive");
        return bench::finish(QStringList());
    }

    const QVariantMap search{{"data_type", "custom"}, {"pattern", "Last12"}};
    const QVariantMap tag{{"data_type", "single_value"}, {"table", "tags"}, {"table_column", "id"},
                          {"comparison_type", "equal"}, {"value", "-2"}};

    DocumentQueryFilter documents;
    StudyQueryFilter studies;
    documents.disconnectRebuildQuery();
    studies.disconnectRebuildQuery();
    documents.setConditions({search, tag});
    documents.setSortColumn("doc_creation_date");
    studies.setConditions({search});
    studies.setSortColumn("study_creation_date");

    // The count comes from a worker thread after the first screenful: the time until it lands,
    // and the longest the event loop was kept busy meanwhile.
    QVector<double> busyMs;
    auto countMs = [&busyMs](LMVQueryModel &model) {
        return medianMs([&] {
            LMVQueryModel::waitForCounts();
            model.refresh();
            const int first = model.count();
            QElapsedTimer timer;
            timer.start();
            double busiest = 0;
            while (model.count() == first && timer.elapsed() < 10000) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                busiest = qMax(busiest, turn.nsecsElapsed() / 1e6);
            }
            busyMs << busiest;
            return model.count() == first ? qQNaN() : timer.nsecsElapsed() / 1e6; // no count came
        });
    };
    // The next page once the count has come, and while it is still running beside it.
    auto nextPageMs = [](LMVQueryModel &model, bool countDone) {
        return medianMs([&] {
            LMVQueryModel::waitForCounts();
            model.refresh();
            if (countDone)
                LMVQueryModel::waitForCounts();
            QElapsedTimer timer;
            timer.start();
            model.fetchMore();
            return timer.nsecsElapsed() / 1e6;
        });
    };
    // The first screenful as after a filter change that finds no count running.
    auto refreshMs = [](LMVQueryModel &model) {
        return medianMs([&] {
            LMVQueryModel::waitForCounts();
            QElapsedTimer timer;
            timer.start();
            model.refresh();
            return timer.nsecsElapsed() / 1e6;
        });
    };
    const double documentMs = refreshMs(documents);
    const double documentCountMs = countMs(documents);
    const double documentPageMs = nextPageMs(documents, true);
    const double documentPageBesideMs = nextPageMs(documents, false);
    studies.setInnerClause(documents.getLastExecutedQuery());
    const double studyMs = refreshMs(studies);
    const double studyCountMs = countMs(studies);
    const double studyPageMs = nextPageMs(studies, true);
    const double studyPageBesideMs = nextPageMs(studies, false);
    const double countBusyMs = busyMs.isEmpty() ? -1 : *std::max_element(busyMs.cbegin(), busyMs.cend());
    documents.refresh();
    studies.refresh();
    // Both counts landed; a list read to its end in its first page has its count at once.
    const auto counted = [](LMVQueryModel &model) { return model.count() > model.rowCount() || !model.canFetchMore(); };
    QElapsedTimer counting;
    counting.start();
    while (!(counted(documents) && counted(studies)) && counting.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const bool countsCame = counted(documents) && counted(studies);

    // Deep in the whole document list, newest first: a page continues after the last row read;
    // the same page read by its offset is the reference.
    double wholeFirstMs = -1, deepPageMs = -1, deepOffsetMs = -1;
    int deepRow = 0;
    {
        DocumentQueryFilter whole;
        whole.disconnectRebuildQuery();
        whole.setSortColumn("doc_creation_date");
        whole.setSortOrder(Qt::DescendingOrder);
        wholeFirstMs = refreshMs(whole);
        while (whole.rowCount() < kDeepRow && whole.canFetchMore())
            whole.fetchMore();
        deepRow = whole.rowCount();
        LMVQueryModel::waitForCounts();
        QVector<double> pages, offsets;
        for (int i = 0; i < kDeepPages && whole.canFetchMore(); ++i) {
            QSqlQuery byOffset(storage::db());
            byOffset.setForwardOnly(true);
            QElapsedTimer timer;
            timer.start();
            byOffset.exec(whole.getLastExecutedQuery() + QStringLiteral(" LIMIT 256 OFFSET %1").arg(whole.rowCount()));
            int rows = 0;
            while (byOffset.next())
                rows += byOffset.value(0).isValid() ? 1 : 0;
            offsets << timer.nsecsElapsed() / 1e6;
            timer.restart();
            whole.fetchMore();
            pages << timer.nsecsElapsed() / 1e6;
        }
        deepPageMs = pages.isEmpty() ? -1 : median(pages);
        deepOffsetMs = offsets.isEmpty() ? -1 : median(offsets);
    }

    const double duplicate20Ms = duplicateMs(1, FakeArchive::value("SELECT MIN(id) FROM institutes").toInt(),
                                             FakeArchive::value("SELECT MAX(id) FROM operators").toInt());

    bench::figure("archive_studies", kStudies, 0, "count");
    bench::figure("archive_documents", kStudies * kDocumentsPerStudy, 0, "count");
    bench::figure("document_list_rows", countsCame ? documents.count() : -1, 0, "count");
    bench::figure("study_list_rows", countsCame ? studies.count() : -1, 0, "count");
    bench::figure("document_list_refresh_median", documentMs, 1, "ms (target < %.0f ms)", kListTargetMs);
    bench::figure("document_list_count_median", documentCountMs, 1, "ms");
    bench::figure("document_list_next_page_median", documentPageMs, 1, "ms");
    bench::figure("document_list_next_page_beside_count_median", documentPageBesideMs, 1, "ms");
    bench::figure("study_list_refresh_median", studyMs, 1, "ms (target < %.0f ms)", kListTargetMs);
    bench::figure("study_list_count_median", studyCountMs, 1, "ms");
    bench::figure("study_list_next_page_median", studyPageMs, 1, "ms");
    bench::figure("study_list_next_page_beside_count_median", studyPageBesideMs, 1, "ms");
    bench::figure("list_count_longest_event_loop_turn", countBusyMs, 1, "ms");
    bench::figure("whole_document_list_first_page_median", wholeFirstMs, 1, "ms");
    bench::figure("whole_document_list_deep_page_median", deepPageMs, 1, "ms (at row %d)", deepRow);
    bench::figure("whole_document_list_deep_page_by_offset_median", deepOffsetMs, 1, "ms (at row %d)", deepRow);
    bench::figure("study_duplicate_20_documents_median", duplicate20Ms, 1, "ms (target < %.0f ms)", kDuplicateTargetMs);
    QStringList missed;
    if (duplicate20Ms < 0 || duplicate20Ms >= kDuplicateTargetMs)
        missed << "study_duplicate_20_documents_median";
    if (documentMs >= kListTargetMs)
        missed << "document_list_refresh_median";
    if (studyMs >= kListTargetMs)
        missed << "study_list_refresh_median";
    if (documents.count() == 0 || studies.count() == 0)
        missed << "rows";
    missed << benchArchiveExchange(1, FakeArchive::value("SELECT MIN(id) FROM institutes").toInt(),
                                   FakeArchive::value("SELECT MAX(id) FROM operators").toInt());
    missed << benchStudyFolders(1, FakeArchive::value("SELECT MIN(id) FROM institutes").toInt(),
                                FakeArchive::value("SELECT MAX(id) FROM operators").toInt());
    missed << benchLongDocuments();
    missed << benchSaves(FakeArchive::value("SELECT MAX(id) FROM operators").toInt());
    return bench::finish(missed);
}
