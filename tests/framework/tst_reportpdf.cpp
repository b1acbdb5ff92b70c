// Reports printed by the web engine: a real A4 PDF whose text can be extracted, the preview with
// its "Save" button, the preview closed without saving, and files that cannot be written, each
// with why. The work folder never outlives a report.
#include "LMVPluginInterface.h"
#include "FakeModule.h"
#include "ReportGenerator.h"
#include "ReadOnlyPath.h"
#include "ReportPdfTools.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Covers a plain value, one with a suffix, a key that gets no value, and two relative links. The
// style sheet and picture behind those links are the ones named by `stylePath` and `imagesPath`.
// The unfilled element has no content and prints nothing, which leaves "Unknown: kept" on the
// page.
const char *kTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
    "<head><title>Report</title><link rel=\"stylesheet\" type=\"text/css\" href=\"report.css\"/></head>\n"
    "<body>\n"
    "<h1>Carotid report</h1>\n"
    "<p class=\"patient\">Patient: <value keyForValue=\"patient_first_name\"/> <value keyForValue=\"patient_last_name\"/></p>\n"
    "<p>Age: <value keyForValue=\"patient_age\" suffix=\" years\"/></p>\n"
    "<p>Notes: <value keyForValue=\"notes\"/></p>\n"
    "<p>Unknown: <value keyForValue=\"not_given\"/>kept</p>\n"
    "<img src=\"images/logo.png\" width=\"120\" height=\"60\"/>\n"
    "</body>\n"
    "</html>\n";

using reportpdf::run;
using reportpdf::tool;

} // namespace

class TestReportPdf : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString templatePath;
    QString stylePath;
    QString imagesPath;
    // One module serves all the tests, so each test makes its own spy, which counts only what
    // comes after it, and reads reportError() before starting another report.
    FakeModule module;
    // The notes hold markup and an ampersand, which have to be printed as typed.
    const QVariantMap values{{"patient_first_name", "Anna"},
                             {"patient_last_name", "Rossi"},
                             {"patient_age", 57},
                             {"notes", "<b>not bold</b> & more"}};

    // Starts a report; returns its work folder.
    QDir start(const QString &output)
    {
        // The folder is made anew for each report and handed over to it. The QDir returned is only
        // a path, which stays good for asking whether the folder is gone.
        QDir work = module.getTempReportDir();
        module.generateReport(output, templatePath, stylePath, imagesPath, work, values);
        return work;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        templatePath = dir.filePath("report.xhtml");
        QFile t(templatePath);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(kTemplate);
        t.close();
        stylePath = dir.filePath("report.css");
        QFile s(stylePath);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("body { font-family: 'Liberation Sans'; } .patient { color: #204080; font-size: 18pt; }\n");
        s.close();
        imagesPath = dir.filePath("images");
        QVERIFY(QDir().mkpath(imagesPath));
        QImage logo(120, 60, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before it is saved.
        logo.fill(QColor(30, 120, 200));
        QVERIFY(logo.save(QDir(imagesPath).filePath("logo.png")));
    }

    void cleanup()
    {
        // The overrides are static. Cleared here, they go even when a test returns early at a
        // failed check, and the next test does not open a preview it never closes.
        SettingsManager::clearConfigSettingOverridesForTesting();
        // The finished report's view is deleted later; let that happen while the application lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void printsA4Pdf()
    {
        const QString output = dir.filePath("report.pdf");
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        const QDir work = start(output);
        // A limit, not a delay: the wait ends with the signal. It is long because the first report
        // also has to start the web engine.
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY(!work.exists());
        QFile pdf(output);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        pdf.close();

        // The checks above need only Qt; those below need poppler's tools, and without them the
        // test is reported as skipped.
        if (tool("pdfinfo").isEmpty() || tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        const QString info = run(tool("pdfinfo"), {output});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        // A4 is 210 x 297 mm, or 595.28 x 841.89 points at 72 to the inch. The pattern takes the
        // width with or without decimals, and any decimals after 841.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 841\\.\\d+ pts \\(A4\\)")), qPrintable(info));
        // "-layout" keeps words of one printed line together, and "-" sends the text to standard
        // output, where run() can return it.
        const QString text = run(tool("pdftotext"), {"-layout", output, "-"});
        QVERIFY2(text.contains("Patient: Anna Rossi"), qPrintable(text));
        QVERIFY2(text.contains("Age: 57 years"), qPrintable(text));
        // The tags can be read in the extracted text, so the value went in as characters and did
        // not turn into bold type.
        QVERIFY2(text.contains("Notes: <b>not bold</b> & more"), qPrintable(text));
        QVERIFY2(text.contains("Unknown: kept"), qPrintable(text));
        // A page to look at (scripts/render_report.sh shows the same report).
        if (!tool("pdftoppm").isEmpty() && qEnvironmentVariableIsSet("LMV_REPORT_PNG"))
            run(tool("pdftoppm"), {"-png", "-r", "60", "-singlefile", output, qEnvironmentVariable("LMV_REPORT_PNG")});
    }

    void previewSave()
    {
        // Set before the report starts, which then waits for its button instead of writing the
        // file by itself.
        SettingsManager::overrideConfigSettingForTesting("ENABLE_PDF_REPORT_PREVIEW", true);
        const QString output = dir.filePath("preview.pdf");
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        const QDir work = start(output);
        QWebEngineView *shown = reportpdf::shownPreview();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        // Gives a report that did not wait for the button time to write its file or signal its
        // end; the checks below find neither.
        QTest::qWait(500);
        if (qEnvironmentVariableIsSet("LMV_REPORT_PREVIEW_PNG")) {
            QTest::qWait(1500);
            shown->screen()->grabWindow(shown->winId()).save(qEnvironmentVariable("LMV_REPORT_PREVIEW_PNG"));
        }
        QVERIFY(!QFile::exists(output));
        QCOMPARE(done.count(), 0);
        // Found by its object name, which therefore has to stay the same in the code that builds
        // the preview.
        auto *save = shown->findChild<QPushButton *>("reportSaveButton");
        QVERIFY(save);
        QCOMPARE(save->text(), QString("Save"));
        // Relative to its parent, so this is the top left corner.
        QCOMPARE(save->pos(), QPoint(0, 0));
        save->click();
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        // The view can still be asked after the report's end because it is deleted later, not
        // together with the signal; cleanup() then carries out that deletion.
        QVERIFY(!shown->isVisible());
        QVERIFY(!work.exists());
        QFile pdf(output);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    }

    // Closing the preview is a cancel: false, and the work folder goes.
    void previewClosed()
    {
        SettingsManager::overrideConfigSettingForTesting("ENABLE_PDF_REPORT_PREVIEW", true);
        const QString output = dir.filePath("closed.pdf");
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        const QDir work = start(output);
        QWebEngineView *shown = reportpdf::shownPreview();
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        shown->close();
        // Polls the count rather than waiting for a signal: one sent from within close() has
        // already been counted, and a wait would then look for a second one.
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(module.reportError(), QString("The report preview was closed without saving."));
        QVERIFY(!work.exists());
        // Time for a print that went on despite the cancel to leave a file, or for a second end
        // signal to arrive.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(output));
        QCOMPARE(done.count(), 1);
    }

    // Control characters from names or imported values are left out; the rest of the text shows.
    void controlCharactersKeepTheReport()
    {
        const QString output = dir.filePath("control.pdf");
        // The shared values are const, so the test changes a copy and calls generateReport itself;
        // start() passes only the shared ones.
        QVariantMap v = values;
        // The character stands between the two n's, so leaving it out gives "Anna". XML 1.0 allows
        // only tab, line feed and carriage return below U+0020.
        v["patient_first_name"] = QStringLiteral("An\u0001na");
        // The zero character is added by itself, since a plain literal would end at it. With
        // U+0000, U+000B and U+001F left out, "abc" remains.
        v["notes"] = QString("a") + QChar(0) + "b\u000B\u001Fc";
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        QDir work = module.getTempReportDir();
        module.generateReport(output, templatePath, stylePath, imagesPath, work, v);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        if (tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        const QString text = run(tool("pdftotext"), {"-layout", output, "-"});
        QVERIFY2(text.contains("Patient: Anna Rossi"), qPrintable(text));
        QVERIFY2(text.contains("Notes: abc"), qPrintable(text));
        // A page that is not well-formed XML would print the web engine's parse error instead of
        // the report, so that word must not be in the text.
        QVERIFY2(!text.contains("error", Qt::CaseInsensitive), qPrintable(text));
    }

    // A page the web engine cannot read shows as its error page: that is a failed report.
    void unreadablePageFails()
    {
        const QString badTemplate = dir.filePath("bad.xhtml");
        QFile t(badTemplate);
        QVERIFY(t.open(QIODevice::WriteOnly));
        // The prefix x is never declared. The warning expected below is about the page, not the
        // template: this one gets through the loading and filling and is turned down only when the
        // web engine reads it.
        t.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                "<body><p><x:unknown>prefix without namespace</x:unknown></p></body></html>\n");
        t.close();
        const QString output = dir.filePath("bad.pdf");
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        QDir work = module.getTempReportDir();
        QTest::ignoreMessage(QtWarningMsg, "ReportGenerator: the report page could not be read; no report is made");
        module.generateReport(output, badTemplate, stylePath, imagesPath, work, values);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        // The caller gets the reason along with the false, after the signal, from the module that
        // started the report.
        QCOMPARE(module.reportError(), QString("The report page could not be read."));
        QVERIFY(!QFile::exists(output));
        QVERIFY(!work.exists());
    }

    // A file that cannot be written fails the report with why, leaves no part of a file and keeps
    // a report already in its place; the next report is written as usual.
    // Pictures written on the report's worker while it is filled: the page is laid out once they
    // are on disk (the graph is in the PDF); one that cannot be written fails the report with its
    // reason when it has one, and is left out otherwise.
    void deferredPictures_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("failure");
        // Speaks of the PDF, not the picture: in the last row the picture cannot be written and
        // the report still is.
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << true << "The institute's picture could not be put in the report." << true;
        QTest::newRow("unwritable, with a reason") << false << "The institute's picture could not be put in the report."
                                                   << false;
        QTest::newRow("unwritable, left out") << false << "" << true;
    }
    void deferredPictures()
    {
        QFETCH(bool, writable);
        QFETCH(QString, failure);
        QFETCH(bool, written);
        const QString page = dir.filePath("graph.xhtml");
        QFile t(page);
        QVERIFY(t.open(QIODevice::WriteOnly));
        // The picture is shown at a quarter of its size: 3600 x 800 pixels in 900 x 200, so its
        // proportions stay.
        t.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                "<p>Patient: <value keyForValue=\"patient_last_name\"/></p>"
                "<img src=\"graph.png\" width=\"900\" height=\"200\"/></body></html>\n");
        t.close();
        // Large enough that encoding it outlasts laying out a page that would not wait for it.
        QImage graph(3600, 800, QImage::Format_ARGB32);
        // Each channel follows its own pattern, so the 2,880,000 pixels take real work to encode,
        // where a single colour would compress at once. Pixel (1, 2), for example, is (7, 26, 3).
        // Alpha is 255 throughout.
        for (int y = 0; y < graph.height(); ++y)
            for (int x = 0; x < graph.width(); ++x)
                graph.setPixel(x, y, qRgba((x * 7) & 255, (y * 13) & 255, (x ^ y) & 255, 255));
        const QString output = dir.filePath(QStringLiteral("deferred-%1.pdf").arg(QTest::currentDataTag()));
        // The check on the file at the end must speak of this report, so nothing may be there
        // beforehand.
        QFile::remove(output);
        QDir work = module.getTempReportDir();
        ReportGenerator *generator = ReportGenerator::instance();
        // Has to come before saveImage, which otherwise writes at once. Nothing here turns it off
        // again: the direct saves after the report show that it ended with it.
        generator->deferImages();
        // The folder "missing" is never made inside the work folder, so writing there fails.
        const QString file = writable ? work.filePath("graph.png") : work.filePath("missing/graph.png");
        // True even for the path that cannot be written: while deferring, the picture is only
        // taken on. Whether it could be written shows at the end of the report, through the signal
        // and reportError().
        QVERIFY(ReportGenerator::saveImage(graph, file, failure));
        // Nothing is written at once while deferring.
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        module.generateReport(output, page, QString(), QString(), work, values);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), written);
        // A picture that is left out gives no reason, so the last row ends like a full success.
        QCOMPARE(module.reportError(), written ? QString() : failure);
        QVERIFY(!work.exists());
        QCOMPARE(QFileInfo::exists(output), written);
        // Not deferring: written at once; a null picture is refused.
        QVERIFY(!ReportGenerator::saveImage(QImage(), dir.filePath("null.png")));
        QVERIFY(ReportGenerator::saveImage(graph, dir.filePath("direct.png")));
        // QImage also compares the format, and the reader chooses its own when loading, so both
        // sides are brought to ARGB32. Reading the file straight after the save shows that it was
        // complete on return.
        QCOMPARE(QImage(dir.filePath("direct.png")).convertToFormat(QImage::Format_ARGB32), graph);
        // The rows without a written picture have no graph in the PDF to count.
        if (!writable || tool("pdfimages").isEmpty())
            return;
        // Empty lines are dropped so that the line break at the end adds none to the count: two
        // header lines and the graph make three, and 3 - 2 = 1.
        const QStringList images = run(tool("pdfimages"), {"-list", output}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A header of two lines, then one line per image: the graph alone (a picture missing when
        // the page was laid out shows as the web engine's broken-image sign, two more images).
        QCOMPARE(images.size() - 2, 1);
    }

    void unwritableOutput_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("preview");
        // Compared as the beginning of the message. The first row checks only the words all share,
        // the others also the system's own explanation.
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder") << "read-only" << false << "The file could not be written: ";
        // Root is held back by the file's immutable attribute, whose words are the same.
        QTest::newRow("read-only report in its place") << "read-only file" << false
                                                       << "The file could not be written: Permission denied";
        QTest::newRow("missing folder") << "missing" << false << "The file could not be written: No such file or directory";
        QTest::newRow("name taken by a folder") << "folder" << false
                                                << "The file could not be written: Is a directory";
        QTest::newRow("missing folder, saved from the preview") << "missing" << true
                                                                << "The file could not be written: No such file or directory";
    }
    void unwritableOutput()
    {
        QFETCH(QString, setup);
        QFETCH(bool, preview);
        QFETCH(QString, reason);
        // A fresh folder for each row, inside the test's own, so that the listings before and
        // after hold nothing from other rows.
        QTemporaryDir place(dir.filePath("place-XXXXXX"));
        QString output = place.filePath("report.pdf");
        // Declared after `place` and so destroyed before it: on an early return too, the path is
        // released before the temporary folder has to be removed.
        QScopedPointer<ReadOnlyPath> readOnly;
        // True for "read-only" and for "read-only file": both have an earlier report in place that
        // must survive.
        const bool keepsEarlier = setup.startsWith(QLatin1String("read-only"));
        if (keepsEarlier) {
            QFile earlier(output);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier report");
            earlier.close();
            // Comes after the earlier report is written. The first setup holds the whole folder,
            // the second only the file in it.
            readOnly.reset(new ReadOnlyPath(setup == QLatin1String("read-only") ? place.path() : output));
            // Some users, such as root, may write regardless of permissions; where the hold has no
            // effect the row is skipped.
            if (!readOnly->holds())
                QSKIP("nothing here that this user cannot write");
        } else if (setup == QLatin1String("missing")) {
            // Two levels are missing. The report has to fail rather than create them, which the
            // listing of `place` confirms.
            output = place.filePath("missing/folder/report.pdf");
        } else {
            // A folder takes the very name the PDF is to have.
            QVERIFY(QDir(place.path()).mkpath("report.pdf"));
        }
        // Hidden entries are listed too, so a temporary file left beside the output would show up
        // when the lists are compared.
        const QStringList before = QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (preview)
            SettingsManager::overrideConfigSettingForTesting("ENABLE_PDF_REPORT_PREVIEW", true);
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        const QDir work = start(output);
        if (preview) {
            QWebEngineView *shown = reportpdf::shownPreview();
            QVERIFY(shown);
            QTRY_VERIFY(shown->isVisible());
            auto *save = shown->findChild<QPushButton *>("reportSaveButton");
            QVERIFY(save);
            save->click();
        }
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY2(module.reportError().startsWith(reason), qPrintable(module.reportError()));
        QVERIFY(!work.exists());
        QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        if (keepsEarlier) {
            QFile earlier(output);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("an earlier report"));
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QFileInfo(output).isDir());
            QVERIFY(QDir(output).isEmpty());
        }
        // The next report goes into the same folder, so the hold must end first.
        readOnly.reset();
        // Cleared in the middle of the test, since after a preview row the next report would
        // otherwise wait for a click that never comes.
        SettingsManager::clearConfigSettingOverridesForTesting();

        done.clear();
        // Directly in `place`, which exists in every setup, even where the first output's folder
        // was missing.
        const QString next = place.filePath("next.pdf");
        start(next);
        QVERIFY(done.wait(60000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        // The reason of the failed report must not stay with the module once a later one succeeds.
        QCOMPARE(module.reportError(), QString());
        QFile pdf(next);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    }
};

int main(int argc, char *argv[])
{
    // The web engine shares OpenGL contexts; this must be set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Made after the application and therefore destroyed before it, so the module and the
    // temporary folder go while the application still exists.
    TestReportPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportpdf.moc"
