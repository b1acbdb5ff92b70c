// The web engine of the PDF reports starts with the first report asked for, never before: a program
// left idle, or given input, starts no report writer (a helper program: the web engine never enters
// the program's process). The first report starts it and is laid out as usual, the next ones use
// the same helper; ReportGenerator::prepare starts it at once (the report's documents are read
// meanwhile), and the program quits cleanly whichever step the start has reached, its helper ending
// with it; a program killed takes its helper and the web engine's processes with it (a child
// process of the test is the program).
#include "ChildProcess.h"
#include "FakeModule.h"
#include "LMVPluginInterface.h"
#include "ReportGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The process ids of `pid`'s descendants.
QList<qint64> descendants(qint64 pid)
{
    QMultiHash<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), child);
    }
    QList<qint64> found;
    QList<qint64> next{pid};
    while (!next.isEmpty()) {
        const QList<qint64> level = children.values(next.takeFirst());
        found += level;
        next += level;
    }
    return found;
}

// A process that is gone, or a zombie waiting to be reaped.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

bool webEngineLoaded()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// Child side ("quit <ms>"): the start asked for, then the program quits after `ms` milliseconds
// (a negative `ms`: once the engine has started); it says whether the engine had started and its
// helper's process id (0: none yet).
int quitChildMain(int ms)
{
    ReportGenerator *generator = ReportGenerator::instance();
    generator->prepare();
    qint64 helper = 0;
    auto quit = [generator, &helper] {
        helper = generator->writerProcessId();
        QCoreApplication::quit();
    };
    if (ms >= 0)
        QTimer::singleShot(ms, QCoreApplication::instance(), quit);
    else
        QObject::connect(generator, &ReportGenerator::writerReadyChanged, QCoreApplication::instance(), quit);
    const int code = QCoreApplication::exec();
    std::printf("quit %s helper %lld\n", generator->writerReady() ? "ready" : "starting", helper);
    std::fflush(stdout);
    return code;
}

// Child side ("kill" or "exit"): once the engine has started, the helper and the web engine's
// processes are named, and the program is killed (SIGKILL) or ends at once (_Exit, no clean-up).
int killChildMain(bool exitAtOnce)
{
    ReportGenerator *generator = ReportGenerator::instance();
    generator->prepare();
    QObject::connect(generator, &ReportGenerator::writerReadyChanged, [generator, exitAtOnce] {
        const qint64 helper = generator->writerProcessId();
        std::printf("helper %lld", helper);
        for (qint64 pid : descendants(helper))
            std::printf(" %lld", pid);
        std::printf("\n");
        std::fflush(stdout);
        if (exitAtOnce)
            _Exit(0);
        ::kill(getpid(), SIGKILL);
    });
    return QCoreApplication::exec();
}

} // namespace

class TestReportEngineStart : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeModule module;

    bool print(const QString &name)
    {
        const QString page = dir.filePath("page.xhtml");
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                   "<body><p>Patient: <value keyForValue=\"name\"/></p></body></html>\n");
        file.close();
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        QDir work = module.getTempReportDir();
        module.generateReport(dir.filePath(name), page, QString(), QString(), work, {{"name", "Anna Rossi"}});
        QFile pdf(dir.filePath(name));
        return done.wait(60000) && done.at(0).at(0).toBool() && pdf.open(QIODevice::ReadOnly)
            && pdf.read(5) == QByteArray("%PDF-");
    }

private slots:
    void startsWithTheFirstReport()
    {
        QVERIFY(dir.isValid());
        ReportGenerator *generator = ReportGenerator::instance();
        QSignalSpy ready(generator, &ReportGenerator::writerReadyChanged);
        QVERIFY(!generator->writerReady());
        // The operator types, then leaves the program idle: no writer starts.
        QObject target;
        QElapsedTimer typing;
        typing.start();
        while (typing.elapsed() < 1000) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(&target, &key);
            QTest::qWait(150);
        }
        QTest::qWait(2000);
        QVERIFY(!webEngineLoaded());
        QCOMPARE(ready.count(), 0);
        QCOMPARE(generator->writerProcessId(), 0);
        // The first report starts it, in the helper.
        QVERIFY(print("first.pdf"));
        QVERIFY(generator->writerReady());
        QVERIFY(!webEngineLoaded());
        const qint64 helper = generator->writerProcessId();
        QVERIFY(helper > 0);
        QCOMPARE(generator->unavailableReason(), QString());
        // Asked again (the next report asked for): the same helper lays the next pages out.
        generator->prepare();
        QTest::qWait(500);
        QCOMPARE(ready.count(), 1);
        QVERIFY(print("second.pdf"));
        QCOMPARE(generator->writerProcessId(), helper);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The program quits as the helper starts, while the engine starts and once it has: it ends
    // normally each time, and so does its helper, with it.
    void quitWhileStarting_data()
    {
        QTest::addColumn<int>("ms");
        for (int ms : {0, 50, 150, 300, 600, 1200})
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
        QTest::newRow("started") << -1;
    }
    void quitWhileStarting()
    {
        QFETCH(int, ms);
        const ChildResult child = runChild(QStringLiteral("quit %1").arg(ms), {}, 120000);
        QVERIFY2(child.finished, qPrintable(child.err));
        QVERIFY2(child.status == QProcess::NormalExit, qPrintable(child.err));
        QVERIFY2(child.exitCode == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(child.exitCode).arg(child.err)));
        QVERIFY2(child.out.contains(QLatin1String("quit")), qPrintable(child.err));
        if (ms == 0)
            QVERIFY2(child.out.contains(QLatin1String("quit starting helper")), qPrintable(child.out + child.err));
        if (ms < 0)
            QVERIFY2(child.out.contains(QLatin1String("quit ready")), qPrintable(child.out + child.err));
        // The helper was told to end and did, without a fault.
        QVERIFY2(!child.err.contains(QLatin1String("the report writer ended")), qPrintable(child.err));
        const qint64 helper = child.out.section(QLatin1String("helper "), 1).trimmed().toLongLong();
        if (helper > 0)
            QVERIFY(processGone(helper));
    }

    // The program killed, or ended with no clean-up: its helper and the web engine's processes
    // go with it by themselves (the test waits for them, it does not end them). The helper reaps
    // the web engine's processes, which leaves none of them a zombie for the system to reap; the
    // helper itself may stay one until the system does. They go at once on an idle machine; the
    // wait is long enough for a loaded one, whose scheduler may take seconds to run them.
    void killedProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("crashed");
        QTest::newRow("SIGKILL") << QStringLiteral("kill") << true;
        QTest::newRow("_Exit") << QStringLiteral("exit") << false;
    }
    void killedProgram()
    {
        QFETCH(QString, mode);
        QFETCH(bool, crashed);
        const ChildResult child = runChild(mode, {}, 120000);
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        QVERIFY2(child.finished, qPrintable(child.err));
        QCOMPARE(child.status, crashed ? QProcess::CrashExit : QProcess::NormalExit);
        const QStringList line = child.out.section(QLatin1String("helper "), 1).trimmed().split(QLatin1Char(' '));
        QVERIFY2(line.first().toLongLong() > 0, qPrintable(child.out + child.err));
        QVERIFY2(line.size() > 1, qPrintable("no web engine process under the helper: " + child.out));
        QTRY_VERIFY2_WITH_TIMEOUT(processGone(line.first().toLongLong()), qPrintable(line.first()), 30000);
        for (const QString &pid : line.mid(1))
            QTRY_VERIFY2_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), qPrintable(pid), 30000);
        qInfo("the helper and %lld web engine processes gone %lld ms after the program", qint64(line.size() - 1),
              sinceEnd.elapsed());
    }
};

int main(int argc, char **argv)
{
    // As the program starts the application (the web engine shares its OpenGL contexts).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (isChildInvocation(argc, argv)) {
        const QStringList mode = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(' '));
        if (mode.size() == 2 && mode.first() == QLatin1String("quit"))
            return quitChildMain(mode.at(1).toInt());
        if (mode == QStringList{QStringLiteral("kill")} || mode == QStringList{QStringLiteral("exit")})
            return killChildMain(mode.first() == QLatin1String("exit"));
        return 3;
    }
    TestReportEngineStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportenginestart.moc"
