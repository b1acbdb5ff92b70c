#pragma once

// The carotid module: the plug-in object of "LMV_Orvella". Its identity, modalities, document
// types and settings, and the per-frame measurement of the analysis screens: frames arrive on the
// thread that delivers them (player, camera worker or GUI thread), are measured there under one
// non-recursive mutex, and the results reach QML as a map through diameterReady.
//
// Threads: the commands (ROI, calibration, frame rate, threshold, resets) come from the GUI
// thread; each changes the measuring state and re-measures the stored frame under the mutex,
// and emits its signals after releasing it. The ROI item is a Qt Quick item: it is read and moved
// on the GUI thread only; the frame thread works on a copy of its geometry.

#include "CarotidDistension.h"
#include "CarotidRoi.h"
#include "CarotidWallDetection.h"
#include "LMVCarotidResults.h"
#include "LMVPluginInterface.h"
#include "MissingReason.h"

#include <QtAV/VideoFrame.h>

#include <mutex>
#include <QPointer>

#include <opencv2/core/mat.hpp>

#include <optional>
#include <utility>

class AbstractROI;

class LMVOrvella : public LMVPluginInterface, protected CarotidWallDetection
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID LMVPluginInterface_metadata_iid)
    Q_INTERFACES(LMVPluginInterface)
    Q_PROPERTY(double fps READ fps WRITE setFps NOTIFY fpsChanged)
    Q_PROPERTY(int imtThreshold READ imtThreshold WRITE setImtThreshold NOTIFY imtThresholdChanged)
    Q_PROPERTY(LMVCarotidResults* carotidResults READ carotidResults CONSTANT)
    Q_PROPERTY(double diameterCalibrationMin READ diameterCalibrationMin CONSTANT)
    Q_PROPERTY(double diameterCalibrationMax READ diameterCalibrationMax CONSTANT)
    Q_PROPERTY(int diameterRoiMinWidth READ diameterRoiMinWidth CONSTANT)
    Q_PROPERTY(int diameterRoiMinHeight READ diameterRoiMinHeight CONSTANT)
    Q_PROPERTY(int diameterRoiMaxWidth READ diameterRoiMaxWidth CONSTANT)
    Q_PROPERTY(int diameterRoiMaxHeight READ diameterRoiMaxHeight CONSTANT)
    Q_PROPERTY(int systolicPressureMinValue READ systolicPressureMinValue CONSTANT)
    Q_PROPERTY(int systolicPressureMaxValue READ systolicPressureMaxValue CONSTANT)
    Q_PROPERTY(int diastolicPressureMinValue READ diastolicPressureMinValue CONSTANT)
    Q_PROPERTY(int diastolicPressureMaxValue READ diastolicPressureMaxValue CONSTANT)

public:
    static const QUuid kUuid;
    static constexpr int DefaultImtThreshold = CarotidWallDetection::DefaultImtThreshold;

    explicit LMVOrvella(QObject* parent = nullptr);
    ~LMVOrvella() override;

    // --- identity and files -----------------------------------------------------------------
    QUuid getPluginUUID() const override { return kUuid; }
    QString getPluginCode() const override;
    QString getPluginName() const override { return m_name; }
    QString getPluginType() const override;
    QString getPluginColor() const override;
    QString getPluginVersionNumber() const override;
    QImage getPluginDashboardIcon() const override;
    QString getPluginStudyExtension() const override;
    QString getPluginAnalysisQMLFile(const QString& modality = QString()) const override;
    QString getPluginLiveAnalysisQMLFile(const QString& modality = QString()) const override;
    QString getPluginReviewQMLFile(const QString& documentType = QString()) const override;
    QString getPluginSettingsQMLFile() const override;
    QStringList getPluginDocumentTypes(const QString& fileExt) const override;
    QStringList getPluginDocumentTypes() const override;
    QStringList getPluginDocumentFriendlyTypes() const override;
    using LMVPluginInterface::getPluginModalities;
    QStringList getPluginModalities() const override;
    QStringList getPluginModalitiesFriendlyNames() const override;
    QStringList getModalitySupportedFiles(const QString& modality) const override;
    bool modalitySupportsImages(const QString& modality) const override;
    QVariantMap getPluginSettings() const override;
    bool setPluginSettings(const QVariantMap& settings) override;
    void resetPluginSettings() override;
    void registerProperties(QQmlContext* context) override;
    StudyDocument* createPluginStudyDocument(const QString& type) const override;
    StudyDocument* createPluginStudyDocument(uint classMagic) const override;
    bool createStudy(StudyEntity* study, const QString& fileName, bool bNewStudy, bool isImageFile,
                     bool transcode = false, const QRect& cropRect = QRect(0, 0, 0, 0),
                     const QString& modality = QString()) override;
    bool exportStudyReportAvailable() override { return true; }
    bool exportStudyReport(StudyEntity* study, const QUrl& fileUrl) override;
    // What the operator should know of the last study report (documents listed without values, as
    // their data could not be read, and why); empty if nothing.
    Q_INVOKABLE QString studyReportNotice() const;

    // Names the screens pass on as document types.
    Q_INVOKABLE QString modalityCarotidCineloop() const;
    Q_INVOKABLE QString modalityCarotidSingleImage() const;
    Q_INVOKABLE QString documentTypeCarotidVideo() const;
    Q_INVOKABLE QString documentTypeCarotidImage() const;
    Q_INVOKABLE QString documentTypeCarotidPlaques() const;

    // --- per-frame measurement ----------------------------------------------------------------
    void resetProcessing(const QString& documentType) override;
    void resetProcessing() override;
    void onFrameReceived(const cv::Mat& img, double timestamp, bool bValid) override;
    void onFrameReceived(const QtAV::VideoFrame& frame) override;

    Q_INVOKABLE void setDiameterRoi(AbstractROI* pROI);
    Q_INVOKABLE void setDiameterRoi();
    Q_INVOKABLE void autoSetDiameterROI(AbstractROI* pROI);
    Q_INVOKABLE void setDiameterCalibration(float calib);
    Q_INVOKABLE void setDiameterCalibration();
    Q_INVOKABLE void reinitDiameter();
    Q_INVOKABLE void restartDiameter();

    // The setup a result was measured with: the region, calibration, threshold and frame rate.
    // Each map carries it ("setup") and so does each reason told; a frame measured on the
    // player's thread before the setup changed can reach the screens after the new setup's own
    // result, and must be neither shown nor recorded.
    Q_INVOKABLE bool isCurrentSetup(int setup) const;
    Q_INVOKABLE int currentSetup() const;
    // The tracking a result belongs to ("tracking" in the map): the diameter's smoothing and the
    // distension, begun anew by each setup and by restartDiameter. A result measured before a
    // recording started may still be shown, but is not one of the recording's.
    Q_INVOKABLE bool isCurrentTracking(int tracking) const;

    double fps() const;
    void setFps(double fps);
    int imtThreshold() const;
    void setImtThreshold(int threshold);
    LMVCarotidResults* carotidResults() { return &m_carotidResults; }

    static double diameterCalibrationMin() { return 1.0; }
    static double diameterCalibrationMax() { return 100.0; }
    static int diameterRoiMinWidth() { return 40; }
    static int diameterRoiMinHeight() { return 30; }
    static int diameterRoiMaxWidth() { return 400; }
    static int diameterRoiMaxHeight() { return 400; }
    static int systolicPressureMinValue() { return 70; }
    static int systolicPressureMaxValue() { return 200; }
    static int diastolicPressureMinValue() { return 50; }
    static int diastolicPressureMaxValue() { return 120; }

    // Copies of the measuring state, taken under the mutex (for tests and diagnostics).
    std::pair<float, float> firstEdgeRatios() const; // near, far
    float algorithmCalibration() const;
    bool isSingleImageMode() const;
    CarotidDistension distensionState() const;

    // Why a frame measured with `code` and these wall results left a number missing (None when
    // nothing is missing, and for a region or calibration not set yet). A missing near wall is
    // told in video analysis too: the diameter held through it is not this frame's.
    static MissingReason missingReasonOf(AlgoImtError code, AlgoWallError far, AlgoWallError near,
                                         bool regionInsideImage);

signals:
    void diameterReady(QVariantMap carotidResults);
    // Whether the region's top or bottom edge runs through a wall (no measurement then; through
    // the near wall, no diameter); emitted when that changes, after the frame's diameterReady.
    void roiCutsWallChanged(bool cuts);
    // Why the diameter or the IMT is missing, in the words the screens show; empty once nothing is
    // missing. Emitted when that changes (and once more when the last one told may arrive after a
    // newer setup's results), after the frame's diameterReady; `setup` is the setup it was
    // measured with (isCurrentSetup).
    void missingReasonChanged(const QString& reason, int setup);
    void fpsChanged();
    void imtThresholdChanged();

private:
    // Where automatic placement put the ROI, to be applied to the item on its own thread.
    struct RoiMove {
        QPointF centre;
        double rotation = 0.0;
    };
    struct Measurement {
        QVariantMap map;
        std::optional<RoiMove> move;
        std::optional<bool> cutsWall; // set when it changed with this measurement
        std::optional<QString> reason; // likewise
        int setup = 0; // the setup it was measured with
    };
    bool m_roiCutsWall = false; // frameMutex
    MissingReason m_missingReason = MissingReason::None; // frameMutex
    // frameMutex: the setup of the last reason told off the plug-in's thread, which may reach the
    // screens after a newer setup's results (and be dropped); -1 when none may.
    int m_lateReasonSetup = -1;
    int m_setup = 0; // frameMutex
    int m_tracking = 0; // frameMutex
    // What frames measured before is not this setup's: forgets it and starts a new setup.
    void newSetupLocked();

    // Measures the stored frame; frameMutex held.
    Measurement processDiameterLocked();
    std::optional<RoiMove> autoPlaceRoiLocked(const ImageARGB& image);
    // The stored frame as pixels; frameMutex held.
    ImageARGB storedImageLocked() const;
    // Takes the stored frame, then measures it.
    void storeFrame(const QtAV::VideoFrame* frame, const cv::Mat* image, double timestamp, bool valid);
    void processDiameter();
    // Emits the results and moves the item; frameMutex released.
    void publish(Measurement&& m);
    void applyRoiMove(const RoiMove& move);
    // The ROI item's geometry, read when called on the item's thread, else the last one read.
    std::optional<CarotidRoiState> readRoiState(AbstractROI* item) const;
    void applyRoiLocked();

    QString m_name;
    QString m_studyReportNotice; // GUI thread
    QStringList m_documentFriendlyTypes;
    QStringList m_modalityFriendlyNames;

    // A std::mutex, so that the thread sanitizer sees every hand-over.
    mutable std::mutex frameMutex;
    QtAV::VideoFrame lastFrame;
    cv::Mat lastImage;
    bool lastFrameValid = false;
    bool lastFrameIsVideoFrame = false;
    double lastTimestamp = 0.0;
    QPointer<AbstractROI> diameterRoi;
    std::optional<CarotidRoiState> roiState;
    bool autoRoiPending = false;
    float guiCalibration = 0.f;
    double m_fps = -1.0;
    int m_imtThreshold = DefaultImtThreshold;
    CarotidDistension distension;
    LMVCarotidResults m_carotidResults;
    CAR_ProcessedResults processedResults;
};
