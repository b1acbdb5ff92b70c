#include "StudyFixture.h"

#include "DocumentSaver.h"
#include "LMVFileCopy.h"

#include <QSignalSpy>

#include <cerrno>

// The analysis screens' saver: the outcome of every save reaches the program's list of saves, and a
// save whose saver (its screen) is gone before it ends still ends, said there as unattended, with
// what it stored in words.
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
