// The program killed (kill -9) at random moments of study creation, study import and document
// save: after the next start's check, every media file row and every document row of the archive
// has its file. A child process of this test does the work and is killed; the test is the next start.
#include "../study/StudyFixture.h"
#include "ChildProcess.h"

#include "ArchiveLock.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "Patient.h"
#include "StartupRecovery.h"
#include "TagsQueryFilter.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kMediaBytes = 6 * 1024 * 1024;

QString workDir()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/crash");
}
QString sourceVideo() { return workDir() + QStringLiteral("/source clip.avi"); }
QString exportFolder() { return workDir() + QStringLiteral("/exported"); }

bool writeRandom(const QString &path, int bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    return file.write(data) == bytes;
}

template <typename Signal>
void waitFor(LMVPluginInterface *sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&loop] { loop.quit(); });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray killStep;
// Set once the writes a piece of work makes while a save is under way are done: a step reached on
// the save's worker waits for them.
std::atomic<bool> writesDone{true};

// Ends the process at the step the parent named, as a crash or a kill -9 would.
void killAtStep(const char *step)
{
    // The window's own writes meanwhile pass the same steps: only the save's are the ones named.
    if (!writesDone && QThread::currentThread() == QCoreApplication::instance()->thread())
        return;
    // The save's worker holds at its first step, before it takes the archive for its rows, until
    // the window's writes are all reported: they are made while its data file is written.
    while (!writesDone)
        QThread::msleep(1);
    if (killStep == step)
        ::raise(SIGKILL);
}

// Child side: one piece of work, ended at the named step ("step <work> <step name>"); a document
// saved by `save`.
template <typename Save>
int stepWork(const QString &work, const QByteArray &step, const Save &save)
{
    FakeArchive archive;
    if (!archive.ok())
        return 2;
    StudyRows rows;
    rows.patient = FakeArchive::value("SELECT MIN(id) FROM patients").toInt();
    rows.institute = FakeArchive::value("SELECT MIN(id) FROM institutes").toInt();
    rows.creator = FakeArchive::value("SELECT MAX(id) FROM operators").toInt();
    FakeModule module;
    killStep = step;
    storage::setStepHookForTesting(killAtStep);
    if (work == QLatin1String("reanalysis")) {
        // The first document of the first study, measured again and saved.
        StudyEntity study;
        if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        auto *doc = static_cast<FakeDocument *>(study.documentList().first());
        if (!doc->load(-1))
            return 4;
        doc->setMeasure(doc->measure() + 100);
        save(doc);
    } else if (work == QLatin1String("new document")) {
        StudyEntity study;
        if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study.addDocument(doc);
        save(doc);
    } else if (work == QLatin1String("writes during a save")) {
        // A new document saved on a worker; meanwhile the window stores other writes, each of
        // them reported done, before the program is killed.
        writesDone = false;
        StudyEntity study;
        if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        auto *gone = new FakeDocument(nullptr, -1, -1, rows.creator);
        study.addDocument(gone);
        if (!gone->save())
            return 4;
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study.addDocument(doc);
        QEventLoop loop;
        if (!doc->saveInBackground({-1}, nullptr, [&](bool, const QString &) { loop.quit(); }))
            return 4;
        Patient patient;
        StudyDocument *reviewed = study.documentList().at(1);
        auto *image = new FakeDocument(nullptr, -1, -1, rows.creator);
        image->setLabel("single image while saving");
        static_cast<FakeDocument *>(reviewed)->setMeasure(4321);
        study.setNotes("notes while saving");
        study.removeDocument(gone);
        study.addDocument(image);
        if (!patient.load(rows.patient))
            return 4;
        patient.set_first_name("Edited while saving");
        if (!patient.save() || !TagsQueryFilter::replaceTags(QString::number(study.documentList().first()->id()), {-2}, nullptr)
            || !reviewed->save() || !image->save() || !study.save())
            return 5;
        writesDone = true;
        loop.exec();
    } else if (work == QLatin1String("delete document")) {
        // A document of its own, stored, then taken out of the study.
        StudyEntity study;
        if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study.addDocument(doc);
        if (!doc->save())
            return 4;
        study.removeDocument(doc);
        study.save();
    } else if (work == QLatin1String("delete study")) {
        // A study of its own, with media and documents, stored and then deleted.
        StudyEntity *study = rows.makeStudy();
        for (StudyFile *file : study->fileList())
            writeRandom(study->getStorageDir().filePath(file->computePath()), 1024);
        study->remove();
    } else if (work == QLatin1String("duplicate")) {
        StudyEntity study;
        if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        study.duplicateDoc(&module, study.documentList().first()->id());
    } else if (work == QLatin1String("create")) {
        StudyEntity *study = rows.newStudy();
        module.createStudy(study, QUrl::fromLocalFile(sourceVideo()).toString(), true, false, false);
        waitFor(&module, &LMVPluginInterface::studyCreateComplete);
    } else if (work == QLatin1String("import") || work == QLatin1String("overwrite")) {
        module.importStudy(QUrl::fromLocalFile(exportFolder()), work == QLatin1String("overwrite"));
        waitFor(&module, &LMVPluginInterface::studyImportComplete);
    } else if (work == QLatin1String("export")) {
        StudyEntity *study = new StudyEntity;
        if (!study->loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        module.exportStudy(QUrl::fromLocalFile(exportFolder() + QStringLiteral(" again")), study);
        waitFor(&module, &LMVPluginInterface::studyExportComplete);
    } else {
        return 3;
    }
    return 0; // the step was not reached
}

// "<work> on a worker" saves its document as the analysis screens do, the data file written on a
// worker thread; the work alone saves it at once.
int stepChildMain(const QString &work, const QByteArray &step)
{
    const QString worker = QStringLiteral(" on a worker");
    if (!work.endsWith(worker))
        return stepWork(work, step, [](StudyDocument *doc) { return doc->save(); });
    return stepWork(work.chopped(worker.size()), step, [](StudyDocument *doc) {
        QEventLoop loop;
        bool saved = false;
        if (!doc->saveInBackground({}, nullptr, [&](bool ok, const QString &) {
                saved = ok;
                loop.quit();
            }))
            return false;
        loop.exec();
        return saved;
    });
}

// Child side: the same work over and over until the parent kills it.
int childMain(const QString &mode)
{
    FakeArchive archive;
    if (!archive.ok())
        return 2;
    StudyRows rows;
    rows.patient = FakeArchive::value("SELECT MIN(id) FROM patients").toInt();
    rows.institute = FakeArchive::value("SELECT MIN(id) FROM institutes").toInt();
    rows.creator = FakeArchive::value("SELECT MAX(id) FROM operators").toInt();
    FakeModule module;
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        if (mode == QLatin1String("create")) {
            StudyEntity *study = rows.newStudy();
            module.createStudy(study, QUrl::fromLocalFile(sourceVideo()).toString(), true, false, false);
            waitFor(&module, &LMVPluginInterface::studyCreateComplete);
        } else if (mode == QLatin1String("import")) {
            module.importStudy(QUrl::fromLocalFile(exportFolder()), false);
            waitFor(&module, &LMVPluginInterface::studyImportComplete);
        } else if (mode == QLatin1String("save") || mode == QLatin1String("save on a worker")) {
            // The study the test made first, with its media in place.
            StudyEntity *study = new StudyEntity;
            if (!study->loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
                return 4;
            for (StudyDocument *doc : study->documentList()) {
                static_cast<FakeDocument *>(doc)->setMeasure(round);
                doc->save();
            }
            auto *more = new FakeDocument(nullptr, -1, -1, rows.creator);
            QVariantList samples;
            for (int i = 0; i < 20000; ++i)
                samples << i * 0.5;
            more->setSamples(samples);
            study->addDocument(more);
            if (mode == QLatin1String("save")) {
                more->save();
            } else {
                // Its data file written on a worker while the window goes on writing.
                QEventLoop loop;
                bool ended = false;
                if (more->saveInBackground({-1}, nullptr, [&](bool, const QString &) {
                        ended = true;
                        loop.quit();
                    })) {
                    study->setNotes(QStringLiteral("round %1").arg(round));
                    study->save();
                    if (!ended)
                        loop.exec();
                }
            }
            delete study;
        } else if (mode == QLatin1String("duplicate")) {
            // A copy of the first study's first document, the study read anew each round.
            StudyEntity study;
            if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
                return 4;
            study.duplicateDoc(&module, study.documentList().first()->id());
        } else {
            return 3;
        }
    }
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    FakeModule module;

    // The child is the program that runs and is killed; the test is the next start. The data
    // folder is one program's at a time: the test gives it up while the child runs, and takes it
    // over from the killed child (a lock whose holder is gone) for the next start.
    template <typename Run>
    static void asNextStart(Run run)
    {
        storage::ArchiveLock::release();
        run();
        QVERIFY2(storage::ArchiveLock::acquire(), "the lock of a killed program is taken over");
    }

    static StartupRecovery::Report nextStart()
    {
        const StartupRecovery::Report report = StartupRecovery::run();
        if (!report.ran || !report.unreadableFolders.isEmpty())
            qWarning() << "start-up check:" << report.ran << report.unreadableFolders;
        return report;
    }

    // Every row whose file is not there, as text.
    static QStringList rowsWithoutFiles()
    {
        QStringList lost;
        for (const QVariantList &row : FakeArchive::rows("SELECT id, study_id, name_prefix, id_lmv, ext FROM files")) {
            const QString path = storage::storageDir().absoluteFilePath(
                QStringLiteral("%1/%2%3.%4").arg(row[1].toString(), row[2].toString(), row[3].toString(), row[4].toString()));
            if (!QFileInfo::exists(path))
                lost << "file " + path;
        }
        for (const QVariantList &row : FakeArchive::rows("SELECT id, study_id FROM documents")) {
            const QString path = StudyEntity::documentDataFilePath(row[1].toInt(), row[0].toInt());
            if (!QFileInfo::exists(path))
                lost << "document " + path;
        }
        return lost;
    }

    // Every data file (a numbered file in a study's folder) whose document row is not there.
    static QStringList dataFilesWithoutRows()
    {
        QStringList orphans;
        for (const QString &folder : storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString &name : QDir(storage::storageDir().absoluteFilePath(folder)).entryList(QDir::Files | QDir::Hidden)) {
                bool numeric = false;
                const int id = name.toInt(&numeric);
                if (numeric && countRows("documents", "id = ? AND study_id = ?", {id, folder.toInt()}) != 1)
                    orphans << folder + QLatin1Char('/') + name;
            }
        }
        return orphans;
    }

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        rows.make();
        QVERIFY(writeRandom(sourceVideo(), kMediaBytes));
        // A study folder to import: media of a few megabytes and a dozen documents.
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        for (StudyFile *file : study->fileList())
            QVERIFY(writeRandom(study->getStorageDir().filePath(file->computePath()), kMediaBytes));
        for (int i = 0; i < 10; ++i) {
            auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
            doc->addFile(study->fileList().first());
            study->addDocument(doc);
            QVERIFY(doc->save());
        }
        QSignalSpy done(&module, &LMVPluginInterface::studyExportComplete);
        QVERIFY(module.exportStudy(QUrl::fromLocalFile(exportFolder()), study.data()));
        QVERIFY(done.wait(30000));
        QVERIFY(done.at(0).at(0).toBool());
    }
    void cleanupTestCase() { delete archive; }

    void killedAtRandomMoments_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("study creation") << "create";
        QTest::newRow("study import") << "import";
        QTest::newRow("document save") << "save";
        QTest::newRow("document save on a worker") << "save on a worker";
        QTest::newRow("document duplicate") << "duplicate";
    }
    void killedAtRandomMoments()
    {
        QFETCH(QString, mode);
        QRandomGenerator random(quint32(qHash(mode)));
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            asNextStart([&]() {
                child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
                QVERIFY(child.waitForReadyRead(30000));
                QVERIFY(child.readAllStandardOutput().contains("ready"));
                QTest::qWait(20 + int(random.bounded(400)));
                child.kill();
                QVERIFY(child.waitForFinished(10000));
            });
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // The next start.
            const StartupRecovery::Report report = nextStart();
            QCOMPARE(report.missingFiles, 0);
            QCOMPARE(report.unreadableFolders, QStringList());
            const QStringList lost = rowsWithoutFiles();
            QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(lost.join(", "))));
            const QStringList orphans = dataFilesWithoutRows();
            QVERIFY2(orphans.isEmpty(), qPrintable(QStringLiteral("round %1, data files without their document: %2").arg(round).arg(orphans.join(", "))));
            QVERIFY(storage::storageDir().entryList({".import-*", ".creating-*", ".new-*", ".writing-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        }
    }

    // Killed at each step of the writes that span rows and files: after the next start the
    // archive's rows and its files agree, and what the cut-short work left is gone.
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("step");
        // A re-analysis saved again: killed before the data file is committed, all stays old;
        // killed after, the next start completes it and all is new.
        QTest::newRow("re-analysis, writing the data") << "reanalysis" << "document: write data";
        QTest::newRow("re-analysis, syncing the data") << "reanalysis" << "document: sync data";
        QTest::newRow("re-analysis, committing the rows") << "reanalysis" << "document: commit rows";
        QTest::newRow("re-analysis, replacing the data file") << "reanalysis" << "document: replace data";
        // A new document: killed before its row is committed, its data file goes at the next start.
        QTest::newRow("new document, committing its row") << "new document" << "document: commit new rows";
        // The same, the data file written on a worker while the rows wait in their transaction.
        for (const char *step : {"document: write data", "document: sync data", "document: commit rows",
                                 "document: replace data"})
            QTest::newRow(qPrintable(QStringLiteral("re-analysis on a worker, ") + step)) << "reanalysis on a worker" << step;
        QTest::newRow("re-analysis on a worker, placing the data") << "reanalysis on a worker" << "document: place data";
        for (const char *step : {"document: write data", "document: sync data", "document: place data",
                                 "document: commit new rows"})
            QTest::newRow(qPrintable(QStringLiteral("new document on a worker, ") + step)) << "new document on a worker" << step;
        // Other writes made in the window while a save's data file is written on a worker: each
        // is stored as it was reported, whatever becomes of the save.
        for (const char *step : {"document: sync data", "document: commit new rows"})
            QTest::newRow(qPrintable(QStringLiteral("writes during a save, ") + step)) << "writes during a save" << step;
        // A copy of a document: killed with its data file written and synced, its row not
        // committed, the file goes at the next start.
        QTest::newRow("duplicate, committing the copy's rows") << "duplicate" << "duplicate: commit rows";
        // A document deleted: killed once its rows' removal is committed, its data file goes at the
        // next start.
        QTest::newRow("document deleted, before its data file goes") << "delete document" << "study: remove documents' data files";
        QTest::newRow("study deleted, before its folder goes") << "delete study" << "study: remove folder";
        QTest::newRow("creation, between study row and file row") << "create" << "study row stored";
        QTest::newRow("import, folder in place before the rows") << "import" << "import: commit rows";
        // Replacing the archived copy: killed after the commit, the replaced study's folder goes at
        // the next start.
        QTest::newRow("overwrite import, after the commit") << "overwrite" << "import: remove replaced folder";
        QTest::newRow("export, written before moving into place") << "export" << "export: move into place";
    }
    void killedAtEachStep()
    {
        QFETCH(QString, work);
        QFETCH(QString, step);
        const QString childWork = work; // the checks below are those of the work, wherever it saves
        work.remove(QStringLiteral(" on a worker"));
        const int firstStudy = FakeArchive::value("SELECT MIN(id) FROM studies").toInt();
        const int document = FakeArchive::value("SELECT MIN(id) FROM documents WHERE study_id = ?", {firstStudy}).toInt();
        const QString previewBefore =
            FakeArchive::value("SELECT preview FROM documents_previews WHERE document_id = ?", {document}).toString();
        const int studiesBefore = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        const int documentsBefore = FakeArchive::value("SELECT COUNT(*) FROM documents").toInt();
        const QStringList foldersBefore = storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot);

        ChildResult child;
        asNextStart([&]() { child = runChild(QStringLiteral("step\n%1\n%2").arg(childWork, step)); });
        QVERIFY2(child.finished, qPrintable(child.err));
        QCOMPARE(child.status, QProcess::CrashExit);

        // The next start.
        QCOMPARE(nextStart().unreadableFolders, QStringList());
        const QStringList lost = rowsWithoutFiles();
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(", ")));
        QVERIFY(storage::storageDir()
                    .entryList({".import-*", ".importing-*", ".creating-*", ".saving-*", ".new-*", ".writing-*"},
                               QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
        for (const QString &folder : storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QCOMPARE(QDir(storage::storageDir().absoluteFilePath(folder)).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
        const QStringList orphans = dataFilesWithoutRows();
        QVERIFY2(orphans.isEmpty(), qPrintable("data files without their document: " + orphans.join(", ")));
        // Every study has a folder only when it has a row, and keeps its media.
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies WHERE id NOT IN (SELECT study_id FROM files)").toInt(), 0);
        for (const QString &folder : storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!foldersBefore.contains(folder))
                QVERIFY2(countRows("studies", "id = ?", {folder.toInt()}) == 1, qPrintable("folder without study: " + folder));
        }

        if (work == QLatin1String("reanalysis")) {
            // The rows (the list's preview) and the data file (what reviews read) agree.
            FakeDocument stored;
            QVERIFY(stored.load(document));
            const QString preview =
                FakeArchive::value("SELECT preview FROM documents_previews WHERE document_id = ?", {document}).toString();
            QCOMPARE(preview, stored.getPreview());
            const bool committed = step == QLatin1String("document: replace data");
            QCOMPARE(preview != previewBefore, committed);
            QVERIFY(storage::studyDir(firstStudy).entryList({"*.saving*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        } else if (work == QLatin1String("create") || work == QLatin1String("import") || work == QLatin1String("delete study")) {
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studiesBefore);
            QCOMPARE(storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot), foldersBefore);
        } else if (work == QLatin1String("writes during a save")) {
            // The saved document never came in; the image did, and the document deleted went.
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM documents").toInt(), documentsBefore + 1);
            QCOMPARE(FakeArchive::value("SELECT first_name FROM patients WHERE id = ?", {rows.patient}).toString(),
                     QString("Edited while saving"));
            QCOMPARE(FakeArchive::value("SELECT notes FROM studies WHERE id = ?", {firstStudy}).toString(),
                     QString("notes while saving"));
            QCOMPARE(FakeArchive::rows("SELECT tag_id FROM documents_tags WHERE document_id = ?", {document}),
                     QList<QVariantList>({{-2}}));
            FakeDocument reviewed, image;
            QVERIFY(reviewed.load(FakeArchive::value("SELECT MIN(id) FROM documents WHERE study_id = ? AND id > ?",
                                                     {firstStudy, document}).toInt()));
            QCOMPARE(reviewed.measure(), 4321.0);
            QVERIFY(image.load(FakeArchive::value("SELECT MAX(id) FROM documents").toInt()));
            QCOMPARE(image.label(), QString("single image while saving"));
            QVERIFY(FakeArchive::exec("UPDATE patients SET first_name = 'Anna' WHERE id = ?", {rows.patient}));
            QVERIFY(FakeArchive::exec("DELETE FROM documents_tags WHERE document_id = ?", {document}));
        } else if (work == QLatin1String("new document") || work == QLatin1String("duplicate")
                   || work == QLatin1String("delete document")) {
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM documents").toInt(), documentsBefore);
        } else if (work == QLatin1String("overwrite")) {
            // One study for the other, and no folder left without its study.
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studiesBefore);
            QCOMPARE(countRows("studies", "id = ?", {firstStudy}), 0);
            for (const QString &folder : storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                QVERIFY2(countRows("studies", "id = ?", {folder.toInt()}) == 1, qPrintable("folder without study: " + folder));
        } else {
            // The cut-short export left its working folder beside the target; the next export
            // there removes it.
            const QFileInfo target(exportFolder() + QStringLiteral(" again"));
            const QStringList hidden = {QLatin1Char('.') + target.fileName() + QStringLiteral(".exporting-*")};
            QCOMPARE(target.absoluteDir().entryList(hidden, QDir::AllEntries | QDir::Hidden).size(), 1);
            QScopedPointer<StudyEntity> study(new StudyEntity);
            QVERIFY(study->loadWithFactory(&module, firstStudy));
            QSignalSpy done(&module, &LMVPluginInterface::studyExportComplete);
            QVERIFY(module.exportStudy(QUrl::fromLocalFile(target.absoluteFilePath()), study.data()));
            QVERIFY(done.wait(30000));
            QVERIFY(done.at(0).at(0).toBool());
            QVERIFY(target.absoluteDir().entryList(hidden, QDir::AllEntries | QDir::Hidden).isEmpty());
            QVERIFY(QFileInfo::exists(target.absoluteFilePath() + QStringLiteral("/study")));
        }
    }

    // A study made for a file whose creation was cut short before the file row stayed (as an
    // earlier program could leave it): the next start removes it with its folder.
    void studyLeftWithoutItsFileGoes()
    {
        QScopedPointer<StudyEntity> study(rows.newStudy());
        QVERIFY(study->save());
        QVERIFY(QDir(study->getStorageDir()).exists());
        const int id = study->id();
        QFile marker(StudyEntity::creationMarkerPath(QStringLiteral("261215060000000")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write(StudyEntity::creationMarkerText(id, true));
        marker.close();
        // A study the file was only to be added to stays.
        QScopedPointer<StudyEntity> kept(rows.newStudy());
        QVERIFY(kept->save());
        QFile added(StudyEntity::creationMarkerPath(QStringLiteral("261215060000001")));
        QVERIFY(added.open(QIODevice::WriteOnly));
        added.write(StudyEntity::creationMarkerText(kept->id(), false));
        added.close();

        nextStart();
        QCOMPARE(countRows("studies", "id = ?", {id}), 0);
        QVERIFY(!QFileInfo::exists(storage::storageDir().absoluteFilePath(QString::number(id))));
        QCOMPARE(countRows("studies", "id = ?", {kept->id()}), 1);
        QVERIFY(!marker.exists());
        QVERIFY(!added.exists());
        QVERIFY(kept->remove());
    }

    // A row whose file went missing without a trace is kept, logged, and shown as missing.
    void lostFileIsReported()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        StudyFile *file = study->fileList().first();
        QVERIFY(writeRandom(study->getStorageDir().filePath(study->fileList().last()->computePath()), 16));
        QVERIFY(!QFile::exists(study->getStorageDir().filePath(file->computePath())));
        QVERIFY(file->isMissing());
        QVERIFY(!study->fileList().last()->isMissing());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Study file missing: .*" + QRegularExpression::escape(file->computePath())));
        QCOMPARE(nextStart().missingFiles, 1);
        QCOMPARE(countRows("files", "id = ?", {file->id()}), 1);
        QVERIFY(study->remove());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (isChildInvocation(argc, argv)) {
        const QStringList mode = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('\n'));
        if (mode.size() == 3 && mode.first() == QLatin1String("step"))
            return stepChildMain(mode.at(1), mode.at(2).toLocal8Bit());
        return childMain(mode.first());
    }
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
