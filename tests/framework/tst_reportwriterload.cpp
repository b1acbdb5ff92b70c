// The report writer as the program runs it: a helper program beside the library lays the pages
// out, so the web engine never enters the program's process; the helper stays for the next report.
// A helper that crashes or hangs fails the report under way with why, and the next report starts
// a new one; a missing helper says where it was looked for; the helper takes requests from the
// program that started it only.
#include "FakeModule.h"
#include "LMVPluginInterface.h"
#include "ReportGenerator.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

bool webEngineLoaded()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// A process that is gone, or a zombie waiting to be reaped.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

QString writerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/lumevia4-report-writer");
}

} // namespace

class TestReportWriterLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeModule module;

    // Starts a one-line report to `name`; `done` gets its end.
    QDir start(const QString &name)
    {
        const QString page = dir.filePath("page.xhtml");
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly))
            return QDir();
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                   "<body><p>Patient: <value keyForValue=\"name\"/></p></body></html>\n");
        file.close();
        QDir work = module.getTempReportDir();
        module.generateReport(dir.filePath(name), page, QString(), QString(), work, {{"name", "Anna Rossi"}});
        return work;
    }

    // Prints a one-line report to `name`; true when the report says it was written (and it was).
    bool print(const QString &name)
    {
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        const QDir work = start(name);
        QFile pdf(dir.filePath(name));
        return done.wait(60000) && done.at(0).at(0).toBool() && !work.exists() && pdf.open(QIODevice::ReadOnly)
            && pdf.read(5) == QByteArray("%PDF-");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(writerProgram()).isExecutable(), qPrintable(writerProgram()));
    }

    void cleanup()
    {
        ReportGenerator::instance()->setWriterTimeoutForTesting(120000);
        ReportGenerator::setWriterProgramForTesting(QString());
    }

    void writtenByTheHelper()
    {
        ReportGenerator *generator = ReportGenerator::instance();
        QVERIFY(!webEngineLoaded());
        QCOMPARE(generator->writerProcessId(), 0);
        QVERIFY(print("first.pdf"));
        const qint64 helper = generator->writerProcessId();
        QVERIFY(helper > 0);
        QVERIFY(print("second.pdf"));
        QCOMPARE(generator->writerProcessId(), helper);
        QVERIFY(!webEngineLoaded());
        QVERIFY(generator->writerReady());
        QCOMPARE(generator->unavailableReason(), QString());
    }

    // The helper crashes, or hangs and is stopped, while a page is laid out.
    void helperFails_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("warning");
        QTest::newRow("crashes") << int(SIGKILL)
                                 << "The report writer stopped before the report was made; the next report starts it again."
                                 << "ReportGenerator: the report writer ended (crashed)";
        QTest::newRow("hangs") << int(SIGSTOP)
                               << "The report writer did not answer within 2 s and was stopped; the next report starts it again."
                               << "ReportGenerator: the report writer did not answer in time; it is stopped";
    }
    void helperFails()
    {
        QFETCH(int, signal);
        QFETCH(QString, reason);
        QFETCH(QString, warning);
        ReportGenerator *generator = ReportGenerator::instance();
        QVERIFY(print("before.pdf"));
        generator->setWriterTimeoutForTesting(2000);
        const qint64 helper = generator->writerProcessId();
        QVERIFY(helper > 0);
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        QSignalSpy ready(generator, &ReportGenerator::writerReadyChanged);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        const QDir work = start("failed.pdf");
        QCOMPARE(::kill(pid_t(helper), signal), 0);
        QVERIFY(done.wait(30000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(module.reportError(), reason);
        QVERIFY(!QFile::exists(dir.filePath("failed.pdf")));
        QVERIFY(!work.exists());
        QVERIFY(!generator->writerReady());
        QCOMPARE(ready.count(), 1);
        // The hung helper is stopped, not left behind.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(helper), 10000);
        generator->setWriterTimeoutForTesting(120000);
        QVERIFY(print("after.pdf"));
        QVERIFY(generator->writerProcessId() > 0);
        QVERIFY(generator->writerProcessId() != helper);
    }

    void helperMissing()
    {
        ReportGenerator *generator = ReportGenerator::instance();
        const QString missing = dir.filePath("no-such-writer");
        ReportGenerator::setWriterProgramForTesting(missing);
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        const QString why = QStringLiteral("PDF reports cannot be written on this computer: the report writer %1 is "
                                           "missing or cannot be run.").arg(missing);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(why));
        const QDir work = start("missing.pdf");
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(module.reportError(), why);
        QCOMPARE(generator->unavailableReason(), why);
        QVERIFY(!work.exists());
        ReportGenerator::setWriterProgramForTesting(QString());
        QVERIFY(print("found.pdf"));
        QCOMPARE(generator->unavailableReason(), QString());
    }

    // Run by anyone but the program that names itself its parent, the helper refuses at once.
    void refusesOtherCallers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no parent") << QStringList();
        QTest::newRow("another parent") << QStringList{"--parent", "1"};
        QTest::newRow("not a number") << QStringList{"--parent", "me"};
    }
    void refusesOtherCallers()
    {
        QFETCH(QStringList, arguments);
        QProcess helper;
        helper.start(writerProgram(), arguments);
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 2);
        QCOMPARE(helper.readAllStandardOutput(), QByteArray());
        QVERIFY(helper.readAllStandardError().contains("to be started by the program only"));
    }
};

int main(int argc, char *argv[])
{
    // As the program: set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReportWriterLoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportwriterload.moc"
