// Study folders at their limits: export then import of a study whose media file is 50 MB, against
// `cp` of the same bytes both ways (the export's copy and the import's copy), each copy synced to
// the disk as the export's and the import's are (`sync` of the file), and of a study with
// 1,000 documents, with the time per document at 100 and at 1,000 documents to show it stays
// linear. Medians of alternating rounds, in the bench's archive.
#include "bench_archive_studyfolder.h"

#include "BenchReport.h"
#include "BenchStudies.h"
#include "FakeModule.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
const int kRounds = bench::pick(5, 1);
const qint64 kLargeMediaBytes = qint64(bench::pick(50, 5)) * 1024 * 1024;
constexpr int kFewDocuments = 100;
constexpr int kManyDocuments = 1000;

// `cp` of the media file out of the storage and back into a folder beside it, each copy synced.
double cpBothWaysMs(const QString &media, const QString &out)
{
    const QString outside = QDir(out).filePath(QStringLiteral("cp_out.bin"));
    const QString back = QFileInfo(media).absoluteDir().filePath(QStringLiteral("cp_back.bin"));
    QElapsedTimer timer;
    timer.start();
    const bool ok = QProcess::execute(QStringLiteral("cp"), {media, outside}) == 0
        && QProcess::execute(QStringLiteral("sync"), {outside}) == 0
        && QProcess::execute(QStringLiteral("cp"), {outside, back}) == 0
        && QProcess::execute(QStringLiteral("sync"), {back}) == 0;
    const double ms = timer.nsecsElapsed() / 1e6;
    QFile::remove(outside);
    QFile::remove(back);
    return ok ? ms : -1;
}
} // namespace

QStringList benchStudyFolders(int patient, int institute, int creator)
{
    QStringList missed;
    FakeModule module;
    QTemporaryDir out;

    // 50 MB of media: the copies are the work, so they are measured against cp's.
    {
        QScopedPointer<StudyEntity> study(makeBenchStudy(2, kLargeMediaBytes, patient, institute, creator));
        const QString media = study->getStorageDir().filePath(study->fileList().first()->computePath());
        QVector<double> ours, cp;
        bool ok = QFileInfo(media).size() == kLargeMediaBytes;
        for (int round = 0; round < kRounds && ok; ++round) {
            const double c = cpBothWaysMs(media, out.path());
            const double o = exportImportMs(module, study.data(), out.filePath(QStringLiteral("large")));
            ok = c > 0 && o > 0;
            cp << c;
            ours << o;
        }
        const double oursMs = ok ? median(ours) : -1, cpMs = ok ? median(cp) : -1;
        const double ratio = bench::ratio(oursMs, cpMs);
        bench::figure("study_folder_50mb_export_import_median", oursMs, 1, "ms");
        bench::figure("study_folder_50mb_cp_both_ways_median", cpMs, 1, "ms");
        bench::figure("study_folder_50mb_ratio_to_cp", ratio, 2, "ratio (target <= 1.2)");
        if (!ok || ratio > 1.2)
            missed << "study_folder_50mb_ratio_to_cp";
        study->remove();
    }

    // 1,000 documents, and the time per document against a study of 100.
    {
        QScopedPointer<StudyEntity> few(makeBenchStudy(kFewDocuments, 1024, patient, institute, creator));
        QScopedPointer<StudyEntity> many(makeBenchStudy(kManyDocuments, 1024, patient, institute, creator));
        QVector<double> fewMs, manyMs;
        bool ok = true;
        for (int round = 0; round < kRounds && ok; ++round) {
            const double f = exportImportMs(module, few.data(), out.filePath(QStringLiteral("few")));
            const double m = exportImportMs(module, many.data(), out.filePath(QStringLiteral("many")));
            ok = f > 0 && m > 0;
            fewMs << f;
            manyMs << m;
        }
        const double manyMedian = ok ? median(manyMs) : -1, fewMedian = ok ? median(fewMs) : -1;
        const double perMany = bench::ratio(manyMedian, kManyDocuments), perFew = bench::ratio(fewMedian, kFewDocuments);
        // Linear with a fixed part per study: the time per document at 1,000 documents lies between
        // a tenth of the one at 100 (all fixed) and the one at 100 (nothing fixed), 1.2 allowed for
        // noise. Below a tenth the 100-document round took longer than the 1,000-document one: the
        // small case is broken, and the ratio says nothing about growth.
        const bool fewSane = ok && perFew > 0 && perMany > 0 && fewMedian <= manyMedian;
        const double growth = bench::ratio(perMany, perFew);
        bench::figure("study_export_import_1000_documents_median", bench::ratio(manyMedian, 1000), 2, "s (target < 2)");
        bench::figure("study_export_import_per_document_100", perFew,
                      2, "ms (target <= %.2f ms: the 100-document round within the 1,000-document round)",
                      perMany * kManyDocuments / kFewDocuments);
        bench::figure("study_export_import_per_document_1000", perMany, 2, "ms (target < %.2f ms)", 2000.0 / kManyDocuments);
        bench::figure("study_export_import_per_document_growth", growth, 2, "ratio (target 0.1 to 1.2, linear)");
        if (!ok || manyMedian >= 2000)
            missed << "study_export_import_1000_documents_median";
        if (!fewSane)
            missed << "study_export_import_per_document_100";
        if (!fewSane || growth > 1.2)
            missed << "study_export_import_per_document_growth";
        many->remove();
        few->remove();
    }
    return missed;
}
