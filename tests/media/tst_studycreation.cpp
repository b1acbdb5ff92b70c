/*
 * Runs whole study creations through FakeModule on a FakeArchive and checks what is left: the
 * result and error number, the rows of the studies and files tables, and the files in the study's
 * folder. Most tests go through create(), which connects the signals, calls createStudy, waits for
 * the worker to finish and returns an Outcome. The source files are made once in initTestCase and
 * shared, as is the archive, so checks look at one study's id or compare counts taken before and
 * after. Faults injected into the disk or the encoder are global and are cleared as soon as
 * create() returns. The last tests cover reading a file's DICOM information, at once and in the
 * background.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <cerrno>
#include <memory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include "DicomFixtures.h"
#include "DicomItemFloods.h"
#include "Encoder.h"
#include "FakeArchive.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "LMVQueryModel.h"
#include "Patient.h"
#include "PatientQueryFilter.h"
#include "MediaProbe.h"
#include "StudyEntity.h"
#include "StudyFile.h"

// Needed for the data table that carries expected frame rates as AVRational.
Q_DECLARE_METATYPE(AVRational)

namespace {

// The modality decides what a DICOM file may hold: a file of one image is refused with error 42
// under this one and accepted under kImage.
const QString kCine = QStringLiteral("FAKE_CINE");
const QString kImage = QStringLiteral("FAKE_IMAGE");

// createStudy and preprocessFile are given files as URL text, so local paths pass through here
// first.
QString urlOf(const QString &path) { return QUrl::fromLocalFile(path).toString(); }

// Gives an empty array when the file cannot be opened, so a stored file that is missing compares
// unequal to a source with content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the content of an existing file. A short write counts as failure, so a fixture is never
// taken for complete when it is not.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The table and condition are pasted into the SQL text, so they must come from the test itself;
// the values are bound to the question marks in order.
int countRows(const QString &table, const QString &where, const QVariantList &values)
{
    return FakeArchive::value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), values).toInt();
}

// The defaults mean "not reached": a creation refused at once keeps completed and result at false.
// The error is filled in on every path, so -1 never stands for success, which is 0.
struct Outcome {
    // What createStudy returned: false means it refused on the calling thread, and no completion
    // is waited for.
    bool started = false;
    bool completed = false;
    // The argument of the completion signal; it says something only when completed is true.
    bool result = false;
    int error = -1;
    QVector<int> progress;
    // Runs parallel to progress: the same index belongs to the same signal.
    QVector<int> estimations;
};

} // namespace

// The archive and the three ids below are set in initTestCase and serve every test. Tests may
// change archive->writeArchives and onProgress, which init() puts back before the next one.
class TestStudyCreation : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    // Holds the input files only; what a creation stores goes to the archive's own storage folder.
    QTemporaryDir sources;
    int patient = -1, institute = -1, creator = -1;
    // Called (on the worker thread) with each progress value; may abort.
    std::function<void(FakeModule &, int)> onProgress;

    QString source(const QString &name) const { return sources.filePath(name); }

    // Returns a study that is not saved yet; creation gives it its id. Its parent is the test
    // object, so it outlives a failed creation and its id and file list can still be read
    // afterwards.
    StudyEntity *newStudy()
    {
        auto *study = new StudyEntity(this);
        study->setPluginUUID(FakeModule::Uuid.toString());
        study->setStudyType(FakeModule::PluginType);
        study->setPatientId(patient);
        study->setInstituteId(institute);
        study->setCreatorId(creator);
        return study;
    }

    // Runs one creation from the call to its completion and collects what it reported. It checks
    // nothing itself, so that tests can expect success, refusal or failure. The default crop of
    // zero size stands for the whole picture.
    Outcome create(FakeModule &module, StudyEntity *study, const QString &fileName, bool bNewStudy,
                   bool isImageFile, bool transcode = false, const QRect &crop = QRect(0, 0, 0, 0),
                   const QString &modality = kCine)
    {
        Outcome out;
        // Created before createStudy is called, so that a completion cannot slip by unrecorded.
        QSignalSpy complete(&module, &LMVPluginInterface::studyCreateComplete);
        // Progress arrives from the worker thread; it is recorded on this thread, in order.
        QMetaObject::Connection relay = connect(&module, &LMVPluginInterface::studyProgress, this,
                                                [&out](int progress, int estimation) {
                                                    // The connection is queued, so this runs on the
                                                    // test's thread and out needs no lock.
                                                    out.progress.append(progress);
                                                    out.estimations.append(estimation);
                                                }, Qt::QueuedConnection);
        QMetaObject::Connection aborter;
        // A direct connection runs onProgress on the emitting thread, in the middle of the
        // conversion. An abort thus takes hold at that very progress value, not when this thread
        // next handles events.
        if (onProgress)
            aborter = connect(&module, &LMVPluginInterface::studyProgress, &module,
                              [this, &module](int progress, int) { onProgress(module, progress); },
                              Qt::DirectConnection);
        out.started = module.createStudy(study, fileName, bNewStudy, isImageFile, transcode, crop, modality);
        if (out.started) {
            // The count comes first because wait() sees only signals that arrive after it is
            // called; a completion already recorded would otherwise cost the full two minutes.
            out.completed = complete.count() == 1 || complete.wait(120000);
            if (out.completed)
                out.result = complete.first().first().toBool();
        }
        // Delivers progress calls that are still queued on this thread before the relay is cut.
        QCoreApplication::processEvents();
        // The relay's lambda refers to the local out, so it must be gone before this function
        // returns; module lives on in the caller and may emit again.
        disconnect(relay);
        // Without onProgress the connection is empty, and disconnecting an empty one does nothing.
        disconnect(aborter);
        out.error = module.studyCreationErrorNumber();
        return out;
    }

    // Builds the path where the file should be from the study's folder and the computed name. It
    // does not check that anything is there.
    static QString storedPath(StudyEntity *study, StudyFile *file)
    {
        return study->getStorageDir().absoluteFilePath(file->computePath());
    }

    // Progress may repeat but not fall, and stays within 0 to 100: 10, 10, 20 passes and 20, 10
    // fails. An empty list passes too, so callers check separately that there was progress.
    static void verifyProgress(const Outcome &out)
    {
        // Starting at -1 makes the first value pass only when it is 0 or more.
        int last = -1;
        for (int i = 0; i < out.progress.size(); ++i) {
            QVERIFY2(out.progress[i] >= last && out.progress[i] <= 100, qPrintable(QString::number(out.progress[i])));
            QVERIFY(out.estimations[i] >= 0);
            last = out.progress[i];
        }
    }

    // Checks that the rows of the study and its files are gone, and that its folder is either
    // missing or empty.
    void verifyStudyGone(int studyId)
    {
        QCOMPARE(countRows("studies", "id = ?", {studyId}), 0);
        QCOMPARE(countRows("files", "study_id = ?", {studyId}), 0);
        QVERIFY(!QDir(storage::storageDir().absoluteFilePath(QString::number(studyId))).exists()
                || QDir(storage::storageDir().absoluteFilePath(QString::number(studyId))).isEmpty());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sources.isValid());
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        FakeModule module;
        // The studies made by newStudy() carry this module's UUID, so the plugin is registered
        // before any of them is saved.
        FakeArchive::registerPlugin(module.getPluginUUID().toString(), module.getPluginName());
        patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15));
        institute = FakeArchive::addInstitute("Clinic");
        creator = FakeArchive::addOperator("jdoe", "John", "Doe");

        // Two seconds at 25 fps make the 50 frames that the transcoding test counts.
        const QStringList clip{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", "-q:v", "4"};
        const QString error = makeClip(clip + QStringList{source("clip.avi")});
        // A clip that cannot be made skips the whole run with the reason, since many tests depend
        // on it.
        if (!error.isEmpty())
            QSKIP(qPrintable(error));
        // The second dot in the name is there to show that the stored prefix ends at the first
        // one.
        QVERIFY(QFile::copy(source("clip.avi"), source("clip.part2.avi")));

        DicomFixture cine;
        cine.frames = 10;
        cine.pixels = rgbPattern(cine.width, cine.height, cine.frames);
        // 40 ms a frame is 1000 / 40 = 25 fps, the rate expected of the converted loop.
        cine.attributes = {{DCM_FrameTime, "40"}};
        QVERIFY(writeDicom(source("cine.dcm"), cine));
        DicomFixture longCine = cine;
        // Forty times the length of the short loop, which leaves room to abort or fail in the
        // middle of the conversion.
        longCine.frames = 400;
        longCine.pixels = rgbPattern(cine.width, cine.height, longCine.frames);
        QVERIFY(writeDicom(source("long.dcm"), longCine));

        // A dot in the folder name and none in the file name: code that looks for an extension in
        // the whole path would find "set/IMG0001".
        QVERIFY(QDir(sources.path()).mkpath("data.set"));
        DicomFixture single;
        single.pixels = rgbPattern(single.width, single.height, 1);
        QVERIFY(writeDicom(source("data.set/IMG0001"), single));

        // One picture is large enough to be scaled down and the other small enough to be copied as
        // it is.
        for (const QSize &size : {QSize(3000, 1000), QSize(800, 600)}) {
            QImage image(size, QImage::Format_RGB32);
            // The colour follows from the position, so a crop can be recognised by its first
            // pixel: (100, 50) is the colour 100, 50, 150.
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
            QVERIFY(image.save(source(QStringLiteral("image%1.png").arg(size.width())), "PNG"));
        }
        // Plain text under a video name. The same bytes serve below as the broken image and the
        // broken DICOM file.
        QFile text(source("notvideo.avi"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("not a video\n").repeated(100));
        text.close();
        // A video cut short: its index (at the end) is missing, the decoder cannot open it.
        const QString whole = source("whole.mp4");
        const QString made = makeClip(clip + QStringList{whole});
        // A failure here is an error, not a reason to skip: the tool has already made the first
        // clip.
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QVERIFY(writeBytes(source("cut.mp4"), readAll(whole).left(10 * 1024)));
        // A video whose frames are damaged: the container opens, no frame decodes.
        QByteArray garbled = readAll(source("clip.avi"));
        // The first 4096 bytes stay, so the container can still be opened. The pattern is
        // computed, so the damage is the same in every run: byte 4096 becomes 0 and byte 4097
        // becomes 239.
        for (int i = 4096; i < garbled.size(); ++i)
            garbled[i] = char((i * 7919) & 0xFF);
        QVERIFY(writeBytes(source("garbled.avi"), garbled));
        QVERIFY(QFile::copy(source("notvideo.avi"), source("broken.png")));
        QVERIFY(QFile::copy(source("notvideo.avi"), source("broken.dcm")));
    }
    void cleanupTestCase() { delete archive; }
    // Runs before every test and every data row. The disk and encoder faults are not reset here;
    // the tests that set them clear them.
    void init()
    {
        archive->writeArchives = true;
        onProgress = nullptr;
    }

    void withoutFileSavesTheStudy()
    {
        FakeModule module;
        StudyEntity *study = newStudy();
        // An empty file name asks for the study alone. The completion signal is expected all the
        // same, with error 0.
        const Outcome out = create(module, study, QString(), true, false);
        QVERIFY(out.started);
        QVERIFY(out.completed);
        QVERIFY(out.result);
        QCOMPARE(out.error, 0);
        QVERIFY(study->id() >= 0);
        QCOMPARE(countRows("files", "study_id = ?", {study->id()}), 0);
    }

    void videoIsCopied()
    {
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source("clip.avi")), true, false);
        QVERIFY(out.result);
        QCOMPARE(out.error, 0);
        QCOMPARE(study->fileList().size(), 1);
        StudyFile *file = study->fileList().first();
        // The module must point at the same object as the study's list, not at a copy of it.
        QCOMPARE(module.currentStudyFile(), file);
        QCOMPARE(file->namePrefix(), QString("clip"));
        QCOMPARE(file->ext(), QString("avi"));
        // Without conversion the stored file is the source, byte for byte.
        QCOMPARE(readAll(storedPath(study, file)), readAll(source("clip.avi")));
        QCOMPARE(countRows("files", "study_id = ? AND ext = 'avi'", {study->id()}), 1);
    }

    void videoIsTranscoded()
    {
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source("clip.part2.avi")), true, false, true);
        QVERIFY(out.result);
        StudyFile *file = study->fileList().first();
        QCOMPARE(file->namePrefix(), QString("clip"));
        QCOMPARE(file->ext(), QString("mp4"));
        // The file's id follows the prefix, so two studies made from the same clip get different
        // names; with id 7 the file is clip7.mp4.
        QCOMPARE(file->computePath(), QStringLiteral("clip%1.mp4").arg(file->idLmv()));
        const VideoProbe p = probeVideo(storedPath(study, file));
        QCOMPARE(p.codec, AV_CODEC_ID_MPEG4);
        // No frame may be lost or doubled: 2 seconds at 25 fps.
        QCOMPARE(p.frames, 50);
        QCOMPARE(countRows("files", "study_id = ? AND ext = 'mp4' AND name_prefix = 'clip'", {study->id()}), 1);
        verifyProgress(out);
        // verifyProgress accepts an empty list, so this makes sure that there was something to
        // check.
        QVERIFY(!out.progress.isEmpty());
    }

    // A media name that takes nearly all the bytes a file name may have is stored: its stored
    // name is fitted, and nothing longer is ever written in the study folder.
    void longMediaNamesAreStored_data()
    {
        QTest::addColumn<bool>("transcode");
        QTest::newRow("copied") << false;
        QTest::newRow("transcoded") << true;
    }
    void longMediaNamesAreStored()
    {
        QFETCH(bool, transcode);
        // 241 letters and the extension make 245 bytes, which leaves little room under 255 for the
        // id and for the additions of a working name.
        const QString name = QString(241, QLatin1Char('a')) + QStringLiteral(".avi");
        QCOMPARE(name.size(), 245);
        // Both rows use the same source, and QFile::copy does not overwrite, so the second row
        // takes the file the first one made.
        QVERIFY(QFileInfo::exists(source(name)) || QFile::copy(source("clip.avi"), source(name)));
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source(name)), true, false, transcode);
        QVERIFY(out.result);
        QCOMPARE(out.error, 0);
        const QFileInfo stored(storedPath(study, study->fileList().first()));
        QVERIFY(stored.size() > 0);
        // Counted in UTF-8 bytes, since file systems commonly limit a name in bytes and not in
        // characters.
        QVERIFY(stored.fileName().toUtf8().size() <= 255);
        // Hidden files are listed too, so a working file left behind under a dotted name would
        // show up.
        QCOMPARE(study->getStorageDir().entryList(QDir::Files | QDir::Hidden), QStringList{stored.fileName()});
        QCOMPARE(countRows("files", "study_id = ?", {study->id()}), 1);
    }

    void transcodingCrops()
    {
        FakeModule module;
        StudyEntity *study = newStudy();
        // The odd sides are deliberate: the video comes out with even ones, 201 becoming 200 and
        // 101 becoming 100.
        const Outcome out = create(module, study, urlOf(source("clip.avi")), true, false, true, QRect(10, 20, 201, 101));
        QVERIFY(out.result);
        const VideoProbe p = probeVideo(storedPath(study, study->fileList().first()));
        QCOMPARE(p.width, 200);
        QCOMPARE(p.height, 100);
    }

    void dicomCineBecomesMp4()
    {
        FakeModule module;
        StudyEntity *study = newStudy();
        // The transcode flag is off: a cine-loop is converted to video regardless of it.
        const Outcome out = create(module, study, urlOf(source("cine.dcm")), true, false);
        QVERIFY(out.result);
        StudyFile *file = study->fileList().first();
        QCOMPARE(file->namePrefix(), QString("cine"));
        QCOMPARE(file->ext(), QString("mp4"));
        const VideoProbe p = probeVideo(storedPath(study, file));
        QCOMPARE(p.codec, AV_CODEC_ID_MPEG4);
        QCOMPARE(p.frames, 10);
        QCOMPARE(p.width, 64);
        QCOMPARE(av_cmp_q(p.avgRate, AVRational{25, 1}), 0);
        // One progress signal for each of the 10 frames, the last of them at 100.
        QCOMPARE(out.progress.size(), 10);
        QCOMPARE(out.progress.last(), 100);
        verifyProgress(out);
    }

    void dicomTimingIsBounded_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("frames");
        QTest::addColumn<AVRational>("rate");
        // 4 source frames shown 35 times each make 140 frames; at 17.5 fps that is 8 seconds, so
        // the huge Frame Time is held to 2 seconds a frame.
        QTest::newRow("Frame Time 1e300 ms") << "FrameTime" << "1e300" << 4 * 35 << AVRational{35, 2};
        QTest::newRow("Frame Time 1,000,000 ms") << "FrameTime" << "1000000" << 4 * 35 << AVRational{35, 2};
        // Rates over 1000 fps count as absent: the loop keeps its 4 frames at 25 fps.
        QTest::newRow("Cine Rate 1e300") << "CineRate" << "1e300" << 4 << AVRational{25, 1};
        QTest::newRow("Cine Rate 999999999999") << "CineRate" << "999999999999" << 4 << AVRational{25, 1};
    }
    void dicomTimingIsBounded()
    {
        // Absurd timing still gives a study, with a finite video at a rate of 17.5 to 35 fps.
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(int, frames);
        QFETCH(AVRational, rate);
        DicomFixture fixture;
        fixture.frames = 4;
        fixture.pixels = rgbPattern(fixture.width, fixture.height, fixture.frames);
        fixture.attributes = {{attribute == "FrameTime" ? DCM_FrameTime : DCM_CineRate, value}};
        // The row tags contain spaces, which become underscores; each row writes a file of its
        // own.
        const QString file = source(QStringLiteral("timing_%1.dcm").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeDicom(file, fixture));
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(file), true, false);
        // Checked before the result, so that a conversion that runs on without end shows up as one
        // that did not complete.
        QVERIFY(out.completed);
        QVERIFY(out.result);
        const VideoProbe p = probeVideo(storedPath(study, study->fileList().first()));
        QCOMPARE(p.frames, frames);
        QCOMPARE(av_cmp_q(p.avgRate, rate), 0);
    }

    void dicomDamagedMiddleFrameKeepsTheLength_data()
    {
        QTest::addColumn<QStringList>("tool");
        QTest::newRow("RLE") << QStringList{"dcmcrle"};
        QTest::newRow("JPEG") << QStringList{"dcmcjpeg", "+e1"};
    }
    void dicomDamagedMiddleFrameKeepsTheLength()
    {
        // Frame 15 of a one-second loop of 30 frames cannot be decoded: the video keeps 30 frames.
        QFETCH(QStringList, tool);
        DicomFixture fixture;
        fixture.frames = 30;
        fixture.pixels = rgbPattern(fixture.width, fixture.height, fixture.frames);
        // 30 frames of 33.3333 ms last one second, the length measured at the end.
        fixture.attributes = {{DCM_FrameTime, "33.3333"}};
        const QString whole = source(QStringLiteral("damaged_whole_%1.dcm").arg(QTest::currentDataTag()));
        QVERIFY(writeDicom(whole, fixture));
        const QString file = source(QStringLiteral("damaged_%1.dcm").arg(QTest::currentDataTag()));
        const QString error = convertDicom(tool, whole, file);
        // Only a missing conversion tool skips the row; other errors fail it in the next check.
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Frames are counted from 0 here, so this is the sixteenth. The callback changes the
        // compressed bytes in place, and the rest of the file stays valid.
        QVERIFY(damageFrame(file, 15, [&](Uint8 *bytes, Uint32) {
            // An RGB frame in RLE has three segments, so a count of 7 contradicts the picture. A
            // JPEG without its start marker is not recognised as one.
            if (tool.first() == "dcmcrle")
                bytes[0] = 7; // segment count
            else
                bytes[0] = bytes[1] = 0; // start-of-image marker
        }));
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(file), true, false);
        QVERIFY(out.result);
        QCOMPARE(out.error, 0);
        const VideoProbe p = probeVideo(storedPath(study, study->fileList().first()));
        QCOMPARE(p.frames, 30);
        QVERIFY2(qAbs(p.seconds - 1.0) < 0.05, qPrintable(QString::number(p.seconds)));
        // The damaged frame still counts, so progress reaches the end.
        QCOMPARE(out.progress.last(), 100);
    }

    void dicomRefusalNamesTheCause_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("unsupported transfer syntax")
            << "jpeg2000" << "the transfer syntax 1.2.840.10008.1.2.4.90 (JPEG 2000 (Lossless only)) is not supported";
        QTest::newRow("truncated") << "truncated" << "ends early: the file is incomplete";
        QTest::newRow("nested 100,000 levels deep behind a VR that names none")
            << "nested" << "its data sets are nested too deep (over 64 levels of sequences and items)";
    }
    void dicomRefusalNamesTheCause()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        // The file is named after the kind of damage, since the error text is expected to quote
        // that name.
        const QString file = source(kind + QStringLiteral(".dcm"));
        if (kind == "jpeg2000") {
            QVERIFY(writeJpeg2000(file));
        } else if (kind == "nested") {
            // Study Description with "??" for its VR, then sequences of one item each, nested
            // just ahead of the pixel data.
            QByteArray bytes = readAll(source("cine.dcm"));
            // The offset of the pixel data element. The search runs from the end of the file, and
            // the insertion below goes right in front of it.
            const int at = bytes.lastIndexOf(QByteArray("\xE0\x7F\x10\x00", 4));
            QVERIFY(at > 0);
            // The length is given because the bytes contain zeros, at which a plain C string would
            // end.
            const QByteArray open = QByteArray("\x40\x00\x30\xA7SQ\0\0\xFF\xFF\xFF\xFF\xFE\xFF\x00\xE0\xFF\xFF\xFF\xFF", 20);
            const QByteArray close = QByteArray("\xFE\xFF\x0D\xE0\0\0\0\0\xFE\xFF\xDD\xE0\0\0\0\0", 16);
            // Each opening has its closing, so the nesting is balanced: 100,000 times 20 + 16
            // bytes adds 3.6 million bytes. Only the depth is out of bounds.
            bytes.insert(at, QByteArray("\x08\x00\x30\x10??\0\0", 8) + open.repeated(100000) + close.repeated(100000));
            QVERIFY(writeBytes(file, bytes));
            // The wizard reads the file's patient first.
            const QVariantMap infos = FakeModule().preprocessFile(urlOf(file));
            QCOMPARE(infos.value("file_type").toString(), QString("DICOM"));
            // The file is still recognised as DICOM, but a reading that was refused cannot say how
            // many images it holds.
            QVERIFY(!infos.contains("single_image"));
        } else {
            const QByteArray whole = readAll(source("cine.dcm"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The first half is intact, so the reader gets a good start and then runs out of data.
            out.write(whole.left(whole.size() / 2));
        }
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(file), true, false);
        QVERIFY(!out.result);
        // The three causes share one error number, so only the text can tell them apart.
        QCOMPARE(out.error, 41);
        const QString text = module.studyCreationErrorString();
        QVERIFY2(text.startsWith(QStringLiteral("The DICOM file seems to be invalid: %1.dcm").arg(kind)), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        QVERIFY2(!text.contains(sources.path()), qPrintable(text)); // the name, not the whole path
        verifyStudyGone(study->id());
    }

    void dicomSingleImageBecomesPng()
    {
        // No extension: DICOM, even inside a folder whose name has a dot.
        FakeModule module;
        // The modality for images is passed below; with the default one this same file is refused.
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source("data.set/IMG0001")), true, false, false,
                                   QRect(0, 0, 0, 0), kImage);
        QVERIFY(out.result);
        StudyFile *file = study->fileList().first();
        QCOMPARE(file->ext(), QString("png"));
        QImage stored(storedPath(study, file));
        QCOMPARE(stored.size(), QSize(64, 48));
        const QByteArray rgb = expectedRgb(64, 48, 0);
        // Samples every seventh row and ninth column, which is enough to catch swapped channels or
        // a shifted row.
        for (int y = 0; y < 48; y += 7)
            for (int x = 0; x < 64; x += 9) {
                // Three bytes a pixel, row by row: x = 9, y = 7 is at 3 * (7 * 64 + 9) = 1371.
                const uchar *p = reinterpret_cast<const uchar *>(rgb.constData()) + 3 * (y * 64 + x);
                // The mask drops the alpha byte, which the DICOM picture does not have.
                QCOMPARE(stored.pixel(x, y) & 0xFFFFFF, uint(p[0] << 16 | p[1] << 8 | p[2]));
            }
    }

    void dicomSingleImageIsCropped()
    {
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source("data.set/IMG0001")), true, false, false,
                                   QRect(4, 6, 20, 10), kImage);
        QVERIFY(out.result);
        QImage stored(storedPath(study, study->fileList().first()));
        // An image keeps the exact size of its crop.
        QCOMPARE(stored.size(), QSize(20, 10));
    }

    void images_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("byteCopy");
        // Scaled to a width of 1600 with its proportions kept: 1000 * 1600 / 3000 = 533.3, stored
        // as 533.
        QTest::newRow("3000x1000 scaled") << "image3000.png" << QRect(0, 0, 0, 0) << QSize(1600, 533) << false;
        QTest::newRow("800x600 copied") << "image800.png" << QRect(0, 0, 0, 0) << QSize(800, 600) << true;
        QTest::newRow("800x600 cropped") << "image800.png" << QRect(100, 50, 400, 300) << QSize(400, 300) << false;
        // A crop only one pixel wide counts as no crop, so the file is copied whole.
        QTest::newRow("thin crop ignored") << "image800.png" << QRect(10, 10, 1, 500) << QSize(800, 600) << true;
    }
    void images()
    {
        QFETCH(QString, name);
        QFETCH(QRect, crop);
        QFETCH(QSize, size);
        QFETCH(bool, byteCopy);
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source(name)), true, true, false, crop, kImage);
        QVERIFY(out.result);
        StudyFile *file = study->fileList().first();
        QCOMPARE(file->ext(), QString("png"));
        const QString stored = storedPath(study, file);
        QCOMPARE(QImage(stored).size(), size);
        // Works both ways: a copy must be identical, while a scaled or cropped picture must not be
        // the source file under another name.
        QCOMPARE(readAll(stored) == readAll(source(name)), byteCopy);
        // The same limit as for ignored crops. PNG is lossless, so the first stored pixel must
        // equal the source's pixel at the crop's corner exactly.
        if (crop.width() > 1 && crop.height() > 1)
            QCOMPARE(QImage(stored).pixel(0, 0), QImage(source(name)).pixel(crop.topLeft()));
    }

    // The program publishes list models of the archive at start; a list of more rows than a
    // model reads at once must not keep the worker's writes waiting.
    void openListsDoNotBlockCreation()
    {
        // The 600 rows go in as one transaction, which is much faster than a commit for each.
        QVERIFY(storage::transaction());
        // The number is padded to 14 digits, so i = 5 gives P300000000000005, as long as the other
        // patient's code and different for each row.
        for (int i = 0; i < 600; ++i)
            QVERIFY(FakeArchive::addPatient(QStringLiteral("P3%1").arg(i, 14, 10, QLatin1Char('0')), "Many", "Patients") > 0);
        QVERIFY(storage::commit());
        // Made without a parent, so the pointer here owns it. It must stay alive during the
        // creation below, since the open list is what is being tested.
        std::unique_ptr<LMVQueryModel> patients(Patient::getDataModel(nullptr));
        QVERIFY(patients);
        PatientQueryFilter filter;
        filter.setSortColumn("last_name");
        // 600 patients from the loop and at least the one from initTestCase.
        QVERIFY(filter.count() > 600);

        FakeModule module;
        StudyEntity *study = newStudy();
        QElapsedTimer timer;
        timer.start();
        const Outcome out = create(module, study, urlOf(source("image800.png")), true, true, false, QRect(0, 0, 0, 0), kImage);
        QVERIFY(out.result);
        QCOMPARE(out.error, 0);
        // Success alone is not enough: a worker that had to wait for the lists could still
        // succeed, only late.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(countRows("files", "study_id = ?", {study->id()}), 1);
    }

    // When the archive stays locked by the GUI thread's connection (a statement it has not
    // finished), the worker's save fails and so would its clean-up: the GUI thread undoes it.
    void failedCreationIsUndoneDespiteTheLock()
    {
        QSqlQuery hold(storage::db());
        // Forward-only keeps Qt from caching rows, so the statement advances only as rows are
        // asked for.
        hold.setForwardOnly(true);
        QVERIFY(hold.exec("SELECT * FROM patients"));
        // One row is read and the rest left, which keeps the statement unfinished and the lock
        // held during the creation.
        QVERIFY(hold.next());

        // The state to come back to, taken before the study exists.
        const int studies = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        const int files = FakeArchive::value("SELECT COUNT(*) FROM files").toInt();
        const QStringList folders = storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        FakeModule module;
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source("image800.png")), true, true, false, QRect(0, 0, 0, 0), kImage);
        // The creation starts normally: the failure has to come from the worker's save, not from a
        // check made beforehand.
        QVERIFY(out.started);
        QVERIFY(out.completed);
        QVERIFY(!out.result);
        QCOMPARE(out.error, 22);
        // Ends the statement and frees the lock before the archive is read again.
        hold.finish();
        // The object in memory is undone too: without a row in the archive it must not keep an id.
        QCOMPARE(study->id(), -1);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studies);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM files").toInt(), files);
        QCOMPARE(storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
    }

    // RLE frames whose header points outside their fragment never reach the codec: in the
    // first frame the file is refused and nothing of the study is left; further on the frame
    // before it stands in.
    void rleOffsetsOutsideTheFragment_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("created");
        QTest::newRow("first frame") << 0 << false;
        QTest::newRow("middle frame") << 5 << true;
    }
    void rleOffsetsOutsideTheFragment()
    {
        QFETCH(int, frame);
        QFETCH(bool, created);
        const QString rle = source(QStringLiteral("offsets%1.dcm").arg(frame));
        const QString error = convertDicom({"dcmcrle"}, source("cine.dcm"), rle);
        // A missing tool skips the row; any other conversion error fails it.
        if (error.contains(QLatin1String("missing")))
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(damageFrame(rle, frame, [](Uint8 *bytes, Uint32) {
            // The third segment (of an RGB frame's three) starts far past the fragment.
            bytes[12] = bytes[13] = 0;
            // With the two zeros before it, the little-endian offset reads 0x03880000, about 59
            // million, while a whole frame is 64 * 48 * 3 = 9216 bytes.
            bytes[14] = 0x88;
            bytes[15] = 0x03;
        }));
        const int studies = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        const int files = FakeArchive::value("SELECT COUNT(*) FROM files").toInt();
        const QStringList folders = storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot);

        FakeModule module;
        StudyEntity *study = newStudy();
        // Announced only for the row that succeeds, since an expected message that never comes
        // would fail the other one.
        if (created)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("frame 5 of .* cannot be decoded")));
        const Outcome out = create(module, study, urlOf(rle), true, false);
        QVERIFY(out.completed);
        QCOMPARE(out.result, created);
        if (created) {
            // All 10 frames are there, because the damaged one is replaced and not left out.
            QCOMPARE(probeVideo(storedPath(study, study->fileList().first())).frames, 10);
            // The counts below hold only for the refused file; here a study was added.
            return;
        }
        QCOMPARE(out.error, 41);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studies);
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM files").toInt(), files);
        QCOMPARE(storage::storageDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot), folders);
    }

    void refusedBeforeStarting_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("error");
        // The study cannot be stored: said with the account's permission as the reason.
        QTest::newRow("no permission") << "permission" << 22;
        // The error number tells which check refused: 20 for the study, 21 for the file, 22 for
        // saving.
        QTest::newRow("no study") << "study" << 20;
        QTest::newRow("missing file") << "missing" << 21;
        QTest::newRow("study save fails") << "save" << 22;
        // The marker naming the new rows must reach the disk before they are committed.
        QTest::newRow("marker not synced") << "marker" << 22;
    }
    void refusedBeforeStarting()
    {
        QFETCH(QString, what);
        QFETCH(int, error);
        FakeModule module;
        // The study is null in one row, so the checks further down touch it only for other values
        // of what.
        StudyEntity *study = what == "study" ? nullptr : newStudy();
        QString file = urlOf(source("clip.avi"));
        // init() grants the permission again before the next row.
        if (what == "permission")
            archive->writeArchives = false;
        if (what == "missing")
            file = urlOf(source("nothing.avi"));
        // With the table renamed, the study cannot be saved. It gets its name back right after the
        // creation, before any check can leave the function.
        if (what == "save")
            QVERIFY(FakeArchive::exec("ALTER TABLE studies RENAME TO studies_away"));
        // The callback gets the name of what is about to be synced and returns an errno value, 0
        // for no fault. Only the marker is made to fail.
        if (what == "marker")
            storage::setSyncFaultForTesting([](const QString &name) {
                return QFileInfo(name).fileName().startsWith(QLatin1String(".creating-")) ? EIO : 0;
            });
        // Used by the marker row alone; in the row where saving fails, the table is away at this
        // moment.
        const int studies = FakeArchive::value("SELECT COUNT(*) FROM studies").toInt();
        const Outcome out = create(module, study, file, true, false);
        // Cleared before the checks, since a failed check returns at once and would leave the
        // fault on for later tests.
        storage::setSyncFaultForTesting(nullptr);
        if (what == "save")
            QVERIFY(FakeArchive::exec("ALTER TABLE studies_away RENAME TO studies"));
        // Refused on the calling thread, so create() did not wait for a completion.
        QVERIFY(!out.started);
        QCOMPARE(out.error, error);
        QCOMPARE(module.studyCreationErrorString().isEmpty(), false);
        if (what == "marker") {
            // The system's text for EIO, which shows that the cause of the failure reaches the
            // user.
            QVERIFY2(module.studyCreationErrorString().endsWith("Input/output error"), qPrintable(module.studyCreationErrorString()));
            QCOMPARE(study->id(), -1);
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM studies").toInt(), studies);
            // The marker's name starts with a dot, so the listing would miss it without
            // QDir::Hidden.
            QVERIFY(storage::storageDir().entryList({".creating-*"}, QDir::Files | QDir::Hidden).isEmpty());
        }
        if (what == "permission")
            QCOMPARE(module.studyCreationErrorString(), QString("Study save error: You are not allowed to perform this operation!"));
        // A refusal must not leave a file object behind in the study.
        if (what == "missing")
            QCOMPARE(study->fileList().size(), 0);
    }

    void failuresCleanUp_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("isImage");
        QTest::addColumn<bool>("transcode");
        QTest::addColumn<QString>("modality");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        // Each tag starts with the error number the row expects.
        QTest::newRow("40 image unreadable") << "broken.png" << true << false << kImage << 40 << "Error in video file copy";
        QTest::newRow("41 DICOM invalid") << "broken.dcm" << false << false << kCine << 41
                                          << "The DICOM file seems to be invalid";
        QTest::newRow("42 single DICOM image for a cine modality")
            << "data.set/IMG0001" << false << false << kCine << 42
            << "This DICOM file is one image only. A video sequence is expected";
        // A video that is copied is played as it is: one that cannot be is refused, with the
        // decoder's reason, as a conversion refuses it.
        const QString unopened = QStringLiteral(": the file cannot be opened as a video (Invalid data found when processing input)");
        // This and the next row use the same file: the transcode flag alone turns error 44 into 40
        // and changes the fixed text, while the cause stays the same.
        QTest::newRow("44 not a video") << "notvideo.avi" << false << true << kCine << 44
                                        << "Video conversion error" + unopened;
        QTest::newRow("40 not a video, copied") << "notvideo.avi" << false << false << kCine << 40
                                                << "Error in video file copy" + unopened;
        QTest::newRow("40 video cut short, copied") << "cut.mp4" << false << false << kCine << 40
                                                    << "Error in video file copy" + unopened;
        QTest::newRow("40 damaged frames, copied") << "garbled.avi" << false << false << kCine << 40
                                                   << "Error in video file copy: no frame of the video can be decoded";
        QTest::newRow("44 damaged frames") << "garbled.avi" << false << true << kCine << 44
                                           << "Video conversion error: no frame of the video can be decoded";
    }
    void failuresCleanUp()
    {
        QFETCH(QString, file);
        QFETCH(bool, isImage);
        QFETCH(bool, transcode);
        QFETCH(QString, modality);
        QFETCH(int, error);
        QFETCH(QString, text);

        // A new study made for the file is removed with its folder.
        {
            FakeModule module;
            StudyEntity *study = newStudy();
            const Outcome out = create(module, study, urlOf(source(file)), true, isImage, transcode, QRect(0, 0, 0, 0), modality);
            // All these files pass the checks made before the start, so the failure comes from the
            // worker.
            QVERIFY(out.started);
            QVERIFY(out.completed);
            QVERIFY(!out.result);
            QCOMPARE(out.error, error);
            // The fixed text comes first; a known cause may follow it.
            QVERIFY2(module.studyCreationErrorString().startsWith(text), qPrintable(module.studyCreationErrorString()));
            verifyStudyGone(study->id());
        }
        // An existing study keeps everything but the new file.
        {
            FakeModule module;
            StudyEntity *study = newStudy();
            // Gives the study a first, good file, which the failed attempt below must leave alone.
            QVERIFY(create(module, study, urlOf(source("clip.avi")), true, false).result);
            StudyFile *first = study->fileList().first();
            const QString firstPath = storedPath(study, first);
            // The study is passed as an existing one, so the clean-up may take away only what this
            // call added.
            const Outcome out = create(module, study, urlOf(source(file)), false, isImage, transcode, QRect(0, 0, 0, 0), modality);
            QVERIFY(!out.result);
            QCOMPARE(out.error, error);
            // Compares pointers: the very object from before is still the only entry.
            QCOMPARE(study->fileList(), QList<StudyFile *>{first});
            QCOMPARE(countRows("studies", "id = ?", {study->id()}), 1);
            QCOMPARE(countRows("files", "study_id = ?", {study->id()}), 1);
            QVERIFY(QFile::exists(firstPath));
            // Counts what is on disk, so a half-written second file would be noticed even without
            // a row for it.
            QCOMPARE(QDir(study->getStorageDir()).entryList(QDir::Files).size(), 1);
        }
    }

    // A disk that fills up during a conversion: the conversion fails and says why, the new study
    // goes, and no file is left (neither the video without its index nor its working copy).
    void fullDiskFailsTheConversion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("transcode");
        QTest::addColumn<int>("error");
        // Both rows write through the same encoder, but a failed DICOM conversion reports 43 and a
        // failed transcoding 44.
        QTest::newRow("transcoding") << "clip.avi" << true << 44;
        QTest::newRow("DICOM cine-loop") << "long.dcm" << false << 43;
    }
    void fullDiskFailsTheConversion()
    {
        QFETCH(QString, file);
        QFETCH(bool, transcode);
        QFETCH(int, error);
        FakeModule module;
        StudyEntity *study = newStudy();
        Encoder::setWriteFaultForTesting(3);
        const Outcome out = create(module, study, urlOf(source(file)), true, false, transcode);
        // The fault is static, so it is switched off before the checks; otherwise a failed check
        // would pass it on to later tests.
        Encoder::setWriteFaultForTesting(-1);
        QVERIFY(out.completed);
        QVERIFY(!out.result);
        QCOMPARE(out.error, error);
        QVERIFY2(module.studyCreationErrorString().endsWith("the video could not be written"),
                 qPrintable(module.studyCreationErrorString()));
        verifyStudyGone(study->id());
        // No marker may remain either, or the archive would still name a creation as unfinished.
        QVERIFY(storage::storageDir().entryList({".creating-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A disk that does not sync the new file, or the folder that takes its name: the creation fails
    // and says why, the new study goes, and nothing of the file is left.
    void diskThatDoesNotSyncFailsTheCreation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("transcode");
        QTest::addColumn<QString>("path"); // of what the disk does not sync
        QTest::addColumn<int>("error");
        // Matches a hidden working file that ends in .part inside the study's numbered folder. The
        // next row's pattern stops at the number and so hits the folder itself.
        QTest::newRow("copy, the file") << "clip.avi" << false << "/storage/\\d+/\\.[^/]+\\.part$" << 40;
        QTest::newRow("copy, the folder") << "clip.avi" << false << "/storage/\\d+$" << 40;
        QTest::newRow("transcoding, the file") << "clip.avi" << true << "/storage/\\d+/\\.[^/]+\\.part$" << 44;
    }
    void diskThatDoesNotSyncFailsTheCreation()
    {
        QFETCH(QString, file);
        QFETCH(bool, transcode);
        QFETCH(QString, path);
        QFETCH(int, error);
        FakeModule module;
        StudyEntity *study = newStudy();
        // Static, so the callback can use it without capturing anything. It is set before the
        // creation starts and not changed while the worker may read it.
        static QRegularExpression unsynced;
        unsynced = QRegularExpression(path);
        storage::setSyncFaultForTesting([](const QString &name) { return unsynced.match(name).hasMatch() ? EIO : 0; });
        const Outcome out = create(module, study, urlOf(source(file)), true, false, transcode);
        storage::setSyncFaultForTesting(nullptr);
        QVERIFY(out.completed);
        QVERIFY(!out.result);
        QCOMPARE(out.error, error);
        QVERIFY2(module.studyCreationErrorString().endsWith("could not be written to the disk: Input/output error"),
                 qPrintable(module.studyCreationErrorString()));
        verifyStudyGone(study->id());
        QVERIFY(storage::storageDir().entryList({".creating-*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void abortDuringConversion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("transcode");
        QTest::newRow("DICOM cine-loop") << "long.dcm" << false;
        QTest::newRow("transcoding") << "clip.avi" << true;
    }
    void abortDuringConversion()
    {
        QFETCH(QString, file);
        QFETCH(bool, transcode);
        FakeModule module;
        // A stale abort from before is cleared when the conversion starts.
        module.processAborted();
        // Runs on the thread that reports the progress. The threshold lets the conversion get well
        // under way first, so there is unfinished work to clean up.
        onProgress = [](FakeModule &m, int progress) {
            if (progress >= 10)
                m.processAborted();
        };
        StudyEntity *study = newStudy();
        const Outcome out = create(module, study, urlOf(source(file)), true, false, transcode);
        QVERIFY(out.completed);
        QVERIFY(!out.result);
        QCOMPARE(out.error, 45);
        QCOMPARE(module.studyCreationErrorString(), QString("Video conversion canceled"));
        QVERIFY(!out.progress.isEmpty());
        // Shows that the conversion stopped on the way and was not merely reported as cancelled
        // after finishing.
        QVERIFY(out.progress.last() < 100);
        verifyProgress(out);
        verifyStudyGone(study->id());
    }

    void preprocessFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dicom");
        QTest::newRow("dcm") << "cine.dcm" << true;
        QTest::newRow("no extension") << "data.set/IMG0001" << true;
        QTest::newRow("mp4") << "clip.avi" << false;
    }
    void preprocessFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, dicom);
        FakeModule module;
        const QVariantMap infos = module.preprocessFile(urlOf(source(file)));
        if (dicom) {
            QCOMPARE(infos.value("file_type").toString(), QString("DICOM"));
            QVERIFY(infos.contains("PatientID"));
            QVERIFY(infos.contains("single_image"));
        } else {
            // An empty map is the answer for a file that is not DICOM.
            QVERIFY(infos.isEmpty());
        }
    }

    // The wizard's reading of a DICOM file: the request comes back before anything is read, the
    // map through the event loop, which goes on meanwhile; a cancelled request never answers and
    // the next one does.
    void preprocessFileAsyncReadsOffTheCallingThread()
    {
        // A file the reader takes a while over: 150,000 empty items (a few hundred milliseconds).
        const QString file = source(QStringLiteral("slow.dcm"));
        QVERIFY(itemfloods::write(file, itemfloods::Shape::Plain, 150000));
        FakeModule module;
        QSignalSpy spy(&module, &LMVPluginInterface::fileInfosRead);
        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer gap;
        QTimer clock;
        // The timer shares this thread's event loop, so its ticks show whether the loop keeps
        // running while the file is read.
        clock.setInterval(5);
        connect(&clock, &QTimer::timeout, [&]() {
            ++ticks;
            // restart() returns the time since the last tick and starts again, so the maximum is
            // the longest stall.
            longestGap = std::max(longestGap, gap.restart());
        });
        clock.start();
        gap.start();
        const int first = module.preprocessFileAsync(urlOf(file));
        QVERIFY(first > 0);
        // The answer comes through the event loop, which has not run since the request, so nothing
        // can have arrived yet.
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait(60000));
        QVERIFY(ticks > 0);
        // Reported and not checked, since the pause depends on the machine.
        qInfo() << "longest pause of the event loop while reading:" << longestGap << "ms";
        QCOMPARE(spy.count(), 1);
        // The signal carries the request's number first and the map second, so a caller can match
        // answers to requests.
        QCOMPARE(spy.at(0).at(0).toInt(), first);
        const QVariantMap infos = spy.at(0).at(1).toMap();
        QCOMPARE(infos.value(QStringLiteral("PatientID")).toString(), QStringLiteral("FLOOD1"));
        QCOMPARE(infos.value(QStringLiteral("single_image")).toBool(), true);
        QCOMPARE(infos.value(QStringLiteral("file_type")).toString(), QStringLiteral("DICOM"));

        const int cancelled = module.preprocessFileAsync(urlOf(file));
        module.cancelPreprocess(cancelled);
        // The same file again, so only the number can tell this answer from one to the cancelled
        // request.
        const int next = module.preprocessFileAsync(urlOf(file));
        QVERIFY(next != cancelled);
        // Waits for the background work to end, so a stray answer would already be on its way when
        // the signals are counted.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QTRY_COMPARE(spy.count(), 2);
        // Gives the event loop time to deliver an answer too many; counting at once could miss it.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), next);
    }
};

QTEST_MAIN(TestStudyCreation)
#include "tst_studycreation.moc"
