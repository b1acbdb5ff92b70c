// Study folders at their limits: export then import of a study whose media file is 50 MB, against
// `cp` of the same bytes both ways (the export's copy and the import's copy), and of a study with
// 1,000 documents, with the time per document at 100 and at 1,000 documents to show it stays
// linear. Medians of alternating rounds, in the bench's archive.
#include "bench_archive_studyfolder.h"

#include "FakeDocument.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRounds = 5;
constexpr qint64 kLargeMediaBytes = 50 * 1024 * 1024;
constexpr int kFewDocuments = 100;
constexpr int kManyDocuments = 1000;
constexpr int kSamplesPerDocument = 750;

template <typename Signal>
bool waitFor(FakeModule &module, Signal signal)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&module, signal, &loop, [&loop] { loop.exit(0); });
    timeout.start(120000);
    return loop.exec() == 0;
}

StudyEntity *makeStudy(int documents, qint64 mediaBytes, int patient, int institute, int creator)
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
    QFile video(study->getStorageDir().filePath(file->computePath()));
    QByteArray bytes(int(std::min<qint64>(mediaBytes, 1 << 20)), Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    if (video.open(QIODevice::WriteOnly)) {
        for (qint64 written = 0; written < mediaBytes; written += bytes.size())
            video.write(bytes.constData(), int(std::min<qint64>(bytes.size(), mediaBytes - written)));
    }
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
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// One export into `folder` and one import of it beside the study; -1 when either failed.
double exportImportMs(FakeModule &module, StudyEntity *study, const QString &folder)
{
    int imported = -1;
    bool exported = false;
    QObject::connect(&module, &LMVPluginInterface::studyImportComplete, &module, [&imported](int id) { imported = id; });
    QObject::connect(&module, &LMVPluginInterface::studyExportComplete, &module, [&exported](bool ok) { exported = ok; });
    QElapsedTimer timer;
    timer.start();
    module.exportStudy(QUrl::fromLocalFile(folder), study);
    bool ok = waitFor(module, &LMVPluginInterface::studyExportComplete) && exported;
    if (ok) {
        module.importStudy(QUrl::fromLocalFile(folder), false);
        ok = waitFor(module, &LMVPluginInterface::studyImportComplete) && imported > 0;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(&module, nullptr, &module, nullptr);
    if (imported > 0) {
        StudyEntity copy;
        copy.setId(imported);
        copy.remove();
    }
    return ok ? ms : -1;
}

// `cp` of the media file out of the storage and back into a folder beside it.
double cpBothWaysMs(const QString &media, const QString &out)
{
    const QString outside = QDir(out).filePath(QStringLiteral("cp_out.bin"));
    const QString back = QFileInfo(media).absoluteDir().filePath(QStringLiteral("cp_back.bin"));
    QElapsedTimer timer;
    timer.start();
    const bool ok = QProcess::execute(QStringLiteral("cp"), {media, outside}) == 0
        && QProcess::execute(QStringLiteral("cp"), {outside, back}) == 0;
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
        QScopedPointer<StudyEntity> study(makeStudy(2, kLargeMediaBytes, patient, institute, creator));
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
        const double oursMs = median(ours), cpMs = median(cp);
        const double ratio = ok && cpMs > 0 ? oursMs / cpMs : 0;
        std::printf("study_folder_50mb_export_import_median: %.1f ms\n", oursMs);
        std::printf("study_folder_50mb_cp_both_ways_median: %.1f ms\n", cpMs);
        std::printf("study_folder_50mb_ratio_to_cp: %.2f ratio (target <= 1.2)\n", ratio);
        if (!ok || ratio > 1.2)
            missed << "study_folder_50mb_ratio_to_cp";
        study->remove();
    }

    // 1,000 documents, and the time per document against a study of 100.
    {
        QScopedPointer<StudyEntity> few(makeStudy(kFewDocuments, 1024, patient, institute, creator));
        QScopedPointer<StudyEntity> many(makeStudy(kManyDocuments, 1024, patient, institute, creator));
        QVector<double> fewMs, manyMs;
        bool ok = true;
        for (int round = 0; round < kRounds && ok; ++round) {
            const double f = exportImportMs(module, few.data(), out.filePath(QStringLiteral("few")));
            const double m = exportImportMs(module, many.data(), out.filePath(QStringLiteral("many")));
            ok = f > 0 && m > 0;
            fewMs << f;
            manyMs << m;
        }
        const double manyMedian = median(manyMs), fewMedian = median(fewMs);
        const double perMany = manyMedian / kManyDocuments, perFew = fewMedian / kFewDocuments;
        const double growth = ok && perFew > 0 ? perMany / perFew : 0;
        std::printf("study_export_import_1000_documents_median: %.2f s (target < 2)\n", manyMedian / 1000);
        std::printf("study_export_import_per_document_100: %.2f ms\n", perFew);
        std::printf("study_export_import_per_document_1000: %.2f ms\n", perMany);
        std::printf("study_export_import_per_document_growth: %.2f ratio (target <= 1.2, linear)\n", growth);
        if (!ok || manyMedian >= 2000)
            missed << "study_export_import_1000_documents_median";
        if (!ok || growth > 1.2)
            missed << "study_export_import_per_document_growth";
        many->remove();
        few->remove();
    }
    return missed;
}
