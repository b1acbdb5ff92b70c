/*
 * Gives QML and the host one object for the whole module while holding little state itself:
 * measuring state is in the FMDProcessor member, limits come from the fmd constants, and settings
 * go through the tesmira functions. A frame enters through onFrameReceived(), and results come
 * back as diameterReady and dopplerReady, with a text signal to explain a missing value.
 * Properties that can change have a notify signal relayed from the processor; the limits are
 * CONSTANT, so QML does not watch them.
 */
#pragma once

// The brachial FMD module: the plug-in object of "LMV_Tesmira". Its identity, modality and
// document types, settings, the measurement limits and phase timing the screens read, and the
// per-frame measurement: every frame is stored and measured (diameter, then Doppler) on the
// thread that delivers it, under the processor's one non-recursive mutex.
//
// Threads: the commands (ROIs, calibrations, threshold, zero line, resets) come from the GUI
// thread; each makes its change and re-measures under the mutex, and the results are emitted
// after the mutex is released. The diameter ROI item is moved on its own (GUI) thread only.

#include "FMDConstants.h"
#include "FMDProcessor.h"
#include "LMVPluginInterface.h"

#include <QPointF>

// Enough for the pointers in this header; the source file includes the full type to read an item's
// geometry.
class AbstractROI;

// QML reaches the object as the context property FMD. The two results properties are CONSTANT with
// regard to the pointer: the objects must stay the same while the plug-in lives, and only what
// they hold may change. The limit getters are static, which still works as the READ of a property.
class LMVTesmira : public LMVPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LMVPluginInterface_metadata_iid)
    Q_INTERFACES(LMVPluginInterface)
    Q_PROPERTY(int dopplerThreshold READ dopplerThreshold WRITE setDopplerThreshold NOTIFY dopplerThresholdChanged)
    Q_PROPERTY(bool enableDoppler READ enableDoppler WRITE setEnableDoppler NOTIFY enableDopplerChanged)
    Q_PROPERTY(LMVDiameterResults* diameterResults READ diameterResults CONSTANT)
    Q_PROPERTY(LMVDopplerResults* dopplerResults READ dopplerResults CONSTANT)

    Q_PROPERTY(double diameterCalibrationMin READ diameterCalibrationMin CONSTANT)
    Q_PROPERTY(double diameterCalibrationMax READ diameterCalibrationMax CONSTANT)
    Q_PROPERTY(double dopplerCalibrationXMin READ dopplerCalibrationXMin CONSTANT)
    Q_PROPERTY(double dopplerCalibrationXMax READ dopplerCalibrationXMax CONSTANT)
    Q_PROPERTY(double dopplerCalibrationYMin READ dopplerCalibrationYMin CONSTANT)
    Q_PROPERTY(double dopplerCalibrationYMax READ dopplerCalibrationYMax CONSTANT)
    Q_PROPERTY(int diameterRoiMinWidth READ diameterRoiMinWidth CONSTANT)
    Q_PROPERTY(int diameterRoiMinHeight READ diameterRoiMinHeight CONSTANT)
    Q_PROPERTY(int diameterRoiMaxWidth READ diameterRoiMaxWidth CONSTANT)
    Q_PROPERTY(int diameterRoiMaxHeight READ diameterRoiMaxHeight CONSTANT)
    Q_PROPERTY(int dopplerRoiMinWidth READ dopplerRoiMinWidth CONSTANT)
    Q_PROPERTY(int dopplerRoiMinHeight READ dopplerRoiMinHeight CONSTANT)
    Q_PROPERTY(int dopplerRoiMaxWidth READ dopplerRoiMaxWidth CONSTANT)
    Q_PROPERTY(int dopplerRoiMaxHeight READ dopplerRoiMaxHeight CONSTANT)
    Q_PROPERTY(int systolicPressureMinValue READ systolicPressureMinValue CONSTANT)
    Q_PROPERTY(int systolicPressureMaxValue READ systolicPressureMaxValue CONSTANT)
    Q_PROPERTY(int diastolicPressureMinValue READ diastolicPressureMinValue CONSTANT)
    Q_PROPERTY(int diastolicPressureMaxValue READ diastolicPressureMaxValue CONSTANT)

    Q_PROPERTY(int baselineTimeMinFMD READ baselineTimeMinFMD CONSTANT)
    Q_PROPERTY(int baselineTimeAlertFMD READ baselineTimeAlertFMD CONSTANT)
    Q_PROPERTY(int baselineTimeMaxFMD READ baselineTimeMaxFMD CONSTANT)
    Q_PROPERTY(int baselineTimeDefaultFMD READ baselineTimeDefaultFMD CONSTANT)
    Q_PROPERTY(int ischemiaTimeMinFMD READ ischemiaTimeMinFMD CONSTANT)
    Q_PROPERTY(int ischemiaTimeAlertFMD READ ischemiaTimeAlertFMD CONSTANT)
    Q_PROPERTY(int ischemiaTimeMaxFMD READ ischemiaTimeMaxFMD CONSTANT)
    Q_PROPERTY(int ischemiaTimeDefaultFMD READ ischemiaTimeDefaultFMD CONSTANT)
    Q_PROPERTY(int vasodilationTimeMinFMD READ vasodilationTimeMinFMD CONSTANT)
    Q_PROPERTY(int vasodilationTimeAlertFMD READ vasodilationTimeAlertFMD CONSTANT)
    Q_PROPERTY(int vasodilationTimeMaxFMD READ vasodilationTimeMaxFMD CONSTANT)
    Q_PROPERTY(int vasodilationTimeDefaultFMD READ vasodilationTimeDefaultFMD CONSTANT)
    Q_PROPERTY(int baselineTimeMinGTN READ baselineTimeMinGTN CONSTANT)
    Q_PROPERTY(int baselineTimeAlertGTN READ baselineTimeAlertGTN CONSTANT)
    Q_PROPERTY(int baselineTimeMaxGTN READ baselineTimeMaxGTN CONSTANT)
    Q_PROPERTY(int baselineTimeDefaultGTN READ baselineTimeDefaultGTN CONSTANT)
    Q_PROPERTY(int vasodilationTimeMinGTN READ vasodilationTimeMinGTN CONSTANT)
    Q_PROPERTY(int vasodilationTimeAlertGTN READ vasodilationTimeAlertGTN CONSTANT)
    Q_PROPERTY(int vasodilationTimeMaxGTN READ vasodilationTimeMaxGTN CONSTANT)
    Q_PROPERTY(int vasodilationTimeDefaultGTN READ vasodilationTimeDefaultGTN CONSTANT)

public:
    static const QUuid kUuid;

    // Qt's plug-in loader creates the object without arguments, so the parent must keep its
    // default.
    explicit LMVTesmira(QObject* parent = nullptr);
    ~LMVTesmira() override;

    // --- identity and files -----------------------------------------------------------------
    QUuid getPluginUUID() const override { return kUuid; }
    QString getPluginCode() const override;
    QString getPluginName() const override;
    QString getPluginType() const override;
    QString getPluginColor() const override;
    QString getPluginVersionNumber() const override;
    QImage getPluginDashboardIcon() const override;
    QString getPluginStudyExtension() const override;
    // Default arguments are taken from the static type used in the call, so the ones in this
    // header apply to calls through LMVTesmira and not to calls through a base pointer.
    QString getPluginAnalysisQMLFile(const QString& modality = QString()) const override;
    QString getPluginLiveAnalysisQMLFile(const QString& modality = QString()) const override;
    QString getPluginReviewQMLFile(const QString& documentType = QString()) const override;
    QString getPluginSettingsQMLFile() const override;
    // Expects the extension without its dot, in either case: "avi" and "AVI" both give the two
    // document types. The overload without an argument lists the types whatever the file.
    QStringList getPluginDocumentTypes(const QString& fileExt) const override;
    QStringList getPluginDocumentTypes() const override;
    QStringList getPluginDocumentFriendlyTypes() const override;
    using LMVPluginInterface::getPluginModalities;
    // Declaring this override would hide the base's other overloads of the name; the
    // using-declaration above keeps them callable.
    QStringList getPluginModalities() const override;
    QStringList getPluginModalitiesFriendlyNames() const override;
    QStringList getModalitySupportedFiles(const QString& modality) const override;
    bool modalitySupportsImages(const QString& modality) const override;
    QVariantMap getPluginSettings() const override;
    bool setPluginSettings(const QVariantMap& settings) override;
    void resetPluginSettings() override;
    void registerProperties(QQmlContext* context) override;
    StudyDocument* createPluginStudyDocument(const QString& type) const override;
    // Finds the class by its ClassMagic instead of its name. Unlike the overload by name, it
    // returns nullptr without a log line.
    StudyDocument* createPluginStudyDocument(uint classMagic) const override;
    // The arguments go unchanged to createStudyOfPluginType(). The default cropRect has zero width
    // and height, so a caller that omits it passes no area.
    bool createStudy(StudyEntity* study, const QString& fileName, bool bNewStudy, bool isImageFile,
                     bool transcode = false, const QRect& cropRect = QRect(0, 0, 0, 0),
                     const QString& modality = QString()) override;

    // Lets QML obtain the modality and type keys by a call, so that scripts need not spell texts
    // that must match the ones compared in the source file.
    Q_INVOKABLE QString modalityTypeFMD() const;
    Q_INVOKABLE QString documentTypeFMD() const;
    Q_INVOKABLE QString documentTypeGTN() const;

    // --- per-frame measurement ----------------------------------------------------------------
    void resetProcessing(const QString& studyType) override;
    void resetProcessing() override;
    // The picture is passed on as it comes, without the pixel-format and width checks made for a
    // video frame.
    void onFrameReceived(const cv::Mat& img, double timestamp, bool bValid) override;
    void onFrameReceived(const QtAV::VideoFrame& frame) override;
    // Frees the stored picture without a reset, which is the separate resetProcessing(). At four
    // bytes a pixel, 800 x 600 comes to 1 920 000 bytes.
    void releaseScreenData() override;

    Q_INVOKABLE void setDiameterCalibration(float calib);
    // Passes on a reference to the item, made by makeRoiItemRef(), while setDopplerRoi() passes
    // the item's geometry.
    Q_INVOKABLE void setDiameterRoi(AbstractROI* pROI);
    Q_INVOKABLE void autoSetDiameterROI(AbstractROI* pROI);
    Q_INVOKABLE void reinitDiameter();
    Q_INVOKABLE void setDopplerRoi(AbstractROI* pROI);
    Q_INVOKABLE void setDopplerCalibration(QPointF calib_xy);
    Q_INVOKABLE void reinitDoppler();
    Q_INVOKABLE void dopplerZeroLineMoveDown();
    Q_INVOKABLE void dopplerZeroLineMoveUp();
    Q_INVOKABLE void dopplerZeroLineYSet(float zeroline);

    // The processor holds the value; the plug-in keeps no copy that could go stale.
    int dopplerThreshold() const { return m_processor.dopplerThreshold(); }
    // Emits nothing itself: dopplerThresholdChanged arrives through the link made in the
    // constructor when the processor reports it. Emitting it here as well would signal one change
    // twice.
    void setDopplerThreshold(int threshold) { m_processor.setDopplerThreshold(threshold); }
    bool enableDoppler() const { return m_processor.enableDoppler(); }
    void setEnableDoppler(bool enable) { m_processor.setEnableDoppler(enable); }
    LMVDiameterResults* diameterResults() { return m_processor.diameterResults(); }
    LMVDopplerResults* dopplerResults() { return m_processor.dopplerResults(); }

    // The measuring core, for tests and the benchmark.
    FMDProcessor& processor() { return m_processor; }

signals:
    // Because the processor's mutex is free by then, a directly connected slot may call one of the
    // commands; with the non-recursive mutex still held, that call would block forever.
    void diameterReady(QVariantMap diameterResults);
    void roiCutsWallChanged(bool cuts);
    // Why the diameter is missing, in the words the screen shows; empty once it is measured again.
    void missingReasonChanged(const QString& reason);
    void dopplerReady(QVariantMap dopplerResults);
    // Why the velocities are missing, in the words the screen shows; empty once they are measured.
    void dopplerMissingReasonChanged(const QString& reason);
    void enableDopplerChanged();
    void dopplerThresholdChanged();

public:
    // Measurement limits and phase timing, seconds (FMDConstants.h).
    static double diameterCalibrationMin() { return fmd::diameterCalibrationMin; }
    // A new limit needs its constant, a getter here and a Q_PROPERTY line with CONSTANT; without
    // the last one QML would read undefined.
    static double diameterCalibrationMax() { return fmd::diameterCalibrationMax; }
    // The Doppler calibration has a range for each axis, in line with the QPointF that
    // setDopplerCalibration() takes.
    static double dopplerCalibrationXMin() { return fmd::dopplerCalibrationXMin; }
    static double dopplerCalibrationXMax() { return fmd::dopplerCalibrationXMax; }
    static double dopplerCalibrationYMin() { return fmd::dopplerCalibrationYMin; }
    static double dopplerCalibrationYMax() { return fmd::dopplerCalibrationYMax; }
    static int diameterRoiMinWidth() { return fmd::diameterRoiMinWidth; }
    static int diameterRoiMinHeight() { return fmd::diameterRoiMinHeight; }
    static int diameterRoiMaxWidth() { return fmd::diameterRoiMaxWidth; }
    static int diameterRoiMaxHeight() { return fmd::diameterRoiMaxHeight; }
    static int dopplerRoiMinWidth() { return fmd::dopplerRoiMinWidth; }
    static int dopplerRoiMinHeight() { return fmd::dopplerRoiMinHeight; }
    static int dopplerRoiMaxWidth() { return fmd::dopplerRoiMaxWidth; }
    static int dopplerRoiMaxHeight() { return fmd::dopplerRoiMaxHeight; }
    // The documents' pressure setters do not consult these bounds, so keeping an entry in range
    // falls to the code that takes it.
    static int systolicPressureMinValue() { return fmd::systolicPressureMinValue; }
    static int systolicPressureMaxValue() { return fmd::systolicPressureMaxValue; }
    static int diastolicPressureMinValue() { return fmd::diastolicPressureMinValue; }
    static int diastolicPressureMaxValue() { return fmd::diastolicPressureMaxValue; }
    static int baselineTimeMinFMD() { return fmd::baselineTimeMinFMD; }
    static int baselineTimeAlertFMD() { return fmd::baselineTimeAlertFMD; }
    static int baselineTimeMaxFMD() { return fmd::baselineTimeMaxFMD; }
    static int baselineTimeDefaultFMD() { return fmd::baselineTimeDefaultFMD; }
    static int ischemiaTimeMinFMD() { return fmd::ischemiaTimeMinFMD; }
    static int ischemiaTimeAlertFMD() { return fmd::ischemiaTimeAlertFMD; }
    static int ischemiaTimeMaxFMD() { return fmd::ischemiaTimeMaxFMD; }
    static int ischemiaTimeDefaultFMD() { return fmd::ischemiaTimeDefaultFMD; }
    static int vasodilationTimeMinFMD() { return fmd::vasodilationTimeMinFMD; }
    static int vasodilationTimeAlertFMD() { return fmd::vasodilationTimeAlertFMD; }
    static int vasodilationTimeMaxFMD() { return fmd::vasodilationTimeMaxFMD; }
    static int vasodilationTimeDefaultFMD() { return fmd::vasodilationTimeDefaultFMD; }
    // GTN has its own baseline and vasodilation numbers and none for ischemia, so a screen has to
    // choose the set by document type.
    static int baselineTimeMinGTN() { return fmd::baselineTimeMinGTN; }
    static int baselineTimeAlertGTN() { return fmd::baselineTimeAlertGTN; }
    static int baselineTimeMaxGTN() { return fmd::baselineTimeMaxGTN; }
    static int baselineTimeDefaultGTN() { return fmd::baselineTimeDefaultGTN; }
    static int vasodilationTimeMinGTN() { return fmd::vasodilationTimeMinGTN; }
    static int vasodilationTimeAlertGTN() { return fmd::vasodilationTimeAlertGTN; }
    static int vasodilationTimeMaxGTN() { return fmd::vasodilationTimeMaxGTN; }
    static int vasodilationTimeDefaultGTN() { return fmd::vasodilationTimeDefaultGTN; }

private:
    // With the "ENABLE_PROFILING" configuration the time of each measurement goes to the
    // profiling manager (diameter as its first value, Doppler as its second).
    void connectProfiling();

    // Held by value, so it lives as long as the plug-in, and the signal links made in the
    // constructor end with it. The methods of this class add no lock of their own and leave the
    // locking to the processor.
    FMDProcessor m_processor;
};
