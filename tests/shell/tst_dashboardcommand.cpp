// The dashboard's external commands: ANALYSIS and REVIEW maps turned into a study creation or a
// document to review, with the dashboard's own permission checks.
#include "FakeArchive.h"
#include "FakeDocument.h"
#include "FakeModule.h"
#include "InputCommandRunner.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QtTest>

namespace {

// A module of a given type that records createStudy instead of converting anything.
class RecordingModule : public FakeModule
{
    Q_OBJECT
public:
    RecordingModule(const QString &type, const QUuid &uuid) : m_type(type), m_uuid(uuid) {}
    QString getPluginType() const override { return m_type; }
    QUuid getPluginUUID() const override { return m_uuid; }
    // Stores the arguments and hands back answer at once; no file is opened, so the paths in the
    // tests need not exist.
    bool createStudy(StudyEntity *study, const QString &fileName, bool bNewStudy, bool isImageFile, bool transcode,
                     const QRect &cropRect, const QString &modality) override
    {
        calls << QVariantMap{{"study", QVariant::fromValue<QObject *>(study)}, {"file", fileName}, {"new", bNewStudy},
                             {"image", isImageFile}, {"transcode", transcode}, {"crop", cropRect}, {"modality", modality}};
        return answer;
    }
    QList<QVariantMap> calls;
    // What createStudy returns. init() does not reset it, so a test that sets false must set it
    // back.
    bool answer = true;

private:
    QString m_type;
    QUuid m_uuid;
};

// The plug-in manager as the runner asks it.
class Plugins : public QObject
{
    Q_OBJECT
public:
    QList<LMVPluginInterface *> list;
    // This class is local to the test, so the runner can reach its lookups just by name through
    // the meta-object: the names, the QString argument and the QObject * result must stay as they
    // are. Null means no such module.
    Q_INVOKABLE QObject *getPluginByType(const QString &type) const
    {
        for (LMVPluginInterface *p : list)
            if (p->getPluginType() == type)
                return p;
        return nullptr;
    }
    // Compares parsed UUIDs and not their text, so letter case makes no difference. Text that does
    // not parse gives the null UUID, which matches neither test module.
    Q_INVOKABLE QObject *getPlugin(const QString &uuid) const
    {
        for (LMVPluginInterface *p : list)
            if (p->getPluginUUID() == QUuid(uuid))
                return p;
        return nullptr;
    }
};

// Builds a complete command in which every value is text, also the flag and the grabber number, so
// the runner has to convert them. Tests change single keys of the returned map to get the case
// they need.
QVariantMap analysisCommand(const QString &type, const QString &path, const QString &sourceType = "FILE")
{
    return {{"Command", "ANALYSIS"}, {"Type", type}, {"SourceType", sourceType}, {"FilePath", path},
            {"ConvertVideo", "FALSE"}, {"GrabberNumber", "3"}, {"PatientID", "P-77"},
            {"PatientFirstName", "Ada"}, {"PatientMiddleName", ""}, {"PatientLastName", "Rossi"},
            {"PatientSex", "F"}, {"PatientBirthDate", "1970/4/9"}, {"InstituteName", "Clinic A"}};
}

} // namespace

class TestDashboardCommand : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    RecordingModule *carotid = nullptr;
    RecordingModule *fmd = nullptr;
    Plugins plugins;
    InputCommandRunner runner;

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        carotid = new RecordingModule("Orvella", QUuid("{0c0c0c0c-0000-4000-8000-000000000001}"));
        fmd = new RecordingModule("Tesmira", QUuid("{0c0c0c0c-0000-4000-8000-000000000002}"));
        QVERIFY(FakeArchive::registerPlugin(carotid->getPluginUUID().toString(), "Orvella_4"));
        QVERIFY(FakeArchive::registerPlugin(fmd->getPluginUUID().toString(), "Tesmira_4"));
        plugins.list = {carotid, fmd};
        runner.setPluginManager(&plugins);
    }
    void cleanupTestCase()
    {
        // A prepared study is a child of its module, so deleting a module deletes the study it
        // still owns. The archive goes last, after the modules that were registered in it.
        delete carotid;
        delete fmd;
        delete archive;
    }
    // Runs before each test function and each data row. The recorded calls start empty, which lets
    // a test expect exactly one, and both rights are given back even if an earlier test stopped
    // halfway.
    void init()
    {
        carotid->calls.clear();
        fmd->calls.clear();
        archive->writeArchives = archive->readArchives = true;
    }

    void sources_data()
    {
        // The extension is taken from the file name alone, so the dot in /data/v1.2/exam does not
        // count, and case is ignored. No extension or dcm means DICOM, png and jpeg mean an image,
        // and the other rows fall to video: dc and g must not match as parts of dcm or png.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::newRow("no extension is DICOM") << "/data/exam" << int(InputCommandRunner::DicomSource);
        QTest::newRow("dcm") << "/data/a.dcm" << int(InputCommandRunner::DicomSource);
        QTest::newRow("PNG in capitals") << "/data/A.PNG" << int(InputCommandRunner::ImageSource);
        QTest::newRow("jpeg") << "/data/a.jpeg" << int(InputCommandRunner::ImageSource);
        QTest::newRow("avi") << "/data/a.avi" << int(InputCommandRunner::VideoSource);
        // A part of a list text is no extension of the list.
        QTest::newRow("dc") << "/data/a.dc" << int(InputCommandRunner::VideoSource);
        QTest::newRow("g") << "/data/a.g" << int(InputCommandRunner::VideoSource);
        QTest::newRow("dot in a folder") << "/data/v1.2/exam" << int(InputCommandRunner::DicomSource);
    }
    void sources()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(InputCommandRunner::classifySource(path)), kind);
    }

    void deviceIndex()
    {
        // The arguments are the wanted index and the number of devices. An index outside 0 to
        // count - 1 falls back to 0: 3 of 2 gives 0, 1 of 2 stays 1, and -1 gives 0.
        QCOMPARE(InputCommandRunner::deviceIndex(3, 2), 0);
        QCOMPARE(InputCommandRunner::deviceIndex(1, 2), 1);
        QCOMPARE(InputCommandRunner::deviceIndex(-1, 2), 0);
    }

    void analysisTable_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("convert");
        QTest::addColumn<QString>("pluginType");
        QTest::addColumn<QString>("modality");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("sourceType");
        // True in the rows with a converted video or DICOM. The image row asks for conversion and
        // is still false; the DICOM row does not ask and is still true.
        QTest::addColumn<bool>("canAbort");

        QTest::newRow("FMD video converted") << "FMD" << "/v/clip.avi" << "TRUE" << "Tesmira" << "FMD" << false << "Video file" << true;
        QTest::newRow("cine-loop video") << "CAR_CINELOOP" << "/v/clip.mp4" << "FALSE" << "Orvella" << "Cineloop" << false << "Video file" << false;
        QTest::newRow("single image") << "CAR_SINGLE" << "/v/still.PNG" << "TRUE" << "Orvella" << "SingleImage" << true << "Image file" << false;
        // An empty type is accepted for DICOM and goes to the Orvella module. The modality is
        // SingleImage, yet the image flag stays false, as the source is no picture file.
        QTest::newRow("DICOM without extension") << "" << "/v/exam" << "FALSE" << "Orvella" << "SingleImage" << false << "DICOM file" << true;
        // Unencoded, # and ? would cut the path and % would start an escape; the round trip
        // through QUrl must give the path back unchanged.
        QTest::newRow("URL characters") << "FMD" << "/v/a #1?50%.avi" << "FALSE" << "Tesmira" << "FMD" << false << "Video file" << false;
    }

    void analysisTable()
    {
        QFETCH(QString, type);
        QFETCH(QString, path);
        QFETCH(QString, convert);
        QFETCH(QString, pluginType);
        QFETCH(QString, modality);
        QFETCH(bool, image);
        QFETCH(QString, sourceType);
        QFETCH(bool, canAbort);

        QVariantMap command = analysisCommand(type, path);
        command["ConvertVideo"] = convert;
        QVERIFY2(runner.prepareAnalysis(command), qPrintable(runner.errorText()));
        RecordingModule *module = pluginType == "Tesmira" ? fmd : carotid;
        QCOMPARE(runner.plugin(), module);
        QCOMPARE(runner.modality(), modality);
        QCOMPARE(runner.isImage(), image);
        QCOMPARE(runner.sourceType(), sourceType);
        QCOMPARE(runner.canAbort(), canAbort);
        QCOMPARE(runner.sourceFile(), QUrl::fromLocalFile(path).toString());
        QCOMPARE(QUrl(runner.sourceFile()).toLocalFile(), path);

        auto *study = qobject_cast<StudyEntity *>(runner.study());
        QVERIFY(study);
        QCOMPARE(module->currentStudy(), study);
        QCOMPARE(study->plugin_uuid(), module->getPluginUUID().toString());
        QCOMPARE(study->creator_id(), archive->userId);
        QCOMPARE(study->patient_id(), FakeArchive::value("SELECT id FROM patients WHERE id_lmv = 'P-77'").toInt());
        QCOMPARE(study->institute_id(), FakeArchive::value("SELECT id FROM institutes WHERE name = 'Clinic A'").toInt());
        QVERIFY(module->currentStudyFile());
        QCOMPARE(study->fileList().size(), 1);

        QVERIFY(runner.startAnalysis());
        QCOMPARE(module->calls.size(), 1);
        const QVariantMap call = module->calls.first();
        QCOMPARE(call["study"].value<QObject *>(), study);
        QCOMPARE(call["file"].toString(), runner.sourceFile());
        QCOMPARE(call["new"].toBool(), true);
        QCOMPARE(call["image"].toBool(), image);
        // The flag follows the command alone: the image row passes true here although canAbort is
        // false for it.
        QCOMPARE(call["transcode"].toBool(), convert == "TRUE");
        QCOMPARE(call["crop"].toRect(), QRect(0, 0, 0, 0));
        QCOMPARE(call["modality"].toString(), modality);
    }

    // The patient and the institute are made once and then found again.
    void patientAndInstituteReused()
    {
        // Test functions run in the order they are declared, so analysisTable has already stored
        // P-77 and Clinic A. The counts start from there and two more preparations must not move
        // them; the check for at least one patient makes that dependence visible.
        const int patients = FakeArchive::value("SELECT COUNT(*) FROM patients").toInt();
        const int institutes = FakeArchive::value("SELECT COUNT(*) FROM institutes").toInt();
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "/v/a.avi")));
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "/v/b.avi")));
        QVERIFY(patients >= 1);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM patients").toInt(), patients);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM institutes").toInt(), institutes);
        const QVariantList row = FakeArchive::rows("SELECT first_name, last_name, sex, birthdate FROM patients WHERE id_lmv = 'P-77'").value(0);
        QCOMPARE(row.value(0).toString(), QString("Ada"));
        QCOMPARE(row.value(1).toString(), QString("Rossi"));
        QCOMPARE(row.value(2).toString(), QString("F"));
        // The command's 1970/4/9 is stored zero-padded in year-month-day order; comparing the
        // start leaves room for a time part after it.
        QVERIFY(row.value(3).toString().startsWith("1970-04-09"));
    }

    // A prepared study the module has let go of (it was given the next one) is deleted; one that a
    // module still holds, or that someone else took, stays.
    void releasedStudyDeleted()
    {
        QVERIFY(runner.prepareAnalysis(analysisCommand("CAR_CINELOOP", "/v/a.avi")));
        QPointer<QObject> carotidStudy = runner.study();
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "/v/a.avi")));
        QPointer<QObject> fmdStudy = runner.study();
        QVERIFY(carotidStudy);
        QCOMPARE(carotidStudy->parent(), carotid);
        // The FMD module gets its second study here and drops the first, which is gone by the time
        // prepareAnalysis returns; the other module's study is not touched.
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "/v/b.avi")));
        QVERIFY(!fmdStudy);
        QVERIFY(carotidStudy);

        QObject keeper;
        QPointer<QObject> kept = runner.study();
        // A new parent stands for someone who took the study over. The module moves on to another
        // study at the next preparation, but this one is no longer its child, so it must survive;
        // keeper deletes it at the end of the function.
        kept->setParent(&keeper);
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "/v/c.avi")));
        QVERIFY(kept);
        QCOMPARE(kept->parent(), &keeper);
    }

    // The patient ID of another person (other name or birth date) is refused, saying why.
    void patientOfAnotherName_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("last name") << "PatientLastName" << "Bianchi";
        QTest::newRow("birth date") << "PatientBirthDate" << "1971/4/9";
    }
    void patientOfAnotherName()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        // This makes sure that P-77 is stored as Ada Rossi, born 1970/4/9, before the conflicting
        // command comes. The study count is taken after it, so it measures the refused call alone.
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "/v/a.avi")));
        const int studies = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        QVariantMap command = analysisCommand("FMD", "/v/a.avi");
        command[field] = value;
        QVERIFY(!runner.prepareAnalysis(command));
        QVERIFY2(runner.errorText().contains("P-77") && runner.errorText().contains("Ada Rossi"),
                 qPrintable(runner.errorText()));
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studies);
    }

    void grabberSource()
    {
        // A grabber has no file: the path is empty and the source URL stays empty with it.
        // GrabberNumber arrives as text and comes out as the number 3.
        QVERIFY(runner.prepareAnalysis(analysisCommand("FMD", "", "GRABBER")));
        QVERIFY(runner.isGrabber());
        QCOMPARE(runner.grabberIndex(), 3);
        QVERIFY(runner.sourceFile().isEmpty());
        QVERIFY(!runner.canAbort());
        runner.prepareLiveFile();
        QCOMPARE(fmd->currentStudyFile()->ext(), QString("mp4"));
        QVERIFY(fmd->currentStudyFile()->computePath().startsWith("data"));
        QCOMPARE(InputCommandRunner::playerTypeFor("/dev/video-none"), QString("OLD"));
    }

    // Each case breaks one condition, checks the refusal and mends it again, so that the next case
    // fails for its own reason alone.
    void refusals()
    {
        // Without the right to write archives, as a dashboard tile.
        archive->writeArchives = false;
        QVERIFY(!runner.prepareAnalysis(analysisCommand("FMD", "/v/a.avi")));
        // denied() marks a missing right. A missing module, tested next, leaves it false and gives
        // an error text, so a caller can tell the two apart.
        QVERIFY(runner.denied());
        archive->writeArchives = true;

        // No such module installed.
        plugins.list = {carotid};
        QVERIFY(!runner.prepareAnalysis(analysisCommand("FMD", "/v/a.avi")));
        QVERIFY(!runner.denied());
        QVERIFY(runner.errorText().contains("not installed"));
        plugins.list = {carotid, fmd};

        // A patient that cannot be saved is reported, and nothing reaches the module.
        QVERIFY(FakeArchive::exec("CREATE TRIGGER no_patients BEFORE INSERT ON patients BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVariantMap command = analysisCommand("FMD", "/v/a.avi");
        // P-77 is already stored and would be found without an insert, so the trigger is reached
        // just with an ID that is new.
        command["PatientID"] = "P-NEW";
        StudyEntity *before = fmd->currentStudy();
        // The result is kept and checked after the trigger is dropped: a failed QVERIFY returns at
        // once and would leave the trigger in the database for the tests that follow.
        const bool ok = runner.prepareAnalysis(command);
        QVERIFY(FakeArchive::exec("DROP TRIGGER no_patients"));
        QVERIFY(!ok);
        QVERIFY(runner.errorText().contains("P-NEW"));
        QCOMPARE(fmd->currentStudy(), before);

        QVERIFY(FakeArchive::exec("CREATE TRIGGER no_institutes BEFORE INSERT ON institutes BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        command = analysisCommand("FMD", "/v/a.avi");
        // Again a name that is not stored yet, since Clinic A would be found without an insert.
        command["InstituteName"] = "Clinic Z";
        const bool ok2 = runner.prepareAnalysis(command);
        QVERIFY(FakeArchive::exec("DROP TRIGGER no_institutes"));
        QVERIFY(!ok2);
        QVERIFY(runner.errorText().contains("Clinic Z"));

        // The module's own refusal comes back from startAnalysis.
        QVERIFY(runner.prepareAnalysis(analysisCommand("CAR_CINELOOP", "/v/a.avi")));
        carotid->answer = false;
        QVERIFY(!runner.startAnalysis());
        carotid->answer = true;
    }

    void review()
    {
        // A study of the carotid module with one document.
        auto *study = new StudyEntity;
        study->setPluginUUID(carotid->getPluginUUID().toString());
        study->setStudyType("Orvella");
        study->setPatientId(FakeArchive::addPatient("P-R", "Rev", "Iew"));
        study->setCreatorId(1);
        QVERIFY(study->save());
        auto *document = new FakeDocument(nullptr, -1, -1, 1);
        study->addDocument(document);
        QVERIFY(document->save());
        // The id is copied before the study is deleted, so that prepareReview has to load study
        // and document from the database again.
        const int documentId = document->id();
        QVERIFY(documentId > 0);
        delete study;

        const QVariantMap found = runner.prepareReview({{"Command", "REVIEW"}, {"DocumentID", QString::number(documentId)}});
        QVERIFY2(!found.isEmpty(), qPrintable(runner.errorText()));
        QCOMPARE(found["plugin"].value<QObject *>(), carotid);
        auto *loaded = qobject_cast<StudyEntity *>(found["study"].value<QObject *>());
        QVERIFY(loaded);
        QCOMPARE(found["document"].value<QObject *>()->property("id").toInt(), documentId);
        QCOMPARE(found["reviewFile"].toString(), QString("qrc:/fake/Review_FakeDocument.qml"));

        // An id with no row and one that is no number both give an empty map, and neither counts
        // as a denial.
        QVERIFY(runner.prepareReview({{"DocumentID", "99999"}}).isEmpty());
        QVERIFY(runner.prepareReview({{"DocumentID", "abc"}}).isEmpty());
        QVERIFY(!runner.denied());
        // Reviewing reads the archive: refused without that right.
        archive->readArchives = false;
        // This is the id that was found above, so the missing right is the sole cause of the empty
        // result.
        QVERIFY(runner.prepareReview({{"DocumentID", QString::number(documentId)}}).isEmpty());
        QVERIFY(runner.denied());
        archive->readArchives = true;
        // The study's module is not installed.
        plugins.list = {fmd};
        // The study names the carotid module, which is now absent from the list, so the review is
        // refused although the document itself is still stored.
        QVERIFY(runner.prepareReview({{"DocumentID", QString::number(documentId)}}).isEmpty());
        QVERIFY(runner.errorText().contains("not installed"));
        plugins.list = {carotid, fmd};
    }
};

QTEST_MAIN(TestDashboardCommand)
#include "tst_dashboardcommand.moc"
