// The FMD plug-in object: identity and routing tables, settings file, document factory, frame
// entries (an invalid frame still publishes both results), results emitted outside the lock (a
// handler may call back in), and frames from a worker thread while the GUI thread calls every
// command (run under the thread sanitizer in CI).
#include "FMDSynthetic.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "LMVFolders.h"
#include "LMVTesmira.h"
#include "LoggedOperator.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "ROI_Rectangle.h"
#include "TesmiraSettings.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtAV/VideoFrame.h>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Gives an empty array both for a file that can't be opened and for one with no content, so a
// caller comparing two reads must first know that the file is there.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the map straight to the settings file, past the plug-in's own checks, so a case can start
// from a file that setPluginSettings would not produce, such as a partial one.
void writeMap(const QVariantMap& map)
{
    QFile f(tesmira::settingsFilePath());
    // QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling case
    // goes on. Truncate keeps the tail of a longer earlier file from remaining behind the new map.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QDataStream s(&f);
    // Pins the encoding of the map, which would otherwise follow the default of the Qt version the
    // test is built with.
    s.setVersion(QDataStream::Qt_5_15);
    s << map;
}

// A 640 x 480 B-mode frame with a vessel of 40 px around row 240 and, below, a Doppler strip.
cv::Mat syntheticFrame()
{
    fmdtest::Vessel v;
    cv::Mat img = fmdtest::vesselFrame(640, 480, v);
    return img;
}

// With the item as large as the frame, item coordinates equal frame pixels. A centre of (320, 240)
// with 200 x 120 spans columns 220 to 420 and rows 180 to 300, which holds the 40 px vessel (rows
// 220 to 260) with 40 px to spare on either side.
void placeRoi(ROI_Rectangle& roi, QPointF centre, double w, double h)
{
    roi.setSize(QSizeF(640, 480)); // the item covers the frame
    roi.setData(centre, QPointF(w, h), 0.0);
}

} // namespace

// Each case builds its own LMVTesmira, so processing state never passes from one case to the next.
// What the cases do share is the settings file on disk, the login below and the configuration
// overrides; a case that changes one of these has to put it back, except for the file, which
// init() removes.
class TestTesmiraPlugin : public QObject
{
    Q_OBJECT

    LoggedOperator m_login; // may edit settings, unless a case withdraws it

private slots:
    // QFile::open creates no missing directories, so the data folder is made once, before any case
    // writes to it.
    void initTestCase() { QDir().mkpath(storage::appDataLocation()); }
    // Qt Test runs this before each case and each data row, so a case that reads settings without
    // writing any first sees the defaults.
    void init() { tesmira::removeSettings(); }

    // Pins literal values on purpose: comparing with the plug-in's own constants would let a
    // changed identifier or path pass unnoticed.
    void identity()
    {
        LMVTesmira plugin;
        QCOMPARE(plugin.getPluginUUID(), QUuid("28bce87a-3526-4d5a-8524-e7fa3f0a763e"));
        QCOMPARE(plugin.getPluginCode(), QString("Tesmira_4"));
        QCOMPARE(plugin.getPluginType(), QString("Tesmira"));
        QCOMPARE(plugin.getPluginColor(), QString("#FF004E82"));
        QCOMPARE(plugin.getPluginVersionNumber(), QString("4.0"));
        QCOMPARE(plugin.getPluginStudyExtension(), QString("fmd"));
        QVERIFY(!plugin.getPluginDashboardIcon().isNull());
        QCOMPARE(plugin.getPluginModalities(), QStringList{"FMD"});
        QCOMPARE(plugin.getPluginDocumentTypes(), (QStringList{"FMD", "Vasodilation"}));
        QCOMPARE(plugin.getPluginAnalysisQMLFile("anything"), QString("qrc:/LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Offline.qml"));
        QCOMPARE(plugin.getPluginLiveAnalysisQMLFile(), QString("qrc:/LMV_Tesmira/qml/LMV_FMD_Analysis_FMD_Online.qml"));
        QCOMPARE(plugin.getPluginSettingsQMLFile(), QString("qrc:/LMV_Tesmira/qml/LMV_Tesmira_Settings.qml"));
        // The same resource as in the line above, in the other notation: QFile takes ":/" where
        // QML takes a "qrc:/" URL. The comparison checks the string, this one that the page is
        // really built into the resources.
        QVERIFY(QFile::exists(":/LMV_Tesmira/qml/LMV_Tesmira_Settings.qml"));
        QCOMPARE(plugin.getModalitySupportedFiles("FMD"), (QStringList{"MP4", "AVI", "DCM", "MOV"}));
        QVERIFY(plugin.getModalitySupportedFiles("IMT").isEmpty());
        QVERIFY(!plugin.modalitySupportsImages("FMD"));
        QVERIFY(!plugin.exportStudyReportAvailable());
        QCOMPARE(plugin.documentTypeGTN(), QString("Vasodilation"));
        // The limits and phase timing the screens read by name.
        QCOMPARE(plugin.property("dopplerRoiMaxWidth").toInt(), 1100);
        // property() gives an invalid QVariant for an unknown name and that converts to 0, so a
        // renamed or removed property fails these comparisons, as none of them expects 0.
        QCOMPARE(plugin.property("diameterCalibrationMin").toDouble(), 3.0);
        QCOMPARE(plugin.property("vasodilationTimeAlertGTN").toInt(), 1);
        QCOMPARE(plugin.property("vasodilationTimeAlertFMD").toInt(), 120);
        QCOMPARE(plugin.property("ischemiaTimeMaxFMD").toInt(), 420);
        QCOMPARE(plugin.property("baselineTimeMaxGTN").toInt(), 300);
    }

    // Each row carries two unrelated inputs: a file extension for the document types, and a
    // document type for the review page. "Mov" shows that letter case doesn't matter, the empty
    // extension that both types are offered when none is known, and "Plaque" and "" that an
    // unknown type has no page.
    void routing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("documentTypes");
        QTest::addColumn<QString>("review");
        QTest::newRow("mp4") << "mp4" << QStringList{"FMD", "Vasodilation"} << "FMD";
        QTest::newRow("no extension") << "" << QStringList{"FMD", "Vasodilation"} << "Vasodilation";
        QTest::newRow("Mov") << "Mov" << QStringList{"FMD", "Vasodilation"} << "Plaque";
        QTest::newRow("png") << "png" << QStringList{} << "";
    }
    void routing()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, documentTypes);
        QFETCH(QString, review);
        LMVTesmira plugin;
        QCOMPARE(plugin.getPluginDocumentTypes(input), documentTypes);
        const QString screen = plugin.getPluginReviewQMLFile(review);
        if (review == "FMD")
            QCOMPARE(screen, QString("qrc:/LMV_Tesmira/qml/LMV_FMD_Review_FMD.qml"));
        else if (review == "Vasodilation")
            QCOMPARE(screen, QString("qrc:/LMV_Tesmira/qml/LMV_FMD_Review_GTN.qml"));
        else
            QVERIFY(screen.isNull());
    }

    // Documents can be created by type name or by a 32-bit magic number, and both ways must lead
    // to the same classes. qobject_cast gives null for a null pointer and for a different class,
    // so each check covers creation and type at once.
    void factory()
    {
        LMVTesmira plugin;
        QScopedPointer<StudyDocument> fmd(plugin.createPluginStudyDocument("FMD"));
        QScopedPointer<StudyDocument> gtn(plugin.createPluginStudyDocument(QString("Vasodilation")));
        QScopedPointer<StudyDocument> byMagic(plugin.createPluginStudyDocument(0xD013A737u));
        QVERIFY(qobject_cast<LMVFMDDocumentFMD*>(fmd.data()));
        QVERIFY(qobject_cast<LMVFMDDocumentGTN*>(gtn.data()));
        QVERIFY(qobject_cast<LMVFMDDocumentGTN*>(byMagic.data()));
        QScopedPointer<StudyDocument> fmdByMagic(plugin.createPluginStudyDocument(0x5DDE6BC4u));
        QVERIFY(qobject_cast<LMVFMDDocumentFMD*>(fmdByMagic.data()));
        // An unknown name or number yields null instead of some default document, so callers have
        // to test the result.
        QVERIFY(!plugin.createPluginStudyDocument(QString("IMT")));
        QVERIFY(!plugin.createPluginStudyDocument(0x12345678u));
        // Without a parent no QObject tree will delete the document: it belongs to the caller,
        // here to the scoped pointer.
        QVERIFY(!fmd->parent());
    }

    // The steps build on one another through the file: defaults without a file, a partial file,
    // refused writes, an accepted write, and a reset back to the defaults.
    void settings()
    {
        LMVTesmira plugin;
        const QVariantMap defaults = plugin.getPluginSettings();
        QCOMPARE(defaults.value("bmodeRoiWidth").toInt(), 10);
        QCOMPARE(defaults.value("bmodeRoiHeight").toInt(), 8);
        QCOMPARE(defaults.value("plugin").toString(), QString("Tesmira_4"));

        // A partial file is completed with the defaults.
        writeMap({{"plugin", "Tesmira_4"}, {"bmodeRoiWidth", 12}});
        // The width of 12 comes from the file, while the height of 8 and the version, both absent
        // from it, are filled in on reading.
        QVariantMap read = plugin.getPluginSettings();
        QCOMPARE(read.value("bmodeRoiWidth").toInt(), 12);
        QCOMPARE(read.value("bmodeRoiHeight").toInt(), 8);
        QCOMPARE(read.value("version").toString(), QString("4.0"));

        // A map of another module is refused and the file stays byte-identical.
        const QByteArray before = readAll(tesmira::settingsFilePath());
        QVERIFY(!plugin.setPluginSettings({{"plugin", "Orvella_4"}, {"bmodeRoiWidth", 15}}));
        // A map that doesn't name its plug-in is refused just like one that names another.
        QVERIFY(!plugin.setPluginSettings({{"bmodeRoiWidth", 15}}));
        QCOMPARE(readAll(tesmira::settingsFilePath()), before);

        // Changes one value in the complete map read above, which still carries the plug-in name
        // and is therefore accepted. The fraction shows that sizes aren't rounded to integers on
        // their way through the file.
        read.insert("bmodeRoiHeight", 14.5);
        QVERIFY(plugin.setPluginSettings(read));
        QCOMPARE(plugin.getPluginSettings().value("bmodeRoiHeight").toDouble(), 14.5);

        plugin.resetPluginSettings();
        QVERIFY(!QFile::exists(tesmira::settingsFilePath()));
        QCOMPARE(plugin.getPluginSettings(), defaults);
    }

    // An operator without the right to edit settings (a reader) changes none, whatever the page asks.
    void settingsNeedTheRight()
    {
        LMVTesmira plugin;
        QVariantMap settings = plugin.getPluginSettings();
        settings.insert("bmodeRoiWidth", 12);
        // Saved while the right is still held, so that there is a file for the refused calls to
        // leave alone.
        QVERIFY(plugin.setPluginSettings(settings));
        const QByteArray before = readAll(tesmira::settingsFilePath());
        // readAll also returns an empty array for a missing file; without this check the
        // comparison at the end could pass with no file at all.
        QVERIFY(!before.isEmpty());

        // The login object belongs to the fixture and outlives this case, so the right must be
        // given back before the case ends.
        m_login.editSettings = false;
        const QString saved = QStringLiteral("Settings of %1 not saved: the logged operator may not edit settings")
                                  .arg(plugin.getPluginName());
        // Has to be registered before the call that logs. Qt Test matches the full text and fails
        // the case if the message never comes, so this checks the warning as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(saved));
        settings.insert("bmodeRoiWidth", 15);
        QVERIFY(!plugin.setPluginSettings(settings));
        // Turns "not saved: the logged..." into "not reset: the logged...", the rest of the
        // warning being the same. The call's result isn't checked here, so the evidence of the
        // refusal is this message and the unchanged file.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QString(saved).replace(" saved:", " reset:")));
        plugin.resetPluginSettings();
        m_login.editSettings = true;

        QCOMPARE(readAll(tesmira::settingsFilePath()), before);
        // The same call with the right restored does delete the file, so the refusal above was due
        // to the right alone.
        plugin.resetPluginSettings();
        QVERIFY(!QFile::exists(tesmira::settingsFilePath()));
    }

    // Both entry points, the QtAV frame and the matrix, must answer an unusable frame with one
    // diameter and one Doppler result. These carry the frame's timestamp, no contour and FLT_MAX
    // as the diameter, the value that stands for "not measured".
    void invalidFrameStillPublishes()
    {
        LMVTesmira plugin;
        QSignalSpy diameter(&plugin, &LMVTesmira::diameterReady);
        QSignalSpy doppler(&plugin, &LMVTesmira::dopplerReady);
        QtAV::VideoFrame invalid;
        invalid.setTimestamp(3.25);
        QTest::ignoreMessage(QtDebugMsg, "Unable to convert frame");
        plugin.onFrameReceived(invalid);
        QCOMPARE(diameter.count(), 1);
        QCOMPARE(doppler.count(), 1);
        const QVariantMap d = diameter.at(0).at(0).toMap();
        QCOMPARE(d.value("timestamp").toDouble(), 3.25);
        QVERIFY(d.value("contour1").toList().isEmpty());
        QCOMPARE(d.value("currDiameter").toFloat(), FLT_MAX);
        QCOMPARE(doppler.at(0).at(0).toMap().value("timestamp").toDouble(), 3.25);

        // A matrix flagged invalid, likewise.
        const cv::Mat img = syntheticFrame();
        // One registration covers one message, so the second frame needs its own.
        QTest::ignoreMessage(QtDebugMsg, "Unable to convert frame");
        // The image itself is good; only the last argument marks it invalid, which shows that the
        // flag decides and not the pixels.
        plugin.onFrameReceived(img, 1.5, false);
        QCOMPARE(diameter.count(), 2);
        QCOMPARE(doppler.count(), 2);
    }

    // With "ENABLE_PROFILING" each measurement (diameter, then Doppler) is a lap of the profiling
    // manager's timer, so its history fills, and the lap reaches the manager's display values on
    // the manager's thread; without it nothing is timed. The flag is read at every frame.
    void profilingHook()
    {
        SettingsManager::init(this, nullptr);
        ProfilingManager::init(this, nullptr);
        SettingsManager::overrideConfigSettingForTesting(QStringLiteral("ENABLE_PROFILING"), false);
        LMVTesmira plugin;
        plugin.registerProperties(nullptr);
        ROI_Rectangle dopplerRoi;
        placeRoi(dopplerRoi, QPointF(320, 420), 400, 100);
        plugin.setDopplerRoi(&dopplerRoi);
        plugin.setDopplerCalibration(QPointF(100, 1));
        plugin.setEnableDoppler(true);
        plugin.dopplerZeroLineYSet(50.f);
        const cv::Mat img = syntheticFrame();
        double timestamp = 0.04;
        // One plug-in object goes through off, on and off again, so a flag read only once, at
        // construction or at the first frame, would fail a pass.
        for (bool enabled : {false, true, false}) {
            SettingsManager::overrideConfigSettingForTesting(QStringLiteral("ENABLE_PROFILING"), enabled);
            // Empties the history left by the previous pass, so the lap count below belongs to
            // this one frame.
            profilingManager()->clearDeltaTimeHistory();
            QSignalSpy diameterTime(profilingManager(), &ProfilingManager::profileData0Changed);
            QSignalSpy dopplerTime(profilingManager(), &ProfilingManager::profileData1Changed);
            // Measures off the manager's thread, as live frames do. The join directly after keeps
            // the captured references valid and means both laps are finished before anything is
            // read.
            std::thread worker([&] { plugin.onFrameReceived(img, timestamp, true); });
            worker.join();
            timestamp += 0.04;
            // The display values reach the manager's thread through its event loop; without this
            // call the two spies would still count 0 in the enabled pass.
            QCoreApplication::processEvents();
            QCOMPARE(diameterTime.count(), enabled ? 1 : 0);
            QCOMPARE(dopplerTime.count(), enabled ? 1 : 0);
            const QList<qint64> laps = profilingManager()->deltaTimeHistory();
            QCOMPARE(laps.size(), enabled ? 2 : 0);
            if (enabled) {
                QVERIFY(laps.at(0) > 0 && laps.at(1) > 0);
                QCOMPARE(profilingManager()->profileData0(), double(laps.at(0)));
                QCOMPARE(profilingManager()->profileData1(), double(laps.at(1)));
            }
        }
        // Overrides are global to the process and would otherwise reach the cases that follow.
        SettingsManager::clearConfigSettingOverridesForTesting();
    }

    // A QtAV frame of a synthetic vessel is measured: the diameter comes out in millimetres.
    void videoFrameMeasured()
    {
        LMVTesmira plugin;
        ROI_Rectangle roi;
        placeRoi(roi, QPointF(320, 240), 200, 120);
        const cv::Mat img = syntheticFrame();
        // Wraps the matrix's pixels without copying them, with the matrix's own row stride. The
        // copy() below gives the frame memory of its own.
        const QImage image(img.data, img.cols, img.rows, int(img.step[0]), QImage::Format_ARGB32);
        QtAV::VideoFrame frame(image.copy());
        frame.setTimestamp(0.5);
        // The frame comes before the region and the calibration, so the measurement checked below
        // is one that a command makes on the stored frame. The spy is created after setDiameterRoi
        // and therefore counts the calibration's result only.
        plugin.onFrameReceived(frame);
        plugin.setDiameterRoi(&roi);
        QSignalSpy diameter(&plugin, &LMVTesmira::diameterReady);
        plugin.setDiameterCalibration(10.f);
        QCOMPARE(diameter.count(), 1);
        const QVariantMap map = diameter.at(0).at(0).toMap();
        QCOMPARE(map.value("timestamp").toDouble(), 0.5);
        // 40 px at 10 px/mm is 4.0 mm; the tolerance of 0.05 mm is half a pixel.
        QVERIFY2(qAbs(map.value("currDiameter").toDouble() - 4.0) < 0.05, qPrintable(map.value("currDiameter").toString()));
        QCOMPARE(map.value("contour1").toList().size(), 20);
    }

    // Once its screen is gone the module lets go of the frame it stored: a command measures
    // nothing then, and the next frame is measured again.
    void releasedFrameIsGivenBack()
    {
        LMVTesmira plugin;
        ROI_Rectangle roi;
        placeRoi(roi, QPointF(320, 240), 200, 120);
        const cv::Mat img = syntheticFrame();
        // copy() makes this the only owner of its pixels, so isDetached() tells whether somebody
        // else holds a reference. It is false once the plug-in has stored the frame and true again
        // when it has let go.
        const QImage image = QImage(img.data, img.cols, img.rows, int(img.step[0]), QImage::Format_ARGB32).copy();
        plugin.onFrameReceived(QtAV::VideoFrame(image));
        plugin.setDiameterRoi(&roi);
        plugin.setDiameterCalibration(10.f);
        QVERIFY(!image.isDetached()); // the pixels are held by the module
        QVERIFY(qAbs(plugin.diameterResults()->currDiameter() - 4.0f) < 0.05f);

        plugin.releaseScreenData();
        QVERIFY(image.isDetached());
        QSignalSpy diameter(&plugin, &LMVTesmira::diameterReady);
        plugin.setDiameterCalibration(10.f);
        // The command still publishes a result, but one without a diameter.
        QCOMPARE(diameter.count(), 1);
        QCOMPARE(plugin.diameterResults()->currDiameter(), FLT_MAX);

        QtAV::VideoFrame again(image);
        again.setTimestamp(2.0);
        // The region isn't set again: it outlives the release, and a new frame is enough to
        // measure.
        plugin.onFrameReceived(again);
        QVERIFY(qAbs(plugin.diameterResults()->currDiameter() - 4.0f) < 0.05f);
    }

    // Results leave the lock before they are emitted: a handler that calls a command back (as a
    // screen does) must not deadlock on the non-recursive mutex.
    void handlerMayCallBack()
    {
        LMVTesmira plugin;
        int calls = 0;
        // A direct connection runs the handler inside the emit, on the emitting thread's stack. A
        // lock still held there would show as a hang, not as a failed check. Only the first call
        // issues commands, so results they cause can't recurse without end.
        connect(&plugin, &LMVTesmira::diameterReady, &plugin, [&](const QVariantMap&) {
            if (calls++ == 0) {
                plugin.reinitDoppler();
                plugin.setDopplerThreshold(20);
            }
        }, Qt::DirectConnection);
        connect(&plugin, &LMVTesmira::dopplerReady, &plugin, [&](const QVariantMap&) {
            (void)plugin.enableDoppler();
        }, Qt::DirectConnection);
        const cv::Mat img = syntheticFrame();
        plugin.onFrameReceived(img, 0.0, true);
        QCOMPARE(plugin.dopplerThreshold(), 20);
        QVERIFY(calls >= 1);
    }

    void resetProcessing()
    {
        // Both values are moved off their defaults before the spies are created, so the reset has
        // a real change to announce: enabled from true to false, threshold from 40 to 10.
        LMVTesmira plugin;
        plugin.setEnableDoppler(true);
        plugin.setDopplerThreshold(40);
        QSignalSpy enabled(&plugin, &LMVTesmira::enableDopplerChanged);
        QSignalSpy threshold(&plugin, &LMVTesmira::dopplerThresholdChanged);
        QSignalSpy diameter(&plugin, &LMVTesmira::diameterReady);
        plugin.resetProcessing(QString("FMD"));
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(threshold.count(), 1);
        QCOMPARE(diameter.count(), 0); // the next frame publishes
        QVERIFY(!plugin.enableDoppler());
        QCOMPARE(plugin.dopplerThreshold(), 10);
        QCOMPARE(plugin.diameterResults()->currDiameter(), FLT_MAX);
    }

    // Frames from a worker thread while the GUI thread calls every command; the ROI item is moved
    // on the GUI thread only.
    void workerFramesWhileGuiCommands()
    {
        LMVTesmira plugin;
        ROI_Rectangle roi;
        ROI_Rectangle dopplerRoi;
        placeRoi(roi, QPointF(320, 240), 200, 120);
        placeRoi(dopplerRoi, QPointF(320, 420), 400, 100);
        plugin.setDiameterCalibration(10.f);
        plugin.setDiameterRoi(&roi);

        const cv::Mat img = syntheticFrame();
        const QImage image = QImage(img.data, img.cols, img.rows, int(img.step[0]), QImage::Format_ARGB32).copy();
        // The direct handlers below run on whichever thread emits, the worker for frames and the
        // GUI thread for commands, hence atomics.
        std::atomic<int> diameterMaps{0}, dopplerMaps{0};
        std::atomic<bool> itemTouchedOffGui{false};
        QThread* gui = QThread::currentThread();
        connect(&plugin, &LMVTesmira::diameterReady, &plugin, [&](const QVariantMap&) { ++diameterMaps; },
                Qt::DirectConnection);
        connect(&plugin, &LMVTesmira::dopplerReady, &plugin, [&](const QVariantMap&) { ++dopplerMaps; },
                Qt::DirectConnection);
        // Being direct, this handler runs on the thread that changed the item, so a single change
        // made by the worker sets the flag.
        connect(&roi, &AbstractROI::roiChanged, &roi, [&]() {
            if (QThread::currentThread() != gui)
                itemTouchedOffGui = true;
        }, Qt::DirectConnection);

        constexpr int Frames = 300;
        std::atomic<bool> done{false};
        std::thread worker([&]() {
            for (int i = 0; i < Frames; ++i) {
                // Alternates the two entry points. The matrix frames are the even ones, and of
                // these every multiple of 18 (0, 18, up to 288) is passed as invalid, 17 of the
                // 300. They count too, since an invalid frame still publishes.
                if (i % 2) {
                    QtAV::VideoFrame vf(image);
                    vf.setTimestamp(i / 25.0);
                    plugin.onFrameReceived(vf);
                } else {
                    plugin.onFrameReceived(img, i / 25.0, i % 9 != 0);
                }
            }
            done = true;
        });
        int commands = 0;
        while (!done) {
            switch (commands % 12) {
            case 0: plugin.setDiameterCalibration(9.f + float(commands % 3)); break;
            case 1: plugin.setDiameterRoi(&roi); break;
            case 2: plugin.autoSetDiameterROI(&roi); break;
            case 3: plugin.reinitDiameter(); break;
            case 4: plugin.setDopplerRoi(&dopplerRoi); break;
            case 5: plugin.setDopplerCalibration(QPointF(100, 1)); break;
            // This case is reached at commands 6, 18, 30, 42 and 54, giving thresholds 11, 23, 5,
            // 17 and 29 before the sequence repeats.
            case 6: plugin.setDopplerThreshold(5 + commands % 30); break;
            case 7: plugin.setEnableDoppler(commands % 2); break;
            case 8: plugin.dopplerZeroLineMoveDown(); break;
            case 9: plugin.dopplerZeroLineMoveUp(); break;
            case 10: plugin.dopplerZeroLineYSet(20.f); break;
            case 11:
                // True on one in four visits to this case: command 11 resets everything, while 23,
                // 35 and 47 restart the Doppler only.
                if (commands % 48 == 11)
                    plugin.resetProcessing();
                else
                    plugin.reinitDoppler();
                break;
            }
            ++commands;
            // Delivers what the worker queued for the GUI thread between commands, so such work is
            // mixed with them instead of piling up until the end.
            QCoreApplication::processEvents();
        }
        // The worker uses locals of this function, so it must have ended before they go; the last
        // events are handled after that, and only then are the counters read.
        worker.join();
        QCoreApplication::processEvents();
        QVERIFY(commands > 0);
        QVERIFY(!itemTouchedOffGui);
        // At least one result for each frame; there may be more, because commands publish results
        // of their own.
        QVERIFY(diameterMaps >= Frames);
        QVERIFY(dopplerMaps >= Frames);
    }
};

// Creates a GUI application and runs the cases on its thread, which the region items and the
// thread comparison above rely on.
QTEST_MAIN(TestTesmiraPlugin)
#include "tst_tesmira_plugin.moc"
