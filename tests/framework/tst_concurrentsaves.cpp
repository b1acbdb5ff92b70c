// Several threads writing to the archive at once, each on its own connection: every save and every
// import waits for the others instead of failing with "database is locked".
#include "../study/StudyFixture.h"

#include "LMVDatabase.h"

#include <QAtomicInt>
#include <QSignalSpy>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A worker thread that runs `body` until it returns false or the test says stop.
class Writer : public QThread
{
public:
    explicit Writer(std::function<bool(int round)> body) : m_body(std::move(body)) {}
    QAtomicInt stop{0};

protected:
    void run() override
    {
        for (int round = 0; !stop.loadAcquire() && m_body(round); ++round) {
        }
    }

private:
    std::function<bool(int)> m_body;
};

QString exportFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/writers/exported");
}

} // namespace

class TestConcurrentSaves : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    FakeModule module;

    // A new study with one file and one document, stored from the calling thread; a document save
    // reads before it writes, as the saves of the screens do.
    bool saveStudy(int round, QAtomicInt &failures) const
    {
        std::unique_ptr<StudyEntity> study(rows.newStudy());
        study->addStudyFile(QStringLiteral("writer%1.avi").arg(round));
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        doc->setMeasure(round);
        study->addDocument(doc);
        if (!study->save()) {
            failures.ref();
            return true;
        }
        doc->addFile(study->fileList().first());
        if (!doc->save())
            failures.ref();
        return true;
    }

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        QVERIFY(study->id() > 0);
        for (StudyFile *file : study->fileList()) {
            QFile media(study->getStorageDir().filePath(file->computePath()));
            QVERIFY(media.open(QIODevice::WriteOnly));
            QVERIFY(media.write(QByteArray(64 * 1024, 'm')) == 64 * 1024);
        }
        QSignalSpy done(&module, &LMVPluginInterface::studyExportComplete);
        QVERIFY(module.exportStudy(QUrl::fromLocalFile(exportFolder()), study.data()));
        QVERIFY(done.wait(30000));
        QVERIFY(done.at(0).at(0).toBool());
    }
    void cleanupTestCase() { delete archive; }

    // Twenty imports while four threads save studies: every import and every save is stored.
    void importsBesideFourWriters()
    {
        const int studiesBefore = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        QAtomicInt failures{0}, saves{0};
        std::vector<std::unique_ptr<Writer>> writers;
        for (int i = 0; i < 4; ++i) {
            writers.emplace_back(new Writer([this, &failures, &saves](int round) {
                saves.ref();
                return saveStudy(round, failures);
            }));
            writers.back()->start();
        }
        int imported = 0;
        for (int i = 0; i < 20; ++i) {
            QSignalSpy done(&module, &LMVPluginInterface::studyImportComplete);
            QVERIFY(module.importStudy(QUrl::fromLocalFile(exportFolder()), false));
            QVERIFY(done.wait(60000));
            if (done.at(0).at(0).toInt() > 0)
                ++imported;
        }
        for (auto &writer : writers)
            writer->stop.storeRelease(1);
        for (auto &writer : writers)
            QVERIFY(writer->wait(60000));
        QCOMPARE(imported, 20);
        QCOMPARE(failures.loadAcquire(), 0);
        QVERIFY(saves.loadAcquire() >= 4);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studiesBefore + 20 + saves.loadAcquire());
    }

    // Eight threads, forty saves each, of documents stored already (a re-analysis saved again and
    // again): all 320 are stored, and each document's rows and data file hold its last values.
    void eightWritersSaveEveryTime()
    {
        QAtomicInt failures{0};
        std::vector<std::unique_ptr<Writer>> writers;
        std::vector<int> documentIds(8, -1);
        for (int i = 0; i < 8; ++i) {
            writers.emplace_back(new Writer([this, i, &failures, &documentIds](int) {
                std::unique_ptr<StudyEntity> study(rows.newStudy());
                auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
                doc->setLabel(QStringLiteral("writer%1").arg(i));
                study->addDocument(doc);
                if (!study->save() || !doc->save())
                    return false;
                documentIds[size_t(i)] = doc->id();
                for (int save = 1; save <= 40; ++save) {
                    doc->setMeasure(save);
                    if (!doc->save())
                        failures.ref();
                }
                return false;
            }));
        }
        for (auto &writer : writers)
            writer->start();
        for (auto &writer : writers)
            QVERIFY(writer->wait(120000));
        QCOMPARE(failures.loadAcquire(), 0);
        for (int i = 0; i < 8; ++i) {
            QVERIFY(documentIds[size_t(i)] > 0);
            QCOMPARE(FakeArchive::value("SELECT preview FROM documents_previews WHERE document_id = ?", {documentIds[size_t(i)]})
                         .toString(),
                     QStringLiteral("<p>writer%1: 40</p>").arg(i));
            FakeDocument stored;
            QVERIFY(stored.load(documentIds[size_t(i)]));
            QCOMPARE(stored.measure(), 40.0);
        }
        QVERIFY(storage::storageDir().entryList({".saving-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(TestConcurrentSaves)
#include "tst_concurrentsaves.moc"
