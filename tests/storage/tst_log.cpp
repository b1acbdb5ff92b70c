/*
 * Checks the log written through storage::initLog(), messageHandler() and closeLog(), its
 * rotation, and the data folders beside it. A fatal message ends its process, so the test of
 * message types runs childMain() in a child process, which logs one message and prints the line it
 * came from; the parent compares that with the child's log file and error stream. The other log
 * tests work in this process, where the message handler is global: they save it before initLog()
 * and put it back after closeLog().
 */
#include "ChildProcess.h"
#include "LMVFolders.h"
#include "LMVLog.h"

#include <QtConcurrent>
#include <QtTest>
#include <cstdio>

namespace {

// Two spaces separate date and time, and the seconds carry three decimals. There are no capture
// groups, so the pattern can be built into longer ones.
const QString kTime = QStringLiteral("\\d{4}-\\d\\d-\\d\\d  \\d\\d:\\d\\d:\\d\\d\\.\\d{3}");

// Drops one final newline, so "a\nb\n" gives two lines and not a third, empty one. A file that
// can't be opened gives an empty list, while an empty file gives a list with one empty string.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

// Gives an empty string unless there is exactly one file, which then fails the caller's check of
// the file name.
QString onlyLogFile(const QString &dataHome)
{
    const QFileInfoList files = QDir(dataHome + "/tst_log/log").entryInfoList(QDir::Files);
    return files.size() == 1 ? files.first().absoluteFilePath() : QString();
}

// Reads the handler by installing the default one, which returns the old, and putting that
// straight back. Messages from other threads between the two calls would go to the default
// handler.
QtMessageHandler currentHandler()
{
    const QtMessageHandler handler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(handler);
    return handler;
}

// Child side: opens the log, emits one message of the asked type, closes the log.
int childMain(const QString &mode)
{
    // The parent sets XDG_DATA_HOME for the child, so this log lands in a temporary folder and not
    // among the logs of the other tests.
    storage::initLog();
    const QByteArray text = "hello " + mode.toLatin1();
    int line = 0;
    if (mode == "debug") {
        // Holds the line number of the qDebug call, which the log entry must show. Nothing may be
        // inserted between the two lines; the same goes for the branches below.
        line = __LINE__ + 1;
        qDebug("%s", text.constData());
    } else if (mode == "warning") {
        line = __LINE__ + 1;
        qWarning("%s", text.constData());
    } else if (mode == "critical") {
        line = __LINE__ + 1;
        qCritical("%s", text.constData());
    } else if (mode == "info") {
        line = __LINE__ + 1;
        qInfo("%s", text.constData());
    } else if (mode == "fatal") {
        // Printed and flushed first because qFatal ends the process and buffered output would be
        // lost. The offset is 2 as the fflush line lies in between, so these three lines must stay
        // together.
        std::printf("line %d\n", __LINE__ + 2);
        std::fflush(stdout);
        qFatal("%s", text.constData());
    }
    std::printf("line %d\n", line);
    storage::closeLog();
    // The handler is still installed although the file is closed, so this line must reach the
    // error stream in the usual format.
    qDebug("after close");
    return 0;
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    // The type is used three times: as the child's mode, as a word in its message and as the row
    // name.
    void linesOfEachMessageType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("letter");
        QTest::newRow("debug") << "debug" << "D";
        QTest::newRow("warning") << "warning" << "W";
        QTest::newRow("critical") << "critical" << "C";
        QTest::newRow("info") << "info" << "I";
        QTest::newRow("fatal") << "fatal" << "F";
    }

    void linesOfEachMessageType()
    {
        QFETCH(QString, type);
        QFETCH(QString, letter);
        // A new folder for each row, so that the child's log is the only file onlyLogFile() can
        // find.
        QTemporaryDir home;
        const ChildResult child = runChild(type, {"XDG_DATA_HOME=" + home.path()});
        QVERIFY(child.finished);
        const bool fatal = type == "fatal";
        // qFatal aborts the process, which QProcess reports as a crash.
        QCOMPARE(child.status, fatal ? QProcess::CrashExit : QProcess::NormalExit);
        const QString line = QRegularExpression("line (\\d+)").match(child.out).captured(1);
        QVERIFY(!line.isEmpty());

        const QString path = onlyLogFile(home.path());
        QVERIFY(QRegularExpression("/\\d{14}_log\\.txt$").match(path).hasMatch());
        const QStringList lines = fileLines(path);
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
        QVERIFY(QRegularExpression("^Software starter at: " + kTime + "$").match(lines.at(0)).hasMatch());
        // For the debug row this expects the time, then "D-> hello debug (tst_log.cpp:N)", where N
        // is the number the child printed.
        const QString expectedFileLine =
            "^" + kTime + " " + letter + "-> hello " + type + " \\(tst_log\\.cpp:" + line + "\\)$";
        QVERIFY2(QRegularExpression(expectedFileLine).match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
        // The error stream gets the same text without the source position. MultilineOption lets ^
        // and $ match at each line, as other output may surround it.
        const QString expectedErrorLine = "^" + kTime + " " + letter + "-> hello " + type + "$";
        QVERIFY2(QRegularExpression(expectedErrorLine, QRegularExpression::MultilineOption).match(child.err).hasMatch(),
                 qPrintable(child.err));

        if (fatal) {
            QCOMPARE(lines.size(), 2); // written, then the process ended
            QVERIFY(!child.out.contains("line 0"));
        } else {
            // Closing is logged to the file; what follows reaches only the error stream.
            QCOMPARE(lines.size(), 3);
            QVERIFY(QRegularExpression("^" + kTime + " D-> Closing log file \\(LMVLog\\.cpp:\\d+\\)$").match(lines.at(2)).hasMatch());
            QVERIFY(child.err.contains(" D-> Log file closed\n"));
            QVERIFY(child.err.contains(" D-> after close\n"));
        }
    }

    void sourceNameIsLastComponent_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("slashes") << QByteArray("/home/dev/src/LMVModel.cpp") << QByteArray("LMVModel.cpp");
        QTest::newRow("backslashes") << QByteArray("C:\\dev\\src\\LMVModel.cpp") << QByteArray("LMVModel.cpp");
        // Both separators count, and the last one of either kind decides: what follows "x\" is
        // Study.cpp.
        QTest::newRow("mixed") << QByteArray("C:/dev\\src/x\\Study.cpp") << QByteArray("Study.cpp");
        QTest::newRow("bare") << QByteArray("main.cpp") << QByteArray("main.cpp");
        QTest::newRow("none") << QByteArray() << QByteArray();
    }

    void sourceNameIsLastComponent()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, name);
        // constData() of a null QByteArray points to an empty string, so nullptr has to be passed
        // explicitly. A message context without source information holds such a null file name.
        QCOMPARE(storage::sourceFileName(path.isNull() ? nullptr : path.constData()), name);
    }

    // The new log counts towards the limit of 200: 199 + 1 just fits, while 204 + 1 = 205 means
    // that 5 must go.
    void rotationKeeps200Newest_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<int>("deleted");
        QTest::newRow("199 + new") << 199 << 0;
        QTest::newRow("204 + new") << 204 << 5;
    }

    void rotationKeeps200Newest()
    {
        QFETCH(int, existing);
        QFETCH(int, deleted);
        const QString logPath = storage::appDataLocation() + "/log";
        QDir(logPath).removeRecursively();
        QVERIFY(QDir().mkpath(logPath));
        QStringList names;
        for (int i = 0; i < existing; ++i) {
            // Zero padding to ten digits gives the usual 14 digits, so i = 7 becomes
            // 20010000000007_log.txt. The names sort by i, and all of them before the log created
            // now.
            names << QString("2001%1_log.txt").arg(i, 10, 10, QLatin1Char('0'));
            QFile f(logPath + "/" + names.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A file whose name isn't that of a log must neither be counted nor deleted.
        QFile other(logPath + "/notes.txt");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        // Must be read before initLog(), which installs the handler of the log.
        const QtMessageHandler previous = currentHandler();
        QVERIFY(storage::initLog());
        storage::closeLog();
        qInstallMessageHandler(previous);

        const QFileInfoList remaining = storage::logFiles(false);
        QCOMPARE(remaining.size(), qMin(existing + 1, 200));
        // With 204 files, 0 to 4 are deleted and number 5 is the oldest left.
        QCOMPARE(remaining.first().fileName(), names.at(deleted));
        QVERIFY(QFile::exists(other.fileName()));
        // The argument true reverses the order, so the newest log comes first.
        QCOMPARE(storage::logFiles(true).first().fileName(), remaining.last().fileName());
    }

    // A second start within the same second writes a log of its own; the earlier run's stays.
    void twoStartsInOneSecondKeepBothLogs()
    {
        const QString logPath = storage::appDataLocation() + "/log";
        QDir(logPath).removeRecursively();
        QVERIFY(QDir().mkpath(logPath));
        // The earlier run's log for this second and the next, whichever second the start falls in.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList earlier;
        for (const QDateTime &when : {now, now.addSecs(1)}) {
            earlier << logPath + "/" + when.toString("yyyyMMddhhmmss") + "_log.txt";
            QFile f(earlier.last());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Software starter at: earlier run\n");
        }

        const QtMessageHandler previous = currentHandler();
        QVERIFY(storage::initLog());
        qDebug("second run");
        const QString path = storage::logFilePath();
        storage::closeLog();
        qInstallMessageHandler(previous);

        for (const QString &file : earlier)
            QCOMPARE(fileLines(file), QStringList{"Software starter at: earlier run"});
        QVERIFY2(QRegularExpression("/\\d{14}_run2_log\\.txt$").match(path).hasMatch(), qPrintable(path));
        QVERIFY(fileLines(path).first().startsWith("Software starter at: "));
        QVERIFY(fileLines(path).at(1).contains("second run"));
        // It sorts after the first run of its second, and rotation counts it.
        const QFileInfoList logs = storage::logFiles(false);
        // The two earlier files and the new one.
        QCOMPARE(logs.size(), 3);
        // Within one second "_log" sorts before "_run2_log", because l comes before r.
        QVERIFY(logs.at(0).fileName() < QFileInfo(path).fileName());
    }

    void messageWithoutSourceAndAfterClose()
    {
        const QtMessageHandler previous = currentHandler();
        QVERIFY(storage::initLog());
        const QString path = storage::logFilePath();
        storage::messageHandler(QtWarningMsg, QMessageLogContext(), "from Qt itself");
        storage::messageHandler(QtMsgType(42), QMessageLogContext(), "unknown type");
        storage::closeLog();
        QVERIFY(!storage::isLogOpen());
        storage::messageHandler(QtDebugMsg, QMessageLogContext(), "not in the file");
        qInstallMessageHandler(previous);
        const QStringList lines = fileLines(path);
        // The start line, the warning and the closing line. Neither the unknown type nor the
        // message after closing may add a fourth.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(QRegularExpression("^" + kTime + " W-> from Qt itself \\(:0\\)$").match(lines.at(1)).hasMatch(),
                 qPrintable(lines.at(1)));
    }

    // Four threads call the handler directly while this thread closes the log. How many of their
    // messages reach the file depends on timing, so only the form of the lines is checked.
    void handlerIsSafeWhileTheLogCloses()
    {
        const QtMessageHandler previous = currentHandler();
        QVERIFY(storage::initLog());
        const QString path = storage::logFilePath();
        QAtomicInt started;
        QThreadPool pool;
        // Lets all four workers run side by side; with fewer threads, the last would start only
        // after another had sent all its messages.
        pool.setMaxThreadCount(4);
        QList<QFuture<void>> futures;
        for (int t = 0; t < 4; ++t) {
            futures << QtConcurrent::run(&pool, [&started, t]() {
                started.fetchAndAddRelaxed(1);
                for (int i = 0; i < 300; ++i)
                    storage::messageHandler(QtDebugMsg, QMessageLogContext("w.cpp", i, nullptr, nullptr),
                                            QString("worker %1 message %2").arg(t).arg(i));
            });
        }
        // Closing waits until each worker has started, so that it is likely to fall among their
        // messages.
        while (started.loadAcquire() < 4)
            QThread::yieldCurrentThread();
        storage::closeLog();
        // The workers may go on after the log is closed, but must be done before the handler is
        // restored and the file is read.
        for (QFuture<void> &f : futures)
            f.waitForFinished();
        qInstallMessageHandler(previous);
        const QStringList lines = fileLines(path);
        // A line torn or mixed with another thread's output matches neither form. The loop starts
        // at 1 to skip the start line.
        const QRegularExpression wellFormed("^" + kTime + " D-> (worker \\d message \\d+ \\(w\\.cpp:\\d+\\)|Closing log file \\(LMVLog\\.cpp:\\d+\\))$");
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(wellFormed.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    }

    void foldersOfTheDataFolder()
    {
        const QString data = storage::appDataLocation();
        // The last part of the path is the application name, which by default is the name of the
        // executable; onlyLogFile() relies on it too.
        QVERIFY(data.endsWith("/tst_log"));
        QVERIFY(storage::initFolders());
        QCOMPARE(storage::storageDir().absolutePath(), data + "/storage");
        QCOMPARE(storage::backupDir().absolutePath(), data + "/backup");
        QCOMPARE(storage::faultyDir().absolutePath(), data + "/faulty");
        for (const char *sub : {"/storage", "/backup", "/faulty"})
            QVERIFY(QFileInfo(data + sub).isDir());

        const QDir seven = storage::studyDir(7);
        QCOMPARE(seven.absolutePath(), data + "/storage/7");
        QVERIFY(seven.exists());
        // The temporary QFile creates an empty file and closes it at once. It must survive the
        // second studyDir(7) below, which shows that an existing folder isn't emptied.
        QVERIFY(QFile(seven.filePath("keep")).open(QIODevice::WriteOnly));
        QCOMPARE(storage::studyDir(7).absolutePath(), seven.absolutePath());
        QVERIFY(QFile::exists(seven.filePath("keep")));

        // With no folder for study 12 there is nothing to set aside: the call returns false and
        // must not create one.
        QVERIFY(!storage::setAsideStudyDir(12));
        QVERIFY(!QFileInfo::exists(data + "/storage/12"));
        QVERIFY(QDir().mkpath(data + "/storage/12"));
        QVERIFY(storage::setAsideStudyDir(12));
        QVERIFY(!QFileInfo::exists(data + "/storage/12"));
        // The folder is kept under a new name, its number followed by 14 digits, and no longer
        // occupies the old path.
        const QStringList moved = QDir(data + "/storage").entryList(QStringList{"12_*"}, QDir::Dirs);
        QCOMPARE(moved.size(), 1);
        QVERIFY(QRegularExpression("^12_\\d{14}$").match(moved.first()).hasMatch());
    }

    void folderThatCannotBeMade()
    {
        QTemporaryDir home;
        QFile blocker(home.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QDir dir;
        // A regular file stands where a parent folder would be needed, so creating the path must
        // fail.
        QVERIFY(!storage::initFolder(dir, home.filePath("file") + "/sub%1"));
    }
};

// Replaces the usual QTEST macro because the program also serves as its own child. The application
// object comes first, since the data path depends on its name, and argv[2] is read only once the
// child form of the call is confirmed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (isChildInvocation(argc, argv))
        return childMain(QString::fromLocal8Bit(argv[2]));
    TestLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log.moc"
