// Report templates without the web engine: the fill of the placeholders, templates that cannot be
// used, and the general values a document report gathers. Every failure removes the work folder.
#include "../study/StudyFixture.h"

#include "ReportGenerator.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Hands the gathered values to the test and refuses or accepts the report.
class ValuesDocument : public FakeDocument
{
public:
    // Copied inside fillReport, so the checks can run once exportReport has returned. Each export
    // replaces the whole map, so a key from an earlier export cannot linger. "_workDir" is the
    // test's own key and brings out the path of a folder that is gone by the time it is checked.
    QVariantMap seen;
    // False ends the export in the document itself, with "Error filling in report"; true lets it
    // go on to the generator and its template.
    bool accept = false;
    QString templateFile;
    bool fillReport(QVariantMap &values, const QDir &workDir) override
    {
        seen = values;
        // Goes into the copy only: `values` reaches the report without this key.
        seen.insert("_workDir", workDir.absolutePath());
        return accept;
    }
    QString getReportTemplateLocation() override { return templateFile; }
};

// Matches by name in the system's temporary folder, so a comparison with an empty list holds only
// while no other process keeps a folder of this pattern there.
QStringList workFolders()
{
    return QDir::temp().entryList({"lumevia-report-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class TestReportFill : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    // Made once and shared by the tests that need a study. A test that wants another patient
    // changes a copy, so these ids stay as they were made.
    StudyRows rows;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        // A failure here fails initTestCase, and Qt Test then runs none of the tests;
        // cleanupTestCase still deletes the archive.
        QVERIFY(archive->ok());
        rows.make();
        QVERIFY(dir.isValid());
    }
    void cleanupTestCase() { delete archive; }

    // Each row gives the inside of a page's body before and after the fill. The rows that "stay"
    // expect their own input back.
    void fill_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("filled");
        // The suffix stands before the prefix in the tag, yet the result is "Age: " + 57 + "
        // years": the attribute's name decides the place, not its order.
        QTest::newRow("prefix and suffix") << "<p><value keyForValue=\"patient_age\" suffix=\" years\" prefix=\"Age: \"/></p>"
                                           << "<p>Age: 57 years</p>";
        QTest::newRow("suffix only") << "<p><value keyForValue=\"patient_age\" suffix=\" years\"/></p>"
                                     << "<p>57 years</p>";
        // The expected text is escaped because the name "Anna & <b>Bo</b>" has to arrive as
        // characters. A ">" needs no escape in XML text, so only "&" and "<" are written as
        // entities.
        QTest::newRow("other attributes ignored") << "<p><value keyForValue=\"name\" format=\"0.00\"/></p>"
                                                  << "<p>Anna &amp; &lt;b>Bo&lt;/b></p>";
        // A key without a value leaves the element whole, its suffix included, so " years" never
        // appears without a number before it.
        QTest::newRow("unknown key stays") << "<p><value keyForValue=\"unknown\" suffix=\" years\"/></p>"
                                           << "<p><value keyForValue=\"unknown\" suffix=\" years\"/></p>";
        QTest::newRow("no key stays") << "<p><value prefix=\"a\" suffix=\"b\"/></p>" << "<p><value prefix=\"a\" suffix=\"b\"/></p>";
        QTest::newRow("no attributes stays") << "<p><value/></p>" << "<p><value/></p>";
        // The element goes with all it contains, both the text and the nested <i>, while the "!"
        // after it stays. The date 5 November 2021 comes out in ISO form.
        QTest::newRow("content replaced") << "<p><value keyForValue=\"date\">old <i>x</i></value>!</p>"
                                          << "<p>2021-11-05!</p>";
        // Two placeholders with the same key: a fill that lost its place in the document after
        // replacing the first would leave the second standing.
        QTest::newRow("several in order") << "<p><value keyForValue=\"patient_age\"/>/<value keyForValue=\"patient_age\"/></p>"
                                          << "<p>57/57</p>";
    }
    void fill()
    {
        QFETCH(QString, body);
        QFETCH(QString, filled);
        QDomDocument document;
        QVERIFY(document.setContent("<html><body>" + body + "</body></html>"));
        // An integer, a string and a date, so the fill has to turn each kind of variant into text.
        const QVariantMap values{{"patient_age", 57}, {"name", "Anna & <b>Bo</b>"}, {"date", QDate(2021, 11, 5)}};
        // True also for the rows where nothing is replaced: an unknown or absent key is no
        // failure.
        QVERIFY(ReportGenerator::fillTemplate(document, values));
        // Attribute order is not fixed in the serialised form: compare with the expected page
        // serialised the same way.
        QDomDocument expected;
        QVERIFY(expected.setContent("<html><body>" + filled + "</body></html>"));
        // An indent of -1 adds no white space or line breaks, so text next to a replaced element
        // is compared exactly.
        QCOMPARE(document.toString(-1), expected.toString(-1));
        // Markup in a value stays text: parsing the page again finds no element of it.
        QDomDocument again;
        QVERIFY(again.setContent(document.toString()));
        // None of the templates has a <b> of its own, so one found here could only come from the
        // name's markup.
        QCOMPARE(again.elementsByTagName("b").size(), 0);
    }

    void emptyDocumentFails()
    {
        QDomDocument document;
        // A value is passed, so the refusal is due to the document having no root element, not to
        // having nothing to fill in.
        QVERIFY(!ReportGenerator::fillTemplate(document, {{"a", 1}}));
    }

    // A template that is missing or not well-formed ends the report with false, after the call
    // has returned, and takes the work folder with it.
    void unusableTemplate_data()
    {
        QTest::addColumn<QString>("content");
        // For this row the test writes no file, and the path points at nothing.
        QTest::newRow("missing") << QString();
        QTest::newRow("malformed") << "<html><body><p>open</body></html>";
    }
    void unusableTemplate()
    {
        QFETCH(QString, content);
        // The row's name makes the file name, so "missing" cannot pick up the file that
        // "malformed" wrote.
        const QString path = dir.filePath(QStringLiteral("%1.xhtml").arg(QTest::currentDataTag()));
        if (!content.isEmpty()) {
            // The file is closed at the end of this block, which puts its content on disk before
            // the generator reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toUtf8());
        }
        FakeModule module;
        QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
        QDir work = module.getTempReportDir();
        QVERIFY(work.exists());
        // The temporary QFile closes at once and leaves an empty file, so the removal checked
        // below is that of a folder with something in it.
        QVERIFY(QFile(work.filePath("secret.png")).open(QIODevice::WriteOnly));
        // Private to the user: it holds patient data.
        QCOMPARE(QFileInfo(work.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // Expected messages are registered before the report starts, and one that never comes
        // fails the test. A missing file gives one warning; a malformed one gives two, the second
        // with line and column.
        if (content.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to open the report template: "));
        else
            QTest::ignoreMessage(QtWarningMsg, "Failed to load the report template for reading.");
        if (!content.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error \\d+:\\d+ - "));
        module.generateReport(dir.filePath("out.pdf"), path, QString(), QString(), work, {});
        // Still zero here: a caller may rely on generateReport returning before the end is
        // signalled, even when the template is unusable.
        QCOMPARE(done.count(), 0);
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(!work.exists());
        QVERIFY(!QFile::exists(dir.filePath("out.pdf")));
        // Runs the event loop a little longer, so that a second end signal for the same report
        // would be counted.
        QTest::qWait(20);
        QCOMPARE(done.count(), 1);
    }

    // The web engine is loaded with the report writer, at the first report: never by the library.
    // A writer that cannot be loaded fails the report, says why, and removes the work folder.
    void writerUnavailable()
    {
        // Linux lists the files mapped into the process here, loaded libraries among them. The
        // result is empty when the list cannot be opened.
        auto mapped = [] {
            QFile maps("/proc/self/maps");
            return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
        };
        // Without this check an unreadable list would pass the next one, since an empty text
        // contains no library name.
        QVERIFY(!mapped().isEmpty());
        QVERIFY2(!mapped().contains("libQt5WebEngine"), "the web engine is loaded without a report");

        const QString page = dir.filePath("writer.xhtml");
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p><value keyForValue=\"a\"/></p></body></html>");
        file.close();
        const QString missing = dir.filePath("no-such-writer.so");
        ReportGenerator::setWriterLibraryForTesting(missing);
        ReportGenerator *generator = ReportGenerator::instance();
        // Naming a library loads nothing: the reason appears only once a report has tried to use
        // it.
        QCOMPARE(generator->unavailableReason(), QString());
        QSignalSpy reason(generator, &ReportGenerator::unavailableReasonChanged);
        // Twice, to show that the failure is met afresh: each report gives its own warning, its
        // own end signal and removes its own folder.
        for (int attempt = 0; attempt < 2; ++attempt) {
            FakeModule module;
            QSignalSpy done(&module, &LMVPluginInterface::exportStudyReportComplete);
            QDir work = module.getTempReportDir();
            QVERIFY(QFile(work.filePath("secret.png")).open(QIODevice::WriteOnly));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^PDF reports cannot be written on this computer: "
                                                                  "the report writer could not be loaded \\(.*no-such-writer\\.so.*\\)\\.$"));
            module.generateReport(dir.filePath("writer.pdf"), page, QString(), QString(), work, {{"a", "b"}});
            QCOMPARE(done.count(), 0);
            QVERIFY(done.wait(5000));
            QCOMPARE(done.at(0).at(0).toBool(), false);
            QVERIFY(!work.exists());
            QVERIFY(!QFile::exists(dir.filePath("writer.pdf")));
            QVERIFY2(generator->unavailableReason().contains(missing), qPrintable(generator->unavailableReason()));
        }
        // One change for two failures: the second attempt ends with the same reason, so nothing is
        // announced again.
        QCOMPARE(reason.count(), 1);
        QVERIFY(!mapped().contains("libQt5WebEngine"));
        // The setting is static and would outlast this test, so it is taken back here.
        ReportGenerator::setWriterLibraryForTesting(QString());
    }

    // Takes one document through four exports: refused with a creator, refused without one,
    // accepted without a usable template, and sent to a URL that is no local file.
    void documentReportValues()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        // Changed after the study is made and before it is loaded again, so the "F" expected below
        // has to come from the archive.
        QVERIFY(FakeArchive::exec("UPDATE patients SET sex = 'F' WHERE id = ?", {rows.patient}));
        QScopedPointer<StudyEntity> loaded(new StudyEntity);
        FakeModule module;
        QVERIFY(loaded->loadWithFactory(&module, study->id()));
        auto *doc = new ValuesDocument;
        loaded->addDocument(doc);
        doc->setCreatorId(rows.creator);
        QSignalSpy done(doc, &StudyDocument::exportReportComplete);

        QTest::ignoreMessage(QtWarningMsg, "Error filling in report");
        QVERIFY(!doc->exportReport(QUrl::fromLocalFile(dir.filePath("doc.pdf"))));
        // Counted without waiting: a refusal by the document is signalled before exportReport
        // returns, unlike a failure in the generator further down.
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(!QDir(doc->seen.value("_workDir").toString()).exists());
        QCOMPARE(workFolders(), QStringList());

        // A reference, not a copy: the next exportReport changes what it shows, so these checks
        // come before it.
        const QVariantMap &v = doc->seen;
        QCOMPARE(v.value("study_ID").toString(), loaded->idLmv());
        QCOMPARE(v.value("document_type").toString(), QString("Fake document"));
        QCOMPARE(v.value("patient_id_lmv").toString(), QString("P210101000000001"));
        QCOMPARE(v.value("patient_sex").toString(), QString("F"));
        QCOMPARE(v.value("patient_first_name").toString(), QString("Anna"));
        QCOMPARE(v.value("patient_middle_name").toString(), QString("Maria"));
        QCOMPARE(v.value("creator_first_name").toString(), QString("John"));
        // The date is handed over as a QDate, not as text; turning it into text is left to the
        // fill.
        QCOMPARE(v.value("creator_birthdate").userType(), int(QMetaType::QDate));
        QCOMPARE(v.value("institute_name").toString(), QString("Clinic"));
        QVERIFY(v.value("report_footer").toString().startsWith("\n\n\nLumevia "));
        QVERIFY(v.contains("patient_age"));
        // No last modifier row: none of its values.
        doc->setLastModifierId(-1);
        // With no creator row the keys are absent, not empty, so a template's placeholder for them
        // would be left standing.
        doc->setCreatorId(-1);
        doc->exportReport(QUrl::fromLocalFile(dir.filePath("doc.pdf")));
        QVERIFY(!doc->seen.contains("creator_first_name"));
        QVERIFY(!doc->seen.contains("last_modifier_email"));

        // Accepted values but no template: the generator ends it, the document relays once.
        doc->accept = true;
        doc->templateFile = dir.filePath("none.xhtml");
        // Drops the signals of the two refusals, so that at(0) below is the end of this report.
        done.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to open the report template: "));
        // True means only that the report was handed on; that it failed arrives later, through the
        // signal.
        QVERIFY(doc->exportReport(QUrl::fromLocalFile(dir.filePath("doc.pdf"))));
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(workFolders(), QStringList());
        QVERIFY(!QFile::exists(doc->seen.value("_workDir").toString() + "/institute_logo.png"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error: URL doesn't point to a local file path"));
        QVERIFY(!doc->exportReport(QUrl("http://example.org/r.pdf")));
        QVERIFY(study->remove());
    }

    void patientWithoutNames()
    {
        const int patient = FakeArchive::addPatient("P000000000000009", "", "");
        // A copy with its own patient: `rows` keeps the one the other tests use.
        StudyRows other = rows;
        other.patient = patient;
        QScopedPointer<StudyEntity> study(other.makeStudy());
        auto *doc = new ValuesDocument;
        study->addDocument(doc);
        QTest::ignoreMessage(QtWarningMsg, "Error filling in report");
        // The result does not matter here: the values are copied before the document refuses them.
        doc->exportReport(QUrl::fromLocalFile(dir.filePath("doc.pdf")));
        // Missing details are handed over as dashes, so the page shows a mark where a missing key
        // would leave the placeholder in it. The middle name alone is expected empty.
        QCOMPARE(doc->seen.value("patient_first_name").toString(), QString("---"));
        QCOMPARE(doc->seen.value("patient_middle_name").toString(), QString(""));
        QCOMPARE(doc->seen.value("patient_birthdate").toString(), QString("--"));
        QCOMPARE(doc->seen.value("patient_age").toString(), QString("---"));
        QCOMPARE(doc->seen.value("patient_sex").toString(), QString("-"));
        QVERIFY(study->remove());
    }
};

QTEST_MAIN(TestReportFill)
#include "tst_reportfill.moc"
