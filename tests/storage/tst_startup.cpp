/*
 * Runs the built program as a child process against a temporary data home and judges it from
 * outside, by its exit state, its error stream and the files it leaves. One test makes the data
 * folder unusable and expects start-up to be refused. The other lets the program build a fresh
 * archive, ends it with a signal, then reads the log, the backup and the database. Each run gets
 * its own temporary folder through environment(), so no state passes from one to the next.
 */
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>

// The program's start-up and shut-down as far as the data folder, the log and the archive go.
class TestStartup : public QObject
{
    Q_OBJECT

    QProcessEnvironment environment(const QString &dataHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replaces only this variable; the rest of the inherited environment stays, as the child
        // may need it to run.
        env.insert("XDG_DATA_HOME", dataHome);
        return env;
    }

private slots:
    // The program says why on the error stream and ends with -1, writing nothing.
    void unusableDataFolderEndsStartUp_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("said");
        QTest::newRow("a file in its place") << false << "something that is not a folder is in its place";
        QTest::newRow("read-only") << true << "cannot be written (Read-only file system)";
    }
    void unusableDataFolderEndsStartUp()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, said);
        QTemporaryDir home;
        const QString data = home.filePath("lumevia4");
        QProcess program;
        program.setProcessEnvironment(environment(home.path()));
        if (readOnly) {
            // A read-only mount of the data folder, in a mount namespace of the program's own:
            // permissions alone do not stop root.
            QVERIFY(QDir().mkpath(data));
            // Binding the folder onto itself makes it a mount point of its own, which the remount
            // can then turn read-only without touching the file system around it.
            const QString mountRo = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"");
            // A trial run: its mount vanishes with its namespace, so the real start below has to
            // mount again.
            if (QProcess::execute("unshare", {"-rm", "sh", "-c", mountRo, "sh", data}) != 0)
                QSKIP("no mount namespace here for a read-only data folder");
            // After the script, "sh" becomes $0, the data folder $1 and the program $2. With exec
            // the program replaces the shell, so the exit status read below is its own.
            program.start("unshare", {"-rm", "sh", "-c", mountRo + " && exec \"$2\"", "sh", data, LMV_PROGRAM});
        } else {
            QFile blocker(data);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            program.start(LMV_PROGRAM, QStringList());
        }
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // POSIX keeps only the low eight bits of an exit status, so -1 arrives as 255.
        QCOMPARE(program.exitCode(), 255); // -1
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        QVERIFY2(err.contains("Unable to access application data directory: " + data) && err.contains(said), qPrintable(err));
        QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"lumevia4"});
        // The read-only mount existed only in the child's namespace; from here the folder reads
        // normally, and hidden entries count too.
        if (readOnly)
            QCOMPARE(QDir(data).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }

    void startAndQuit()
    {
        QTemporaryDir home;
        const QString data = home.filePath("lumevia4");
        QProcess program;
        program.setProcessEnvironment(environment(home.path()));
        program.start(LMV_PROGRAM, QStringList());
        QVERIFY(program.waitForStarted());
        // Up once the archive exists and the window is being loaded.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data + "/lmv4.db")
                                     && QDir(data + "/log").entryList({"*_log.txt"}).size() == 1,
                                 60000);
        // The files' existence does not prove that start-up is over, so the signal waits a little
        // longer.
        QTest::qWait(500);
        ::kill(program.processId(), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // An unhandled SIGTERM would be reported as CrashExit, so this shows that the program
        // caught it and ended by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(err));

        for (const char *sub : {"/storage", "/backup", "/faulty", "/log"})
            QVERIFY(QFileInfo(data + sub).isDir());
        const QFileInfoList logs = QDir(data + "/log").entryInfoList({"*_log.txt"});
        QCOMPARE(logs.size(), 1);
        QVERIFY(QRegularExpression("^\\d{14}_log\\.txt$").match(logs.first().fileName()).hasMatch());
        QFile log(logs.first().absoluteFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.startsWith("Software starter at: "));
        QVERIFY(text.contains("D-> LMVCommon::init() (LMVCommon.cpp:"));
        QVERIFY(text.contains("D-> LMVCommon::uninit() (LMVCommon.cpp:"));
        QVERIFY(text.trimmed().endsWith(")") && text.contains("D-> Closing log file"));
        QVERIFY(!text.contains("Log file closed"));
        QVERIFY(err.contains("uninitAllModules DONE"));

        const QStringList backups = QDir(data + "/backup").entryList({"*.db"});
        QCOMPARE(backups.size(), 1);
        QVERIFY(QRegularExpression("^\\d{14}_lmv4\\.db$").match(backups.first()).hasMatch());

        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(data + "/lmv4.db");
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA user_version") && q.next());
            QCOMPARE(q.value(0).toInt(), 402);
            // Three scalar subqueries give one row of three columns: the row counts of a newly
            // created archive.
            QVERIFY(q.exec("SELECT (SELECT count(*) FROM operators), (SELECT count(*) FROM tags), "
                           "(SELECT count(*) FROM systemtags_doctypes)") && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
            QCOMPARE(q.value(1).toInt(), 6);
            QCOMPARE(q.value(2).toInt(), 18);
        }
        // The block above has destroyed the query and the database handle; Qt warns of a
        // connection still in use if either outlives this call.
        QSqlDatabase::removeDatabase("probe");
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
