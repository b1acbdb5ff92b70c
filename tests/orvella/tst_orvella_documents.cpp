// The carotid documents: the stiffness computations, CSV/TSV results, previews and exchange lines
// in a point and a comma locale, the data block, data-file round trips, the version-1 import of a
// study export record and the value maps the reports read.
#include "../study/StudyFixture.h"

#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "LMVStream.h"
#include "StiffnessCycles.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The missing-value marker, read once when the program starts. The null-result table below feeds
// it to the diameter and IMT setters to stand for a measurement that was not made.
const double N = LMVModel::nullValue();

// The parameters follow the order in which the plaque columns are written: area, perimeter, mean,
// standard deviation, skewness, kurtosis. All six are plain doubles, so swapping two arguments
// compiles and shows up only as a wrong expected text.
PlaqueData plaque(double area, double perimeter, double mean, double std, double skew, double kurt)
{
    PlaqueData p;
    p.area = area;
    p.perimeter = perimeter;
    p.mean = mean;
    p.stddev = std;
    p.skewness = skew;
    p.kurtosis = kurt;
    return p;
}

// Documents with every value set; numbers chosen so that no rounding is a tie, and one above a
// thousand to show that no digit grouping is written.
StudyDocument *filled(const QString &kind)
{
    // The kind strings are the documents' own type names: the exchange test expects the same
    // string in the DocumentType field, and the round trip passes getDocumentType() back to
    // empty(). An unknown kind falls through to the stiffness document, so a misspelt row fails on
    // its texts and not here.
    if (kind == "IMT") {
        auto *d = new LMVCarotidDocumentIMT;
        d->setCalibrationValue(1234.25);
        d->setMeanIMT(0.654);
        d->setMinIMT(0.5);
        d->setMaxIMT(0.812);
        d->setStdDevIMT(0.046);
        d->setMeanDiameter(6.79);
        return d;
    }
    if (kind == "Plaque") {
        auto *d = new LMVCarotidDocumentPlaque;
        d->setCalibrationValue(1234.25);
        d->setMinDiam(4.25);
        d->setMaxDiam(6.5);
        d->setStenosi(34.56);
        d->setStenosiCirc(56.78);
        d->setBlackValue(12);
        d->setWhiteValue(240);
        // The second plaque has a mean and a standard deviation of 0 on purpose: the CSV results
        // write them as 0.0, while the exchange line leaves the two fields empty. Both
        // expectations rest on these zeros.
        d->setPlaques({QVariant::fromValue(plaque(3.5, 8.5, 80.5, 10.5, 0.25, 2.5)),
                       QVariant::fromValue(plaque(1.5, 5.5, 0, 0, -0.5, 3))});
        return d;
    }
    auto *d = new LMVCarotidDocumentStiffnessAndIMT;
    d->setCalibrationValue(1234.25);
    d->setMeanImt(0.654);
    d->setMinImt(0.5);
    d->setMaxImt(0.812);
    d->setStdImt(0.046);
    d->setMeanDiameter(6.79);
    d->setMeanSystolicDiameter(7.0);
    d->setMeanDiastolicDiameter(6.5);
    d->setSystolicPressure(120);
    d->setDiastolicPressure(80);
    d->setDistension(0.5);
    // The results from here on are stored directly and computeResults() is never called on this
    // document, so they need not agree with the diameters and pressures above. The formatting
    // tests depend on that: Young's modulus is 1360.66 to get past a thousand, and must come out
    // as 1360.7 with no grouping sign.
    d->setDistensibility(29.96);
    d->setCompliance(0.994);
    d->setStiffness(5.612);
    d->setYoungsModulus(1360.66);
    return d;
}

// A document as its constructor leaves it, owned by the caller. It serves two purposes: the source
// of the placeholder texts, and the blank target of the round trip, where a value that matches the
// saved one can then only have come from the data file.
StudyDocument *empty(const QString &kind)
{
    if (kind == "IMT")
        return new LMVCarotidDocumentIMT;
    if (kind == "Plaque")
        return new LMVCarotidDocumentPlaque;
    return new LMVCarotidDocumentStiffnessAndIMT;
}

// Ten frames at 10 per second: diameters 6.0, 6.1, ... and IMT 0.50, 0.51, ...; two selected cycles,
// one switched off, the IMT of frames 2 and 3 deleted.
LMVCarotidDocumentStiffnessAndIMT *cineLoop()
{
    auto *d = new LMVCarotidDocumentStiffnessAndIMT;
    LMVGraphValues diameter, imt;
    diameter.setFps(10);
    imt.setFps(10);
    // Each value is a whole number divided once, not a running sum of 0.1, so rounding errors do
    // not pile up over the frames. Frame i lies at i / 10 seconds: frame 7 is at 0.7 s with
    // diameter 6.7 and IMT 0.57.
    for (int i = 0; i < 10; ++i) {
        diameter.append((60 + i) / 10.0);
        imt.append((500 + 10 * i) / 1000.0);
    }
    d->setInstantDiameterValue(diameter);
    d->setImtValue(imt);
    // The window ends on the last frame, 9 / 10 = 0.9 s. The longest duration of 10 s is more than
    // the loop holds, so the window starts at 0 and takes in the whole recording.
    d->setEndTime(0.9);
    d->setMaxDuration(10);
    // A cycle is start, peak, end and a switch, with times in seconds. The diastolic diameter is
    // read at the start and the systolic one at the peak, so the first cycle gives 6.2 and 6.3,
    // and the third 6.7 and 6.8.
    d->setPulses({QVariantList{0.2, 0.3, 0.5, true}, QVariantList{0.5, 0.6, 0.7, false},
                  QVariantList{0.7, 0.8, 0.9, true}});
    // Deleted stretches of the IMT are a list of start and end pairs, hence the list inside a
    // list. Both ends belong to the stretch: 0.2 to 0.3 takes out frames 2 and 3.
    d->setImtEditing(QVariantList{QVariant(QVariantList{0.2, 0.3})});
    return d;
}

// A file that cannot be opened reads as an empty string, so a missing export fails the comparison
// that follows instead of needing a check of its own. Text mode turns line ends into a plain \n,
// which lets one expected string serve on each platform.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

// The fourteen keys that open the exchange header for each document type. The trailing separator
// is part of the constant because the keys of the type are appended straight after it;
// generalValues() ends the same way, so both lines stay in step.
const QString kGeneralKeys = "DocumentID, DocumentType, DocumentDate, DocumentTime, PatientID, PatientFirstName, "
                             "PatientMiddleName, PatientLastName, PatientBirthDate, PatientSex, StudyID, StudyType, "
                             "StudyDate, StudyTime, ";

} // namespace

class TestOrvellaDocuments : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    // Filled by openArchiveWithRows() and used afterwards for the patient's id, both in the SQL
    // updates and when the fixture study is created.
    StudyRows rows;
    StudyEntity *study = nullptr;

    // Puts a document into the fixture study with a fixed identifier and creation time.
    void adopt(StudyDocument *doc)
    {
        study->addDocument(doc);
        doc->setIdLmv("D211105033000000");
        doc->set_creation_date(QDateTime(QDate(2021, 11, 5), QTime(3, 30), Qt::UTC));
    }
    // The values for kGeneralKeys, in the same order. They join three sources: the identifier and
    // time that adopt() sets, the patient row of the fixture, and the study row as initTestCase()
    // rewrites it. A change in one of those places has to be repeated here.
    QString generalValues(const QString &type) const
    {
        return "D211105033000000, " + type
            + ", 2021/11/05, 03:30:00, P210101000000001, Anna, Maria, Rossi, 1970/06/15, F, S211105120000000, "
              "Orvella, 2021/11/05, 12:00:00, ";
    }
    // The export goes to one fixed file below the application data folder, whatever the document.
    // Tests that read it therefore share it, and an export from an earlier test or row may still
    // be there.
    static QString exchangePath() { return QDir(storage::appDataLocation()).filePath("UI_SHARE/output_value.txt"); }

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        // Sets the sex that generalValues() expects. It has to reach the table before the study is
        // loaded below, as the exchange line takes the patient fields through the study.
        QVERIFY(FakeArchive::exec("UPDATE patients SET sex = 'F' WHERE id = ?", {rows.patient}));
        study = rows.newStudy(FakeModule::Uuid.toString(), "Orvella");
        study->addStudyFile("clip.avi");
        QVERIFY(study->save());
        // The identifier and creation time are written straight into the table after save(), so
        // that the exchange line can be compared with fixed text. The object in memory does not
        // know of the change, which is why the study is loaded again right after; without that the
        // expected S211105120000000 and 12:00:00 would not appear.
        QVERIFY(FakeArchive::exec("UPDATE studies SET id_lmv = 'S211105120000000', creation_date = ? WHERE id = ?",
                                  {QDateTime(QDate(2021, 11, 5), QTime(12, 0), Qt::UTC), study->id()}));
        QVERIFY(study->load(study->id()));
    }
    void cleanupTestCase()
    {
        // A failed QCOMPARE or QVERIFY returns from its test at once and so skips the locale reset
        // at that test's end. Setting the C locale here covers that case before the fixture is
        // taken down, in the reverse order of its creation.
        QLocale::setDefault(QLocale::c());
        delete study;
        delete archive;
    }

    // --- stiffness computations ----------------------------------------------------------------

    void stiffnessWorkedExample()
    {
        // The expected figures follow from the inputs. The pulse pressure is 40 mmHg * 0.133322368
        // = 5.33289 kPa. The lumen area grows by pi / 4 * (49 - 42.25) = 5.30144 mm2. Compliance
        // is 5.30144 / 5.33289 = 0.99410. Distensibility relates the same growth to the diastolic
        // area of 33.183 mm2: 0.15976 / 5.33289 * 1000 = 29.958, in the unit 10-3 per kPa that the
        // CSV header names.
        LMVCarotidDocumentStiffnessAndIMT d;
        d.setMeanSystolicDiameter(7.0);
        d.setMeanDiastolicDiameter(6.5);
        d.setMeanImt(0.7);
        d.setSystolicPressure(120);
        d.setDiastolicPressure(80);
        // The spy has to exist before computeResults() to see the signal. One call must announce
        // the modulus exactly once, so a version that first clears the result and then sets it
        // again, with a signal for each, would fail here.
        QSignalSpy young(&d, &LMVCarotidDocumentStiffnessAndIMT::youngsModulusChanged);
        d.computeResults();
        QCOMPARE(young.count(), 1);
        QVERIFY(std::abs(d.pressureVariation() - 5.33289472) < 1e-6);
        QVERIFY(std::abs(d.distension() - 0.5) < 1e-6);
        QVERIFY(std::abs(d.lumenAreaVariation() - 5.3014376) < 1e-6);
        QVERIFY(std::abs(d.compliance() - 0.9941013) < 1e-6);
        QVERIFY(std::abs(d.distensibility() - 29.9580851) < 1e-6);
        QVERIFY(std::abs(d.stiffness() - 5.6116431) < 1e-6);
        QVERIFY(std::abs(d.youngsModulus() - 360.664006) < 1e-6);
    }

    // Each row breaks one input and states which results are lost with it. The losses build on
    // each other: without a pulse pressure nothing based on pressure is left, without a positive
    // distensibility there is no stiffness, and a missing IMT costs only the modulus.
    void stiffnessNullResults_data()
    {
        QTest::addColumn<double>("ds");
        QTest::addColumn<double>("dd");
        QTest::addColumn<double>("imt");
        QTest::addColumn<int>("ps");
        QTest::addColumn<int>("pd");
        QTest::addColumn<bool>("pressureBased"); // pulse pressure, compliance, distensibility valid
        QTest::addColumn<bool>("stiffnessValid");
        QTest::addColumn<bool>("youngValid");
        QTest::newRow("systolic pressure missing") << 7.0 << 6.5 << 0.7 << 0 << 80 << false << false << false;
        QTest::newRow("diastolic pressure missing") << 7.0 << 6.5 << 0.7 << 120 << 0 << false << false << false;
        QTest::newRow("equal pressures") << 7.0 << 6.5 << 0.7 << 80 << 80 << false << false << false;
        QTest::newRow("systolic below diastolic") << 7.0 << 6.5 << 0.7 << 70 << 80 << false << false << false;
        // The artery narrowing in systole gives a negative distensibility: no wave speed, no modulus.
        QTest::newRow("negative distensibility") << 6.5 << 7.0 << 0.7 << 120 << 80 << true << false << false;
        // Equal diameters are a valid measurement with a distensibility of 0, which stays valid as
        // a result. Only the values that would divide by it become null.
        QTest::newRow("zero distensibility") << 6.5 << 6.5 << 0.7 << 120 << 80 << true << false << false;
        QTest::newRow("null IMT") << 7.0 << 6.5 << N << 120 << 80 << true << true << false;
        // Here the pressures are good but both diameters are missing. The pulse pressure is still
        // valid while compliance and distensibility are not, which is why the test works out the
        // pulse pressure separately and does not reuse the pressureBased column.
        QTest::newRow("no cycles") << N << N << 0.7 << 120 << 80 << false << false << false;
    }
    void stiffnessNullResults()
    {
        QFETCH(double, ds);
        QFETCH(double, dd);
        QFETCH(double, imt);
        QFETCH(int, ps);
        QFETCH(int, pd);
        QFETCH(bool, pressureBased);
        QFETCH(bool, stiffnessValid);
        QFETCH(bool, youngValid);
        LMVCarotidDocumentStiffnessAndIMT d;
        d.setMeanSystolicDiameter(ds);
        d.setMeanDiastolicDiameter(dd);
        d.setMeanImt(imt);
        d.setSystolicPressure(ps);
        d.setDiastolicPressure(pd);
        d.computeResults();
        // The rule the document has to keep: both pressures given, and systolic strictly above
        // diastolic. For 80 over 80 this is false, so a zero pulse pressure counts as missing and
        // never ends up as a divisor.
        const bool pulsePressure = ps != 0 && pd != 0 && ps > pd;
        QCOMPARE(LMVModel::isValid(d.pressureVariation()), pulsePressure);
        QCOMPARE(LMVModel::isValid(d.compliance()), pressureBased);
        QCOMPARE(LMVModel::isValid(d.distensibility()), pressureBased);
        QCOMPARE(LMVModel::isValid(d.stiffness()), stiffnessValid);
        QCOMPARE(LMVModel::isValid(d.youngsModulus()), youngValid);
        // The distension depends on the diameters alone, so it survives each pressure fault in the
        // table. Checking ds is enough because the rows leave out both diameters or neither.
        QCOMPARE(LMVModel::isValid(d.distension()), LMVModel::isValid(ds));
        // Covers the null results too, so the missing-value marker itself has to be a finite
        // number. A division by zero or the root of a negative number that slipped through would
        // give infinity or NaN and be caught here.
        for (double v : {d.stiffness(), d.youngsModulus(), d.distensibility(), d.compliance()})
            QVERIFY(std::isfinite(v));
    }

    void implicitValues()
    {
        QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> d(cineLoop());
        d->computeImplicitValues();
        // The mean is taken per cycle first, then over the cycles, and a cycle's end frame is not
        // counted. Frames 2 to 4 give (6.2 + 6.3 + 6.4) / 3 = 6.3, frames 7 and 8 give 6.75, and
        // the mean of the two is 6.525. Pooling the five frames would give 6.48 instead.
        QVERIFY(std::abs(d->meanDiameter() - 6.525) < 1e-9);
        // The peaks of the two selected cycles give (6.3 + 6.8) / 2 = 6.55, and on the next line
        // their starts give (6.2 + 6.7) / 2 = 6.45. The switched-off cycle, with 6.6 at its peak,
        // adds nothing.
        QVERIFY(std::abs(d->meanSystolicDiameter() - 6.55) < 1e-9);
        QVERIFY(std::abs(d->meanDiastolicDiameter() - 6.45) < 1e-9);
        // Frames 2 and 3 deleted from the IMT statistics only.
        QVERIFY(std::abs(d->meanImt() - 0.55) < 1e-9);
        // The IMT figures cover the whole window and not just the heart cycles: the maximum 0.59
        // is in the last frame and the minimum 0.5 in the first, which no cycle contains. The mean
        // above is 4.40 / 8 = 0.55 over the eight frames left.
        QVERIFY(std::abs(d->maxImt() - 0.59) < 1e-9);
        QVERIFY(std::abs(d->minImt() - 0.5) < 1e-9);
        // Deleting a stretch only hides it from the statistics. The series keeps its value of 0.52
        // in frame 2, so the deletion can be undone.
        QCOMPARE(d->imtValue().data()->at(2), 0.52);

        // Cycles whose peak is their end count for the systolic and diastolic diameters only; a
        // cycle leaving the window is ignored.
        d->setPulses({QVariantList{0.1, 0.3, 0.3, true}, QVariantList{0.6, 0.9, 1.2, true}});
        d->computeImplicitValues();
        QVERIFY(!LMVModel::isValid(d->meanDiameter()));
        QVERIFY(std::abs(d->meanSystolicDiameter() - 6.3) < 1e-9);
        QVERIFY(std::abs(d->meanDiastolicDiameter() - 6.1) < 1e-9);

        // A cycle starting on a frame without a diameter (recorded from the next frame on) gives no
        // systolic and diastolic pair; without any pair both are null, and so is the distension.
        LMVGraphValues gap = d->instantDiameterValue();
        // The call puts the null value in place of frame 1 and does not shift the later frames:
        // below, frame 8 must still read 6.8 and frame 6 still 6.6. After a shift they would be
        // 6.7 and 6.5.
        gap.insert(LMVGraphValues::nullValue(), 1);
        d->setInstantDiameterValue(gap);
        d->setPulses({QVariantList{0.1, 0.3, 0.6, true}, QVariantList{0.6, 0.8, 0.9, true}});
        d->computeImplicitValues();
        QVERIFY(std::abs(d->meanSystolicDiameter() - 6.8) < 1e-9);
        QVERIFY(std::abs(d->meanDiastolicDiameter() - 6.6) < 1e-9);
        // Only the cycle with the gap at its start is left. Its peak in frame 3 does have a
        // diameter, but a systolic value without its diastolic partner is not used, so both means
        // must go back to null and not keep the 6.8 and 6.6 from the step before.
        d->setPulses({QVariantList{0.1, 0.3, 0.6, true}});
        d->computeImplicitValues();
        d->computeResults();
        QVERIFY(!LMVModel::isValid(d->meanSystolicDiameter()));
        QVERIFY(!LMVModel::isValid(d->meanDiastolicDiameter()));
        QVERIFY(!LMVModel::isValid(d->distension()));

        QSignalSpy start(d.data(), &LMVCarotidDocumentStiffnessAndIMT::startTimeChanged);
        // The window keeps its end at 0.9 s and moves its start: 0.9 - 0.5 = 0.4. The setter does
        // this by itself, with one signal and without a call to computeImplicitValues().
        d->setMaxDuration(0.5);
        QCOMPARE(start.count(), 1);
        QVERIFY(std::abs(d->startTime() - 0.4) < 1e-9);
    }

    // --- CSV/TSV, previews, exchange -------------------------------------------------------------

    void results_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("values");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("results");
        const QLocale point(QLocale::English, QLocale::UnitedStates);
        const QLocale comma(QLocale::German, QLocale::Germany);
        const QString imtHeader = "Calibration Value [px/mm],Mean IMT [mm],Minimum IMT [mm],Maximum IMT [mm],"
                                  "Std Dev IMT [mm],Mean Diameter [mm]\n";
        QTest::newRow("IMT, point") << "IMT" << true << point << imtHeader << "1234.25,0.654,0.500,0.812,0.046,6.79\n";
        // Turning each comma of the header into a semicolon works because no column title contains
        // a comma. The values have to be written out in full, since there a comma may be a decimal
        // sign.
        QTest::newRow("IMT, comma") << "IMT" << true << comma << QString(imtHeader).replace(',', ';')
                                    << "1234,25;0,654;0,500;0,812;0,046;6,79\n";
        // The placeholders keep their point in a comma locale. They are fixed texts, not formatted
        // numbers, and each has as many decimals as the column it stands in.
        QTest::newRow("IMT, null") << "IMT" << false << comma << QString(imtHeader).replace(',', ';')
                                   << "-.--;-.---;-.---;-.---;-.---;-.--\n";

        QString plaqueHeader = "Calibration Value [px/mm],Minimum Diameter [mm],Maximum Diameter [mm],"
                               "Linear Stenosis [%],Area Stenosis [%],Number of Plaques,Black value,White value,";
        // Copied before the loop adds the plaque columns, as this is the whole header of a
        // document without plaques. The number of columns varies with the document: eight fixed
        // ones and six more for each plaque.
        const QString base = plaqueHeader;
        for (int k = 1; k <= 2; ++k)
            plaqueHeader += QString("Area Plaque [mm2] - #%1,Perimeter Plaque [mm] - #%1,Mean Plaque [] - #%1,"
                                    "Std Dev Plaque [] - #%1,Skewness Plaque [] - #%1,Kurtosis Plaque [] - #%1,")
                                .arg(k);
        // Both the header and the values of a plaque document end with a separator before the line
        // break, unlike those of the other two types. The trailing comma in the expected texts is
        // therefore intended.
        QTest::newRow("Plaque, point") << "Plaque" << true << point << plaqueHeader + "\n"
                                       << "1234.25,4.25,6.50,34.6,56.8,2,12,240,3.5,8.5,80.5,10.5,0.25,2.50,"
                                          "1.5,5.5,0.0,0.0,-0.50,3.00,\n";
        QTest::newRow("Plaque, comma") << "Plaque" << true << comma << QString(plaqueHeader).replace(',', ';') + "\n"
                                       << "1234,25;4,25;6,50;34,6;56,8;2;12;240;3,5;8,5;80,5;10,5;0,25;2,50;"
                                          "1,5;5,5;0,0;0,0;-0,50;3,00;\n";
        QTest::newRow("Plaque, none") << "Plaque" << false << point << base + "\n"
                                      << "-.--,-.--,-.--,-.-,-.-,0,---,---,\n";

        const QString stiffHeader = "Calibration Value [px/mm],Mean IMT [mm],Minimum IMT [mm],Maximum IMT [mm],"
                                    "Std Dev IMT [mm],Mean Diameter [mm],Systolic Diameter [mm],Diastolic Diameter [mm],"
                                    "Systolic Pressure [mmHg],Diastolic Pressure [mmHg],Distension [mm],"
                                    "Distensibility [10-3*kPa-1],Compliance [10-6*m2*kPa-1],Stiffness [m/s],"
                                    "Young's Modulus [kPa]\n";
        QTest::newRow("Stiffness, point") << "StiffnessAndIMT" << true << point << stiffHeader
                                          << "1234.25,0.654,0.500,0.812,0.046,6.79,7.00,6.50,120,80,0.500,29.96,0.994,"
                                             "5.612,1360.7\n";
        QTest::newRow("Stiffness, comma") << "StiffnessAndIMT" << true << comma << QString(stiffHeader).replace(',', ';')
                                          << "1234,25;0,654;0,500;0,812;0,046;6,79;7,00;6,50;120;80;0,500;29,96;0,994;"
                                             "5,612;1360,7\n";
        QTest::newRow("Stiffness, null") << "StiffnessAndIMT" << false << point << stiffHeader
                                         << "-.--,-.---,-.---,-.---,-.---,-.--,-.--,-.--,---,---,-.---,-.--,-.---,-.---,-.-\n";
    }
    void results()
    {
        QFETCH(QString, kind);
        QFETCH(bool, values);
        QFETCH(QLocale, locale);
        QFETCH(QString, header);
        QFETCH(QString, results);
        QLocale::setDefault(locale);
        // In a comma locale the separator has to be a semicolon, or 1234,25 would read as two
        // fields. The test makes the same choice from the locale's decimal point to match the
        // expected texts.
        const char sep = locale.decimalPoint() == QLatin1Char(',') ? ';' : ',';
        QScopedPointer<StudyDocument> d(values ? filled(kind) : empty(kind));
        QCOMPARE(d->exportGetHeaderDocument(sep), header);
        QCOMPARE(d->exportGetResultsDocument(sep), results);
        // The tab version must differ in the separator alone. For the German rows the replacement
        // touches only the semicolons, so the decimal commas stay and the check shows that the
        // number format follows the locale and not the separator.
        QCOMPARE(d->exportGetResultsDocument('\t'), QString(results).replace(QLatin1Char(sep), '\t'));
        QLocale::setDefault(QLocale::c());
    }

    // The texts are compared whole, down to details that look accidental: a placeholder is
    // followed by a space before its line break, the last line of some previews has no line break,
    // and a missing linear stenosis shows as -.-- although a valid one has a single decimal.
    void previews_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("values");
        QTest::addColumn<QString>("preview");
        QTest::newRow("IMT") << "IMT" << true << "<b>Mean Diameter [mm]: </b>6.79<br><b>Mean IMT [mm]: </b>0.654<br>";
        QTest::newRow("IMT, null") << "IMT" << false << "<b>Mean Diameter [mm]: </b>-.-- <br><b>Mean IMT [mm]: </b>-.---";
        QTest::newRow("Plaque") << "Plaque" << true
                                << "<b>Minimum Diameter [mm]: </b>4.25<br><b>Maximum Diameter [mm]: </b>6.50<br>"
                                   "<b>Linear Stenosis [%]: </b>34.6<br><b>Area Stenosis [%]: </b>56.8<br>";
        QTest::newRow("Plaque, null") << "Plaque" << false
                                      << "<b>Minimum Diameter [mm]: </b>-.-- <br><b>Maximum Diameter [mm]: </b>-.-- <br>"
                                         "<b>Linear Stenosis [%]: </b>-.-- <br><b>Area Stenosis [%]: </b>-.- <br>";
        QTest::newRow("Stiffness") << "StiffnessAndIMT" << true
                                   << QString::fromUtf8("<b>IMT [mm]: </b>0.654<br><b>Mean Diameter [mm]: </b>6.79<br>"
                                                        "<b>Distension [mm]: </b>0.500<br><b>Stiffness [m·s -1]: </b>5.612");
        QTest::newRow("Stiffness, null") << "StiffnessAndIMT" << false
                                         << QString::fromUtf8("<b>IMT [mm]: </b>-.--- <br><b>Mean Diameter [mm]: </b>-.-- <br>"
                                                              "<b>Distension [mm]: </b>-.--- <br><b>Stiffness [m·s -1]: </b>-.---");
    }
    void previews()
    {
        QFETCH(QString, kind);
        QFETCH(bool, values);
        QFETCH(QString, preview);
        // Previews keep the decimal point whatever the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The same two builders as in results(), so a preview and a CSV line can be compared for
        // one set of values: the comma locale changes the CSV text of this document but must leave
        // its preview alone.
        QScopedPointer<StudyDocument> d(values ? filled(kind) : empty(kind));
        QCOMPARE(d->getPreview(), preview);
        QLocale::setDefault(QLocale::c());
    }

    void exchange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("values");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("fields");
        const QString imtKeys = "CalibrationValue, MeanIMT, MinimumIMT, MaximumIMT, StdDevIMT, MeanDiameter";
        QTest::newRow("IMT") << "IMT" << true << imtKeys << "1234.25, 0.654, 0.500, 0.812, 0.046, 6.79";
        // A missing value is an empty field here and not a placeholder. Six keys give five
        // separators, so a reader that goes by position still finds each field.
        QTest::newRow("IMT, null") << "IMT" << false << imtKeys << ", , , , , ";
        // The plaque keys carry no number and simply repeat for the second plaque, so the fields
        // can be told apart only by position. The black and white values of the CSV are not part
        // of this line, and the second plaque's zero mean and deviation give two empty fields.
        QTest::newRow("Plaque") << "Plaque" << true
                                << "CalibrationValue, MinimumDiameter, MaximumDiameter, Linear Stenosis, Area Stenosis, "
                                   "NumberOfPlaques, AreaPlaque, PerimeterPlaque, MeanPlaque, StdDevPlaque, "
                                   "Skewness Plaque, KurtosisPlaque, AreaPlaque, PerimeterPlaque, MeanPlaque, "
                                   "StdDevPlaque, Skewness Plaque, KurtosisPlaque"
                                << "1234.25, 4.25, 6.50, 34.6, 56.8, 2, 3.5, 8.5, 80.5, 10.5, 0.25, 2.50, "
                                   "1.5, 5.5, , , -0.50, 3.00";
        // Without plaques both lines end in a separator, and the number of plaques is left empty
        // where the CSV writes 0.
        QTest::newRow("Plaque, none") << "Plaque" << false
                                      << "CalibrationValue, MinimumDiameter, MaximumDiameter, Linear Stenosis, "
                                         "Area Stenosis, NumberOfPlaques, "
                                      << ", , , , , , ";
        const QString stiffKeys = "CalibrationValue, MeanIMT, MinimumIMT, MaximumIMT, StdDevIMT, MeanDiameter, "
                                  "SystolicDiameter, DiastolicDiameter, SystolicPressure, DiastolicPressure, Distension, "
                                  "Distensibility, Compliance, Stiffness, YoungModulus";
        // The distension has two decimals here, 0.50, against 0.500 in the CSV. The two formats
        // are independent, so a change to the precision of one must not be carried over to the
        // other.
        QTest::newRow("Stiffness") << "StiffnessAndIMT" << true << stiffKeys
                                   << "1234.25, 0.654, 0.500, 0.812, 0.046, 6.79, 7.00, 6.50, 120, 80, 0.50, 29.96, "
                                      "0.994, 5.612, 1360.7";
        QTest::newRow("Stiffness, null") << "StiffnessAndIMT" << false << stiffKeys << ", , , , , , , , , , , , , , ";
    }
    void exchange()
    {
        QFETCH(QString, kind);
        QFETCH(bool, values);
        QFETCH(QString, keys);
        QFETCH(QString, fields);
        // The exchange file keeps decimal points in a comma locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        StudyDocument *d = values ? filled(kind) : empty(kind);
        adopt(d);
        // The file is shared by all rows. Removing it first means that the text read below was
        // written by this export and is not left over from the row before.
        QFile::remove(exchangePath());
        QVERIFY(d->exportToUI());
        QCOMPARE(readText(exchangePath()), kGeneralKeys + keys + "\n" + generalValues(kind) + fields + "\n");
        // The document leaves the study before it is deleted, so the study is not left with a
        // pointer to a dead object. removeDocument() does not free it; that stays with the test.
        study->removeDocument(d);
        delete d;
        QLocale::setDefault(QLocale::c());
    }

    // A name holding the field separator or a line break cannot shift the peer's fields; a second
    // export replaces the first.
    void exchangeTextFields()
    {
        QVERIFY(FakeArchive::exec("UPDATE patients SET last_name = ?, first_name = ? WHERE id = ?",
                                  {"Rossi, Jr.", "An\r\nna", rows.patient}));
        // A second study object is loaded because the shared one was read before the names
        // changed. The export through this one has to see the awkward names, while the shared
        // study stays as the other tests expect it.
        QScopedPointer<StudyEntity> other(new StudyEntity);
        QVERIFY(other->load(study->id()));
        auto *d = new LMVCarotidDocumentIMT;
        other->addDocument(d);
        QVERIFY(d->exportToUI());
        QVERIFY(d->exportToUI());
        const QStringList lines = readText(exchangePath()).split('\n');
        // The key line, the value line and the empty piece after the final line break. Had the
        // second export been appended to the first, there would be five pieces.
        QCOMPARE(lines.size(), 3);
        // The field counts can only agree if the comma in the last name is gone, as Rossi, Jr.
        // would otherwise split in two. The next check shows the result: the comma is dropped, and
        // the line break inside the first name becomes a single space.
        QCOMPARE(lines[1].split(", ").size(), lines[0].split(", ").size());
        QVERIFY(lines[1].contains(", An na, Maria, Rossi Jr., "));
        // Puts the names back in the table, because it is shared by the whole class and
        // generalValues() expects Anna and Rossi.
        QVERIFY(FakeArchive::exec("UPDATE patients SET last_name = 'Rossi', first_name = 'Anna' WHERE id = ?",
                                  {rows.patient}));
    }

    // A document outside a study leaves the patient and study fields empty.
    void exchangeWithoutStudy()
    {
        LMVCarotidDocumentIMT d;
        d.setIdLmv("D211105033000000");
        d.set_creation_date(QDateTime(QDate(2021, 11, 5), QTime(3, 30), Qt::UTC));
        QVERIFY(d.exportToUI());
        // After the four document fields come ten empty ones for patient and study and six for the
        // IMT values that were never set. value(1) gives an empty string if there is no second
        // line, so a missing export fails the comparison and does not run past the end of the
        // list.
        QCOMPARE(readText(exchangePath()).split('\n').value(1),
                 QString("D211105033000000, IMT, 2021/11/05, 03:30:00, , , , , , , , , , , , , , , , "));
    }

    // --- data block ------------------------------------------------------------------------------

    void dataBlock_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<char>("sep");
        QTest::addColumn<QString>("text");
        // The first table has one row for each selected cycle, the second one row for each frame.
        // A blank diameter marks a frame outside the selected cycles, a blank IMT a deleted one,
        // as at 200 and 300 ms. The frame at 500 ms ends the first cycle but starts the
        // switched-off one and stays blank. The frame at 900 ms ends the last cycle and is filled,
        // although the mean diameter leaves it out.
        QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << ','
                               << "\n\n\nDiastolic Diameter [mm],Systolic Diameter [mm]\n6.20,6.30\n6.70,6.80\n"
                                  "\n\n\nTime [ms],Diameter [mm],Mean IMT [mm]\n"
                                  "0,,0.500\n100,,0.510\n200,6.20,\n300,6.30,\n400,6.40,0.540\n"
                                  "500,,0.550\n600,,0.560\n700,6.70,0.570\n800,6.80,0.580\n900,6.90,0.590\n";
        QTest::newRow("comma, tab") << QLocale(QLocale::German, QLocale::Germany) << '\t'
                                    << "\n\n\nDiastolic Diameter [mm]\tSystolic Diameter [mm]\n6,20\t6,30\n6,70\t6,80\n"
                                       "\n\n\nTime [ms]\tDiameter [mm]\tMean IMT [mm]\n"
                                       "0\t\t0,500\n100\t\t0,510\n200\t6,20\t\n300\t6,30\t\n400\t6,40\t0,540\n"
                                       "500\t\t0,550\n600\t\t0,560\n700\t6,70\t0,570\n800\t6,80\t0,580\n900\t6,90\t0,590\n";
    }
    void dataBlock()
    {
        QFETCH(QLocale, locale);
        QFETCH(char, sep);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> d(cineLoop());
        QCOMPARE(d->exportGetDataDocument(sep), text);
        QLocale::setDefault(QLocale::c());
    }

    void dataBlockWithoutCycles()
    {
        QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> d(cineLoop());
        // Without cycles the first table keeps its title and has no rows, and no frame shows a
        // diameter. The IMT column does not depend on the cycles, so the first and last frames
        // still have their values.
        d->resetPulses();
        const QString text = d->exportGetDataDocument(',');
        QVERIFY(text.startsWith("\n\n\nDiastolic Diameter [mm],Systolic Diameter [mm]\n\n\n\nTime [ms]"));
        QVERIFY(text.contains("\n0,,0.500\n"));
        QVERIFY(text.endsWith("\n900,,0.590\n"));
    }

    // The heart cycles a stiffness rests on: those switched on, in the window, with a diameter at
    // their start and their peak. Three cycles on, of which 0 to 3 were measured at their peak:
    // the count, the warning the screens and reports give, the values the study report reads, and
    // the same count from the part of the data file the study report reads.
    void heartCycles_data()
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
    void heartCycles()
    {
        QFETCH(int, valid);
        QFETCH(QString, warning);
        // The fixture builds three cycles that are all switched on, and only the number with a
        // usable diameter varies. The size check on the next line pins this down: a cycle that was
        // not measured is still listed, it just does not count.
        QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> d(stiffnessWithCycles(valid));
        QCOMPARE(d->pulses().size(), 3);
        QCOMPARE(d->validHeartCycles(), valid);
        // One valid cycle is enough for a stiffness. Fewer than three bring the warning but do not
        // remove the result; only with none is it null.
        QCOMPARE(LMVModel::isValid(d->stiffness()), valid > 0);
        QCOMPARE(LMVCarotidDocumentStiffnessAndIMT::heartCyclesWarning(valid), warning);
        QVariantMap values;
        d->getDocValues(values);
        QCOMPARE(values.value("validHeartCycles").toInt(), valid);
        // fillReport() writes its graphs into the directory it is given, so each run gets a
        // temporary one that disappears with the test.
        QTemporaryDir work;
        values.clear();
        QVERIFY(d->fillReport(values, QDir(work.path())));
        QCOMPARE(values.value("heartCyclesWarning").toString(), warning);

        // The study takes the document so that it can be saved, but the scoped pointer still owns
        // it. That is why it is removed from the study again below, before the pointer goes out of
        // scope.
        study->addDocument(d.data());
        QVERIFY(d->save());
        QString reason;
        // Reads only the row part of the saved file into a new document. A null pointer means that
        // the reading failed, with the cause in reason. The cast below relies on the reader
        // creating the same class that was saved.
        const std::unique_ptr<StudyDocument> row = d->dataFileReader(StudyDocument::DataPart::Row).read(&reason);
        QVERIFY2(row, qPrintable(reason));
        QCOMPARE(static_cast<LMVCarotidDocumentStiffnessAndIMT *>(row.get())->validHeartCycles(), valid);
        // The row part leaves out the other per-frame series.
        QCOMPARE(static_cast<LMVCarotidDocumentStiffnessAndIMT *>(row.get())->imt()->length(), 0.0);
        study->removeDocument(d.data());

        // A measured cycle switched off counts no more, and says so.
        if (valid > 0) {
            QSignalSpy changed(d.data(), &LMVCarotidDocumentStiffnessAndIMT::validHeartCyclesChanged);
            QVariantList pulses = d->pulses();
            // The third cycle with the same times but switched off. The expected count of valid -
            // 1 requires that this cycle is a measured one even when valid is 1, so the fixture
            // may not leave the third cycle unmeasured before the other two.
            pulses[2] = QVariantList{2.5, 3.0, 3.5, false};
            d->setPulses(pulses);
            QVERIFY(changed.count() > 0);
            QCOMPARE(d->validHeartCycles(), valid - 1);
        }
    }

    // --- data files and imports ------------------------------------------------------------------

    void dataFileRoundTrip()
    {
        // The casts hold because filled() creates exactly this class for the kind. The geometry
        // added to the three documents is there to put rectangles, points, polygons and timed
        // lists through the file next to plain numbers.
        auto *imt = static_cast<LMVCarotidDocumentIMT *>(filled("IMT"));
        imt->setRoiDiameter(RectExt(100, 80, 60, 40, 12.5));
        imt->setCalibrationLine(QPointF(1, 2), QPointF(3, 40));
        imt->setCalibrationLogicalLength(10);
        imt->setCenterPoint0(QPointF(5, 6));
        imt->setPointsDiameterLI({QPointF(1, 1), QPointF(2, 1.5)});
        auto *plaqueDoc = static_cast<LMVCarotidDocumentPlaque *>(filled("Plaque"));
        plaqueDoc->setBorder0(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(10, 1)}));
        plaqueDoc->setCenterLine(QPolygonF(QVector<QPointF>{QPointF(0, 5), QPointF(10, 5.5)}));
        LMVCarotidDocumentStiffnessAndIMT *stiff = cineLoop();
        // The results are computed before saving, so the file holds derived values as well as
        // measured ones, and the loaded copy can be compared without computing anything again.
        stiff->computeImplicitValues();
        stiff->setSystolicPressure(120);
        stiff->setDiastolicPressure(80);
        stiff->computeResults();
        TimedList rois;
        rois.append(QVariant::fromValue(RectExt(1, 2, 3, 4, 5)));
        stiff->setRoisDiameterValue(rois);
        stiff->setCalibrationValue(11.5);

        const QList<StudyDocument *> docs{imt, plaqueDoc, stiff};
        for (StudyDocument *d : docs) {
            study->addDocument(d);
            QVERIFY2(d->save(), qPrintable(d->getDocumentType()));
        }

        for (StudyDocument *d : docs) {
            // A blank document of the same type is loaded by the id that save() gave the original.
            // Nothing is copied between the two objects, so each equal property has made the trip
            // through the file.
            QScopedPointer<StudyDocument> back(empty(d->getDocumentType()));
            QVERIFY(back->load(d->id()));
            QVERIFY(back->hasValidData());
            const QMetaObject *mo = d->metaObject();
            // Starts at propertyOffset() and so covers the properties the concrete class declares,
            // not the inherited ones. Properties not marked as stored are skipped, since they are
            // not expected in the file. A stored property added later is compared without a change
            // here.
            for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
                const QMetaProperty p = mo->property(i);
                if (!p.isStored(d))
                    continue;
                // Byte for byte: the value types have no equality of their own inside variants.
                QByteArray a, b;
                QDataStream sa(&a, QIODevice::WriteOnly), sb(&b, QIODevice::WriteOnly);
                sa << p.read(d);
                sb << p.read(back.data());
                QVERIFY2(a == b, p.name());
            }
        }
        auto *backPlaque = new LMVCarotidDocumentPlaque;
        QVERIFY(backPlaque->load(plaqueDoc->id()));
        // Reads the plaques through the typed accessor too. Equal bytes show that the list came
        // back, this shows that its entries still convert to plaque data.
        QCOMPARE(backPlaque->plaqueAt(0).area, 3.5);
        QCOMPARE(backPlaque->plaqueAt(1).kurtosis, 3.0);
        delete backPlaque;
        LMVCarotidDocumentStiffnessAndIMT backStiff;
        QVERIFY(backStiff.load(stiff->id()));
        QCOMPARE(*backStiff.instantDiameter(), *stiff->instantDiameter());
        QCOMPARE(backStiff.roisDiameter()->at(0).value<RectExt>(), RectExt(1, 2, 3, 4, 5));
        // The window still starts at 0 after loading: with an end at 0.9 s and a duration of 10 s
        // the difference would be negative, and the start does not go below zero.
        QCOMPARE(backStiff.startTime(), 0.0);
        for (StudyDocument *d : docs) {
            study->removeDocument(d);
            delete d;
        }
    }

    // A version-1 record of a study export: no operators, picture, notes, MA points, calibration
    // lines and value, centre points and IMT extremes.
    void versionOneImport()
    {
        LMVGraphValues diameter;
        diameter.setFps(25);
        diameter.append(6.5);
        diameter.append(7.0);
        TimedList li;
        li.append(QVariantList{1, 2});
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            // Comes before the first write, so that the header and the values are in the same
            // stream format the import reads.
            storage::prepareStream(s);
            s << quint32(LMVCarotidDocumentStiffnessAndIMT::ClassMagic) << quint32(1);
            // The record holds no names, only values in a fixed order, so a position is all that
            // ties a value to its property. Moving or dropping an entry shifts the ones after it.
            // The diastolic value comes before the systolic one, for the pressures as well as for
            // the diameters.
            const QVariantList values{
                QVariant(QString()),                                    // objectName
                QVariant(7),                                            // id
                QVariant(QDateTime(QDate(2015, 3, 1), QTime(9, 0), Qt::UTC)), // creation_date
                QVariant(QDateTime(QDate(2015, 3, 2), QTime(9, 0), Qt::UTC)), // modification_date
                QVariant(3),                                            // study_id
                QVariant::fromValue(diameter),                          // instantDiameter
                QVariant::fromValue(LMVGraphValues()),                  // imt
                QVariant(80), QVariant(120),                            // pressures
                QVariant(QVariantList{QVariant(QVariantList{0.0, 0.04})}), // imtEditing
                QVariant(QVariantList{QVariant(QVariantList{0.0, 0.04, 0.04, true})}), // pulses
                QVariant(0.04), QVariant(10.0), QVariant(0.0),          // endTime, maxDuration, startTime
                QVariant::fromValue(TimedList()),                       // roisDiameter
                QVariant::fromValue(li),                                // pointsDiameterLI
                QVariant(6.75), QVariant(0.61),                         // meanDiameter, meanImt
                QVariant(6.5), QVariant(7.0), QVariant(0.5),            // diastolic, systolic, distension
                QVariant(5.33), QVariant(5.3), QVariant(29.9), QVariant(0.99), QVariant(5.6), QVariant(360.6),
            };
            for (const QVariant &v : values)
                s << v;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("1");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        LMVCarotidDocumentStiffnessAndIMT d;
        // These two values are set because the old record does not contain them. The import must
        // clear them and not leave them as they were, which the checks on maxImt and notes below
        // confirm.
        d.setNotes("old");
        d.setMaxImt(1.0);
        QVERIFY(LMVModel::importObject(path, &d));
        QCOMPARE(d.id(), 7);
        // The second of the two pressures in the record. Together with the modulus of 360.6, its
        // very last value, this shows that the reading kept its place from beginning to end.
        QCOMPARE(d.systolicPressure(), 120);
        QCOMPARE(*d.instantDiameter(), diameter);
        QCOMPARE(d.pointsDiameterLI()->at(0).toList(), (QVariantList{1, 2}));
        QCOMPARE(d.meanImt(), 0.61);
        QCOMPARE(d.youngsModulus(), 360.6);
        QCOMPARE(d.pulses().size(), 1);
        QVERIFY(!LMVModel::isValid(d.calibrationValue()));
        QVERIFY(!LMVModel::isValid(d.maxImt()));
        QVERIFY(!LMVModel::isValid(d.minImt()));
        QVERIFY(!LMVModel::isValid(d.stdImt()));
        QCOMPARE(d.notes(), QString());

        // A cut-short record fails; an unknown older version is refused.
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Half of the bytes still include the magic number and the version, so the record is
        // recognised and the reading fails on the values that are missing. Opening for writing has
        // emptied the file first, so nothing of the full record is left behind.
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();
        LMVCarotidDocumentStiffnessAndIMT d2;
        QVERIFY(!LMVModel::importObject(path, &d2));
        QByteArray zero = bytes;
        // The header is two 32-bit numbers, magic and version, with the high byte first. Bytes 4
        // to 7 are 00 00 00 01, so clearing byte 7 turns version 1 into 0 and leaves the rest of
        // the record intact.
        zero[7] = 0; // version 0
        QFile z(path);
        QVERIFY(z.open(QIODevice::WriteOnly));
        z.write(zero);
        z.close();
        LMVCarotidDocumentStiffnessAndIMT d3;
        QVERIFY(!LMVModel::importObject(path, &d3));
    }

    // --- report values ---------------------------------------------------------------------------

    void docValues()
    {
        QScopedPointer<StudyDocument> imt(filled("IMT")), plaque(filled("Plaque")), stiff(filled("StiffnessAndIMT"));
        QVariantMap m;
        imt->getDocValues(m);
        // The values text starts and ends with a semicolon and keeps decimal points. For the IMT
        // document it holds the mean and the maximum, and none of the other values.
        QCOMPARE(m.value("CSV_VALUES").toString(), QString(";0.654;0.812;"));
        QCOMPARE(m.value("meanIMT").toDouble(), 0.654);
        QCOMPARE(m.value("stdDevIMT").toDouble(), 0.046);
        m.clear();
        plaque->getDocValues(m);
        QCOMPARE(m.value("CSV_VALUES").toString(), QString(";34.6;2;3.5;8.5;1.5;5.5;"));
        QCOMPARE(m.value("plaquesNumber").toInt(), 2);
        // The map holds the number as stored, 34.56, whereas the values text above has it rounded
        // to 34.6. Code that calculates with it has to read the map entry and not the text.
        QCOMPARE(m.value("linearStenosis").toDouble(), 34.56);
        m.clear();
        stiff->getDocValues(m);
        QCOMPARE(m.value("CSV_VALUES").toString(), QString(";0.654;0.812;0.500;29.96;"));
        QCOMPARE(m.value("imt").toDouble(), 0.654);
        QCOMPARE(m.value("systolicPressure").toInt(), 120);
        // The document has a stiffness but neither cycles nor a diameter series. The count is
        // worked out from those and not from the result, so it is 0.
        QCOMPARE(m.value("validHeartCycles").toInt(), 0);
        QCOMPARE(m.size(), 16);

        QScopedPointer<StudyDocument> none(empty("Plaque")), nullStiff(empty("StiffnessAndIMT"));
        m.clear();
        none->getDocValues(m);
        // The placeholders of this text are its own: --.- for the stenosis here and --.-- for the
        // distensibility below, where the CSV has -.- and -.--. Without plaques the text ends
        // after the count.
        QCOMPARE(m.value("CSV_VALUES").toString(), QString(";--.-;0;"));
        m.clear();
        nullStiff->getDocValues(m);
        QCOMPARE(m.value("CSV_VALUES").toString(), QString(";-.---;-.---;-.---;--.--;"));
        QVERIFY(!LMVModel::isValid(m.value("distensibility").toDouble()));
    }

    // Whatever a corrupted file stores: pressures no field takes (INT_MAX, INT_MIN, negative,
    // four digits) give no pulse pressure and no overflow, and NaN, infinite and absurdly large
    // results print as missing in the report, the values text and the exports.
    void storedValuesAtTheEdges()
    {
        // Each pair gets past a simpler test. INT_MAX minus INT_MIN does not fit an int, so the
        // range has to be checked before subtracting. -120 over -200 would give a plausible 80,
        // and 1200 over 80 has the right order but too many digits.
        const QVector<QPair<int, int>> pressures{{INT_MAX, INT_MIN}, {INT_MAX, 80}, {120, INT_MIN},
                                                 {INT_MIN, INT_MAX}, {-120, -200}, {1200, 80}};
        for (const auto &p : pressures) {
            QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> doc(cineLoop());
            LMVCarotidDocumentStiffnessAndIMT &d = *doc;
            d.setMeanSystolicDiameter(7.0);
            d.setMeanDiastolicDiameter(6.5);
            d.setMeanImt(0.7);
            d.setSystolicPressure(p.first);
            d.setDiastolicPressure(p.second);
            d.computeResults();
            const QString what = QString("%1/%2").arg(p.first).arg(p.second);
            QVERIFY2(!LMVModel::isValid(d.pressureVariation()), qPrintable(what));
            QVERIFY2(!LMVModel::isValid(d.compliance()), qPrintable(what));
            // The distension is 7.0 - 6.5 and uses no pressure, so bad pressures must not take it
            // away.
            QVERIFY2(LMVModel::isValid(d.distension()), qPrintable(what));
            QTemporaryDir work;
            QVariantMap m;
            QVERIFY(d.fillReport(m, QDir(work.path())));
            // The range the report prints, 1 to 999, applied to each pressure by itself. For 120
            // over INT_MIN the systolic value still appears as 120 and only the diastolic one
            // becomes dashes.
            auto text = [](int mmHg) { return mmHg > 0 && mmHg < 1000 ? QString::number(mmHg) : QString("---"); };
            QCOMPARE(m.value("systolicPressure").toString(), text(p.first));
            QCOMPARE(m.value("diastolicPressure").toString(), text(p.second));
            QCOMPARE(m.value("compliance").toString(), QString("-.---"));
        }

        const double huge = 1e300;
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> doc(cineLoop());
        LMVCarotidDocumentStiffnessAndIMT &d = *doc;
        // The series too: the report's graphs are drawn from them.
        LMVGraphValues diameter, imt;
        diameter.setFps(10);
        imt.setFps(10);
        // A few ordinary diameters stand between the bad ones, so the graph has something to draw
        // and a scale to find. Taking the scale from infinity or 1e300 would spoil the drawing for
        // the good frames as well.
        for (double v : {6.0, nan, inf, -inf, huge, -huge, 6.5, LMVModel::nullValue(), 6.2, 6.1}) {
            diameter.append(v);
            imt.append(v / 10);
        }
        d.setInstantDiameterValue(diameter);
        d.setImtValue(imt);
        d.setMeanDiameter(nan);
        d.setMeanSystolicDiameter(inf);
        d.setMeanDiastolicDiameter(-inf);
        d.setMeanImt(huge);
        d.setMaxImt(-huge);
        d.setMinImt(nan);
        // An ordinary finite number that is merely far too large for a thickness. It has to print
        // as missing too, so a check for NaN and infinity alone is not enough.
        d.setStdImt(1e9);
        d.setDistension(inf);
        d.setDistensibility(nan);
        d.setCompliance(huge);
        d.setStiffness(-huge);
        d.setYoungsModulus(inf);
        d.setCalibrationValue(nan);
        d.setSystolicPressure(INT_MAX);
        d.setDiastolicPressure(INT_MIN);
        QTemporaryDir work;
        QVariantMap m;
        // Unusable values are no reason for the report to fail: the call succeeds and the
        // placeholders take their place.
        QVERIFY(d.fillReport(m, QDir(work.path())));
        const QMap<QString, QString> placeholders{
            {"meanDiameter", "-.--"}, {"diastolicDiameter", "-.--"}, {"systolicDiameter", "-.--"},
            {"systolicPressure", "---"}, {"diastolicPressure", "---"}, {"distension", "-.---"},
            {"compliance", "-.---"}, {"distensibility", "-.--"}, {"stiffness", "-.---"},
            {"youngsModulus", "-.-"}, {"imt", "-.---"}, {"imtmax", "-.---"}, {"imtmin", "-.---"},
            {"imtstd", "-.---"}};
        for (auto it = placeholders.begin(); it != placeholders.end(); ++it)
            QCOMPARE(m.value(it.key()).toString(), it.value());
        QVariantMap values;
        d.getDocValues(values);
        QCOMPARE(values.value("CSV_VALUES").toString(), QString(";-.---;-.---;-.---;--.--;"));
        const QString results = d.exportGetResultsDocument(';');
        QCOMPARE(results, QString("-.--;-.---;-.---;-.---;-.---;-.--;-.--;-.--;---;---;-.---;-.--;-.---;-.---;-.-\n"));
    }

    void reportValues()
    {
        QTemporaryDir work;
        QScopedPointer<StudyDocument> imt(filled("IMT"));
        QVariantMap m;
        QVERIFY(imt->fillReport(m, QDir(work.path())));
        // Compares the whole map, so an extra key fails as well as a missing one. The calibration
        // value is set in this document but is not among the report's values.
        QCOMPARE(m, (QVariantMap{{"meanDiameter", "6.79"}, {"meanIMT", "0.654"}, {"minIMT", "0.500"},
                                 {"maxIMT", "0.812"}, {"stdDevIMT", "0.046"}}));

        auto *plaqueDoc = static_cast<LMVCarotidDocumentPlaque *>(filled("Plaque"));
        QScopedPointer<StudyDocument> plaque(plaqueDoc);
        // A grey level below zero counts as not set and prints as dashes.
        plaqueDoc->setBlackValue(-1);
        m.clear();
        QVERIFY(plaque->fillReport(m, QDir(work.path())));
        QCOMPARE(m.value("plaque1Area").toString(), QString("3.5"));
        QCOMPARE(m.value("plaque2Kurtosis").toString(), QString("3.00"));
        QCOMPARE(m.value("blackValue").toString(), QString("---"));
        QCOMPARE(m.value("plaquesNumber").toString(), QString("2"));
        QCOMPARE(m.value("areaStenosis").toString(), QString("56.8"));
        // Seven entries for the document and six for each of its two plaques, 19 in total. The map
        // was cleared before the call, so nothing from the IMT report is counted.
        QCOMPARE(m.size(), 7 + 2 * 6);

        QScopedPointer<LMVCarotidDocumentStiffnessAndIMT> stiff(cineLoop());
        stiff->computeImplicitValues();
        stiff->computeResults();
        m.clear();
        QVERIFY(stiff->fillReport(m, QDir(work.path())));
        // The loop has cycles and an IMT but no pressures, so the report mixes real values with
        // placeholders: the diameters and the IMT are printed, the distensibility is not.
        QCOMPARE(m.value("systolicPressure").toString(), QString("---"));
        QCOMPARE(m.value("distensibility").toString(), QString("-.--"));
        QCOMPARE(m.value("imt").toString(), QString("0.550"));
        // The mean of 6.525 is shown with two decimals and goes up to 6.53.
        QCOMPARE(m.value("meanDiameter").toString(), QString("6.53"));
        // Two cycles switched on, both measured at start and peak.
        QCOMPARE(m.value("heartCyclesWarning").toString(),
                 QString("ATTENTION: less than three heart cycles. The quality of the stiffness analysis may be poor."));
        // The fourteen measured or computed values, the same keys as in the placeholder table
        // above, and the warning about the heart cycles.
        QCOMPARE(m.size(), 15);
        for (const char *name : {"graph0.png", "graph1.png"}) {
            const QImage image(work.filePath(name));
            // The size is part of what is expected from the report's graphs, and a picture that
            // was not written loads as a null image and fails here, before its pixels are read.
            QCOMPARE(image.size(), QSize(1800, 400));
            QVERIFY(image.hasAlphaChannel());
            // The curve is drawn in black on a transparent image.
            bool black = false;
            for (int y = 0; y < image.height() && !black; ++y)
                for (int x = 0; x < image.width() && !black; ++x)
                    black = qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 40;
            QVERIFY2(black, name);
            // A point near the top in the middle has to stay fully transparent, so the graph has
            // no filled background that would cover the page.
            QCOMPARE(qAlpha(image.pixel(900, 5)), 0);
        }
    }
};

QTEST_MAIN(TestOrvellaDocuments)
#include "tst_orvella_documents.moc"
