// Two programs on one data folder. The first (a child process of this test) imports, creates or
// re-analyses and is held in the middle of its write; the second, the real program started on the
// same data folder, is refused with the first one's name and writes nothing; the first finishes,
// and after a restart its work is whole. A lock left by a killed program is taken over.
#include "../study/StudyFixture.h"
#include "ChildProcess.h"

#include "ArchiveLock.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "StartupRecovery.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The test and its child both derive these paths from the environment variable that the child
// inherits, so the paths need not be passed on the command line.
QString workDir() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/two programs"); }
// Its mere existence is the signal to go on. The contents are not read, and a file left over from
// an earlier run would release the first program at once.
QString goFile() { return workDir() + QStringLiteral("/go"); }
QString sourceImage() { return workDir() + QStringLiteral("/still.png"); }
QString exportFolder() { return workDir() + QStringLiteral("/exported"); }

// Makes the parent folders first, so writing "<lock>/notes.txt" also turns the lock's name into a
// folder. An empty array creates or truncates the file and counts as success, since 0 bytes
// written equals size 0.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every entry of the data folder with its kind, size, time and contents: a write anywhere shows.
QStringList snapshot()
{
    QStringList entries;
    // Hidden and System are needed to list dot files, pipes and dangling links, which the iterator
    // would otherwise pass over.
    QDirIterator it(storage::appDataLocation(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // lstat describes a link itself and not what it points to. An entry that vanished between
        // listing and asking is left out.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QFile file(path);
        // Only regular files are opened, as opening a pipe for reading could block for good.
        // Folders, links and unreadable files get an empty hash, and their other fields still take
        // part in the comparison.
        const QByteArray hash = S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly)
                                    ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()
                                    : QByteArray();
        // The nanoseconds of the modification time betray even a rewrite that puts the same bytes
        // back.
        entries << QStringLiteral("%1 %2 %3 %4.%5 %6")
                       .arg(path)
                       .arg(st.st_mode)
                       .arg(st.st_size)
                       .arg(st.st_mtim.tv_sec)
                       .arg(st.st_mtim.tv_nsec)
                       .arg(QString::fromLatin1(hash));
    }
    // The iterator promises no order, and two snapshots are compared element by element.
    entries.sort();
    return entries;
}

// The step at which holdAtStep stops this process. It is a global because the hook receives
// nothing but the name of the step.
QByteArray pauseStep;

// Holds the first program at the named step until the test says go.
void holdAtStep(const char *step)
{
    // The hook is called for other steps as well, and those pass straight through.
    if (pauseStep != step)
        return;
    // The parent waits for this word. Standard output to a pipe is buffered, so without the flush
    // the word would stay in this process while it sleeps.
    std::printf("paused\n");
    std::fflush(stdout);
    // 3000 rounds of 20 ms make about 60 seconds. After that the program goes on without the
    // signal, so a child whose parent died does not stay for ever.
    for (int i = 0; i < 3000 && !QFileInfo::exists(goFile()); ++i)
        QThread::msleep(20);
}

// Runs the event loop until the signal comes and returns the first argument of its first emission.
// The spy sees nothing emitted before it was made. After 60 seconds without a signal the result is
// an invalid QVariant, which reads as an empty string or false.
template <typename Signal>
QVariant waitFor(LMVPluginInterface *sender, Signal signal)
{
    QSignalSpy spy(sender, signal);
    spy.wait(60000);
    return spy.isEmpty() ? QVariant() : spy.first().first();
}

// The first program: one piece of work, held at a step ("first <work> <step>"); prints what its
// work returned.
int firstProgram(const QString &work, const QByteArray &step)
{
    FakeArchive archive;
    if (!archive.ok())
        return 2;
    StudyRows rows;
    // The child works with rows that are already in the archive, looked up by id, and adds none of
    // its own before the work under test.
    rows.patient = FakeArchive::value("SELECT MIN(id) FROM patients").toInt();
    rows.institute = FakeArchive::value("SELECT MIN(id) FROM institutes").toInt();
    rows.creator = FakeArchive::value("SELECT MAX(id) FROM operators").toInt();
    FakeModule module;
    // Set before the hook is installed, because holdAtStep compares each step with it.
    pauseStep = step;
    storage::setStepHookForTesting(holdAtStep);
    QString result;
    if (work == QLatin1String("import")) {
        module.importStudy(QUrl::fromLocalFile(exportFolder()), false);
        result = waitFor(&module, &LMVPluginInterface::studyImportComplete).toString();
    } else if (work == QLatin1String("create")) {
        StudyEntity *study = rows.newStudy();
        module.createStudy(study, QUrl::fromLocalFile(sourceImage()).toString(), true, true, false);
        // The completion signal carries just success or failure here, so the id of the new study
        // is read from the entity afterwards.
        result = waitFor(&module, &LMVPluginInterface::studyCreateComplete).toBool() ? QString::number(study->id()) : "failed";
    } else if (work == QLatin1String("reanalysis")) {
        StudyEntity study;
        if (!study.loadWithFactory(&module, FakeArchive::value("SELECT MIN(id) FROM studies").toInt()))
            return 4;
        // The cast holds only as long as the module given to loadWithFactory makes FakeDocument
        // objects.
        auto *doc = static_cast<FakeDocument *>(study.documentList().first());
        if (!doc->load(-1))
            return 4;
        // The parent expects exactly this difference of 100 after the restart, so the two numbers
        // must be changed together.
        doc->setMeasure(doc->measure() + 100);
        result = doc->save() ? QString::number(doc->id()) : "failed";
    }
    // The exit code is 0 even if the work failed. The parent judges by the text after "done ", and
    // an empty one, from a timeout or an unknown kind of work, counts as failure there.
    std::printf("done %s\n", qPrintable(result));
    std::fflush(stdout);
    return 0;
}

} // namespace

// Drives the lock from this process and from children started from the same executable. Between
// test functions this process holds the lock: a test that needs it free releases it first and
// takes it back at its end, and the next one builds on that. The functions run in the order of
// their declaration.
class TestArchiveLock : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    FakeModule module;

    // Lists the rows of files and documents that have no file on disk, so an empty list means the
    // archive and its folders agree. A files row of study 3 with prefix "a", id "X7" and extension
    // "png" is looked for at 3/aX7.png below the storage folder.
    static QStringList rowsWithoutFiles()
    {
        QStringList lost;
        for (const QVariantList &row : FakeArchive::rows("SELECT study_id, name_prefix, id_lmv, ext FROM files")) {
            const QString path = storage::storageDir().absoluteFilePath(
                QStringLiteral("%1/%2%3.%4").arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString()));
            if (!QFileInfo::exists(path))
                lost << path;
        }
        for (const QVariantList &row : FakeArchive::rows("SELECT id, study_id FROM documents")) {
            if (!QFileInfo::exists(StudyEntity::documentDataFilePath(row[1].toInt(), row[0].toInt())))
                lost << "document " + row[0].toString();
        }
        return lost;
    }

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        QImage still(64, 48, QImage::Format_RGB32);
        still.fill(Qt::darkGray);
        QVERIFY(QDir().mkpath(workDir()));
        QVERIFY(still.save(sourceImage()));
        // A study with its media and documents, exported for the first program to import.
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        // Gives the media files of the study 64 KiB of contents each, in the study's own folder,
        // so that the export has something to copy.
        for (StudyFile *file : study->fileList())
            QVERIFY(writeFile(study->getStorageDir().filePath(file->computePath()), QByteArray(64 * 1024, 'm')));
        // The spy is made before the export starts, so a signal sent early is not lost. The study
        // must live until the signal has come, which the scoped pointer ensures by freeing it at
        // the end of the function.
        QSignalSpy done(&module, &LMVPluginInterface::studyExportComplete);
        QVERIFY(module.exportStudy(QUrl::fromLocalFile(exportFolder()), study.data()));
        QVERIFY(done.wait(30000));
        QVERIFY(done.at(0).at(0).toBool());
    }
    void cleanupTestCase() { delete archive; }

    void lockNamesItsHolder()
    {
        // Relies on the lock being held since initTestCase, as nothing in between takes it.
        QVERIFY(storage::ArchiveLock::isHeld());
        QVERIFY(storage::ArchiveLock::acquire()); // held already
        const QString holder = storage::ArchiveLock::holder();
        QVERIFY2(holder.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())), qPrintable(holder));
        QVERIFY2(holder.contains(QCoreApplication::applicationName()), qPrintable(holder));
    }

    // Only a live holder keeps the data folder: whatever a lock file says, or whatever is in its
    // place, a start takes it over or says which file stops it and what to do, and never hangs.
    void lockStates_data()
    {
        // The state names what is put in the place of the lock file. The refusal is a piece of the
        // expected message.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("refusal"); // empty: taken over
        QTest::newRow("empty") << "empty" << "";
        QTest::newRow("garbage") << "garbage" << "";
        QTest::newRow("dead holder on another host") << "other host" << "";
        QTest::newRow("a running process named, not holding it") << "running pid" << "";
        QTest::newRow("killed at its first write") << "killed" << "";
        QTest::newRow("dead holder of another user") << "other user" << "";
        QTest::newRow("empty folder") << "folder" << "";
        QTest::newRow("link to a file") << "link" << "";
        QTest::newRow("hard link to a file") << "hard link" << "";
        QTest::newRow("dangling link") << "dangling link" << "";
        QTest::newRow("folder with files") << "full folder" << "a folder with files in it is in the place of its lock file";
        QTest::newRow("FIFO") << "fifo" << "a pipe is in the place of its lock file";
        // The file of this holder says nothing any more, yet the start must still be refused: what
        // decides is whether someone holds the lock, not what the file says.
        QTest::newRow("live holder, its file emptied") << "live emptied" << "in use by another program (which one cannot be read)";
    }
    void lockStates()
    {
        QFETCH(QString, state);
        QFETCH(QString, refusal);
        // The lock must be free before its place can be prepared.
        storage::ArchiveLock::release();
        const QString lock = storage::ArchiveLock::path();
        const QByteArray name = QFile::encodeName(lock);
        const QString target = workDir() + QStringLiteral("/link target");
        // After a release nothing may remain under the lock's name. The link is asked for
        // separately, because exists() follows links and reports a dangling one as absent.
        QVERIFY(!QFileInfo::exists(lock) && !QFileInfo(lock).isSymLink());
        QProcess holder;
        if (state == QLatin1String("empty"))
            QVERIFY(writeFile(lock, QByteArray()));
        else if (state == QLatin1String("garbage"))
            QVERIFY(writeFile(lock, QByteArray("\x7f\x00\xff\n\n\nnot a lock\n", 14)));
        else if (state == QLatin1String("other host"))
            QVERIFY(writeFile(lock, "4711\nlumevia4\nward-3-elsewhere\n"));
        else if (state == QLatin1String("running pid"))
            QVERIFY(writeFile(lock, QByteArray::number(qint64(::getppid())) + "\nlumevia4\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
        else if (state == QLatin1String("killed")) {
            // The child kills itself at the step that writes the holder, which leaves a lock file
            // that exists and has no contents.
            const ChildResult child = runChild(QStringLiteral("die at first write"));
            QCOMPARE(child.status, QProcess::CrashExit);
            QCOMPARE(QFileInfo(lock).size(), 0);
        } else if (state == QLatin1String("other user")) {
            // A file this program may not write: taken over from a user namespace, where root has
            // no power over another user's files.
            if (::geteuid() != 0)
                QSKIP("only root can leave a file of another user");
            QVERIFY(writeFile(lock, "4711\nlumevia4\nward-3\n"));
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            QProcess child;
            // In the new user namespace the child appears as root, but the owner of the lock file
            // is not mapped there, so root's usual right to write any file does not apply to it.
            child.start(QStringLiteral("unshare"), {QStringLiteral("-r"), QCoreApplication::applicationFilePath(),
                                                    QStringLiteral("--child"), QStringLiteral("take")});
            QVERIFY(child.waitForFinished(60000));
            const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
            // Without this line from the child the namespace was not set up and the case cannot be
            // tried. QSKIP leaves the function, so the file is removed and the lock taken back
            // here instead of at the end.
            if (!out.contains(QStringLiteral("may not write"))) {
                QFile::remove(lock);
                QVERIFY(storage::ArchiveLock::acquire());
                QSKIP(qPrintable("no user namespace here: " + out + child.readAllStandardError()));
            }
            // The child must name itself as the holder, not the process 4711 from the old
            // contents. An owner of 0 then shows that a new file took the old one's place, as
            // rewriting would have kept the foreign owner.
            QVERIFY2(out.contains(QStringLiteral("taken by ")) && !out.contains(QStringLiteral("process 4711")), qPrintable(out));
            struct stat st;
            QCOMPARE(::lstat(name.constData(), &st), 0);
            QCOMPARE(st.st_uid, uid_t(0));
        } else if (state == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lock));
        else if (state == QLatin1String("full folder"))
            QVERIFY(writeFile(lock + QStringLiteral("/notes.txt"), "someone's"));
        else if (state == QLatin1String("link") || state == QLatin1String("dangling link")) {
            if (state == QLatin1String("link"))
                QVERIFY(writeFile(target, "someone's file"));
            // Links the lock's name to the target. For the dangling case the target is never made,
            // and each row removes it at its end, so none is left from the row before.
            QVERIFY(QFile::link(target, lock));
        } else if (state == QLatin1String("hard link")) {
            // The user's file and the lock's name are one file: writing the lock would write it.
            QVERIFY(writeFile(target, "someone's file"));
            QCOMPARE(::link(QFile::encodeName(target).constData(), name.constData()), 0);
        } else if (state == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (state == QLatin1String("live emptied")) {
            holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("hold")});
            // Waits until the child has the lock and has reported it. Emptying the file any
            // earlier could be undone by the child's own write.
            QVERIFY(holder.waitForReadyRead(60000));
            QVERIFY(holder.readAllStandardOutput().contains("locked"));
            QVERIFY(QFile(lock).resize(0));
        }

        QString why;
        const bool taken = storage::ArchiveLock::acquire(&why);
        if (refusal.isEmpty()) {
            QVERIFY2(taken, qPrintable(why));
            struct stat st;
            // lstat again, so that a link left in place would show as a link and fail the check
            // for a regular file.
            QCOMPARE(::lstat(name.constData(), &st), 0);
            QVERIFY(S_ISREG(st.st_mode));
            const QString named = storage::ArchiveLock::holder();
            QVERIFY2(named.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())), qPrintable(named));
            if (state == QLatin1String("link") || state == QLatin1String("hard link"))
                QCOMPARE(readAll(target), QByteArray("someone's file"));
            // A single name for the file proves that the lock no longer shares its data with the
            // user's file, as it did through the hard link.
            QCOMPARE(st.st_nlink, nlink_t(1));
        } else {
            QVERIFY(!taken);
            // The message has to give the reason, the path of the lock file and what to do next.
            QVERIFY2(why.contains(refusal) && why.contains(QDir::toNativeSeparators(lock)) && why.contains("then start again"),
                     qPrintable(why));
            if (state == QLatin1String("full folder"))
                QCOMPARE(readAll(lock + QStringLiteral("/notes.txt")), QByteArray("someone's"));
            else if (state == QLatin1String("fifo"))
                QVERIFY(QFileInfo(lock).exists() && !QFileInfo(lock).isFile());
        }

        // Clean for the next row, and hold the lock again.
        if (holder.state() != QProcess::NotRunning) {
            // The holder has to be gone before the lock can be taken back below. Left alone it
            // would keep it for two minutes.
            holder.kill();
            holder.waitForFinished();
        }
        storage::ArchiveLock::release();
        // Clears whatever the row left, be it a folder with files or a pipe. It must also succeed
        // when the release has already removed the file.
        QVERIFY(storage::removeTree(lock));
        QFile::remove(target);
        QVERIFY(storage::ArchiveLock::acquire());
    }

    // The lock of a program that was killed holding it is taken over by the next start.
    void lockOfAKilledProgramIsTakenOver()
    {
        storage::ArchiveLock::release();
        const ChildResult child = runChild(QStringLiteral("hold and die"));
        QCOMPARE(child.status, QProcess::CrashExit);
        QVERIFY2(child.out.contains("locked"), qPrintable(child.err));
        // The killed child had no chance to clean up, so its lock file is still there and the
        // acquire below has to cope with it. That acquire also leaves the lock held for the next
        // test.
        QVERIFY(QFileInfo::exists(storage::ArchiveLock::path()));
        QVERIFY(storage::ArchiveLock::acquire());
    }

    void secondProgramIsRefused_data()
    {
        QTest::addColumn<QString>("work");
        // The names must match the steps that the storage code reports to its hook. If one is
        // never reached, the child never prints "paused" and the row fails.
        QTest::addColumn<QString>("step");
        QTest::newRow("import, its folder in place and its rows not yet stored") << "import" << "import: commit rows";
        QTest::newRow("creation, its file being written") << "create" << "creation: write file";
        QTest::newRow("re-analysis, its new data file beside the old") << "reanalysis" << "document: commit rows";
    }
    void secondProgramIsRefused()
    {
        QFETCH(QString, work);
        QFETCH(QString, step);
        const int studiesBefore = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        const int firstStudy = FakeArchive::value("SELECT MIN(id) FROM studies").toInt();
        const int document = FakeArchive::value("SELECT MIN(id) FROM documents WHERE study_id = ?", {firstStudy}).toInt();
        // The measure before the work. The child changes the first document of the study with the
        // lowest id, so the same document has to be loaded here.
        FakeDocument before;
        QVERIFY(before.load(document));
        // The file of the previous row would let the next child run through its step without being
        // held.
        QFile::remove(goFile());

        // The first program, held in the middle of its write.
        storage::ArchiveLock::release();
        QProcess first;
        // Kind, work and step travel as one argument joined by line breaks, since the step names
        // contain spaces. main splits them again.
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), "first\n" + work + "\n" + step});
        QString out;
        // The output may come in pieces, so it is collected until the word is complete. The loop
        // also ends when the child exits or is silent for 60 seconds.
        while (!out.contains("paused") && first.waitForReadyRead(60000))
            out += QString::fromLocal8Bit(first.readAllStandardOutput());
        QVERIFY2(out.contains("paused"), qPrintable(out + first.readAllStandardError()));
        // Taken while the first program stands still, so any later difference was made by someone
        // else.
        const QStringList held = snapshot();

        // The second program on the same data folder (reached through another path).
        QTemporaryDir otherHome;
        // A link in another home leads to the same data folder. The second program sees a
        // different path and must still find the lock held.
        QVERIFY(QFile::link(storage::appDataLocation(), otherHome.filePath(QStringLiteral("lumevia4"))));
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), otherHome.path());
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(LMV_PROGRAM), QStringList());
        const bool ended = second.waitForFinished(60000);
        // A program that was not refused would keep running, so it is stopped before the checks,
        // which may leave the function.
        if (!ended)
            second.kill();
        const QString refusal = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(ended, "the second program ran on");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), storage::kArchiveInUseExitCode);
        QVERIFY2(refusal.contains(QStringLiteral("is in use by another program")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("/lumevia4/lmv4.lock")), qPrintable(refusal));
        QVERIFY2(refusal.contains(QStringLiteral("%1, process %2").arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                                      .arg(first.processId())),
                 qPrintable(refusal));
        // This test itself, as a further program: neither the archive nor the recovery is its.
        QVERIFY(!storage::ArchiveLock::acquire());
        // Without the lock, neither opening the archive nor running the recovery may succeed or
        // touch a file. The snapshot that follows covers these attempts and the second program
        // alike.
        QVERIFY(!storage::initDatabase());
        QVERIFY(!StartupRecovery::run().ran);
        QCOMPARE(snapshot(), held);

        // The first finishes its work and ends.
        QVERIFY(writeFile(goFile(), "go"));
        QVERIFY(first.waitForFinished(60000));
        out += QString::fromLocal8Bit(first.readAllStandardOutput());
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        // Takes what follows the first "done ": from "paused" and "done 12" on two lines it yields
        // "12". For the import and the creation this is the id of the new study.
        const QString result = out.section(QStringLiteral("done "), 1).trimmed();
        QVERIFY2(!result.isEmpty() && result != QLatin1String("failed") && result != QLatin1String("-1"), qPrintable(out));

        // The restart: what the first did is whole, and agrees.
        QVERIFY(storage::ArchiveLock::acquire());
        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        QCOMPARE(report.missingFiles, 0);
        QCOMPARE(report.unreadableFolders, QStringList());
        QCOMPARE(rowsWithoutFiles(), QStringList());
        // The unfinished work is kept under names that begin with a dot, so Hidden is needed to
        // see what might be left of it.
        QVERIFY(storage::storageDir().entryList({".import*", ".creating-*", ".saving-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        if (work == QLatin1String("reanalysis")) {
            FakeDocument after;
            QVERIFY(after.load(document));
            QCOMPARE(after.measure(), before.measure() + 100);
            // The preview is stored in the archive and the measure in the data file. Both must
            // come from the same save.
            QCOMPARE(FakeArchive::value("SELECT preview FROM documents_previews WHERE document_id = ?", {document}).toString(),
                     after.getPreview());
        } else {
            const int studyId = result.toInt();
            // Exactly one study more: the work was neither lost nor done twice by the recovery.
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studiesBefore + 1);
            QCOMPARE(countRows("studies", "id = ?", {studyId}), 1);
            QVERIFY(countRows("files", "study_id = ?", {studyId}) > 0);
            if (work == QLatin1String("import"))
                QCOMPARE(countRows("documents", "study_id = ?", {studyId}), 2);
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (isChildInvocation(argc, argv)) {
        // The first piece selects what the child does. The other pieces are used by the mode
        // "first" alone.
        const QStringList mode = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('\n'));
        if (mode.first() == QLatin1String("hold and die")) {
            if (!storage::ArchiveLock::acquire())
                return 2;
            std::printf("locked\n");
            // SIGKILL gives the process no chance to write out its buffers, so the word must leave
            // before it.
            std::fflush(stdout);
            ::raise(SIGKILL);
        }
        if (mode.first() == QLatin1String("die at first write")) {
            storage::setStepHookForTesting([](const char *step) {
                if (qstrcmp(step, "lock: write holder") == 0)
                    ::raise(SIGKILL);
            });
            storage::ArchiveLock::acquire();
            // Reached only if the hook did not kill the process. The parent expects a crash, so a
            // normal exit fails its check.
            return 2;
        }
        if (mode.first() == QLatin1String("take")) {
            // Lets the parent tell whether the namespace really took away the right to write.
            // Without it a successful takeover would prove nothing.
            if (::access(QFile::encodeName(storage::ArchiveLock::path()).constData(), W_OK) != 0)
                std::printf("may not write\n");
            QString why;
            if (storage::ArchiveLock::acquire(&why))
                std::printf("taken by %s\n", qPrintable(storage::ArchiveLock::holder()));
            else
                std::printf("refused: %s\n", qPrintable(why));
            return 0;
        }
        if (mode.first() == QLatin1String("hold")) {
            if (!storage::ArchiveLock::acquire())
                return 2;
            std::printf("locked\n");
            std::fflush(stdout);
            // The parent kills this child much earlier. The limit ends it if the parent is gone.
            QThread::sleep(120);
            return 0;
        }
        if (mode.size() == 3 && mode.first() == QLatin1String("first"))
            return firstProgram(mode.at(1), mode.at(2).toLocal8Bit());
        return 3;
    }
    TestArchiveLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_archivelock.moc"
