/*
 * Keeps the latest frame beside two trackers and measures it again whenever a frame arrives or a
 * command changes a setting that affects the result. Each measurement has two halves: a function
 * ending in Locked works on the stored frame and gathers everything to announce in an outcome, and
 * a publish function emits that outcome after the unlock. The Locked functions need frameMutex
 * held on entry and must not take it themselves. Result objects and the last announced reasons
 * survive between calls, so a reason is emitted only when it differs from the previous one.
 */
#include "FMDProcessor.h"

#include <QDebug>
#include <mutex>

#include <cmath>
#include <utility>

namespace {
// Both maps carry the stored frame's time under this key. A command that measures the same frame
// again therefore publishes the same timestamp again.
const QString kTimestamp = QStringLiteral("timestamp");
}

FMDProcessor::FMDProcessor(QObject* parent)
    : QObject(parent)
{
    m_diameterResults.clear();
    m_dopplerResults.clear();
}

FMDProcessor::~FMDProcessor() = default;

void FMDProcessor::onFrameReceived(const cv::Mat& img, double timestamp, bool bValid)
{
    // The copied header raises OpenCV's reference count, so a matrix that owns its pixels keeps
    // them allocated while the keeper lives. For a matrix laid over outside memory, the caller
    // must keep that memory valid.
    auto matrix = std::make_shared<cv::Mat>(img); // shares the caller's pixel buffer
    // The view points at the pixel buffer and not at the matrix object, so it stays valid when the
    // pointer is moved below.
    const ImageARGB image = cvMatToImageARGB(*matrix);
    onImageReceived(image, std::move(matrix), timestamp, bValid);
}

// Storing and the two measurements lock separately, so a command can slip in between them. An
// invalid frame is stored and processed too: that is how old results get cleared and the listeners
// hear of it.
void FMDProcessor::onImageReceived(const ImageARGB& image, std::shared_ptr<const void> keeper, double timestamp,
                                   bool bValid)
{
    // A frame that is not 32-bit words cannot be measured: it counts as invalid.
    const bool valid = bValid && !image.isNull();
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        frameValid = valid;
        frameTimestamp = timestamp;
        frameImage = image;
        // Releases the previous frame, possibly freeing its pixels; by now frameImage already
        // points at the new ones.
        frameKeeper = std::move(keeper);
    }
    if (!valid)
        qDebug("Unable to convert frame");
    processDiameter();
    processDoppler();
}

void FMDProcessor::processDiameter()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    const DiameterOutcome outcome = processDiameterLocked();
    lock.unlock();
    publishDiameter(outcome);
}

void FMDProcessor::processDoppler()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

FMDProcessor::DiameterOutcome FMDProcessor::processDiameterLocked()
{
    std::optional<double> move;
    bool cutsWall = m_roiCutsWall; // unchanged by frames that are not measured at all
    MissingReason reason = m_missingReason;
    if (!frameValid) {
        m_diameterResults.clear();
    } else {
        // The hook runs with frameMutex held, so it must not call any processor method that locks:
        // that would deadlock.
        if (m_profilingHook)
            m_profilingHook(0, false);
        AlgoDiameterError code;
        if (m_diameter.autoRoiPending) {
            // Centre the ROI on the walls found, three times over.
            code = DiameterSuccess;
            // A failed pass leaves the region where it was, and the code of the last pass alone
            // decides the outcome.
            for (int i = 0; i < 3; ++i) {
                m_diameter.diameterAlgoClear();
                code = m_diameter.computeDiameter(frameImage, m_diameter.diameterRecord);
                if (code == DiameterSuccess) {
                    const FMDDiameterResults& r = m_diameter.diameterRecord;
                    // Puts the region's middle midway between the walls: centres at 40 and 100
                    // with a height of 120 give a top row of 10, so the region spans 10 to 130
                    // around 70.
                    m_diameter.diameterRoi.y =
                        int((r.nearCentre.y + r.farCentre.y - float(m_diameter.diameterRoi.height)) * 0.5f);
                }
            }
            if (code == DiameterSuccess && diameterRoiItem) {
                const FMDDiameterResults& r = m_diameter.diameterRecord;
                // The item takes a centre where diameterRoi takes a top row, so the height plays
                // no part: walls at 40 and 100 give 70.
                move = (double(r.nearCentre.y) + double(r.farCentre.y)) * 0.5;
            }
            // Dropped even when no walls were found, so placement is tried on one valid frame
            // only. An invalid frame does not reach this line and leaves the request pending.
            m_diameter.autoRoiPending = false;
        } else {
            code = m_diameter.computeDiameter(frameImage, m_diameter.diameterRecord);
        }
        if (m_profilingHook)
            m_profilingHook(0, true);
        if (code == DiameterSuccess)
            m_diameterResults.setResults(m_diameter.diameterRecord);
        else
            m_diameterResults.clear();
        cutsWall = code == DiameterRoiCutsWall;
        reason = missingReasonOf(code);
    }
    DiameterOutcome outcome;
    outcome.map = m_diameterResults.toVariantMap();
    outcome.map.insert(kTimestamp, frameTimestamp);
    outcome.move = move;
    // Sharing ownership keeps the item object alive for publishDiameter, even if another command
    // replaces diameterRoiItem after the unlock.
    outcome.item = diameterRoiItem;
    // Reports transitions only: cut, cut, measured gives true, nothing, false. A cut wall also
    // changes the reason below, so both signals go out for it.
    if (cutsWall != m_roiCutsWall) {
        m_roiCutsWall = cutsWall;
        outcome.cutsWall = cutsWall;
    }
    if (reason != m_missingReason) {
        m_missingReason = reason;
        outcome.reason = missingReasonText(reason);
    }
    return outcome;
}

// Several codes can share one reason. A code added to the enum without a case here falls into the
// default and raises no notice.
MissingReason FMDProcessor::missingReasonOf(AlgoDiameterError code)
{
    switch (code) {
    case DiameterNoWalls:
    case DiameterNoContrast:
        return MissingReason::NoWalls;
    case DiameterTooFewRows:
        return MissingReason::RoiTooSmall;
    case DiameterRoiOutsideImage:
        return MissingReason::RoiOutsideImage;
    case DiameterRoiCutsWall:
        return MissingReason::RoiCutsWall;
    default:
        // Measured, or a region or calibration the screen still asks for.
        return MissingReason::None;
    }
}

FMDProcessor::DopplerOutcome FMDProcessor::processDopplerLocked()
{
    bool measured = false;
    // Starts at None, unlike the diameter's reason, so an invalid frame or switched-off Doppler
    // withdraws an earlier notice.
    MissingReason reason = MissingReason::None;
    // The order matters: a row already set skips the search, and the region check comes last so
    // that it judges the row now in force.
    if (frameValid && m_doppler.enableDoppler
        && (m_doppler.zeroLineRow >= 0.f
            || m_doppler.dopplerZeroLineFind(frameImage, m_doppler.dopplerRoiRect) == DopplerSuccess)
        // A zero line set outside the traced region gives no envelope.
        && m_doppler.zeroLineInsideRoi()) {
        if (m_profilingHook)
            m_profilingHook(1, false);
        std::vector<cv::Point> contourPos, contourNeg;
        float meanVelPos = kNullFloat, meanVelNeg = kNullFloat;
        const AlgoDopplerError code =
            m_doppler.computeDoppler(frameImage, contourPos, contourNeg, meanVelPos, meanVelNeg);
        // A region without spectrum still shows its zero line, with null velocities.
        if (code == DopplerSuccess || code == DopplerNoSpectrum) {
            const ROI_int& rect = m_doppler.dopplerRoiRect;
            // The zero line counts rows from the region's top: with the region at y 200 and the
            // line on row 35, both end points lie at 235 in the image.
            const double z = double(m_doppler.zeroLineRow);
            m_dopplerResults.setResults(contourPos, contourNeg, meanVelPos, meanVelNeg, QPointF(rect.x, rect.y + z),
                                        QPointF(rect.x + rect.width, rect.y + z));
            measured = true;
        }
        if (code == DopplerNoSpectrum)
            reason = MissingReason::NoSpectrum;
        if (m_profilingHook)
            m_profilingHook(1, true);
    }
    // Covers an invalid frame, Doppler switched off, no usable zero line and the remaining error
    // codes, so an old trace does not outlive its frame.
    if (!measured)
        m_dopplerResults.clear();
    DopplerOutcome outcome;
    outcome.map = m_dopplerResults.toVariantMap();
    outcome.map.insert(kTimestamp, frameTimestamp);
    if (reason != m_dopplerMissingReason) {
        m_dopplerMissingReason = reason;
        outcome.reason = missingReasonText(reason);
    }
    return outcome;
}

// Call this only after unlocking: a directly connected handler runs inside the emit, and one that
// reads dopplerThreshold() would lock the mutex a second time on the same thread.
void FMDProcessor::publishDoppler(const DopplerOutcome& outcome)
{
    emit dopplerReady(outcome.map);
    if (outcome.reason)
        emit dopplerMissingReasonChanged(*outcome.reason);
}

void FMDProcessor::publishDiameter(const DiameterOutcome& outcome)
{
    emit diameterReady(outcome.map);
    if (outcome.cutsWall)
        emit roiCutsWallChanged(*outcome.cutsWall);
    if (outcome.reason)
        emit missingReasonChanged(*outcome.reason);
    // The item moves on its own thread (queued from a frame thread).
    if (outcome.item && outcome.move)
        outcome.item->moveCentreY(*outcome.move);
}

void FMDProcessor::setDiameterCalibration(float calib)
{
    std::unique_lock<std::mutex> lock(frameMutex);
    if (!m_diameter.setDiameterCalibration(calib))
        return; // unset, without processing
    const DiameterOutcome outcome = processDiameterLocked();
    lock.unlock();
    publishDiameter(outcome);
}

// With autoPlace and a valid stored frame, the region is centred within this call; otherwise the
// request waits for the next valid frame.
void FMDProcessor::setDiameterRoiItem(std::shared_ptr<FMDRoiItem> roiItem, bool autoPlace)
{
    // Read the item before locking: its geometry belongs to the GUI thread.
    const std::optional<RoiGeometry> geometry = roiItem ? roiItem->geometry() : std::nullopt;
    std::unique_lock<std::mutex> lock(frameMutex);
    diameterRoiItem = std::move(roiItem);
    m_diameter.setDiameterAlgoROI(geometry);
    if (autoPlace)
        m_diameter.autoRoiPending = true;
    const DiameterOutcome outcome = processDiameterLocked();
    lock.unlock();
    publishDiameter(outcome);
}

void FMDProcessor::setDiameterRoi(std::shared_ptr<FMDRoiItem> roiItem)
{
    setDiameterRoiItem(std::move(roiItem), false);
}

void FMDProcessor::autoSetDiameterROI(std::shared_ptr<FMDRoiItem> roiItem)
{
    setDiameterRoiItem(std::move(roiItem), true);
}

void FMDProcessor::reinitDiameter()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    m_diameter.diameterAlgoClear();
    const DiameterOutcome outcome = processDiameterLocked();
    lock.unlock();
    publishDiameter(outcome);
}

// Unlike reinitDiameter, this measures and emits nothing, so m_diameterResults keeps its last
// values until the next measurement.
AlgoDiameterError FMDProcessor::diameterAlgoClear()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_diameter.diameterAlgoClear();
}

void FMDProcessor::setDopplerRoi(const RoiGeometry& roi)
{
    std::unique_lock<std::mutex> lock(frameMutex);
    // Turns centre and size into a top-left corner, cutting each value separately: centre (100,
    // 80) with size 50.5 x 30 gives x 74 (from 74.75), y 65, width 50 and height 30.
    m_doppler.dopplerRoiRect = {toIntTowardZero(roi.centre.x() - roi.width * 0.5),
                                toIntTowardZero(roi.centre.y() - roi.height * 0.5), toIntTowardZero(roi.width),
                                toIntTowardZero(roi.height)};
    m_doppler.setDopplerAlgoROI(m_doppler.dopplerRoiRect);
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

void FMDProcessor::setDopplerCalibration(QPointF calibXY)
{
    std::unique_lock<std::mutex> lock(frameMutex);
    if (!m_doppler.setDopplerCalibration(calibXY))
        return;
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

void FMDProcessor::reinitDoppler()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    m_doppler.dopplerAlgoClear();
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

void FMDProcessor::dopplerZeroLineMoveDown()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    m_doppler.zeroLineMoveDown();
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

void FMDProcessor::dopplerZeroLineMoveUp()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    m_doppler.zeroLineMoveUp();
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

// The row counts from the region's top. A negative value also starts a new search, while a row
// beyond the region is kept but yields cleared results.
void FMDProcessor::dopplerZeroLineYSet(float zeroline)
{
    std::unique_lock<std::mutex> lock(frameMutex);
    // Not a number is no row: the line is searched again.
    m_doppler.zeroLineRow = std::isnan(zeroline) ? -1.f : zeroline;
    m_doppler.dopplerBufferClear();
    const DopplerOutcome outcome = processDopplerLocked();
    lock.unlock();
    publishDoppler(outcome);
}

AlgoDopplerError FMDProcessor::dopplerAlgoClear()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_doppler.dopplerAlgoClear();
}

int FMDProcessor::dopplerThreshold() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_doppler.dopplerThreshold;
}

// A value that clamps to the current threshold, such as 150 when it is already 100, returns early
// without measuring or emitting.
void FMDProcessor::setDopplerThreshold(int threshold)
{
    DopplerOutcome outcome;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        if (!m_doppler.setDopplerThreshold(threshold))
            return;
        outcome = processDopplerLocked();
    }
    publishDoppler(outcome);
    emit dopplerThresholdChanged();
}

bool FMDProcessor::enableDoppler() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_doppler.enableDoppler;
}

// Does not measure: the new state takes effect with the next measurement, and until then the last
// Doppler results stay as they are.
void FMDProcessor::setEnableDoppler(bool enable)
{
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        if (m_doppler.enableDoppler == enable)
            return;
        m_doppler.enableDoppler = enable;
    }
    emit enableDopplerChanged();
}

void FMDProcessor::releaseFrame()
{
    // Declared outside the locked block so that the pixels, if this was their last owner, are
    // freed after the mutex is released.
    std::shared_ptr<const void> keeper;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        frameValid = false;
        frameImage = ImageARGB();
        keeper = std::move(frameKeeper);
    }
}

// Works in two locked phases with the item's reset between them. A frame arriving in the gap finds
// Doppler already off, and the second phase clears whatever results that frame left.
void FMDProcessor::resetProcessing()
{
    std::shared_ptr<FMDRoiItem> item;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        m_doppler.dopplerThreshold = fmd::dopplerThresholdDefault;
        m_diameter.diameterCalibration = 0.f;
        m_doppler.enableDoppler = false;
        item = diameterRoiItem;
    }
    emit enableDopplerChanged();
    emit dopplerThresholdChanged();
    // The item is reset and read outside the mutex: its change handlers may call back in.
    if (item)
        item->reset();
    // Read after the reset, so that the tracker gets the reset region. This relies on being called
    // on the item's own thread, since from another thread the reset is only queued.
    const std::optional<RoiGeometry> geometry = item ? item->geometry() : std::nullopt;

    std::unique_lock<std::mutex> lock(frameMutex);
    m_doppler.zeroLineRow = -1.f;
    m_doppler.dopplerCalibration = QPointF(0.0, 0.0);
    m_doppler.dopplerRoiRect = {};
    m_diameter.diameterRecord.clear();
    m_diameterResults.clear();
    m_dopplerResults.clear();
    m_diameter.diameterAlgoClear();
    m_doppler.dopplerBufferClear();
    m_diameter.setDiameterAlgoROI(geometry);
    // A new analysis starts with nothing to say: a notice of the last one must not stay, nor keep
    // the next one from being announced.
    const bool cutsWallCleared = std::exchange(m_roiCutsWall, false);
    // The exchange stores None and hands back the old reason, so the result is true just when
    // there is a notice to withdraw after the unlock.
    const bool reasonCleared = std::exchange(m_missingReason, MissingReason::None) != MissingReason::None;
    const bool dopplerReasonCleared =
        std::exchange(m_dopplerMissingReason, MissingReason::None) != MissingReason::None;
    lock.unlock();
    if (cutsWallCleared)
        emit roiCutsWallChanged(false);
    if (reasonCleared)
        emit missingReasonChanged(QString());
    if (dopplerReasonCleared)
        emit dopplerMissingReasonChanged(QString());
}

// The returned copy is complete before the lock is destroyed, so it cannot mix the states of two
// measurements.
FMDDiameterTracker FMDProcessor::diameterState() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_diameter;
}

FMDDopplerTracker FMDProcessor::dopplerState() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_doppler;
}

// Swapping under the mutex means one measurement's start and finish calls go to the same hook. An
// empty function turns the calls off.
void FMDProcessor::setProfilingHook(std::function<void(int, bool)> hook)
{
    std::unique_lock<std::mutex> lock(frameMutex);
    m_profilingHook = std::move(hook);
}
