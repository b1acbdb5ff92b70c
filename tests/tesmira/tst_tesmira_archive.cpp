// FMD documents in a real archive: saved with their data file, listed without their series and
// reloaded by the report, and exported to the exchange file with the patient's and study's fields.
#include "../study/StudyFixture.h"

#include "FMDSeries.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVRegistration.h"

#include <QTemporaryDir>

namespace {

using fmdtest::values;

} // namespace

class TestTesmiraArchive : public QObject
{
    Q_OBJECT

    FakeArchive* archive = nullptr;
    // Filled when the archive is opened; the test takes its study and the creator's id from here.
    StudyRows rows;

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
    }
    void cleanupTestCase() { delete archive; }

    void savedListedAndReported()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        QVERIFY(study->id() != -1);
        auto* doc = new LMVFMDDocumentFMD;
        doc->setCreatorId(rows.creator);
        // A flat 4.0 with one sample of 4.4 gives a dilation of (4.4 - 4.0) / 4.0 = 10 %, the
        // value expected below.
        QVector<double> mean(200, 4.0);
        mean[60] = 4.4;
        doc->setBaselineDuration(30);
        doc->setIschemiaDuration(10);
        doc->setVasodilationDuration(159);
        doc->setMeanDiameter(values(1, mean));
        doc->setInstantDiameter(values(1, mean));
        doc->setDiastolicPressure(85);
        doc->computeAlerts();
        doc->computeImplicitValues();
        doc->computeResults();
        study->addDocument(doc);
        // Saving must come before the second document is made, which finds its row by the id given
        // here.
        QVERIFY(doc->save());
        QVERIFY(doc->id() != -1);

        // As the documents list holds it: the row, not the series.
        LMVFMDDocumentFMD listed;
        listed.setId(doc->id());
        QVERIFY(listed.meanDiameter().data()->isEmpty());
        QTemporaryDir work;
        QVariantMap map;
        // The report has to fetch the series itself: they were empty just before the call and must
        // equal the saved ones after it.
        QVERIFY(listed.fillReport(map, QDir(work.path())));
        QVERIFY(listed.meanDiameter() == doc->meanDiameter());
        QCOMPARE(map.value("fmd").toString(), QString("10.00"));
        QCOMPARE(map.value("diastolicPressure").toString(), QString("85"));
        QVERIFY(QFile::exists(work.filePath("graph0.png")));

        // The exchange file carries the document's patient and study.
        QVERIFY(doc->exportToUI());
        QFile file(storage::appDataLocation() + "/UI_SHARE/output_value.txt");
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
        // The first line holds the headings and the second the values. Fields are looked up by
        // heading, so the order of columns is free, but both lines must split into equally many
        // parts.
        const QStringList keys = lines.at(0).split(", ");
        const QStringList fields = lines.at(1).split(", ");
        QCOMPARE(fields.size(), keys.size());
        QCOMPARE(fields.at(keys.indexOf("DocumentType")), QString("FMD"));
        QCOMPARE(fields.at(keys.indexOf("PatientFirstName")), QString("Anna"));
        QCOMPARE(fields.at(keys.indexOf("PatientLastName")), QString("Rossi"));
        QCOMPARE(fields.at(keys.indexOf("PatientBirthDate")), QString("1970/06/15"));
        QCOMPARE(fields.at(keys.indexOf("StudyType")), QString(FakeModule::PluginType));
        // The exchange file carries the dilation as a fraction, 0.10, where the report shows 10.00
        // percent.
        QCOMPARE(fields.at(keys.indexOf("FMD")), QString("0.10"));
        QCOMPARE(fields.at(keys.indexOf("DiastolicPressure")), QString("85"));
        // The systolic pressure was not set, so its field stays empty but keeps its place in the
        // line.
        QCOMPARE(fields.at(keys.indexOf("SystolicPressure")), QString());
    }
};

QTEST_MAIN(TestTesmiraArchive)
#include "tst_tesmira_archive.moc"
