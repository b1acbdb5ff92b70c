// Carotid reports printed by the web engine from the plug-in's templates: the study report of a
// fixture study (sections, percentiles, the detail blocks its script builds, a tag name shown as
// text), the report of each document kind, and reports whose file cannot be written. LMV_REPORT_PNG=<prefix> renders the pages to PNG
// files (scripts/render_carotid_report.sh).
#include "../study/StudyFixture.h"

#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "LMVOrvella.h"
#include "LMVRegistration.h"
#include "ReadOnlyPath.h"
#include "ReportPdfTools.h"
#include "SettingsManager.h"
#include "StiffnessCycles.h"
#include "TagsQueryFilter.h"

#include <QApplication>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

using reportpdf::run;
using reportpdf::tool;

// An ultrasound-like still: grey speckle with two dark bands.
QImage still()
{
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int band = (y > 80 && y < 150) ? 20 : 110;
            // The products modulo 61 give 0 to 60, so the speckle adds -30 to +30 to the base
            // grey, the same on each run: pixel (0, 0) is 110 + 0 - 30 = 80. In the dark rows 20 -
            // 30 falls below zero, which is why the sum is clamped.
            const int g = qBound(0, band + ((x * 7919 + y * 104729) % 61) - 30, 255);
            image.setPixel(x, y, qRgb(g, g, g));
        }
    }
    return image;
}

} // namespace

// Qt Test runs initTestCase() first, then the tests in the order they are declared, then
// cleanupTestCase(). The tests share one archive, one plug-in object and the study filled in
// initTestCase(), so they must leave that study as they found it; a test that needs other
// documents makes a study of its own. Exports finish asynchronously: each test starts one, waits
// for its completion signal and only then reads the PDF.
class TestCarotidReportPdf : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    // Receives the PDFs of all the tests and is removed with the test object.
    QTemporaryDir out;
    StudyEntity *study = nullptr;
    // One plug-in for the whole run, so a notice or error left by one report would be seen by the
    // next test; some tests check that a later report clears it.
    LMVOrvella plugin;

    // Adds a document to the shared study and saves it; the tag link is made last because it needs
    // the saved document's id. A failing QVERIFY leaves this helper only, and initTestCase() goes
    // on with its next line.
    void add(StudyDocument *document, int tagId)
    {
        document->setPicture(still());
        study->addDocument(document);
        QVERIFY(document->save());
        // Tag id 0 stands for a document without a tag.
        if (tagId != 0)
            QVERIFY(TagsQueryFilter().associateTagToDocument(QString::number(tagId), QString::number(document->id())));
    }

    // Returns the PDF's text, which pdftotext writes to standard output ("-"); -layout keeps the
    // columns side by side as printed. When page pictures are asked for, pngName is appended to
    // the prefix: prefix "/tmp/r_" and name "study" give files that start with "/tmp/r_study".
    QString text(const QString &pdf, const QString &pngName)
    {
        if (qEnvironmentVariableIsSet("LMV_REPORT_PNG") && !tool("pdftoppm").isEmpty())
            run(tool("pdftoppm"), {"-png", "-r", "70", pdf, qEnvironmentVariable("LMV_REPORT_PNG") + pngName});
        return run(tool("pdftotext"), {"-layout", pdf, "-"});
    }

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        QVERIFY(out.isValid());
        QVERIFY(FakeArchive::registerPlugin(LMVOrvella::kUuid.toString(), "Orvella"));
        // The birth date goes with the exam date set below: 15 June 1971 to 5 November 2021 is the
        // "50 years" that studyReport() looks for.
        const int patient = FakeArchive::addPatient("P210101000000002", "Mario", "Bianchi", QDate(1971, 6, 15));
        QVERIFY(FakeArchive::exec("UPDATE patients SET sex = 'M' WHERE id = ?", {patient}));
        // A tag name is the users' text: markup in it must be shown, never obeyed.
        QVERIFY(FakeArchive::exec("UPDATE tags SET name = '<i>Lateral</i> Right' WHERE id = -6"));

        study = rows.newStudy(LMVOrvella::kUuid.toString(), "Orvella", patient);
        study->setNotes("Follow-up in a year.");
        study->addStudyFile("still.png");
        QVERIFY(study->save());
        // The date is written straight into the row, so the study is loaded again afterwards to
        // bring the object in line with it. The order save, update, load matters: the row must
        // exist before it can be updated.
        QVERIFY(FakeArchive::exec("UPDATE studies SET creation_date = ? WHERE id = ?",
                                  {QDateTime(QDate(2021, 11, 5), QTime(12, 0), Qt::UTC), study->id()}));
        QVERIFY(study->load(study->id()));

        // The order of the add() calls is a contract: documentReports() picks documents by
        // position, 0 for this one up to 3 for the plaque document without plaques.
        auto *imt = new LMVCarotidDocumentIMT;
        imt->setMeanIMT(0.65);
        imt->setMaxIMT(0.8);
        imt->setMinIMT(0.5);
        imt->setStdDevIMT(0.05);
        imt->setMeanDiameter(6.4);
        add(imt, -1); // Anterior Left
        auto *stiff = new LMVCarotidDocumentStiffnessAndIMT;
        LMVGraphValues diameter, imtSeries;
        // 100 samples at 25 per second: four one-second beats swinging about 0.5 either side of
        // 6.5. The last sample lies at 99 / 25 = 3.96 s, which is the end time set below.
        for (int i = 0; i < 100; ++i) {
            diameter.append(6.5 + 0.5 * std::sin(i / 25.0 * 2 * M_PI));
            imtSeries.append(0.75 + 0.02 * std::cos(i / 10.0));
        }
        stiff->setInstantDiameterValue(diameter);
        stiff->setImtValue(imtSeries);
        stiff->setEndTime(99 / 25.0);
        stiff->setMaxDuration(4);
        // The results are set by hand instead of being computed from the series, so the reports
        // have fixed numbers to be checked against, such as 20.0 printed as "20.00".
        stiff->setMeanImt(0.75);
        stiff->setMaxImt(0.9);
        stiff->setDistension(0.5);
        stiff->setDistensibility(20.0);
        stiff->setSystolicPressure(120);
        stiff->setDiastolicPressure(80);
        add(stiff, -6); // Lateral Right, renamed above
        auto *left = new LMVCarotidDocumentPlaque;
        // The three numbers agree with each other: 1 - 4.2 / 7.0 = 0.40, a stenosis of 40 percent.
        left->setStenosi(40);
        left->setMinDiam(4.2);
        left->setMaxDiam(7.0);
        PlaqueData p;
        p.area = 12.5;
        p.perimeter = 20.5;
        left->setPlaques({QVariant::fromValue(p)});
        add(left, -3); // Posterior Left
        // No plaques, no stenosis and no tag: the case for the "THERE ARE NO PLAQUES" text, and a
        // document that must not bring a right-side stenosis into the study report.
        auto *none = new LMVCarotidDocumentPlaque;
        none->setStenosi(0);
        add(none, 0);
    }
    void cleanupTestCase()
    {
        // Released in the reverse order of their creation. Deleting a null study is harmless, so
        // this also works when initTestCase() stopped early.
        delete study;
        delete archive;
    }
    // Runs after each test and each data row. main() never enters exec(), so pending deleteLater()
    // calls are carried out here by hand rather than piling up until the end of the run.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void studyReport()
    {
        if (tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        const QString pdf = out.filePath("study.pdf");
        // The spy is connected before the export starts so that the completion signal cannot be
        // missed. The other tests keep the same order.
        QSignalSpy done(&plugin, &LMVPluginInterface::exportStudyReportComplete);
        QVERIFY(plugin.exportStudyReport(study, QUrl::fromLocalFile(pdf)));
        QVERIFY(done.wait(120000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        // The export's working folders must be gone by the time it reports completion. The filter
        // looks at the whole system temporary folder, not at one this test owns.
        QCOMPARE(QDir::temp().entryList({"lumevia-report-*"}, QDir::Dirs).size(), 0);
        // Among the texts looked for, "0.700" is the average of the two mean IMTs, (0.65 + 0.75) /
        // 2, and so matches neither document's own value. The tag name must appear with its <i>
        // marks, which proves that it was printed as text.
        const QString page = text(pdf, "study");
        for (const char *expected : {"Carotid Intima Media Thickness Analysis", "Carotid Distensibility Analysis",
                                     "Carotid Plaque Analysis", "0.700", "between the 90.0th and the 97.5th percentile",
                                     "between the 50.0th and the 75.0th percentile", "20.00", "40.0",
                                     "Bianchi Mario", "Age at exam: 50 years", "Follow-up in a year.",
                                     // built by the template's script from the value texts
                                     "cIMT Details", "Distensibility and cIMT Details", "Plaque Details",
                                     "Anterior Left", "<i>Lateral</i> Right", "Posterior Left", "12.5", "20.5"})
            QVERIFY2(page.contains(QString::fromUtf8(expected)), expected);
        // Only the left side has a plaque.
        QVERIFY(!page.contains("Right Max Linear Stenosis"));
        QVERIFY(page.contains("Left Max Linear Stenosis"));
    }

    // A document whose data file cannot be read: the report of the others is written, listing it
    // without values, and the plug-in says which document and why.
    void studyReportWithAnUnreadableDocument()
    {
        if (tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        StudyEntity *other = rows.newStudy(LMVOrvella::kUuid.toString(), "Orvella", study->patient_id());
        // Frees the study on each way out, including the early return of a failed QVERIFY.
        QScopedPointer<StudyEntity> owner(other);
        QVERIFY(other->save());
        auto *valid = new LMVCarotidDocumentIMT;
        valid->setMeanIMT(0.65);
        valid->setMaxIMT(0.8);
        valid->setPicture(still());
        other->addDocument(valid);
        QVERIFY(valid->save());
        auto *broken = new LMVCarotidDocumentIMT;
        // Values different from those of the readable document, so that the printed text tells
        // which of the two supplied a number.
        broken->setMeanIMT(0.95);
        broken->setMaxIMT(1.1);
        other->addDocument(broken);
        QVERIFY(broken->save());
        for (StudyDocument *document : {static_cast<StudyDocument *>(valid), static_cast<StudyDocument *>(broken)})
            QVERIFY(TagsQueryFilter().associateTagToDocument("-1", QString::number(document->id())));
        QFile file(broken->dataFilePath());
        // ReadWrite keeps the content; WriteOnly would empty the file on opening, and size() / 2
        // would then be 0. Half a file is left: present, but cut short.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
        file.close();

        const QString pdf = out.filePath("unreadable.pdf");
        QSignalSpy done(&plugin, &LMVPluginInterface::exportStudyReportComplete);
        QVERIFY(plugin.exportStudyReport(other, QUrl::fromLocalFile(pdf)));
        QVERIFY(done.wait(120000));
        // An unreadable document does not make the export fail: the signal still says true, and
        // the problem is told through the notice alone.
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(plugin.studyReportNotice(),
                 QString("These documents could not be read; the report lists them without values:\ndoc ID: %1 "
                         "(The document's data file is damaged or incomplete.)\n")
                     .arg(broken->getIdDate()));
        const QString page = text(pdf, "unreadable");
        QVERIFY2(page.contains("0.650"), qPrintable(page));
        // The object in memory still holds 0.95, so a report that took its values from there would
        // print "0.950".
        QVERIFY2(!page.contains("0.950"), qPrintable(page));
        QCOMPARE(QDir::temp().entryList({"lumevia-report-*"}, QDir::Dirs).size(), 0);

        // The next report that reads every document says nothing.
        QVERIFY(plugin.exportStudyReport(study, QUrl::fromLocalFile(out.filePath("again.pdf"))));
        // The same spy is used again: wait() returns on a new signal, while done.at(0) would still
        // be the first report's.
        QVERIFY(done.wait(120000));
        QCOMPARE(plugin.studyReportNotice(), QString());
    }

    // The study report in the preview window, saved from there; LMV_REPORT_PREVIEW_PNG=<file>
    // pictures the window (run under a virtual display by scripts/render_carotid_report.sh).
    void studyReportPreview()
    {
        // Cleared again further down, so that the tests after this one export without the window.
        SettingsManager::overrideConfigSettingForTesting("ENABLE_PDF_REPORT_PREVIEW", true);
        const QString pdf = out.filePath("preview.pdf");
        QSignalSpy done(&plugin, &LMVPluginInterface::exportStudyReportComplete);
        QVERIFY(plugin.exportStudyReport(study, QUrl::fromLocalFile(pdf)));
        // Shown once the documents are read.
        QWebEngineView *shown = nullptr;
        // The condition is evaluated again and again for up to 60 s. The assignment inside it
        // keeps the view for the lines below, and the null check comes before isVisible() because
        // there may be no window yet.
        QTRY_VERIFY_WITH_TIMEOUT((shown = reportpdf::shownPreview()) && shown->isVisible(), 60000);
        // A visible window need not have drawn its page yet; the pause gives it time before the
        // picture is taken.
        QTest::qWait(1500);
        if (qEnvironmentVariableIsSet("LMV_REPORT_PREVIEW_PNG"))
            shown->grab().save(qEnvironmentVariable("LMV_REPORT_PREVIEW_PNG"));
        // Found by its object name at any depth below the view, so renaming the button breaks this
        // test.
        auto *save = shown->findChild<QPushButton *>("reportSaveButton");
        QVERIFY(save);
        save->click();
        QVERIFY(done.wait(120000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        SettingsManager::clearConfigSettingOverridesForTesting();
        QFile file(pdf);
        // Only the PDF signature is checked, which needs no poppler tool; hence this test has no
        // skip.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(5), QByteArray("%PDF-"));
    }

    void documentReports_data()
    {
        // The index is the document's position in the shared study, in the order initTestCase()
        // added them. The absent texts catch a wrong branch of the template: one plaque must give
        // "Plaque 01" without "Plaque 02" or the no-plaques line.
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("IMT") << 0 << QStringList{"IMT Analysis", "0.650", "0.800", "6.40"} << QStringList{};
        QTest::newRow("Stiffness and IMT") << 1 << QStringList{"IMT Analysis", "Elastic Parameter", "Graphs", "120", "20.00"}
                                           << QStringList{};
        QTest::newRow("Plaque") << 2 << QStringList{"PLAQUES", "Plaque 01", "12.5", "40.0"}
                                << QStringList{"THERE ARE NO PLAQUES", "Plaque 02"};
        QTest::newRow("Plaque, none") << 3 << QStringList{"THERE ARE NO PLAQUES"} << QStringList{"Plaque 01", "Linear Stenosis"};
    }
    void documentReports()
    {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        if (tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        StudyDocument *document = study->documentList().at(index);
        const QString pdf = out.filePath(QStringLiteral("document%1.pdf").arg(index));
        // A document's report is announced by the document itself, not by the plug-in as the study
        // report is.
        QSignalSpy done(document, &StudyDocument::exportReportComplete);
        QVERIFY(document->exportReport(QUrl::fromLocalFile(pdf)));
        QVERIFY(done.wait(120000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        const QString page = text(pdf, QStringLiteral("document%1").arg(index));
        for (const QString &e : expected)
            QVERIFY2(page.contains(e), qPrintable(e + "\n" + page));
        for (const QString &a : absent)
            QVERIFY2(!page.contains(a), qPrintable(a));
        // The study's section stays whole with its title, and no page holds only the end of a
        // section or the footer: each has a section of its own.
        const QStringList pages = reportpdf::pageTexts(pdf);
        // From here on the name hides the member study: it is the list of pages that hold
        // "Document Type". Exactly one page may have it, and "Protocols" must stand on that same
        // page.
        const QList<int> study = reportpdf::pagesWith(pages, "Document Type");
        QCOMPARE(study.size(), 1);
        QVERIFY(reportpdf::pagesWith(pages, "Protocols").contains(study.first()));
        for (int i = 0; i < pages.size(); ++i) {
            const QRegularExpression section("Patient|Study|Graphs|Analysis|PLAQUES");
            QVERIFY2(pages.at(i).contains(section), qPrintable(QString("page %1:\n%2").arg(i + 1).arg(pages.at(i))));
        }
    }

    // The warning on the heart cycles a stiffness rests on, printed beside the elastic parameters
    // of the document's report, and in the study report under the document's values and under
    // the mean distensibility: documents whose results rest on 0 to 3 of their three cycles.
    void heartCycleWarnings_data()
    {
        QTest::addColumn<int>("valid");
        QTest::addColumn<QString>("warning");
        const QString none = "ATTENTION: no valid heart cycles. The report does not contain stiffness values.";
        const QString few = "ATTENTION: less than three heart cycles. The quality of the stiffness analysis may be poor.";
        QTest::newRow("no valid cycle") << 0 << none;
        QTest::newRow("one valid cycle") << 1 << few;
        QTest::newRow("two valid cycles") << 2 << few;
        QTest::newRow("three valid cycles") << 3 << QString();
    }
    void heartCycleWarnings()
    {
        QFETCH(int, valid);
        QFETCH(QString, warning);
        if (tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        StudyEntity *cycles = rows.newStudy(LMVOrvella::kUuid.toString(), "Orvella", study->patient_id());
        QScopedPointer<StudyEntity> owner(cycles);
        QVERIFY(cycles->save());
        // For valid = 1 the diameters of frames 25 and 50 are null, so only the cycle peaking on
        // frame 75, at 3.0 s, counts.
        auto *document = stiffnessWithCycles(valid);
        document->setPicture(still());
        cycles->addDocument(document);
        QVERIFY(document->save());
        QVERIFY(TagsQueryFilter().associateTagToDocument("-6", QString::number(document->id())));

        const QString name = QStringLiteral("cycles%1").arg(valid);
        QSignalSpy done(document, &StudyDocument::exportReportComplete);
        QVERIFY(document->exportReport(QUrl::fromLocalFile(out.filePath(name + ".pdf"))));
        QVERIFY(done.wait(120000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        // The printed text joins "ff" and "fi" into ligatures.
        const auto plain = [](QString t) {
            // simplified() also turns line breaks and runs of spaces into single spaces, so a
            // warning wrapped over several printed lines still matches as one sentence.
            return t.replace(QChar(0xFB00), "ff").replace(QChar(0xFB01), "fi").simplified();
        };
        const QString page = plain(text(out.filePath(name + ".pdf"), name));
        QVERIFY2(page.contains("Elastic Parameter"), qPrintable(page));
        if (warning.isEmpty())
            QVERIFY2(!page.contains("ATTENTION"), qPrintable(page));
        else
            QVERIFY2(page.contains(warning), qPrintable(page));

        // The study report: under the document's values, and under the mean distensibility when
        // the document has one (a cycle or more).
        QSignalSpy studyDone(&plugin, &LMVPluginInterface::exportStudyReportComplete);
        QVERIFY(plugin.exportStudyReport(cycles, QUrl::fromLocalFile(out.filePath(name + "_study.pdf"))));
        QVERIFY(studyDone.wait(120000));
        QCOMPARE(studyDone.at(0).at(0).toBool(), true);
        const QString report = plain(text(out.filePath(name + "_study.pdf"), name + "_study"));
        QVERIFY2(report.contains("Distensibility and cIMT Details"), qPrintable(report));
        // The study report is checked for the warning's first sentence only, up to and including
        // the first full stop.
        const QString first = warning.left(warning.indexOf('.') + 1);
        // No cycle gives one warning, under the document, since there is no mean distensibility to
        // carry a second; one or two cycles give two; three give none.
        const int expected = warning.isEmpty() ? 0 : valid == 0 ? 1 : 2;
        QCOMPARE(report.count("ATTENTION"), expected);
        if (!warning.isEmpty())
            QVERIFY2(report.contains(first), qPrintable(report));
    }

    // Four stiffness documents in one study report, of 3, 0, 2 and 1 cycles: each block under its
    // own label says its own warning, and the mean distensibility that of the fewest cycles.
    void heartCycleWarningsTogether()
    {
        if (tool("pdftotext").isEmpty())
            QSKIP("poppler-utils not installed");
        StudyEntity *cycles = rows.newStudy(LMVOrvella::kUuid.toString(), "Orvella", study->patient_id());
        QScopedPointer<StudyEntity> owner(cycles);
        QVERIFY(cycles->save());
        // Read in parallel with the array below and with the labels further down: tag -1,
        // "Anterior Left", has 3 cycles, -2 has 0, -3 has 2 and -4 has 1.
        const int tags[] = {-1, -2, -3, -4};
        const int valid[] = {3, 0, 2, 1};
        for (int i = 0; i < 4; ++i) {
            auto *document = stiffnessWithCycles(valid[i]);
            document->setPicture(still());
            cycles->addDocument(document);
            QVERIFY(document->save());
            QVERIFY(TagsQueryFilter().associateTagToDocument(QString::number(tags[i]), QString::number(document->id())));
        }
        QSignalSpy done(&plugin, &LMVPluginInterface::exportStudyReportComplete);
        QVERIFY(plugin.exportStudyReport(cycles, QUrl::fromLocalFile(out.filePath("cycles_together.pdf"))));
        QVERIFY(done.wait(120000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QString report = text(out.filePath("cycles_together.pdf"), "cycles_together");
        report = report.replace(QChar(0xFB00), "ff").replace(QChar(0xFB01), "fi").simplified();
        const QString none = "ATTENTION: no valid heart cycles.";
        const QString few = "ATTENTION: less than three heart cycles.";
        // The document without cycles has the single "none". The three "few" are those of the
        // documents with 2 and 1 cycles and that of the mean distensibility, which the document
        // without cycles therefore does not turn into a "none".
        QCOMPARE(report.count(none), 1);
        QCOMPARE(report.count(few), 3);
        // In the documents' order, after the distensibility's own.
        const int details = report.indexOf("Distensibility and cIMT Details");
        QVERIFY(details > 0);
        const QStringList labels{"Anterior Left", "Anterior Right", "Posterior Left", "Posterior Right"};
        QList<int> at;
        // The search starts at the details heading because the same labels may be printed earlier
        // in the report. Each offset marks where a document's block begins; a label not found
        // gives -1.
        for (const QString &label : labels)
            at << report.indexOf(label, details);
        QVERIFY2(!at.contains(-1), qPrintable(report.mid(details)));
        // The text from one offset up to the next: 500 and 620 give 120 characters. A negative end
        // means up to the end of the report, which covers the last block when no further "Details"
        // heading follows it.
        const auto between = [&](int from, int to) { return report.mid(from, to < 0 ? -1 : to - from); };
        QVERIFY(!between(at[0], at[1]).contains("ATTENTION"));
        QVERIFY(between(at[1], at[2]).contains(none));
        QVERIFY(between(at[2], at[3]).contains(few));
        QVERIFY(between(at[3], report.indexOf("Details", at[3])).contains(few));
    }

    // A study report or a document's report whose file cannot be written: false with why, nothing
    // left in the folder (a report already there kept), and the next report is written.
    void unwritableReports_data()
    {
        // The reason is compared as a beginning only. The read-only rows stop before the system's
        // own wording, the others include it.
        QTest::addColumn<bool>("studyReport");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        for (const bool study : {true, false}) {
            const char *kind = study ? "study report, " : "document report, ";
            QTest::addRow("%sread-only folder", kind) << study << "read-only" << "The file could not be written: ";
            QTest::addRow("%smissing folder", kind) << study << "missing" << "The file could not be written: No such file or directory";
            QTest::addRow("%sname taken by a folder", kind) << study << "folder" << "The file could not be written: Is a directory";
        }
    }
    void unwritableReports()
    {
        QFETCH(bool, studyReport);
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir place(out.filePath("place-XXXXXX"));
        UnwritableOutput output(setup, place.path(), "report.pdf");
        QVERIFY(output.ready());
        // Some users, root for one, can write into a folder marked read-only; the failure cannot
        // be provoked then, so the row is skipped.
        if (!output.held())
            QSKIP("no folder here that this user cannot write");
        const QString pdf = output.path();
        // Hidden entries are listed too, so that a partly written temporary file left behind would
        // show up in the comparison after the failure.
        const QStringList before = QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        StudyDocument *document = study->documentList().at(0);
        // Runs one report into `file`; its outcome and why.
        const auto report = [&](const QString &file) -> QPair<bool, QString> {
            // The spy is made anew for each run, so at(0) belongs to the report just started. The
            // reason comes from the plug-in for a study report and from the document for its own.
            if (studyReport) {
                QSignalSpy done(&plugin, &LMVPluginInterface::exportStudyReportComplete);
                if (!plugin.exportStudyReport(study, QUrl::fromLocalFile(file)) || !done.wait(120000))
                    return {false, QStringLiteral("not completed")};
                return {done.at(0).at(0).toBool(), plugin.reportError()};
            }
            QSignalSpy done(document, &StudyDocument::exportReportComplete);
            if (!document->exportReport(QUrl::fromLocalFile(file)) || !done.wait(120000))
                return {false, QStringLiteral("not completed")};
            return {done.at(0).at(0).toBool(), document->lastError()};
        };
        const auto failed = report(pdf);
        QCOMPARE(failed.first, false);
        // A report that never completed also yields false, so it is the reason that proves the
        // export failed on the file.
        QVERIFY2(failed.second.startsWith(reason), qPrintable(failed.second));
        QCOMPARE(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(output.keptEarlier());
        QCOMPARE(QDir::temp().entryList({"lumevia-report-*"}, QDir::Dirs).size(), 0);
        // Lifts the obstacle before the second report, which goes into the same folder and must
        // succeed.
        output.release();

        const auto written = report(place.filePath("next.pdf"));
        QCOMPARE(written.first, true);
        // The earlier failure's text must not linger after a report that was written.
        QCOMPARE(written.second, QString());
        QFile next(place.filePath("next.pdf"));
        QVERIFY(next.open(QIODevice::ReadOnly));
        QCOMPARE(next.read(5), QByteArray("%PDF-"));
    }
};

int main(int argc, char *argv[])
{
    // Qt reads this attribute when the application object is created, so it must be set before
    // that; Qt WebEngine needs the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Created after the application and so destroyed before it, along with the plug-in it holds.
    TestCarotidReportPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_carotid_report_pdf.moc"
