// The FMD and GTN reports as printed by the web engine (the report shot program prints them): each
// graph's title stands on the page of its graph, the study's section is never split from its
// title, and no page holds only the last rows of a section. A report whose file cannot be written
// says why.

#include "ReadOnlyPath.h"
#include "ReportPdfTools.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

using reportpdf::imagePages;
using reportpdf::pageTexts;
using reportpdf::pagesWith;
using reportpdf::tool;

class TestTesmiraReportPdf : public QObject
{
    Q_OBJECT

    QTemporaryDir out;

private slots:
    void pages_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("FMD") << "fmd";
        QTest::newRow("GTN") << "gtn";
    }
    void pages()
    {
        QFETCH(QString, variant);
        if (tool("pdftotext").isEmpty() || tool("pdfimages").isEmpty() || tool("pdfinfo").isEmpty())
            QSKIP("poppler-utils not installed");
        const QString pdf = out.filePath(variant + ".pdf");
        QProcess shot;
        shot.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shot.start(QCoreApplication::applicationDirPath() + "/tesmira_report_shot", {pdf, variant});
        QVERIFY(shot.waitForFinished(180000));
        QCOMPARE(shot.exitCode(), 0);
        const QStringList pages = pageTexts(pdf);
        QVERIFY(pages.size() >= 1);
        // The two graphs (1800 pixels wide) in order: mean diameter, shear rate.
        const QList<int> graphs = imagePages(pdf, 1800);
        QCOMPARE(graphs.size(), 2);
        QVERIFY2(pagesWith(pages, "Mean Diameter").contains(graphs.at(0)), "Mean Diameter");
        // "Shear Rate" titles the Doppler values and the graph: the graph's page holds one.
        QVERIFY2(pagesWith(pages, "Shear Rate").contains(graphs.at(1)),
                 qPrintable(QString("shear-rate graph on page %1").arg(graphs.at(1))));
        // The study's section whole, with its title, on one page.
        const QList<int> study = pagesWith(pages, "Document Type");
        QCOMPARE(study.size(), 1);
        QVERIFY(pagesWith(pages, "Protocols").contains(study.first()));
        QVERIFY(pagesWith(pages, "Study ID").contains(study.first()));
    }

    // An FMD report whose file cannot be written: it says why, nothing is left in the folder (a
    // report already there is kept), and the next report is written.
    void unwritable_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << "read-only" << "The file could not be written: ";
        QTest::newRow("missing folder") << "missing" << "The file could not be written: No such file or directory";
        QTest::newRow("name taken by a folder") << "folder" << "The file could not be written: Is a directory";
    }
    void unwritable()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir place(out.filePath("place-XXXXXX"));
        UnwritableOutput output(setup, place.path(), "fmd.pdf");
        QVERIFY(output.ready());
        if (!output.held())
            QSKIP("no folder here that this user cannot write");
        const QString pdf = output.path();
        const QStringList before = QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const auto print = [](const QString &file, QString *said) {
            QProcess shot;
            shot.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            shot.start(QCoreApplication::applicationDirPath() + "/tesmira_report_shot", {file});
            shot.waitForFinished(180000);
            *said = QString::fromLocal8Bit(shot.readAllStandardOutput()).trimmed();
            return shot.exitCode();
        };
        QString said;
        QCOMPARE(print(pdf, &said), 1);
        QCOMPARE(said.left(said.indexOf(": ")), "failed to write " + pdf);
        QVERIFY2(said.mid(said.indexOf(": ") + 2).startsWith(reason), qPrintable(said));
        QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(output.keptEarlier());
        output.release();
        const QString next = place.filePath("next.pdf");
        QCOMPARE(print(next, &said), 0);
        QFile written(next);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.read(5), QByteArray("%PDF-"));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestTesmiraReportPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tesmira_report_pdf.moc"
