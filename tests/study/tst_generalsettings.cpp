/*
 * Tests the settings manager against a fake archive and the real settings file, general.cfg, in
 * the application's data folder. initTestCase builds the archive before the manager, and init
 * resets the general settings ahead of each test, so a test starts from the defaults whatever the
 * one before it stored. The first half covers the file: its exact bytes, how missing keys are
 * filled in, the right to edit, failed writes and damage. The second half covers what is
 * remembered in the archive, such as institutes, protocols and the crop, and a few lookups.
 */
#include "FakeArchive.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>

// Tests that switch a right off or inject a fault put things back before their checks. A failing
// check returns from the test at once, and the changed state would then reach the tests that
// follow.
class TestGeneralSettings : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    SettingsManager *settings = nullptr;

    QString path() const { return storage::appDataLocation() + "/general.cfg"; }
    // Replaces the whole file, since WriteOnly truncates it. QVERIFY returns from the function it
    // stands in, so the helper must return void, and a failure here is recorded without stopping
    // the calling test.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        // The archive must exist first, because the manager is set up to work with it.
        // cleanupTestCase undoes the two in the opposite order.
        SettingsManager::init(nullptr, nullptr);
        settings = settingsManager();
        QVERIFY(settings);
    }
    void cleanupTestCase()
    {
        SettingsManager::uninit();
        delete archive;
    }
    // Qt Test calls this before each test function and before each row of a data-driven one.
    // noFileGivesTheDefaults also relies on the reset leaving no settings file behind.
    void init() { settings->resetGeneralSettings(); }

    void noFileGivesTheDefaults()
    {
        QVERIFY(!QFile::exists(path()));
        const QVariantMap expected{{"version", "4.5.0.86"},
                                   {"video_transcode_checked", true},
                                   {"remember_last_used_protocols", false},
                                   {"use_dicom_patient_data", true},
                                   {"use_dicom_bmode_calibration", true},
                                   {"use_dicom_doppler_calibration", true}};
        QCOMPARE(settings->getGeneralSettings(), expected);
        QCOMPARE(settings->getGeneralSettingValue("use_dicom_bmode_calibration"), QVariant(true));
        // An unknown name gives an invalid variant, so a caller can tell it from a setting whose
        // value is false.
        QVERIFY(!settings->getGeneralSettingValue("not_a_setting").isValid());
    }

    // Entries in descending key order, each a text key and a variant.
    void fileIsByteExact()
    {
        QVERIFY(settings->setGeneralSettings({{"b", true}, {"a", QString("x")}}));
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // All numbers are big-endian. The first four bytes count the entries, here 2. A key is its
        // length in bytes followed by UTF-16, so "b" is 00000002 0062. Its value is a type number,
        // a null flag and the data: 00000001 00 01 is the bool true. Only the given keys are
        // stored; the defaults are not added on writing.
        QCOMPARE(file.readAll().toHex(), QByteArray("00000002"
                                                    "00000002" "0062" "00000001" "00" "01"
                                                    "00000002" "0061" "0000000a" "00" "00000002" "0078"));
    }

    void partialFileIsCompleted()
    {
        // Three keys are stored, two of them known and one not. Reading fills in the four missing
        // defaults and keeps the unknown key, which makes 7 entries. As the stored set was
        // incomplete, its old version is also replaced by the current one.
        QVariantMap partial{{"video_transcode_checked", false}, {"extra_key", 7}, {"version", "4.0.0.1"}};
        QVERIFY(settings->setGeneralSettings(partial));
        QVariantMap got = settings->getGeneralSettings();
        QCOMPARE(got.value("video_transcode_checked"), QVariant(false));
        QCOMPARE(got.value("use_dicom_patient_data"), QVariant(true));
        QCOMPARE(got.value("version"), QVariant("4.5.0.86"));
        QCOMPARE(got.value("extra_key"), QVariant(7));
        QCOMPARE(got.size(), 7);
        QVERIFY(settings->setGeneralSettings(got));
        QCOMPARE(settings->getGeneralSettings(), got);

        got.insert("version", "4.1.0.2"); // complete file: returned as stored
        QVERIFY(settings->setGeneralSettings(got));
        QCOMPARE(settings->getGeneralSettings().value("version"), QVariant("4.1.0.2"));
    }

    // Without the right to edit settings nothing is written or reset, and the log says why.
    void settingsNeedTheRight()
    {
        QVERIFY(settings->setGeneralSettings({{"video_transcode_checked", false}}));
        const QVariantMap before = settings->getGeneralSettings();
        archive->editSettings = false;
        // The expected warning has to be announced before the call that logs it. Qt Test also
        // fails the test if an announced message never comes, so this checks that the refusal is
        // logged.
        QTest::ignoreMessage(QtWarningMsg, "General settings not saved: the logged operator may not edit settings");
        const bool saved = settings->setGeneralSettings({{"video_transcode_checked", true}});
        QTest::ignoreMessage(QtWarningMsg, "General settings not reset: the logged operator may not edit settings");
        settings->resetGeneralSettings();
        archive->editSettings = true;
        // Checked only now that the right is back: a failure at the call itself would leave
        // editing switched off for the later tests.
        QVERIFY(!saved);
        QCOMPARE(settings->getGeneralSettings(), before);
    }

    // A failed save says why (the screen shows it) and leaves the stored settings as they were; a
    // success clears the reason.
    void failedSaveSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no right") << "right" << "Your account may not change the settings.";
        // This reason ends at the colon because the rest is the system's own text, which is not
        // fixed here. The test therefore compares only the start of the message.
        QTest::newRow("file not writable") << "folder" << "The settings file cannot be written: ";
        QTest::newRow("disk does not sync") << "sync" << "The settings file cannot be written: Input/output error";
        // The new file is in place when its folder fails to sync: the earlier one takes the name back.
        QTest::newRow("folder does not sync after the rename") << "folder sync" << "The settings file cannot be written: Input/output error";
    }
    void failedSaveSaysWhy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QVERIFY(settings->setGeneralSettings({{"video_transcode_checked", false}}));
        QVERIFY(settings->lastError().isEmpty());
        const QVariantMap before = settings->getGeneralSettings();
        // The stored file is moved to general.cfg.aside for the folder fault and must be back
        // before the listing below, whose general.cfg* pattern would match it.
        const QString aside = path() + ".aside";
        archive->editSettings = fault != "right";
        if (fault == "folder") {
            // A folder in the file's place: the finished file cannot be put there.
            QVERIFY(QFile::rename(path(), aside));
            QVERIFY(QDir().mkdir(path()));
        }
        if (fault == "sync")
            storage::setSyncFaultForTesting([](const QString &file) { return file.endsWith("general.cfg") ? EIO : 0; });
        if (fault == "folder sync")
            storage::setSyncFaultForTesting([](const QString &file) { return QFileInfo(file).isDir() ? EIO : 0; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("General settings not saved|Cannot write the settings file"));
        const bool saved = settings->setGeneralSettings({{"video_transcode_checked", true}});
        const QString error = settings->lastError();
        // The fault and the missing right are lifted before any check, so that a failed check
        // cannot leave them in force, and so that the reads below see an ordinary archive and
        // disk.
        storage::setSyncFaultForTesting(nullptr);
        archive->editSettings = true;
        if (fault == "folder") {
            // The folder has to go first, as QFile::rename does not replace something that already
            // has the name.
            QVERIFY(QDir().rmdir(path()));
            QVERIFY(QFile::rename(aside, path()));
        }
        QVERIFY(!saved);
        QVERIFY2(error.startsWith(reason) && error.size() >= reason.size(), qPrintable(error));
        QCOMPARE(settings->getGeneralSettings(), before);
        // Finding just this one name shows that the failed save left no temporary or backup file
        // beside the settings.
        QCOMPARE(QDir(storage::appDataLocation()).entryList({"general.cfg*"}, QDir::Files | QDir::Hidden), QStringList{"general.cfg"});
        QVERIFY(settings->setGeneralSettings(before));
        QVERIFY(settings->lastError().isEmpty());
    }

    void damagedFileGivesTheDefaults()
    {
        // Both values differ from their defaults, so that anything still read from the damaged
        // file would show up in the comparison.
        QVERIFY(settings->setGeneralSettings({{"video_transcode_checked", false}, {"use_dicom_patient_data", false}}));
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // Entries are stored in descending key order, so the cut falls in use_dicom_patient_data
        // and takes its value, its null flag and the last byte of its type. The entry for
        // video_transcode_checked before it is still whole, yet its false must not survive: a file
        // that cannot be read to its end is dropped as a whole.
        writeFile(bytes.left(bytes.size() - 3));
        QCOMPARE(settings->getGeneralSettings(), SettingsManager::defaultGeneralSettings());
    }

    void rememberedInstitutes()
    {
        QStringList ids;
        // Eleven institutes are saved and ten come back, which is the limit of the list.
        for (int i = 0; i < 11; ++i) {
            const int id = FakeArchive::addInstitute(QStringLiteral("Institute %1").arg(i));
            ids << QString::number(id);
            settings->saveLastInstitute(ids.last());
        }
        QCOMPARE(settings->retrieveLastInstitute().toStringList().size(), 10);
        settings->saveLastInstitute(ids.first());
        // Saving an institute again must leave exactly one row for it, whether or not the limit
        // had already pushed it out.
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM lastinstitute WHERE inst_id = ?", {ids.first()}).toInt(), 1);
        settings->deleteLastInstitute(ids.first());
        QVERIFY(!settings->retrieveLastInstitute().toStringList().contains(ids.first()));
    }

    void rememberedProtocolsAndCrop()
    {
        const QString protocol = QString::number(FakeArchive::addProtocol("remembered"));
        settings->insertLastProtocol(protocol);
        // The second insert of the same protocol must not add a second entry; the comparison below
        // expects a single one, with the name looked up by id.
        settings->insertLastProtocol(protocol);
        QCOMPARE(settings->retrieveLastProtocols().toList(), (QVariantList{QVariantMap{{"id", protocol}, {"name", "remembered"}}}));
        settings->clearLastProtocols();
        QVERIFY(settings->retrieveLastProtocols().toList().isEmpty());

        QVERIFY(settings->retrieveLastImageCropInfos().isEmpty());
        settings->saveLastImageCropInfos(QSize(640, 480), QRect(1, 2, 3, 4));
        // The second crop replaces the first, as only one is remembered. The numbers come back as
        // text, hence the quoted values expected below.
        settings->saveLastImageCropInfos(QSize(800, 600), QRect(5, 6, 7, 8));
        const QVariantMap crop{{"image_w", "800"}, {"image_h", "600"}, {"crop_x", "5"},
                               {"crop_y", "6"}, {"crop_w", "7"}, {"crop_h", "8"}};
        QCOMPARE(settings->retrieveLastImageCropInfos(), crop);
        settings->deleteLastImageCropInfos();
        QVERIFY(settings->retrieveLastImageCropInfos().isEmpty());
    }

    void lookupsAndIdentifier()
    {
        const QDateTime when(QDate(2021, 12, 31), QTime(23, 59, 59, 7), Qt::UTC);
        QCOMPARE(settings->generateId_data(when, "X"), QString("X211231235959007"));
        // One hour east of UTC this moment is already 1 January 2022, yet the identifier must stay
        // 211231 235959 007. It is built from the UTC time, with a two-digit year and the
        // milliseconds padded to three digits.
        QCOMPARE(settings->generateId_data(when.toOffsetFromUtc(3600), "X"), QString("X211231235959007"));
        const int op = FakeArchive::addOperator("lookup", "Ada", "Lovelace", "B");
        QCOMPARE(settings->retrieveOperator(QString::number(op)).toStringList(), (QStringList{"Ada", "B", "Lovelace"}));
        // A lookup that finds nothing, be it an unknown id or a folder that does not exist, gives
        // an empty result and not an error.
        QVERIFY(settings->retrieveStudyType("424242").toString().isEmpty());
        QVERIFY(settings->getFilesList(QUrl::fromLocalFile("/nonexistent/folder"), {"*.avi"}).isEmpty());
    }
};

// The class is declared in this source file, so the moc output has to be included after it;
// without that its meta-object would be missing at link time.
QTEST_MAIN(TestGeneralSettings)
#include "tst_generalsettings.moc"
