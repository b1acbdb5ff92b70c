#pragma once

#include "FMDDiameterTracker.h"
#include "FMDDopplerTracker.h"
#include "FMDRoiAdapter.h"
#include "LMVDiameterResults.h"
#include "LMVDopplerResults.h"
#include "MissingReason.h"

#include <mutex>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The per-frame measurements of the FMD module: stores each delivered frame, tracks the artery
// diameter in the B-mode ROI and traces the Doppler envelope, and publishes both as maps.
// Frames arrive on any thread; the commands come from the GUI thread. One non-recursive mutex
// guards the stored frame and both measurements; every command makes its change and runs the
// measurement that follows under one locking, so no change lands inside a running measurement.
// The results are emitted once the mutex is released: a directly connected handler may call
// back into the processor.
class FMDProcessor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int dopplerThreshold READ dopplerThreshold WRITE setDopplerThreshold NOTIFY dopplerThresholdChanged)
    Q_PROPERTY(bool enableDoppler READ enableDoppler WRITE setEnableDoppler NOTIFY enableDopplerChanged)
    Q_PROPERTY(LMVDiameterResults* diameterResults READ diameterResults CONSTANT)
    Q_PROPERTY(LMVDopplerResults* dopplerResults READ dopplerResults CONSTANT)

public:
    explicit FMDProcessor(QObject* parent = nullptr);
    ~FMDProcessor() override;

    // Frame entries: store, then measure diameter and Doppler. `keeper` holds the pixels alive
    // while they are stored (a shared frame or matrix).
    void onFrameReceived(const cv::Mat& img, double timestamp, bool bValid);
    void onImageReceived(const ImageARGB& image, std::shared_ptr<const void> keeper, double timestamp, bool bValid);
    void processDiameter();
    void processDoppler();

    // B-mode commands.
    void setDiameterCalibration(float calib);
    void setDiameterRoi(std::shared_ptr<FMDRoiItem> roiItem);
    void autoSetDiameterROI(std::shared_ptr<FMDRoiItem> roiItem);
    void reinitDiameter();
    AlgoDiameterError diameterAlgoClear();

    // Doppler commands.
    void setDopplerRoi(const RoiGeometry& roi);
    void setDopplerCalibration(QPointF calibXY);
    void reinitDoppler();
    void dopplerZeroLineMoveDown();
    void dopplerZeroLineMoveUp();
    void dopplerZeroLineYSet(float zeroline);
    AlgoDopplerError dopplerAlgoClear();
    int dopplerThreshold() const;
    void setDopplerThreshold(int threshold);
    bool enableDoppler() const;
    void setEnableDoppler(bool enable);

    // Back to the state of a freshly opened analysis screen.
    void resetProcessing();
    // Lets go of the stored frame (its screen is gone): nothing is measured until the next one.
    void releaseFrame();

    LMVDiameterResults* diameterResults() { return &m_diameterResults; }
    LMVDopplerResults* dopplerResults() { return &m_dopplerResults; }

    // Copies of the measurement state, taken under the mutex.
    FMDDiameterTracker diameterState() const;
    FMDDopplerTracker dopplerState() const;

    // Brackets each measurement (channel 0 diameter, 1 Doppler) on the frame thread: called with
    // `finished` false right before it and true right after it. The owner times the span with
    // the profiling service when profiling is configured.
    void setProfilingHook(std::function<void(int channel, bool finished)> hook);

    // Why a diameter measurement ending with `code` gave no number (None for a measured frame and
    // for a region or calibration not set yet).
    static MissingReason missingReasonOf(AlgoDiameterError code);

signals:
    void diameterReady(QVariantMap diameterResults);
    // Whether the region's top or bottom edge runs through a wall (no measurement then); emitted
    // when that changes, after the frame's diameterReady.
    void roiCutsWallChanged(bool cuts);
    // Why the diameter is missing (missingReasonText), empty once it is measured again; emitted
    // when that changes, after the frame's diameterReady.
    void missingReasonChanged(const QString& reason);
    void dopplerReady(QVariantMap dopplerResults);
    // Why the velocities are missing (missingReasonText), empty once they are measured again;
    // emitted when that changes, after the frame's dopplerReady.
    void dopplerMissingReasonChanged(const QString& reason);
    void enableDopplerChanged();
    void dopplerThresholdChanged();

private:
    // What a diameter measurement publishes once the mutex is released: the map and the ROI
    // centre ordinate to apply to the item (the item's handlers may call back in).
    struct DiameterOutcome
    {
        QVariantMap map;
        std::optional<double> move;
        std::shared_ptr<FMDRoiItem> item;
        std::optional<bool> cutsWall; // set when it changed with this measurement
        std::optional<QString> reason; // likewise
    };
    // Both run with frameMutex held and return what to emit.
    DiameterOutcome processDiameterLocked();
    // What a Doppler measurement publishes once the mutex is released.
    struct DopplerOutcome
    {
        QVariantMap map;
        std::optional<QString> reason; // set when it changed with this measurement
    };
    DopplerOutcome processDopplerLocked();
    void publishDiameter(const DiameterOutcome& outcome);
    void publishDoppler(const DopplerOutcome& outcome);
    void setDiameterRoiItem(std::shared_ptr<FMDRoiItem> roiItem, bool autoPlace);

    // A std::mutex, so that the thread sanitizer sees every hand-over.
    mutable std::mutex frameMutex;
    std::shared_ptr<const void> frameKeeper;
    ImageARGB frameImage;
    bool frameValid = false;
    double frameTimestamp = 0.0;

    FMDDiameterTracker m_diameter;
    FMDDopplerTracker m_doppler;
    std::shared_ptr<FMDRoiItem> diameterRoiItem;
    LMVDiameterResults m_diameterResults;
    LMVDopplerResults m_dopplerResults;
    std::function<void(int, bool)> m_profilingHook;
    bool m_roiCutsWall = false; // frameMutex
    MissingReason m_missingReason = MissingReason::None; // frameMutex
    MissingReason m_dopplerMissingReason = MissingReason::None; // frameMutex
};
