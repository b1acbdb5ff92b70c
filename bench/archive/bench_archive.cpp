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
#include "bench_archive_studyfolder.h"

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

namespace {
constexpr int kStudies = 50000;
constexpr int kDocumentsPerStudy = 10;
constexpr int kPatients = 1000;
constexpr int kRuns = 15;
constexpr double kListTargetMs = 50;
constexpr int kDeepRow = 400000;
constexpr int kDeepPages = 5;
constexpr int kDuplicated = 20;
constexpr int kDuplicateRounds = 5;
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

// `run` returns its own time in ms, or a negative number to be timed whole.
template <typename F>
double medianMs(F &&run)
{
    QVector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double own = run();
        times << (own >= 0 ? own : timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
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
        std::printf(missed.isEmpty() ? "targets: met\n" : "targets: missed: %s\n", qPrintable(missed.join(", ")));
        return 0;
    }
    // "--documents": only the long document's figures, in a small archive.
    if (app.arguments().contains(QStringLiteral("--documents")) && archive.ok()) {
        const QStringList missed = benchLongDocuments();
        std::printf(missed.isEmpty() ? "targets: met\n" : "targets: missed: %s\n", qPrintable(missed.join(", ")));
        return 0;
    }
    if (!archive.ok() || !fill()) {
        std::printf("targets: missed: archive could not be made\n");
        return 0;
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
            return timer.nsecsElapsed() / 1e6;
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
    while (documents.count() <= documents.rowCount() || studies.count() <= studies.rowCount())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);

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

    std::printf("archive_studies: %d count\n", kStudies);
    std::printf("archive_documents: %d count\n", kStudies * kDocumentsPerStudy);
    std::printf("document_list_rows: %d count\n", documents.count());
    std::printf("study_list_rows: %d count\n", studies.count());
    std::printf("document_list_refresh_median: %.1f ms (target < %.0f ms)\n", documentMs, kListTargetMs);
    std::printf("document_list_count_median: %.1f ms\n", documentCountMs);
    std::printf("document_list_next_page_median: %.1f ms\n", documentPageMs);
    std::printf("document_list_next_page_beside_count_median: %.1f ms\n", documentPageBesideMs);
    std::printf("study_list_refresh_median: %.1f ms (target < %.0f ms)\n", studyMs, kListTargetMs);
    std::printf("study_list_count_median: %.1f ms\n", studyCountMs);
    std::printf("study_list_next_page_median: %.1f ms\n", studyPageMs);
    std::printf("study_list_next_page_beside_count_median: %.1f ms\n", studyPageBesideMs);
    std::printf("list_count_longest_event_loop_turn: %.1f ms\n", countBusyMs);
    std::printf("whole_document_list_first_page_median: %.1f ms\n", wholeFirstMs);
    std::printf("whole_document_list_deep_page_median: %.1f ms (at row %d)\n", deepPageMs, deepRow);
    std::printf("whole_document_list_deep_page_by_offset_median: %.1f ms (at row %d)\n", deepOffsetMs, deepRow);
    std::printf("study_duplicate_20_documents_median: %.1f ms (target < %.0f ms)\n", duplicate20Ms, kDuplicateTargetMs);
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
    if (missed.isEmpty())
        std::printf("targets: met\n");
    else
        std::printf("targets: missed: %s\n", qPrintable(missed.join(", ")));
    return 0;
}
