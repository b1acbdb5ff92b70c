// Study folders and document merges at their working size, in the archive the list figures use:
// export then import of a study with 20 documents and the media file of a 30 s video, and a CSV
// merge of 1000 documents written to a file. Medians of a few runs.
#include "bench_archive_exchange.h"

#include "BenchReport.h"
#include "BenchStudies.h"
#include "FakeDocument.h"
#include "FakeModule.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
const int kExchangeRuns = bench::pick(7, 1);
constexpr int kStudyDocuments = 20;
constexpr int kMergeDocuments = 1000;
constexpr double kMergeTargetMs = 200;
// A 30 s MPEG-4 clip at 640 x 480 runs to about 15 MB; only its size matters to a copy.
const int kVideoBytes = bench::pick(15, 1) * 1024 * 1024;
} // namespace

QStringList benchArchiveExchange(int patient, int institute, int creator)
{
    QStringList missed;
    FakeModule module;
    QTemporaryDir out;

    QScopedPointer<StudyEntity> study(makeBenchStudy(kStudyDocuments, kVideoBytes, patient, institute, creator));
    if (QFileInfo(study->getStorageDir().filePath(study->fileList().first()->computePath())).size() != kVideoBytes) {
        std::fprintf(stderr, "the study to exchange could not be made\n");
        bench::notMeasured("study_export_import_median");
        bench::notMeasured("csv_merge_write_median");
        return missed;
    }

    QVector<double> exchange;
    bool exchangeOk = true;
    for (int run = 0; run < kExchangeRuns && exchangeOk; ++run) {
        const double ms = exportImportMs(module, study.data(), out.filePath(QStringLiteral("study")));
        exchangeOk = ms > 0;
        if (exchangeOk)
            exchange << ms;
    }

    QScopedPointer<StudyEntity> many(makeBenchStudy(kMergeDocuments, 0, patient, institute, creator));
    QVector<double> merge;
    int lines = 0;
    for (int run = 0; run < kExchangeRuns; ++run) {
        QString merged;
        QObject::connect(&module, &LMVPluginInterface::studyDocsMergeComplete, &module,
                         [&merged](const QString &text) { merged = text; });
        QElapsedTimer timer;
        timer.start();
        module.mergeDocsStudyResults(many.data(), QStringLiteral("CSV"));
        const bool ok = waitFor(module, &LMVPluginInterface::studyDocsMergeComplete);
        auto *writer = many->documentList().first();
        const bool written = ok && writer->exportMergeResultsCsv(QUrl::fromLocalFile(out.filePath("merged.csv")), merged);
        if (written)
            merge << timer.nsecsElapsed() / 1e6;
        QObject::disconnect(&module, nullptr, &module, nullptr);
        lines = written ? merged.count(QLatin1Char('\n')) : 0;
    }

    const double exchangeMs = exchangeOk ? median(exchange) : -1;
    const double mergeMs = median(merge);
    bench::figure("study_exchange_documents", kStudyDocuments, 0, "count");
    bench::figure("study_exchange_media", kVideoBytes / 1048576.0, 1, "MB");
    bench::figure("study_export_import_median", exchangeMs, 1, "ms");
    bench::figure("csv_merge_documents", lines, 0, "count");
    bench::figure("csv_merge_write_median", mergeMs, 1, "ms (target < %.0f ms)", kMergeTargetMs);
    if (!exchangeOk || exchangeMs >= 2000)
        missed << "study_export_import_median";
    if (lines != kMergeDocuments || mergeMs >= kMergeTargetMs)
        missed << "csv_merge_write_median";
    many->remove();
    study->remove();
    return missed;
}
