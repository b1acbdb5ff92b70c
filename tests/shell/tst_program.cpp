// The program lumevia4 as a process: a normal start and quit, and a Japanese system locale.
#include <QProcess>
#include <QtTest>
#include <csignal>

// Runs the real program in a process of its own and judges it from outside, by its exit code,
// error stream, log file and data folder. Each test makes a temporary home, and startAndQuit does
// the rest: it starts the program, waits for the first screen's message, sends SIGTERM and gathers
// the results in a Run. The home must outlive the checks, since the backup folder is looked up
// after the program has ended.
class TestProgram : public QObject
{
    Q_OBJECT

    struct Run {
        // Stays at -2 if the program never started; -3 stands for an end by a signal or crash.
        int exitCode = -2;
        QString err;
        QString log;
        QString data;
    };

    // Starts the program with a fresh data folder, waits for its first screen, then quits it the
    // way the system does (SIGTERM goes through the event loop).
    Run startAndQuit(QTemporaryDir &home, const QStringList &extraEnv = {})
    {
        Run run;
        run.data = home.filePath("lumevia4");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        // Splits at the first = only, so a value may contain more of them.
        for (const QString &entry : extraEnv)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(LMV_PROGRAM, QStringList());
        if (!program.waitForStarted())
            return run;
        QString err;
        QElapsedTimer timer;
        timer.start();
        // Waits in steps of up to 200 ms, for about a minute at most, and keeps the text read so
        // far, because the message may arrive in pieces.
        while (!err.contains("Screen shown: ") && timer.elapsed() < 60000) {
            program.waitForReadyRead(200);
            err += QString::fromLocal8Bit(program.readAllStandardError());
        }
        ::kill(program.processId(), SIGTERM);
        program.waitForFinished(60000);
        run.err = err + QString::fromLocal8Bit(program.readAllStandardError());
        // A program that SIGTERM kills outright counts as crashed, so 0 proves an orderly quit.
        run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -3;
        const QFileInfoList logs = QDir(run.data + "/log").entryInfoList({"*_log.txt"});
        // A fresh home should hold exactly one log; otherwise the log stays empty and the checks
        // on its text fail.
        if (logs.size() == 1) {
            QFile file(logs.first().absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                run.log = QString::fromUtf8(file.readAll());
        }
        return run;
    }

private slots:
    void normalStartAndQuit()
    {
        QTemporaryDir home;
        const Run run = startAndQuit(home);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.log.startsWith("Software starter at: "));
        QVERIFY(run.log.contains("D-> LUMEVIA VERSION  \"4.5.0 (build 86)\""));
        QVERIFY(run.log.contains("D-> Screen size: 1920 1080  - Scale factor: 1 (LMVProgram.cpp:"));
        QVERIFY(run.log.contains("D-> plugins dir: "));
        QVERIFY2(run.log.contains("Screen shown: qrc:/qml/Login.qml"), qPrintable(run.log));
        QVERIFY(!run.log.contains("W-> "));
        // Written after the log is closed: the error stream only.
        QVERIFY(run.err.contains("D-> uninitAllModules DONE"));
        QVERIFY(!run.log.contains("uninitAllModules DONE"));
        QCOMPARE(QDir(run.data + "/backup").entryList({"*_lmv4.db"}).size(), 1);
    }

    void japaneseSystemGetsNoTranslation()
    {
        QTemporaryDir home;
        const Run run = startAndQuit(home, {"LC_ALL=ja_JP.UTF-8", "LANG=ja_JP.UTF-8"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(run.log.contains("Skipped Japanese localization \"ja_JP\""));
        QVERIFY(run.log.contains("No localization found for \"xx_XX\""));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
