// The report writer as the program loads it: the web engine is not in the process until the first
// report is laid out, then prints it, and stays for the next one.
#include "FakeModule.h"
#include "LMVPluginInterface.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool webEngineLoaded()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

} // namespace

class TestReportWriterLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    FakeModule module;

    // Prints a one-line report to `name`; true when the report says it was written.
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
        return done.wait(60000) && done.at(0).at(0).toBool() && !work.exists();
    }

private slots:
    void loadedWithTheFirstReport()
    {
        QVERIFY(dir.isValid());
        QVERIFY(!webEngineLoaded());
        QVERIFY(print("first.pdf"));
        QVERIFY(webEngineLoaded());
        QVERIFY(print("second.pdf"));
        for (const char *name : {"first.pdf", "second.pdf"}) {
            QFile pdf(dir.filePath(name));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

int main(int argc, char *argv[])
{
    // As the program: set before the application exists, the web engine itself comes later.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReportWriterLoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportwriterload.moc"
