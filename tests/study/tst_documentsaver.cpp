#include "StudyFixture.h"

#include "DocumentSaver.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <cerrno>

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
    // naming the other program.
    void windowTurnsWhileTheArchiveOrTheDiskHolds_data()
    {
        QTest::addColumn<QString>("holds");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("stored");
        QTest::newRow("write lock past the wait") << "write" << 1600 << false;
        QTest::newRow("read lock past the wait") << "read" << 1600 << false;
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
        QVERIFY2(longest < (holds == "slow disk" ? 250 : 100), qPrintable(QString::number(longest)));
        QCOMPARE(ended.at(0).at(1).toBool(), stored);
        QCOMPARE(ended.at(0).at(2).toString(),
                 stored ? QString()
                        : QStringLiteral("The archive could not be written: another program kept the archive busy for 1 s "
                                         "(database is locked)"));
        QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), documents + (stored ? 1 : 0));
        if (holds == "slow disk")
            QVERIFY2(syncs >= 4, qPrintable(QString::number(syncs)));
        const QDir::Filters hidden = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(storage::storageDir().entryList({".new-*", ".saving-*", ".writing-*"}, hidden), QStringList());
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
};

QTEST_MAIN(TestDocumentSaver)
#include "tst_documentsaver.moc"
