// Study folders and document merges at their working size, in the archive the list figures use:
// export then import of a study with 20 documents and the media file of a 30 s video, and a CSV
// merge of 1000 documents written to a file. Medians of a few runs.
#include "bench_archive_exchange.h"

#include "FakeDocument.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kExchangeRuns = 7;
constexpr int kStudyDocuments = 20;
constexpr int kMergeDocuments = 1000;
constexpr double kMergeTargetMs = 200;
// A 30 s MPEG-4 clip at 640 x 480 runs to about 15 MB; only its size matters to a copy.
constexpr int kVideoBytes = 15 * 1024 * 1024;
constexpr int kSamplesPerDocument = 750; // one value per frame of 30 s at 25 frames/s

template <typename Signal>
bool waitFor(FakeModule &module, Signal signal)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&module, signal, &loop, [&loop] { loop.exit(0); });
    timeout.start(60000);
    return loop.exec() == 0;
}

StudyEntity *makeStudy(int documents, int patient, int institute, int creator)
{
    auto *study = new StudyEntity;
    study->setPluginUUID(FakeModule::Uuid.toString());
    study->setStudyType(FakeModule::PluginType);
    study->setPatientId(patient);
    study->setInstituteId(institute);
    study->setCreatorId(creator);
    StudyFile *file = study->addStudyFile("clip.mp4");
    if (!study->save())
        return study;
    QVariantList samples;
    for (int i = 0; i < kSamplesPerDocument; ++i)
        samples << 0.6 + 0.001 * i;
    storage::transaction();
    for (int i = 0; i < documents; ++i) {
        auto *doc = new FakeDocument(nullptr, -1, -1, creator);
        doc->setLabel(QStringLiteral("doc %1").arg(i));
        doc->setMeasure(0.5 + i * 0.01);
        doc->setSamples(samples);
        doc->addFile(file);
        study->addDocument(doc);
        doc->save();
    }
    storage::commit();
    return study;
}

double median(QVector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}
} // namespace

QStringList benchArchiveExchange(int patient, int institute, int creator)
{
    QStringList missed;
    FakeModule module;
    QTemporaryDir out;

    QScopedPointer<StudyEntity> study(makeStudy(kStudyDocuments, patient, institute, creator));
    {
        QFile video(study->getStorageDir().filePath(study->fileList().first()->computePath()));
        QByteArray bytes(kVideoBytes, Qt::Uninitialized);
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        if (!video.open(QIODevice::WriteOnly) || video.write(bytes) != bytes.size()) {
            missed << "exchange_setup";
            return missed;
        }
    }

    QVector<double> exchange;
    bool exchangeOk = true;
    for (int run = 0; run < kExchangeRuns && exchangeOk; ++run) {
        const QString folder = out.filePath(QStringLiteral("study"));
        int imported = -1;
        QObject::connect(&module, &LMVPluginInterface::studyImportComplete, &module,
                         [&imported](int id) { imported = id; });
        bool exported = false;
        QObject::connect(&module, &LMVPluginInterface::studyExportComplete, &module,
                         [&exported](bool ok) { exported = ok; });
        QElapsedTimer timer;
        timer.start();
        module.exportStudy(QUrl::fromLocalFile(folder), study.data());
        exchangeOk = waitFor(module, &LMVPluginInterface::studyExportComplete) && exported;
        if (exchangeOk) {
            module.importStudy(QUrl::fromLocalFile(folder), false);
            exchangeOk = waitFor(module, &LMVPluginInterface::studyImportComplete) && imported > 0;
        }
        exchange << timer.nsecsElapsed() / 1e6;
        QObject::disconnect(&module, nullptr, &module, nullptr);
        if (imported > 0) {
            StudyEntity copy;
            copy.setId(imported);
            copy.remove();
        }
    }

    QScopedPointer<StudyEntity> many(makeStudy(kMergeDocuments, patient, institute, creator));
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
        merge << timer.nsecsElapsed() / 1e6;
        QObject::disconnect(&module, nullptr, &module, nullptr);
        lines = written ? merged.count(QLatin1Char('\n')) : 0;
    }

    const double exchangeMs = exchange.isEmpty() ? 0 : median(exchange);
    const double mergeMs = median(merge);
    std::printf("study_exchange_documents: %d count\n", kStudyDocuments);
    std::printf("study_exchange_media: %.1f MB\n", kVideoBytes / 1048576.0);
    std::printf("study_export_import_median: %.1f ms\n", exchangeMs);
    std::printf("csv_merge_documents: %d count\n", lines);
    std::printf("csv_merge_write_median: %.1f ms (target < %.0f ms)\n", mergeMs, kMergeTargetMs);
    if (!exchangeOk || exchangeMs >= 2000)
        missed << "study_export_import_median";
    if (lines != kMergeDocuments || mergeMs >= kMergeTargetMs)
        missed << "csv_merge_write_median";
    many->remove();
    study->remove();
    return missed;
}
