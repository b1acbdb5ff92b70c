// The web engine of the PDF reports started ahead of the first report while the program is idle
// after login (ReportGenerator::prepareWhenIdle): nothing is loaded in the call, nor while the
// operator gives input; then the library is loaded and the engine started, the first report is
// laid out as usual, and the program quits cleanly whichever step the start has reached (a child
// process of the test is the program that quits).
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

#include <cstdio>

namespace {

bool webEngineLoaded()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// Child side ("quit <ms>"): the start asked for, then the program quits after `ms` milliseconds.
int quitChildMain(int ms)
{
    ReportGenerator::instance()->prepareWhenIdle();
    QTimer::singleShot(ms, QCoreApplication::instance(), &QCoreApplication::quit);
    const int code = QCoreApplication::exec();
    std::printf("quit %s\n", ReportGenerator::instance()->writerReady() ? "ready" : "starting");
    std::fflush(stdout);
    return code;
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
    void startsWhenIdle()
    {
        QVERIFY(dir.isValid());
        ReportGenerator *generator = ReportGenerator::instance();
        QSignalSpy ready(generator, &ReportGenerator::writerReadyChanged);
        QVERIFY(!generator->writerReady());
        generator->prepareWhenIdle();
        QVERIFY(!webEngineLoaded());
        // The operator types: nothing starts while keys come less than a second apart.
        QObject target;
        QElapsedTimer typing;
        typing.start();
        while (typing.elapsed() < 2500) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCoreApplication::sendEvent(&target, &key);
            QTest::qWait(150);
        }
        QVERIFY(!webEngineLoaded());
        QCOMPARE(ready.count(), 0);
        // Then idle: the engine starts.
        QVERIFY(ready.wait(60000));
        QVERIFY(generator->writerReady());
        QVERIFY(webEngineLoaded());
        QCOMPARE(generator->unavailableReason(), QString());
        // Asked again (the dashboard shown anew): nothing more happens.
        generator->prepareWhenIdle();
        QTest::qWait(1500);
        QCOMPARE(ready.count(), 1);
        QVERIFY(print("first.pdf"));
        QVERIFY(print("second.pdf"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The program quits before the start, while the library is loaded, while the engine starts
    // and once it has: it ends normally each time.
    void quitWhileStarting_data()
    {
        QTest::addColumn<int>("ms");
        for (int ms : {0, 900, 1050, 1150, 1300, 1600, 2200, 12000})
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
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
            QVERIFY(child.out.contains(QLatin1String("quit starting")));
        if (ms == 12000)
            QVERIFY2(child.out.contains(QLatin1String("quit ready")), qPrintable(child.out + child.err));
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
        return 3;
    }
    TestReportEngineStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportenginestart.moc"
