#include "StudyFixture.h"

#include "DocumentSaver.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "Patient.h"
#include "TagsQueryFilter.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <cerrno>

namespace {
// Holds a document's reading on its worker (a duplicate reading its source) until released.
QSemaphore readReached;
QSemaphore readReleased;
void holdRead(const char *step)
{
    if (qstrcmp(step, "document: read data") != 0 || QThread::currentThread() == QCoreApplication::instance()->thread())
        return;
    readReached.release();
    readReleased.tryAcquire(1, 30000);
}
} // namespace

// The analysis screens' saver: the outcome of every save reaches the program's list of saves, and a
// save whose saver (its screen) is gone before it ends still ends, said there as unattended, with
// what it stored in words. No turn of the window waits on another program's lock or on the disk.
class TestDocumentSaver : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
    }
    void cleanupTestCase() { delete archive; }

    void outcomeReachesTheProgram_data()
    {
        QTest::addColumn<bool>("saverKept");
        QTest::addColumn<bool>("fails");
        QTest::newRow("stored, saver kept") << true << false;
        QTest::newRow("stored, saver gone") << false << false;
        QTest::newRow("sync fails, saver kept") << true << true;
        QTest::newRow("sync fails, saver gone") << false << true;
    }
    void outcomeReachesTheProgram()
    {
        QFETCH(bool, saverKept);
        QFETCH(bool, fails);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study->addDocument(doc);
        const int documents = countRows("documents", "study_id = ?", {study->id()});

        DocumentSaves *saves = DocumentSaves::instance();
        QSignalSpy programEnded(saves, &DocumentSaves::ended);
        auto saver = std::make_unique<DocumentSaver>();
        QSignalSpy saverEnded(saver.get(), &DocumentSaver::ended);
        if (fails)
            storage::setSyncFaultForTesting([](const QString &) { return EIO; });
        auto undo = qScopeGuard([] { storage::setSyncFaultForTesting(nullptr); });
        QVERIFY(saver->save(doc, {}));
        QVERIFY(saves->busy());
        QVERIFY(!saver->save(doc, {})); // one at a time
        const QString expected = QStringLiteral("the document \"%1\" (patient Anna Rossi, study of %2)")
                                     .arg(doc->getDocumentType(), study->creation_date().toLocalTime().toString("yyyy-MM-dd"));
        QCOMPARE(saver->description(), expected);
        QCOMPARE(saves->description(), expected);
        if (!saverKept)
            saver.reset();

        QTRY_COMPARE_WITH_TIMEOUT(programEnded.count(), 1, 20000);
        QVERIFY(!saves->busy());
        QCOMPARE(programEnded.at(0).at(0).toString(), expected);
        QCOMPARE(programEnded.at(0).at(1).toBool(), !fails);
        QCOMPARE(programEnded.at(0).at(2).toString().contains(QLatin1String("Input/output error")), fails);
        QCOMPARE(programEnded.at(0).at(3).toBool(), !saverKept);
        if (saverKept) {
            QCOMPARE(saverEnded.count(), 1);
            QCOMPARE(saverEnded.at(0).at(1).toBool(), !fails);
            QCOMPARE(saverEnded.at(0).at(2).toString(), programEnded.at(0).at(2).toString());
            QVERIFY(!saver->saving());
        }
        QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), documents + (fails ? 0 : 1));
    }

    // Another program holding the archive (its write lock, or a read of its own) or a disk that
    // takes 50 ms a sync: the save waits on its worker, the window turns meanwhile, and the
    // outcome is said as for any write: stored once the lock goes within the wait, else refused
    // naming the other program. (How long the window's turns take is the benchmark's to measure:
    // bench_archive --saves.)
    void windowTurnsWhileTheArchiveOrTheDiskHolds_data()
    {
        QTest::addColumn<QString>("holds");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("stored");
        // Held well past the wait, so that a worker that starts waiting late still meets it.
        QTest::newRow("write lock past the wait") << "write" << 3000 << false;
        QTest::newRow("read lock past the wait") << "read" << 3000 << false;
        QTest::newRow("write lock within the wait") << "write" << 400 << true;
        QTest::newRow("read lock within the wait") << "read" << 400 << true;
        QTest::newRow("50 ms a sync") << "slow disk" << 0 << true;
    }
    void windowTurnsWhileTheArchiveOrTheDiskHolds()
    {
        QFETCH(QString, holds);
        QFETCH(int, holdMs);
        QFETCH(bool, stored);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study->addDocument(doc);
        const int documents = countRows("documents", "study_id = ?", {study->id()});

        storage::setBusyTimeoutForTesting(1000);
        static std::atomic<int> syncs{0};
        syncs = 0;
        if (holds == "slow disk")
            storage::setSyncFaultForTesting([](const QString &) {
                ++syncs;
                QThread::msleep(50);
                return 0;
            });
        // As another program's connection holds it (SQLite locks connections of one process
        // against each other as it does processes).
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        auto undo = qScopeGuard([&] {
            storage::setSyncFaultForTesting(nullptr);
            storage::setBusyTimeoutForTesting(0);
            if (holder.isOpen()) {
                holder.rollback();
                holder.close();
            }
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase("holder");
        });
        auto saverContext = std::make_unique<QObject>();
        if (holds != "slow disk") {
            holder.setDatabaseName(storage::databasePath());
            QVERIFY(holder.open());
            QSqlQuery lock(holder);
            if (holds == "write") {
                QVERIFY(lock.exec("BEGIN IMMEDIATE"));
            } else {
                QVERIFY(lock.exec("BEGIN"));
                QVERIFY(lock.exec("SELECT COUNT(*) FROM documents") && lock.next());
            }
            QTimer::singleShot(holdMs, saverContext.get(), [&holder] { QSqlQuery(holder).exec("ROLLBACK"); });
        }

        auto saver = std::make_unique<DocumentSaver>();
        QSignalSpy ended(saver.get(), &DocumentSaver::ended);
        QElapsedTimer turn;
        turn.start();
        QVERIFY(saver->save(doc, {}));
        double longest = turn.nsecsElapsed() / 1e6;
        while (ended.isEmpty()) {
            turn.start();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            QVERIFY(saver->saving() || !ended.isEmpty());
        }
        qInfo("%s: longest turn of the window %.1f ms", QTest::currentDataTag(), longest);
        if (holder.isOpen())
            QSqlQuery(holder).exec("ROLLBACK"); // the other program lets go
        QCOMPARE(ended.at(0).at(1).toBool(), stored);
        // The wait is said as measured ("1 s", "1.1 s" on a busy machine): its form is judged.
        const QString reason = ended.at(0).at(2).toString();
        if (stored)
            QCOMPARE(reason, QString());
        else
            QVERIFY2(QRegularExpression("^The archive could not be written: another program kept the archive busy "
                                        "for \\d+(\\.\\d)? s \\(database is locked\\)$")
                         .match(reason).hasMatch(),
                     qPrintable(reason));
        QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), documents + (stored ? 1 : 0));
        if (holds == "slow disk")
            QVERIFY2(syncs >= 4, qPrintable(QString::number(syncs)));
        const QDir::Filters hidden = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(storage::storageDir().entryList({".new-*", ".saving-*", ".writing-*"}, hidden), QStringList());
        QVERIFY(study->remove());
    }

    // A screen's Save stores the study's rows it needs first (its last modifier and modification
    // date, a recording's new file) on the worker with the document's, in one transaction: none
    // of them is written on the window, a failed save stores none of them, and the rest of the
    // study's row (a note changed through another object meanwhile) is not the save's to write.
    void studyRowsGoWithTheDocument_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("stored") << false;
        QTest::newRow("the data file's sync fails") << true;
    }
    void studyRowsGoWithTheDocument()
    {
        QFETCH(bool, fails);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        StudyFile *recording = study->addStudyFile("recording.avi");
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study->addDocument(doc);
        doc->addFile(recording);
        const int files = countRows("files", "study_id = ?", {study->id()});
        const QVariant modified = FakeArchive::value("SELECT modification_date FROM studies WHERE id = ?", {study->id()});
        if (fails)
            storage::setSyncFaultForTesting([](const QString &) { return EIO; });
        auto undo = qScopeGuard([] { storage::setSyncFaultForTesting(nullptr); });

        DocumentSaver saver;
        QSignalSpy ended(&saver, &DocumentSaver::ended);
        QVERIFY(saver.save(doc, {}));
        QCOMPARE(countRows("files", "study_id = ?", {study->id()}), files);
        QCOMPARE(recording->id(), -1);
        // A save of the study made meanwhile leaves the new file to the document's save: it is
        // stored once.
        QVERIFY2(study->save(), qPrintable(study->lastError()));
        QCOMPARE(countRows("files", "study_id = ?", {study->id()}), files);
        StudyEntity other;
        QVERIFY(other.load(study->id()));
        other.setNotes("changed meanwhile");
        QVERIFY2(other.save(), qPrintable(other.lastError()));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(ended.at(0).at(1).toBool(), !fails);
        QCOMPARE(FakeArchive::value("SELECT notes FROM studies WHERE id = ?", {study->id()}).toString(),
                 QString("changed meanwhile"));
        if (fails) {
            QCOMPARE(countRows("files", "study_id = ?", {study->id()}), files);
            QCOMPARE(recording->id(), -1);
            QCOMPARE(doc->id(), -1);
            undo.dismiss();
            storage::setSyncFaultForTesting(nullptr);
            QVERIFY(saver.save(doc, {})); // the next try stores it all
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
            QVERIFY2(ended.at(1).at(1).toBool(), qPrintable(ended.at(1).at(2).toString()));
        }
        QVERIFY(recording->id() != -1);
        QCOMPARE(countRows("files", "study_id = ?", {study->id()}), files + 1);
        QCOMPARE(recording->study_id(), study->id());
        QCOMPARE(FakeArchive::value("SELECT study_id FROM files WHERE id = ?", {recording->id()}).toInt(), study->id());
        QCOMPARE(countRows("documents_files", "document_id = ? AND file_id = ?", {doc->id(), recording->id()}), 1);
        const QVariant modifiedNow = FakeArchive::value("SELECT modification_date FROM studies WHERE id = ?", {study->id()});
        // Changed by the save (the other object's note may have come after it and be the last).
        QVERIFY(modifiedNow != modified);
        QVERIFY(study->modification_date() > LMVModel::utcFromColumn(modified));
        QVERIFY(study->remove());
    }

    // A registry, tag or note edit made on the window while another program holds the archive's
    // write lock is refused soon (well within the wait a worker has), naming the other program;
    // what was typed stays on the object for the next try, which stores it once the program lets
    // go. A worker save queued behind such a write names the other program too.
    void windowWriteUnderAnotherProgramsLock_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("patient") << "patient";
        QTest::newRow("tags") << "tags";
        QTest::newRow("study note") << "note";
        QTest::newRow("patient, a worker save queued behind it") << "patient and save";
    }
    void windowWriteUnderAnotherProgramsLock()
    {
        QFETCH(QString, edit);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const int documentId = study->documentList().first()->id();
        Patient *patient = study->patient();
        QVERIFY(patient);
        constexpr int kWaitMs = 3000;
        storage::setBusyTimeoutForTesting(kWaitMs);
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        auto undo = qScopeGuard([&] {
            storage::setBusyTimeoutForTesting(0);
            if (holder.isOpen()) {
                QSqlQuery(holder).exec("ROLLBACK");
                holder.close();
            }
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase("holder");
        });
        holder.setDatabaseName(storage::databasePath());
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec("BEGIN IMMEDIATE"));

        DocumentSaver saver;
        QSignalSpy ended(&saver, &DocumentSaver::ended);
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study->addDocument(doc);
        if (edit == "patient and save")
            QVERIFY(saver.save(doc, {}));
        TagsQueryFilter tags;
        auto write = [&]() {
            if (edit == "tags")
                return tags.replaceAssociatedTags(QString::number(documentId), {-2});
            if (edit == "note") {
                study->setNotes("typed");
                return study->save();
            }
            patient->set_first_name("Typed");
            return patient->save();
        };
        auto reason = [&]() { return edit == "tags" ? tags.lastError() : edit == "note" ? study->lastError() : patient->lastError(); };
        QElapsedTimer held;
        held.start();
        QVERIFY(!write());
        const qint64 heldMs = held.elapsed();
        QVERIFY2(reason().startsWith("The archive could not be written: another program is using the archive"),
                 qPrintable(reason()));
        QVERIFY2(heldMs < kWaitMs / 2, qPrintable(QString::number(heldMs)));
        if (edit == "patient and save") {
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
            QVERIFY(!ended.at(0).at(1).toBool());
            QVERIFY2(ended.at(0).at(2).toString().contains("another program"), qPrintable(ended.at(0).at(2).toString()));
        }
        if (edit == "note")
            QCOMPARE(study->notes(), QString("typed"));
        else if (edit != "tags")
            QCOMPARE(patient->first_name(), QString("Typed"));

        QVERIFY(QSqlQuery(holder).exec("ROLLBACK")); // the other program lets go
        QVERIFY2(write(), qPrintable(reason()));
        if (edit == "note")
            QCOMPARE(FakeArchive::value("SELECT notes FROM studies WHERE id = ?", {study->id()}).toString(), QString("typed"));
        else if (edit == "tags")
            QCOMPARE(countRows("documents_tags", "document_id = ? AND tag_id = -2", {documentId}), 1);
        else
            QCOMPARE(FakeArchive::value("SELECT first_name FROM patients WHERE id = ?", {patient->id()}).toString(), QString("Typed"));
        if (edit == "patient and save") {
            QVERIFY(saver.save(doc, {}));
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
            QVERIFY(ended.at(1).at(1).toBool());
        }
        patient->set_first_name("Anna");
        QVERIFY(patient->save());
        QVERIFY(study->remove());
    }

    // A window write made while a worker save's transaction is open waits for its commit (a few
    // syncs) and is stored, as is the save.
    void windowWriteDuringAWorkerCommitWaits()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        Patient *patient = study->patient();
        QVERIFY(patient);
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study->addDocument(doc);
        static std::atomic<bool> inTransaction{false};
        inTransaction = false;
        storage::setStepHookForTesting([](const char *step) {
            if (qstrcmp(step, "document: place data") != 0)
                return;
            inTransaction = true;
            QThread::msleep(300); // the window's write comes meanwhile
        });
        auto undo = qScopeGuard([] { storage::setStepHookForTesting(nullptr); });
        DocumentSaver saver;
        QSignalSpy ended(&saver, &DocumentSaver::ended);
        QVERIFY(saver.save(doc, {}));
        QTRY_VERIFY_WITH_TIMEOUT(inTransaction || !ended.isEmpty(), 20000);
        QVERIFY(inTransaction);
        patient->set_first_name("Anna Maria");
        QVERIFY2(patient->save(), qPrintable(patient->lastError()));
        QCOMPARE(FakeArchive::value("SELECT first_name FROM patients WHERE id = ?", {patient->id()}).toString(),
                 QString("Anna Maria"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QVERIFY2(ended.at(0).at(1).toBool(), qPrintable(ended.at(0).at(2).toString()));
        QCOMPARE(countRows("documents", "id = ?", {doc->id()}), 1);
        patient->set_first_name("Anna");
        QVERIFY(patient->save());
        QVERIFY(study->remove());
    }

    // A save refused at once (no document) is said after the call returns, even with its saver gone.
    void refusedAtOnceIsSaidToo()
    {
        DocumentSaves *saves = DocumentSaves::instance();
        QSignalSpy programEnded(saves, &DocumentSaves::ended);
        auto saver = std::make_unique<DocumentSaver>();
        QVERIFY(saver->save(nullptr, {}));
        QVERIFY(saves->busy());
        saver.reset();
        QTRY_COMPARE(programEnded.count(), 1);
        QVERIFY(!saves->busy());
        QCOMPARE(programEnded.at(0).at(1).toBool(), false);
        QCOMPARE(programEnded.at(0).at(2).toString(), QStringLiteral("There is no document to save."));
        QCOMPARE(programEnded.at(0).at(3).toBool(), true);
    }

    // A duplicate is work under way for the program from the reading of its source to the storing
    // of its copy: busy and copying throughout (the window waits for it before it logs out or
    // quits), described as a copy, its outcome said once as a copy's. A study closed while its
    // copy is read no longer holds the program: the copy is not made, and nothing waits for it.
    void duplicateIsWaitedForAsASave_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("stored") << "stored";
        QTest::newRow("the source's data file is gone") << "no source file";
        QTest::newRow("study closed while the source is read") << "closed";
    }
    void duplicateIsWaitedForAsASave()
    {
        QFETCH(QString, outcome);
        FakeModule module;
        std::unique_ptr<StudyEntity> study(rows.makeStudy());
        StudyDocument *source = study->documentList().first();
        const int sourceId = source->id();
        const int studyId = study->id();
        if (outcome == "no source file")
            QVERIFY(QFile::remove(source->dataFilePath()));
        const QString expected = QStringLiteral("a copy of the document \"%1\" (patient Anna Rossi, study of %2)")
                                     .arg(source->getDocumentType(), study->creation_date().toLocalTime().toString("yyyy-MM-dd"));
        const int documents = countRows("documents", "study_id = ?", {studyId});

        DocumentSaves *saves = DocumentSaves::instance();
        QVERIFY(!saves->busy());
        QSignalSpy programEnded(saves, &DocumentSaves::ended);
        QList<bool> busySeen;
        QObject watcher;
        connect(saves, &DocumentSaves::busyChanged, &watcher, [&] { busySeen << saves->busy(); });
        readReached.tryAcquire(readReached.available());
        readReleased.tryAcquire(readReleased.available());
        storage::setStepHookForTesting(holdRead);
        auto undo = qScopeGuard([] {
            storage::setStepHookForTesting(nullptr);
            readReleased.release();
        });

        QVERIFY2(study->duplicateDocInBackground(&module, sourceId), qPrintable(study->lastError()));
        QVERIFY(saves->busy());
        QVERIFY(saves->copying());
        QCOMPARE(saves->description(), expected);
        QVERIFY(readReached.tryAcquire(1, 10000));
        // Held on its worker: still under way.
        QTest::qWait(50);
        QVERIFY(saves->busy());
        QVERIFY(saves->copying());
        QCOMPARE(programEnded.count(), 0);

        if (outcome == "closed") {
            study.reset();
            QVERIFY(!saves->busy());
            QVERIFY(!saves->copying());
            readReleased.release();
            QTest::qWait(200);
            QCOMPARE(programEnded.count(), 0);
            QCOMPARE(countRows("documents", "study_id = ?", {studyId}), documents);
            return;
        }
        readReleased.release();
        QTRY_VERIFY_WITH_TIMEOUT(!saves->busy(), 20000);
        QVERIFY(!saves->copying());
        // Never free between the reading and the storing.
        QVERIFY(!busySeen.isEmpty());
        QCOMPARE(busySeen.indexOf(false), busySeen.size() - 1);
        QList<QVariantList> copies;
        for (const QVariantList &ended : qAsConst(programEnded)) {
            if (ended.at(4).toBool())
                copies << ended;
        }
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().at(0).toString(), expected);
        QCOMPARE(copies.first().at(3).toBool(), false);
        const bool stored = outcome == "stored";
        QCOMPARE(copies.first().at(1).toBool(), stored);
        QCOMPARE(copies.first().at(2).toString().isEmpty(), stored);
        QCOMPARE(countRows("documents", "study_id = ?", {studyId}), documents + (stored ? 1 : 0));
        QVERIFY(study->remove());
    }
};

QTEST_MAIN(TestDocumentSaver)
#include "tst_documentsaver.moc"
