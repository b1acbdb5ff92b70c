// The FMD and GTN reports as printed by the web engine (the report shot program prints them): each
// graph's title stands on the page of its graph, the study's section is never split from its
// title, and no page holds only the last rows of a section.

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
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestTesmiraReportPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tesmira_report_pdf.moc"
