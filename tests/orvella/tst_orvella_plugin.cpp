// The carotid plug-in object: its tables (document types, files, screens, magics), its settings
// file, its processing parameters and the distension window.

#include "CarotidDistension.h"
#include "CarotidDocumentTypes.h"
#include "CarotidRoi.h"
#include "LMVFolders.h"
#include "LMVOrvella.h"
#include "LoggedOperator.h"
#include "OrvellaSettings.h"
#include "ROI_Rectangle.h"
#include "StudyDocument.h"
#include "SyntheticBMode.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <opencv2/core.hpp>

#include <thread>

Q_DECLARE_METATYPE(std::vector<float>)

namespace {
struct ExpectedPair {
    int frame;
    float localMin, timeLocalMin, localMax, timeLocalMax;
};
// The plug-in set to measure the synthetic walls: the ROI over them at 10 px/mm, for `type`.
void aimAtWalls(LMVOrvella& plugin, ROI_Rectangle& roi, const BModeWalls& walls, const QString& type)
{
    roi.setSize(QSizeF(walls.width, walls.height));
    roi.setData(QPointF(100, 100), QPointF(100, 120), 0.0);
    plugin.resetProcessing(type);
    plugin.setDiameterCalibration(10.f);
    plugin.setDiameterRoi(&roi);
}

// A frame whose far wall has its intima only left of column 160: a region there finds a far IMT
// (0.8 mm, as thick as the near wall), a region right of it only the far MA line. The near wall
// runs across and moves with the frame.
constexpr int SplitWidth = 320, SplitHeight = 260, SplitFrames = 30;
std::vector<uint32_t> farIntimaOnTheLeft(int frame)
{
    BModeWalls w;
    w.width = SplitWidth;
    w.height = SplitHeight;
    w.nearMA = 70 - 3 * std::sin(frame * 0.4);
    w.nearLI = w.nearMA + 8;
    w.farLI = 170;
    w.farMA = 178;
    w.noise = 3;
    w.seed = uint32_t(frame + 1);
    std::vector<uint32_t> pixels = makeBMode(w);
    w.farLIEdge = false;
    const std::vector<uint32_t> right = makeBMode(w);
    for (int y = 0; y < SplitHeight; ++y)
        std::copy(right.begin() + y * SplitWidth + SplitWidth / 2, right.begin() + (y + 1) * SplitWidth,
                  pixels.begin() + y * SplitWidth + SplitWidth / 2);
    return pixels;
}

// Frame `frame`; -1: frame 0 with the far intima right across.
void feed(LMVOrvella& plugin, int frame)
{
    std::vector<uint32_t> pixels = farIntimaOnTheLeft(std::max(frame, 0));
    if (frame < 0) {
        BModeWalls w;
        w.width = SplitWidth;
        w.height = SplitHeight;
        w.nearMA = 70;
        w.nearLI = 78;
        w.farLI = 170;
        w.farMA = 178;
        w.noise = 3;
        pixels = makeBMode(w);
    }
    // The plug-in keeps the frame to measure it again: a copy that owns its pixels.
    const cv::Mat mat = cv::Mat(SplitHeight, SplitWidth, CV_8UC4, pixels.data()).clone();
    plugin.onFrameReceived(mat, std::max(frame, 0) / 25.0, true);
}

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Two published maps equal to the bit (centres that are not numbers count as equal).
QString mapDifference(const QVariantMap& a, const QVariantMap& b)
{
    for (const char* key : {"diameter", "imt", "imtMax", "imtMin", "imtStd", "angle", "localMin", "localMax",
                            "timeLocalMin", "timeLocalMax", "timestamp"})
        if (!sameNumber(a.value(key).toDouble(), b.value(key).toDouble()))
            return QStringLiteral("%1: %2 against %3").arg(key).arg(a.value(key).toDouble(), 0, 'g', 9)
                .arg(b.value(key).toDouble(), 0, 'g', 9);
    for (const char* key : {"fwCentral", "nwCentral"}) {
        const QPointF p = a.value(key).toPointF(), q = b.value(key).toPointF();
        if (!sameNumber(p.x(), q.x()) || !sameNumber(p.y(), q.y()))
            return QString::fromLatin1(key);
    }
    for (const char* key : {"contourLI", "contourMA", "isValidFrame", "diameterValid", "distensibilityAvailable"})
        if (a.value(key) != b.value(key))
            return QString::fromLatin1(key);
    return QString();
}

} // namespace
Q_DECLARE_METATYPE(std::vector<ExpectedPair>)

class TestOrvellaPlugin : public QObject {
    Q_OBJECT

    LoggedOperator m_login; // may edit settings, unless a case withdraws it

private slots:
    void initTestCase();
    void identity();
    void documentTypesPerExtension_data();
    void documentTypesPerExtension();
    void filesPerModality_data();
    void filesPerModality();
    void screens_data();
    void screens();
    void factory_data();
    void factory();
    void settingsFile();
    void damagedSettingsFile();
    void settingsNeedTheRight();
    void thresholdClamp_data();
    void thresholdClamp();
    void windowLengths_data();
    void windowLengths();
    void distensionSeries_data();
    void distensionSeries();
    void resetRestoresFirstStart();
    void invalidFrames_data();
    void invalidFrames();
    void noFrameRateNoPairs();
    void sameSetupSameResults_data();
    void sameSetupSameResults();
    void resultsCarryTheirSetup_data();
    void resultsCarryTheirSetup();
    void sensitivityReadAsItDetects();
};

// The program makes the data folder at start; the settings file lives there.
void TestOrvellaPlugin::initTestCase()
{
    QVERIFY(QDir().mkpath(storage::appDataLocation()));
}

void TestOrvellaPlugin::identity()
{
    LMVOrvella plugin;
    QCOMPARE(plugin.getPluginUUID(), QUuid(QStringLiteral("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}")));
    QCOMPARE(plugin.getPluginCode(), QStringLiteral("Orvella_4"));
    QCOMPARE(plugin.getPluginName(), QStringLiteral("Orvella"));
    QCOMPARE(plugin.getPluginType(), QStringLiteral("Orvella"));
    QCOMPARE(plugin.getPluginColor(), QStringLiteral("#FFB10000"));
    QCOMPARE(plugin.getPluginVersionNumber(), QStringLiteral("4.0"));
    QCOMPARE(plugin.getPluginStudyExtension(), QStringLiteral("car"));
    QVERIFY(plugin.exportStudyReportAvailable());
    QVERIFY(!plugin.getPluginDashboardIcon().isNull());
    QCOMPARE(plugin.getPluginModalities(), (QStringList{"Cineloop", "SingleImage"}));
    QCOMPARE(plugin.getPluginModalitiesFriendlyNames(), (QStringList{"Cineloop", "Single Image"}));
    QCOMPARE(plugin.getPluginDocumentTypes(), (QStringList{"StiffnessAndIMT", "IMT", "Plaque"}));
    QCOMPARE(plugin.getPluginDocumentFriendlyTypes(), (QStringList{"Stiffness and IMT", "IMT", "Plaque"}));
    QCOMPARE(plugin.modalityCarotidCineloop(), QStringLiteral("StiffnessAndIMT"));
    QCOMPARE(plugin.modalityCarotidSingleImage(), QStringLiteral("IMT"));
    QCOMPARE(plugin.documentTypeCarotidVideo(), QStringLiteral("StiffnessAndIMT"));
    QCOMPARE(plugin.documentTypeCarotidImage(), QStringLiteral("IMT"));
    QCOMPARE(plugin.documentTypeCarotidPlaques(), QStringLiteral("Plaque"));
    // The limits the screens read.
    QCOMPARE(plugin.property("diameterCalibrationMin").toDouble(), 1.0);
    QCOMPARE(plugin.property("diameterCalibrationMax").toDouble(), 100.0);
    QCOMPARE(plugin.property("diameterRoiMinWidth").toInt(), 40);
    QCOMPARE(plugin.property("diameterRoiMaxHeight").toInt(), 400);
    QCOMPARE(plugin.property("systolicPressureMinValue").toInt(), 70);
    QCOMPARE(plugin.property("diastolicPressureMaxValue").toInt(), 120);
}

void TestOrvellaPlugin::documentTypesPerExtension_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("png") << "png" << QStringList{"IMT", "Plaque"};
    QTest::newRow("TIFF") << "TIFF" << QStringList{"IMT", "Plaque"};
    QTest::newRow("none") << "" << QStringList{"StiffnessAndIMT"};
    QTest::newRow("mov") << "mov" << QStringList{"StiffnessAndIMT"};
    QTest::newRow("Dcm") << "Dcm" << QStringList{"StiffnessAndIMT"};
    QTest::newRow("gif") << "gif" << QStringList{};
    QTest::newRow("mpg") << "mpg" << QStringList{};
}

void TestOrvellaPlugin::documentTypesPerExtension()
{
    QFETCH(QString, ext);
    QFETCH(QStringList, types);
    LMVOrvella plugin;
    QCOMPARE(plugin.getPluginDocumentTypes(ext), types);
}

void TestOrvellaPlugin::filesPerModality_data()
{
    QTest::addColumn<QString>("modality");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("images");
    QTest::addColumn<QString>("probeExt");
    QTest::addColumn<QStringList>("modalitiesOfProbe");
    QTest::newRow("Cineloop") << "Cineloop" << QStringList{"MP4", "AVI", "DCM", "", "MOV"} << false << "avi"
                              << QStringList{"Cineloop", "SingleImage"};
    QTest::newRow("SingleImage") << "SingleImage"
                                 << QStringList{"PNG", "JPG", "JPEG", "BMP", "TIF", "TIFF", "MP4", "AVI", "MOV",
                                                "DCM", ""}
                                 << true << "jpeg" << QStringList{"SingleImage"};
    QTest::newRow("other") << "Doppler" << QStringList{} << false << "gif" << QStringList{};
}

void TestOrvellaPlugin::filesPerModality()
{
    QFETCH(QString, modality);
    QFETCH(QStringList, files);
    QFETCH(bool, images);
    QFETCH(QString, probeExt);
    QFETCH(QStringList, modalitiesOfProbe);
    LMVOrvella plugin;
    QCOMPARE(plugin.getModalitySupportedFiles(modality), files);
    QCOMPARE(plugin.modalitySupportsImages(modality), images);
    QCOMPARE(plugin.getPluginModalities(probeExt), modalitiesOfProbe);
}

void TestOrvellaPlugin::screens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    const QString dir = QStringLiteral("qrc:/LMV_Orvella/qml/");
    QTest::newRow("offline") << "offline" << "Cineloop" << dir + "LMV_CAR_Analysis_Cineloop_Offline.qml";
    QTest::newRow("live") << "live" << "SingleImage" << dir + "LMV_CAR_Analysis_SingleImage_Online.qml";
    QTest::newRow("review") << "review" << "Plaque" << dir + "LMV_CAR_Review_Plaque.qml";
    // Names from outside that are not the module's own make no screen path.
    QTest::newRow("foreign modality") << "offline" << "../../../tmp/x" << QString();
    QTest::newRow("document as modality") << "live" << "IMT" << QString();
    QTest::newRow("modality as document") << "review" << "Cineloop" << QString();
    QTest::newRow("empty") << "review" << "" << QString();
}

void TestOrvellaPlugin::screens()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, file);
    LMVOrvella plugin;
    if (file.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^LMVOrvella: no screen for"));
    const QString got = kind == "offline" ? plugin.getPluginAnalysisQMLFile(name)
                        : kind == "live"  ? plugin.getPluginLiveAnalysisQMLFile(name)
                                          : plugin.getPluginReviewQMLFile(name);
    QCOMPARE(got, file);
    QCOMPARE(plugin.getPluginSettingsQMLFile(), QStringLiteral("qrc:/LMV_Orvella/qml/LMV_Orvella_Settings.qml"));
    QVERIFY(QFile::exists(QStringLiteral(":/LMV_Orvella/qml/LMV_Orvella_Settings.qml")));
}

void TestOrvellaPlugin::factory_data()
{
    QTest::addColumn<uint>("magic");
    QTest::addColumn<QString>("type");
    QTest::newRow("stiffness") << 0x1502BA35u << "StiffnessAndIMT";
    QTest::newRow("imt") << 0x1502BA36u << "IMT";
    QTest::newRow("plaque") << 0x1502BA40u << "Plaque";
    QTest::newRow("fmd document") << 0x5DDE6BC4u << QString();
    QTest::newRow("zero") << 0u << QString();
}

// The factory makes the document of each carotid type and magic, nothing for others.
void TestOrvellaPlugin::factory()
{
    QFETCH(uint, magic);
    QFETCH(QString, type);
    LMVOrvella plugin;
    QCOMPARE(orvella::documentTypeOfMagic(magic), type);
    QScopedPointer<StudyDocument> byMagic(plugin.createPluginStudyDocument(magic));
    QCOMPARE(byMagic.isNull(), type.isEmpty());
    if (!type.isEmpty()) {
        QScopedPointer<StudyDocument> byType(plugin.createPluginStudyDocument(type));
        QVERIFY(byType);
        QCOMPARE(byType->getDocumentType(), type);
        QCOMPARE(byType->getClassMagic(), magic);
        QCOMPARE(byMagic->getDocumentType(), type);
    }
    QTest::ignoreMessage(QtDebugMsg,
                         "LMVOrvella::createPluginStudyDocument()\nERROR: unrecognized document type: FMD");
    QVERIFY(!plugin.createPluginStudyDocument(QStringLiteral("FMD")));
}

void TestOrvellaPlugin::settingsFile()
{
    LMVOrvella plugin;
    const QString path = orvella::settingsFilePath(plugin.getPluginCode());
    QVERIFY(path.endsWith(QStringLiteral("/Orvella_4.cfg")));
    QVERIFY(path.startsWith(qEnvironmentVariable("XDG_DATA_HOME")) || qEnvironmentVariableIsEmpty("XDG_DATA_HOME"));
    plugin.resetPluginSettings();

    const QVariantMap defaults{{"version", "4.0"},
                               {"plugin", "Orvella_4"},
                               {"grayLevelNormalization", false},
                               {"bmodeRoiWidth", 10},
                               {"bmodeRoiHeight", 10}};
    QCOMPARE(plugin.getPluginSettings(), defaults);
    QVERIFY(!QFile::exists(path)); // reading writes nothing

    // A file of an older release holding one key: that value, the other defaults, the version.
    QVERIFY(plugin.setPluginSettings({{"bmodeRoiWidth", 12}}));
    QVariantMap expected = defaults;
    expected["bmodeRoiWidth"] = 12;
    QCOMPARE(plugin.getPluginSettings(), expected);

    // Values edited on the page keep their decimals and their own version text.
    QVariantMap edited = expected;
    edited["bmodeRoiHeight"] = 7.5;
    edited["version"] = "3.9";
    QVERIFY(plugin.setPluginSettings(edited));
    QCOMPARE(plugin.getPluginSettings(), edited);

    plugin.resetPluginSettings();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(plugin.getPluginSettings(), defaults);
}

void TestOrvellaPlugin::damagedSettingsFile()
{
    LMVOrvella plugin;
    const QString path = orvella::settingsFilePath(plugin.getPluginCode());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x00\x00\x00\x05garbage", 11);
    file.close();
    QCOMPARE(plugin.getPluginSettings(), orvella::defaultSettings(plugin.getPluginCode()));
    QVERIFY(QFile::exists(path)); // left as found
    plugin.resetPluginSettings();
}

// An operator without the right to edit settings (a reader) changes none, whatever the page asks.
void TestOrvellaPlugin::settingsNeedTheRight()
{
    LMVOrvella plugin;
    const QString path = orvella::settingsFilePath(plugin.getPluginCode());
    QVERIFY(plugin.setPluginSettings({{"bmodeRoiWidth", 12}}));
    const QByteArray before = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!before.isEmpty());

    m_login.editSettings = false;
    const QString saved = QStringLiteral("Settings of %1 not saved: the logged operator may not edit settings")
                              .arg(plugin.getPluginName());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(saved));
    QVERIFY(!plugin.setPluginSettings({{"bmodeRoiWidth", 15}}));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString(saved).replace(" saved:", " reset:")));
    plugin.resetPluginSettings();
    m_login.loggedIn = false;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(saved));
    QVERIFY(!plugin.setPluginSettings({{"bmodeRoiWidth", 15}}));
    m_login.loggedIn = m_login.editSettings = true;

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(plugin.getPluginSettings().value("bmodeRoiWidth").toInt(), 12);
    plugin.resetPluginSettings();
    QVERIFY(!QFile::exists(path));
}

void TestOrvellaPlugin::thresholdClamp_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("emitted");
    QTest::newRow("0") << 0 << 1 << 1;
    QTest::newRow("-5") << -5 << 1 << 1;
    QTest::newRow("250") << 250 << 100 << 1;
    QTest::newRow("70") << 70 << 70 << 1;
    QTest::newRow("equal") << 50 << 50 << 0;
}

void TestOrvellaPlugin::thresholdClamp()
{
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(int, emitted);
    LMVOrvella plugin;
    QCOMPARE(plugin.imtThreshold(), 50);
    QSignalSpy changed(&plugin, &LMVOrvella::imtThresholdChanged);
    QSignalSpy results(&plugin, &LMVOrvella::diameterReady);
    plugin.setProperty("imtThreshold", value);
    QCOMPARE(plugin.imtThreshold(), stored);
    QCOMPARE(changed.count(), emitted);
    QCOMPARE(results.count(), emitted); // a change re-measures the stored frame
    // The ratios of the threshold stored; those of the start are the default threshold's.
    CarotidWallDetection ratios;
    ratios.algoSetEdgeRatios(stored);
    QCOMPARE(plugin.firstEdgeRatios(),
             std::make_pair(ratios.nearWallParams.firstEdgeRatio, ratios.farWallParams.firstEdgeRatio));
    if (!emitted)
        QCOMPARE(plugin.firstEdgeRatios(), std::make_pair(0.95f, 0.4f));
}

void TestOrvellaPlugin::windowLengths_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<unsigned>("length");
    QTest::newRow("25") << 25.0 << 22u;
    QTest::newRow("30") << 30.0 << 27u;
    QTest::newRow("29.97") << 29.97 << 26u;
    QTest::newRow("54") << 54.0 << 48u;
    QTest::newRow("55") << 55.0 << 49u;
    QTest::newRow("120") << 120.0 << 49u;
    QTest::newRow("unset") << -1.0 << 0u;
    QTest::newRow("zero") << 0.0 << 0u;
    QTest::newRow("nan") << double(NAN) << 0u;
}

void TestOrvellaPlugin::windowLengths()
{
    QFETCH(double, fps);
    QFETCH(unsigned, length);
    QCOMPARE(CarotidDistension::windowLength(fps), length);
    LMVOrvella plugin;
    QSignalSpy changed(&plugin, &LMVOrvella::fpsChanged);
    plugin.setProperty("fps", fps);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(plugin.distensionState().distensionWindow, length);
}

void TestOrvellaPlugin::distensionSeries_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<std::vector<float>>("series");
    QTest::addColumn<std::vector<ExpectedPair>>("pairs");
    // At 10 fps the window holds 9 diameters; a minimum is taken when it is the 5th newest.
    QTest::newRow("one beat") << 10.0 << std::vector<float>{5, 4, 3, 2, 3, 6, 7, 5, 4, 4, 5}
                              << std::vector<ExpectedPair>{{7, 2.f, 0.3f, 7.f, 0.6f}};
    QTest::newRow("equal minima: the later one") << 10.0 << std::vector<float>{5, 4, 2, 2, 3, 6, 7, 5, 4}
                                                 << std::vector<ExpectedPair>{{7, 2.f, 0.3f, 7.f, 0.6f}};
    QTest::newRow("maximum still rising") << 10.0 << std::vector<float>{5, 4, 3, 2, 3, 4, 5, 8, 9, 9}
                                          << std::vector<ExpectedPair>{};
    QTest::newRow("two beats") << 10.0
                               << std::vector<float>{6, 5, 4, 5, 8, 7, 6, 5, 3, 4, 9, 8, 7, 6, 6, 6}
                               << std::vector<ExpectedPair>{{6, 4.f, 0.2f, 8.f, 0.4f},
                                                            {12, 3.f, 0.8f, 9.f, 1.0f}};
    QTest::newRow("constant") << 25.0 << std::vector<float>(60, 6.5f) << std::vector<ExpectedPair>{};
    QTest::newRow("no frame rate") << -1.0 << std::vector<float>{5, 4, 3, 2, 3, 6, 7, 5, 4, 4, 5}
                                   << std::vector<ExpectedPair>{};
    // A missing diameter after the minimum is no maximum.
    const float null = OrvellaNull;
    QTest::newRow("missing diameters") << 10.0 << std::vector<float>{5, 4, 3, 2, 3, null, 6, null, 4}
                                       << std::vector<ExpectedPair>{{7, 2.f, 0.3f, 6.f, 0.6f}};
}

void TestOrvellaPlugin::distensionSeries()
{
    QFETCH(double, fps);
    QFETCH(std::vector<float>, series);
    QFETCH(std::vector<ExpectedPair>, pairs);
    CarotidDistension d;
    d.algoDistensioInit(fps);
    std::vector<ExpectedPair> got;
    for (size_t i = 0; i < series.size(); ++i) {
        d.algoDistensionProcess(series[i], float(i) * 0.1f);
        const DistensionPeak& p = d.distensionPeak;
        if (p.available)
            got.push_back({int(i), p.localMin, p.timeLocalMin, p.localMax, p.timeLocalMax});
    }
    QCOMPARE(got.size(), pairs.size());
    for (size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].frame, pairs[i].frame);
        QCOMPARE(got[i].localMin, pairs[i].localMin);
        QCOMPARE(got[i].timeLocalMin, float(pairs[i].timeLocalMin));
        QCOMPARE(got[i].localMax, pairs[i].localMax);
        QCOMPARE(got[i].timeLocalMax, float(pairs[i].timeLocalMax));
    }
}

// A new analysis starts as the first one did, whatever threshold the previous one used.
void TestOrvellaPlugin::resetRestoresFirstStart()
{
    LMVOrvella plugin;
    ROI_Rectangle roi;
    roi.setSize(QSizeF(200, 200));
    roi.setData(QPointF(100, 100), QPointF(100, 120), 0.0);
    plugin.setDiameterRoi(&roi);
    plugin.setDiameterCalibration(10.f);
    plugin.setFps(25.0);
    plugin.setImtThreshold(80);
    const LMVOrvella fresh;
    QVERIFY(plugin.firstEdgeRatios() != fresh.firstEdgeRatios());

    QSignalSpy changed(&plugin, &LMVOrvella::imtThresholdChanged);
    QSignalSpy fps(&plugin, &LMVOrvella::fpsChanged);
    plugin.resetProcessing(plugin.documentTypeCarotidPlaques());
    QCOMPARE(plugin.imtThreshold(), 50);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(fps.count(), 0);
    QCOMPARE(plugin.fps(), -1.0);
    QCOMPARE(plugin.firstEdgeRatios(), fresh.firstEdgeRatios());
    QCOMPARE(plugin.algorithmCalibration(), 0.f);
    QVERIFY(plugin.isSingleImageMode());
    QCOMPARE(plugin.distensionState().distensionWindow, 0u);
    QCOMPARE(roi.roiWidth(), 0.0); // the item was reset
    QCOMPARE(plugin.carotidResults()->diameter(), OrvellaNull);

    plugin.resetProcessing(plugin.modalityCarotidCineloop());
    QVERIFY(!plugin.isSingleImageMode());
}

void TestOrvellaPlugin::invalidFrames_data()
{
    QTest::addColumn<bool>("videoFrame");
    QTest::addColumn<QString>("how");
    QTest::newRow("frame marked invalid") << false << "flag";
    QTest::newRow("matrix of 3 bytes per pixel") << false << "rgb";
    QTest::newRow("empty matrix") << false << "empty";
    QTest::newRow("invalid player frame") << true << "null";
    QTest::newRow("player frame not 32-bit") << true << "yuv";
}

// A frame measured well, then the same scene given as an invalid frame: the second map says so
// and holds null values.
void TestOrvellaPlugin::invalidFrames()
{
    QFETCH(bool, videoFrame);
    QFETCH(QString, how);
    BModeWalls walls;
    const std::vector<uint32_t> pixels = makeBMode(walls);
    const cv::Mat good(walls.height, walls.width, CV_8UC4, const_cast<uint32_t*>(pixels.data()));

    LMVOrvella plugin;
    ROI_Rectangle roi;
    aimAtWalls(plugin, roi, walls, plugin.documentTypeCarotidImage());
    QSignalSpy spy(&plugin, &LMVOrvella::diameterReady);
    plugin.onFrameReceived(good, 1.5, true);
    QCOMPARE(spy.count(), 1);
    QVariantMap map = spy.takeFirst().at(0).toMap();
    QCOMPARE(map.size(), 20);
    QVERIFY(map.value("isValidFrame").toBool());
    QVERIFY(map.value("diameterValid").toBool());
    QCOMPARE(map.value("diameter").toFloat(), 7.8f);
    QCOMPARE(map.value("imt").toFloat(), 0.8f);
    QCOMPARE(map.value("timestamp").toDouble(), 1.5);
    QCOMPARE(map.value("contourMA").toList().size(), 68);
    QCOMPARE(map.value("fwCentral").toPointF(), QPointF(100, 138));

    QTest::ignoreMessage(QtDebugMsg, "Unable to convert frame");
    if (!videoFrame) {
        cv::Mat bad;
        if (how == "flag")
            bad = good;
        else if (how == "rgb")
            bad = cv::Mat(walls.height, walls.width, CV_8UC3, cv::Scalar(0, 128, 0));
        plugin.onFrameReceived(bad, 1.54, how != "flag");
    } else {
        QtAV::VideoFrame bad;
        if (how == "yuv")
            bad = QtAV::VideoFrame(walls.width, walls.height, QtAV::VideoFormat(QtAV::VideoFormat::Format_YUV420P));
        bad.setTimestamp(1.54);
        plugin.onFrameReceived(bad);
    }
    QCOMPARE(spy.count(), 1);
    map = spy.takeFirst().at(0).toMap();
    QVERIFY(!map.value("isValidFrame").toBool());
    QVERIFY(!map.value("diameterValid").toBool());
    for (const char* key : {"diameter", "imt", "imtMax", "imtMin", "imtStd"})
        QCOMPARE(map.value(key).toFloat(), OrvellaNull);
    QVERIFY(map.value("contourLI").toList().isEmpty());
    QVERIFY(map.value("contourMA").toList().isEmpty());
    QVERIFY(!map.value("distensibilityAvailable").toBool());
    QVERIFY(!plugin.carotidResults()->isValidFrame());
}

void TestOrvellaPlugin::noFrameRateNoPairs()
{
    BModeWalls walls;
    LMVOrvella plugin;
    ROI_Rectangle roi;
    aimAtWalls(plugin, roi, walls, plugin.modalityCarotidCineloop());
    QSignalSpy spy(&plugin, &LMVOrvella::diameterReady);
    for (int i = 0; i < 60; ++i) {
        walls.nearMA = 60 - 3 * std::sin(i * 0.25);
        walls.nearLI = walls.nearMA + 8;
        const std::vector<uint32_t> pixels = makeBMode(walls);
        const cv::Mat mat(walls.height, walls.width, CV_8UC4, const_cast<uint32_t*>(pixels.data()));
        plugin.onFrameReceived(mat, i / 25.0, true);
    }
    QCOMPARE(spy.count(), 60);
    for (const QList<QVariant>& args : spy)
        QVERIFY(!args.at(0).toMap().value("distensibilityAvailable").toBool());
}

void TestOrvellaPlugin::sameSetupSameResults_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("priorCentreX"); // the region measured first (the final one: 240)
    QTest::addColumn<float>("priorCalibration"); // the final one: 10
    QTest::addColumn<int>("priorThreshold");
    QTest::addColumn<int>("priorFrames");      // frames recorded in the first setup; -1: one
                                               // frame with the far intima right across
    QTest::addColumn<int>("threshold");        // the final one (50: the start's, set by nothing
                                               // in the run straight with the final setup)
    const QString video = QStringLiteral("StiffnessAndIMT"), still = QStringLiteral("IMT");
    for (const QString& type : {video, still}) {
        const char* mode = type == video ? "cine-loop" : "single image";
        QTest::addRow("%s: a region finding a far IMT on the paused frame", mode) << type << 80.0 << 10.f << 60 << 0 << 60;
        QTest::addRow("%s: that region at another threshold", mode) << type << 80.0 << 10.f << 75 << 0 << 60;
        QTest::addRow("%s: that region at another calibration", mode) << type << 80.0 << 12.5f << 60 << 0 << 60;
        QTest::addRow("%s: the final region at another threshold", mode) << type << 240.0 << 10.f << 75 << 0 << 60;
        QTest::addRow("%s: a recording in that region", mode) << type << 80.0 << 10.f << 60 << 12 << 60;
        QTest::addRow("%s: the final region on a frame with a far IMT", mode) << type << 240.0 << 10.f << 60 << -1 << 60;
        QTest::addRow("%s: the threshold moved away and back", mode) << type << 240.0 << 10.f << 60 << 0 << 50;
        QTest::addRow("%s: that region, the threshold moved away and back", mode) << type << 80.0 << 10.f << 30 << 0 << 50;
    }
}

// The same frames measured with the same final region, calibration and threshold give the same
// numbers to the bit, whatever regions were measured before on the paused frame; the recording's
// series is the wall detection's own run started afresh on those frames. The region measured first
// finds a far IMT on the paused frame, where the final one finds only the far MA line: a far IMT
// kept from it would steer the final region's near-wall checks.
void TestOrvellaPlugin::sameSetupSameResults()
{
    QFETCH(QString, type);
    QFETCH(double, priorCentreX);
    QFETCH(float, priorCalibration);
    QFETCH(int, priorThreshold);
    QFETCH(int, priorFrames);
    QFETCH(int, threshold);
    const QSizeF size(140, 180);
    const double centreX = 240, centreY = 124;
    const float calibration = 10.f;

    // Set up with the first region, calibration and threshold (or straight with the final ones),
    // then the final ones; the paused frame (frame 0) measured with each; then a recording.
    float priorImt = 0.f;
    auto run = [&](bool withPrior) {
        LMVOrvella plugin;
        ROI_Rectangle roi;
        roi.setSize(QSizeF(SplitWidth, SplitHeight));
        plugin.resetProcessing(type);
        plugin.setFps(25.0);
        feed(plugin, 0);
        QSignalSpy spy(&plugin, &LMVOrvella::diameterReady);
        plugin.setDiameterCalibration(withPrior ? priorCalibration : calibration);
        plugin.setImtThreshold(withPrior ? priorThreshold : threshold);
        roi.setData(QPointF(withPrior ? priorCentreX : centreX, centreY), QPointF(size.width(), size.height()), 0.0);
        plugin.setDiameterRoi(&roi);
        if (withPrior) {
            priorImt = spy.last().at(0).toMap().value("imt").toFloat();
            if (priorFrames > 0) {
                plugin.restartDiameter();
                for (int f = 0; f < priorFrames; ++f)
                    feed(plugin, f);
            } else if (priorFrames < 0) {
                feed(plugin, -1);
                priorImt = spy.last().at(0).toMap().value("imt").toFloat();
            }
            if (priorFrames != 0)
                feed(plugin, 0);
            // What changes is handed over, as the screens do.
            if (priorCalibration != calibration)
                plugin.setDiameterCalibration(calibration);
            plugin.setImtThreshold(threshold);
            roi.setData(QPointF(centreX, centreY), QPointF(size.width(), size.height()), 0.0);
            plugin.setDiameterRoi(&roi);
        }
        spy.clear();
        plugin.setDiameterRoi(); // the same region handed over again
        plugin.restartDiameter();
        for (int f = 0; f < SplitFrames; ++f)
            feed(plugin, f);
        QVector<QVariantMap> maps;
        for (const QList<QVariant>& args : spy)
            maps.append(args.at(0).toMap());
        return std::make_pair(maps, CarotidRoiState::of(roi).values());
    };

    const auto fresh = run(false);
    const auto reused = run(true);
    if (priorCentreX != centreX || priorFrames < 0)
        QVERIFY2(std::fabs(priorImt - 0.8f * calibration / priorCalibration) < 0.05f,
                 qPrintable(QStringLiteral("the first region's far IMT: %1 mm").arg(priorImt)));
    QCOMPARE(reused.first.size(), SplitFrames + 1);
    QCOMPARE(fresh.first.size(), reused.first.size());
    // The final region finds no far intima on the paused frame.
    QCOMPARE(fresh.first.at(0).value("imt").toFloat(), OrvellaNull);
    // A video keeps the far IMT of the frames before, in the same setup: a still is measured on
    // its own.
    const bool video = type != QLatin1String("IMT");
    for (int i = video && priorFrames < 0 ? 1 : 0; i < fresh.first.size(); ++i)
        QVERIFY2(mapDifference(reused.first.at(i), fresh.first.at(i)).isEmpty(),
                 qPrintable(QStringLiteral("map %1: %2").arg(i).arg(mapDifference(reused.first.at(i), fresh.first.at(i)))));

    // The wall detection alone, started afresh on the recording's frames.
    CarotidWallDetection core;
    core.singleImageMode = type == QLatin1String("IMT");
    core.algoSetEdgeRatios(threshold);
    core.algoSetCal(calibration);
    QCOMPARE(core.algoSetROI(fresh.second), AlgoImtSuccess);
    int measured = 0;
    for (int f = 0; f < SplitFrames; ++f) {
        std::vector<uint32_t> pixels = farIntimaOnTheLeft(f);
        if (core.singleImageMode)
            core.algoForgetMeasured();
        CAR_ProcessedResults results;
        QCOMPARE(core.algoImtProcess(viewOf(pixels, SplitWidth, SplitHeight), results), AlgoImtSuccess);
        const QVariantMap& map = fresh.first.at(f + 1);
        QCOMPARE(map.value("diameter").toFloat(), results.diameter);
        QCOMPARE(map.value("imt").toFloat(), results.imt);
        measured += results.diameter != OrvellaNull;
    }
    QCOMPARE(measured, SplitFrames);
}

void TestOrvellaPlugin::resultsCarryTheirSetup_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("newSetup");
    QTest::addColumn<bool>("newTracking");
    QTest::newRow("the region moved") << "region" << true << true;
    QTest::newRow("the same region handed over again") << "same region" << false << false;
    QTest::newRow("another calibration") << "calibration" << true << true;
    QTest::newRow("another threshold") << "threshold" << true << true;
    QTest::newRow("the same threshold") << "same threshold" << false << false;
    QTest::newRow("the frame rate") << "fps" << true << true;
    QTest::newRow("a recording starts") << "restart" << false << true;
    QTest::newRow("a new analysis") << "reset" << true << true;
}

// A frame measured on the player's thread carries the setup it was measured with; once the GUI
// thread has changed the region, calibration, threshold or frame rate, its results and its reason
// are no longer the current setup's (the screens drop them, whenever they arrive), while what the
// command measured is. Handing the same setup over again keeps it: a recording's frames stay its
// own. A recording's start begins a new tracking only: the frame before is not recorded.
void TestOrvellaPlugin::resultsCarryTheirSetup()
{
    QFETCH(QString, command);
    QFETCH(bool, newSetup);
    QFETCH(bool, newTracking);
    LMVOrvella plugin;
    ROI_Rectangle roi;
    roi.setSize(QSizeF(SplitWidth, SplitHeight));
    plugin.resetProcessing(plugin.documentTypeCarotidVideo());
    plugin.setFps(25.0);
    plugin.setDiameterCalibration(10.f);
    // A region without the far intima on frame 0: the frame says why the IMT is missing.
    roi.setData(QPointF(240, 124), QPointF(140, 180), 0.0);
    plugin.setDiameterRoi(&roi);
    QSignalSpy maps(&plugin, &LMVOrvella::diameterReady);
    QSignalSpy reasons(&plugin, &LMVOrvella::missingReasonChanged);
    std::thread player([&plugin]() { feed(plugin, 0); });
    player.join();
    QCOMPARE(maps.count(), 1);
    const QVariantMap first = maps.takeFirst().at(0).toMap();
    const int measured = first.value("setup").toInt(), tracking = first.value("tracking").toInt();
    QVERIFY(plugin.isCurrentSetup(measured));
    QVERIFY(plugin.isCurrentTracking(tracking));
    QCOMPARE(reasons.count(), 1);
    QCOMPARE(reasons.takeFirst().at(1).toInt(), measured);

    if (command == "region") {
        roi.setData(QPointF(245, 124), QPointF(140, 180), 0.0);
        plugin.setDiameterRoi(&roi);
    } else if (command == "same region") {
        plugin.setDiameterRoi();
    } else if (command == "calibration") {
        plugin.setDiameterCalibration(12.5f);
    } else if (command == "threshold") {
        plugin.setImtThreshold(60);
    } else if (command == "same threshold") {
        plugin.setImtThreshold(plugin.imtThreshold());
    } else if (command == "fps") {
        plugin.setFps(30.0);
    } else if (command == "restart") {
        plugin.restartDiameter();
    } else if (command == "reset") {
        plugin.resetProcessing(plugin.documentTypeCarotidVideo());
    }
    QCOMPARE(plugin.isCurrentSetup(measured), !newSetup);
    QCOMPARE(plugin.isCurrentTracking(tracking), !newTracking);
    // The command's own measurement is the current setup's, and a new setup tells its reason,
    // the same as the one the player's thread told (that one is dropped).
    for (const QList<QVariant>& args : maps)
        QVERIFY(plugin.isCurrentSetup(args.at(0).toMap().value("setup").toInt()));
    const bool measures = command != "restart" && command != "reset" && command != "same threshold";
    QCOMPARE(maps.count(), measures ? 1 : 0);
    if (measures && newSetup) {
        QCOMPARE(reasons.count(), 1);
        QVERIFY(plugin.isCurrentSetup(reasons.at(0).at(1).toInt()));
    }
}

// A near wall whose media is darker and a fascia 1.2 mm beyond its adventitia: whether its LI is
// taken as the first edge, or its MA (and then the fascia for its MA), turns on the near first-edge
// ratio (at threshold 70 the LI is taken, and the diameter is MA to MA, 7.8 mm). The sensitivity
// the slider reads (50) detects the same, to the bit, whether it was moved away and back or never
// touched.
void TestOrvellaPlugin::sensitivityReadAsItDetects()
{
    BModeWalls w;
    w.height = 260;
    w.nearMA = 90;
    w.nearLI = 98;
    w.farLI = 160;
    w.farMA = 168;
    w.media = 100;
    w.noise = 3;
    w.adventitiaRows = 6;
    w.tissue = 90;
    w.fasciaGap = 12;
    w.fasciaRows = 5;
    w.fascia = 200;
    auto run = [&w](const std::vector<int>& thresholds) {
        LMVOrvella plugin;
        ROI_Rectangle roi;
        roi.setSize(QSizeF(w.width, w.height));
        plugin.resetProcessing(plugin.documentTypeCarotidVideo());
        plugin.setFps(25.0);
        plugin.setDiameterCalibration(10.f);
        roi.setData(QPointF(100, 130), QPointF(100, 160), 0.0);
        plugin.setDiameterRoi(&roi);
        for (int t : thresholds)
            plugin.setImtThreshold(t);
        plugin.restartDiameter();
        QSignalSpy spy(&plugin, &LMVOrvella::diameterReady);
        for (int f = 0; f < 10; ++f) {
            w.seed = uint32_t(f + 1);
            const std::vector<uint32_t> pixels = makeBMode(w);
            plugin.onFrameReceived(cv::Mat(w.height, w.width, CV_8UC4, const_cast<uint32_t*>(pixels.data())).clone(),
                                   f / 25.0, true);
        }
        QVector<QVariantMap> maps;
        for (const QList<QVariant>& args : spy)
            maps.append(args.at(0).toMap());
        return maps;
    };
    const QVector<QVariantMap> untouched = run({});
    QCOMPARE(untouched.size(), 10);
    for (const QVariantMap& map : run({70}))
        QVERIFY2(std::fabs(map.value("diameter").toFloat() - 7.8f) < 0.01f, qPrintable(map.value("diameter").toString()));
    QVERIFY2(std::fabs(untouched.front().value("diameter").toFloat() - 7.8f) > 1.f, "the ratio decides on this wall");
    for (const std::vector<int>& moved : {std::vector<int>{70, 50}, std::vector<int>{30, 50}}) {
        const QVector<QVariantMap> back = run(moved);
        QCOMPARE(back.size(), untouched.size());
        for (int i = 0; i < back.size(); ++i)
            QVERIFY2(mapDifference(back.at(i), untouched.at(i)).isEmpty(),
                     qPrintable(QStringLiteral("from %1, map %2: %3").arg(moved.front()).arg(i)
                                    .arg(mapDifference(back.at(i), untouched.at(i)))));
    }
}

QTEST_MAIN(TestOrvellaPlugin)
#include "tst_orvella_plugin.moc"
