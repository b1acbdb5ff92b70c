/*
 * Builds a saved study with one media file and many documents, then times its way out through the
 * module's export and back through its import. Each job is started, then an event loop waits for
 * its completion signal. The imported copy is counted in the database and deleted after the clock
 * has been read.
 */
#include "BenchStudies.h"

#include "FakeDocument.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>

namespace {
constexpr int kSamplesPerDocument = 750; // one value per frame of 30 s at 25 frames/s
}

StudyEntity *makeBenchStudy(int documents, qint64 mediaBytes, int patient, int institute, int creator)
{
    auto *study = new StudyEntity;
    study->setPluginUUID(FakeModule::Uuid.toString());
    study->setStudyType(FakeModule::PluginType);
    study->setPatientId(patient);
    study->setInstituteId(institute);
    study->setCreatorId(creator);
    StudyFile *file = study->addStudyFile("clip.mp4");
    // A failed save still hands back the study, without media or documents, so a non-null result
    // does not prove that it was stored.
    if (!study->save())
        return study;
    // Only the size matters to a copy: one random megabyte written again and again.
    QFile video(study->getStorageDir().filePath(file->computePath()));
    QByteArray bytes(int(std::min<qint64>(mediaBytes, 1 << 20)), Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    if (video.open(QIODevice::WriteOnly)) {
        // The last write is cut to what is left: 2500000 bytes take two blocks of 1048576 and one
        // of 402848. With a size of zero the block is empty too, but the loop never starts.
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

double exportImportMs(FakeModule &module, StudyEntity *study, const QString &folder)
{
    int imported = -1;
    bool exported = false;
    // Connected before waitFor adds its own handler; Qt calls slots in the order of connection, so
    // the result is noted by the time the wait ends.
    QObject::connect(&module, &LMVPluginInterface::studyImportComplete, &module, [&imported](int id) { imported = id; });
    QObject::connect(&module, &LMVPluginInterface::studyExportComplete, &module, [&exported](bool ok) { exported = ok; });
    // A new folder each round: the earlier round's export, now on the disk, is no part of this one
    // (removing a thousand files the disk holds takes longer than writing them).
    QDir(folder).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    module.exportStudy(QUrl::fromLocalFile(folder), study);
    // The signal has to come after exportStudy returns: the wait does not see one emitted earlier.
    bool ok = waitFor(module, &LMVPluginInterface::studyExportComplete) && exported;
    if (ok) {
        module.importStudy(QUrl::fromLocalFile(folder), false);
        ok = waitFor(module, &LMVPluginInterface::studyImportComplete) && imported > 0;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    // The lambdas refer to locals of this call, so they must be gone before it returns. The null
    // arguments drop every connection from the module to itself.
    QObject::disconnect(&module, nullptr, &module, nullptr);
    // A time counts only for a copy that holds every document.
    if (ok) {
        QSqlQuery count(storage::db());
        count.prepare(QStringLiteral("SELECT COUNT(*) FROM documents WHERE study_id = :id"));
        count.bindValue(QStringLiteral(":id"), imported);
        ok = count.exec() && count.next() && count.value(0).toInt() == study->documentList().size();
    }
    // Tests the id and not ok, so that a copy lacking documents is removed as well.
    if (imported > 0) {
        StudyEntity copy;
        copy.setId(imported);
        copy.remove();
    }
    return ok ? ms : -1;
}

double median(QVector<double> times)
{
    if (times.isEmpty())
        return -1;
    // Sorts its own copy. An even count gives the upper middle value: 4, 1, 3, 2 gives 3.
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}
