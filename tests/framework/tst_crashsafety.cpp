// The program killed (kill -9) at random moments of study creation, study import and document
// save: after the next start's check, every media file row and every document row of the archive
// has its file. A child process of this test does the work and is killed; the test is the next start.
#include "../study/StudyFixture.h"
#include "ChildProcess.h"

#include "LMVDatabase.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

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
        } else if (mode == QLatin1String("save")) {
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
            more->save();
            delete study;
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
    }
    void killedAtRandomMoments()
    {
        QFETCH(QString, mode);
        QRandomGenerator random(quint32(qHash(mode)));
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
            QVERIFY(child.waitForReadyRead(30000));
            QVERIFY(child.readAllStandardOutput().contains("ready"));
            QTest::qWait(20 + int(random.bounded(400)));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            // The next start.
            QCOMPARE(StudyEntity::checkStoredFiles(), 0);
            const QStringList lost = rowsWithoutFiles();
            QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(lost.join(", "))));
            QVERIFY(storage::storageDir().entryList({".import-*", ".creating-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        }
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
        QCOMPARE(StudyEntity::checkStoredFiles(), 1);
        QCOMPARE(countRows("files", "id = ?", {file->id()}), 1);
        QVERIFY(study->remove());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (isChildInvocation(argc, argv))
        return childMain(QString::fromLocal8Bit(argv[2]));
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
