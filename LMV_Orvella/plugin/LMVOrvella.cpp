/*
 * Feeds video frames and images to the wall detection, keeps the region, calibration and threshold
 * that steer it, and hands the results to the screens as signals. It also names the module's
 * screens, settings and document types and starts the study report. A frame is stored under
 * frameMutex, measured by processDiameterLocked() and published once the mutex is free again. Most
 * commands change the shared state under the same mutex and then measure the stored frame again,
 * so a paused picture follows them at once. The counters m_setup and m_tracking travel with the
 * results and tell current ones from outdated ones.
 */
#include "LMVOrvella.h"

#include "AbstractROI.h"
#include "CarotidDocumentTypes.h"
#include "CarotidStudyReport.h"
#include "LMVCarotidDocumentIMT.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVCarotidDocumentStiffnessAndIMT.h"
#include "ObjectThread.h"
#include "OrvellaSettings.h"
#include "ReportGenerator.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <mutex>
#include <QQmlContext>
#include <QtQml>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {
const QString kCode = QStringLiteral("Orvella_4");
const QString kType = QStringLiteral("Orvella");
const QString kCineloop = QStringLiteral("Cineloop");
const QString kSingleImage = QStringLiteral("SingleImage");
const QString kStiffnessAndIMT = QStringLiteral("StiffnessAndIMT");
const QString kIMT = QStringLiteral("IMT");
const QString kPlaque = QStringLiteral("Plaque");
const QString kScreens = QStringLiteral("qrc:/LMV_Orvella/qml/");
const QString kTimestamp = QStringLiteral("timestamp");
// Whether this frame's diameter was measured: in video analysis "diameter" holds the last one
// through frames without a near wall, and the screens must not show that as this frame's.
const QString kDiameterValid = QStringLiteral("diameterValid");
const QString kSetup = QStringLiteral("setup");
const QString kTracking = QStringLiteral("tracking");

// A screen name is built from a modality or document type: only the module's own names make
// one, so no text from outside can point the shell at another file.
QString screen(const QString& pattern, const QString& name, const QStringList& known, const char* what)
{
    if (!known.contains(name)) {
        qWarning() << "LMVOrvella: no screen for" << what << name;
        return QString();
    }
    // With the review pattern, "IMT" gives "qrc:/LMV_Orvella/qml/LMV_CAR_Review_IMT.qml".
    return kScreens + pattern.arg(name);
}

// A frame of 32-bit pixels with rows long enough for its width.
ImageARGB imageOfFrame(const QtAV::VideoFrame& frame)
{
    if (!frame.isValid() || frame.format().bytesPerPixel(0) != 4)
        return ImageARGB();
    ImageARGB image = CarotidWallDetection::frameToImage(frame);
    if (image.width < frame.width())
        return ImageARGB();
    return image;
}
} // namespace

const QUuid LMVOrvella::kUuid = QUuid(QStringLiteral("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}"));

LMVOrvella::LMVOrvella(QObject* parent)
    : LMVPluginInterface(parent)
    , m_name(QCoreApplication::translate("QObject", "Orvella"))
    , m_documentFriendlyTypes{QCoreApplication::translate("QObject", "Stiffness and IMT"),
                              QCoreApplication::translate("QObject", "IMT"),
                              QCoreApplication::translate("QObject", "Plaque")}
    , m_modalityFriendlyNames{QCoreApplication::translate("QObject", "Cineloop"),
                              QCoreApplication::translate("QObject", "Single Image")}
{
    processedResults.clear();
    m_carotidResults.clear();
}

LMVOrvella::~LMVOrvella() = default;

// --- identity ----------------------------------------------------------------------------------

QString LMVOrvella::getPluginCode() const { return kCode; }
QString LMVOrvella::getPluginType() const { return kType; }
QString LMVOrvella::getPluginColor() const { return QStringLiteral("#FFB10000"); }
QString LMVOrvella::getPluginVersionNumber() const { return QStringLiteral("4.0"); }
QString LMVOrvella::getPluginStudyExtension() const { return QStringLiteral("car"); }

QImage LMVOrvella::getPluginDashboardIcon() const
{
    return QImage(QStringLiteral(":/LMV_Orvella/icon.png"));
}

QString LMVOrvella::getPluginAnalysisQMLFile(const QString& modality) const
{
    return screen(QStringLiteral("LMV_CAR_Analysis_%1_Offline.qml"), modality, getPluginModalities(), "modality");
}

QString LMVOrvella::getPluginLiveAnalysisQMLFile(const QString& modality) const
{
    return screen(QStringLiteral("LMV_CAR_Analysis_%1_Online.qml"), modality, getPluginModalities(), "modality");
}

QString LMVOrvella::getPluginReviewQMLFile(const QString& documentType) const
{
    return screen(QStringLiteral("LMV_CAR_Review_%1.qml"), documentType, getPluginDocumentTypes(),
                  "document type");
}

QString LMVOrvella::getPluginSettingsQMLFile() const
{
    return kScreens + QStringLiteral("LMV_Orvella_Settings.qml");
}

QStringList LMVOrvella::getPluginDocumentTypes(const QString& fileExt) const
{
    // The table is in upper case, so "png" has to become "PNG" to match; it then gives IMT and
    // Plaque, in table order.
    const QString ext = fileExt.toUpper();
    QStringList types;
    for (const orvella::CarotidDocumentType& t : orvella::documentTypes())
        if (t.supportedFiles.contains(ext))
            types << t.type;
    return types;
}

QStringList LMVOrvella::getPluginDocumentTypes() const
{
    QStringList types;
    for (const orvella::CarotidDocumentType& t : orvella::documentTypes())
        types << t.type;
    return types;
}

QStringList LMVOrvella::getPluginDocumentFriendlyTypes() const { return m_documentFriendlyTypes; }
QStringList LMVOrvella::getPluginModalities() const { return {kCineloop, kSingleImage}; }
QStringList LMVOrvella::getPluginModalitiesFriendlyNames() const { return m_modalityFriendlyNames; }

QStringList LMVOrvella::getModalitySupportedFiles(const QString& modality) const
{
    if (modality == kCineloop)
        return orvella::videoFiles();
    if (modality == kSingleImage) {
        // A single image may also be taken from a video.
        return orvella::imageFiles()
               + QStringList{QStringLiteral("MP4"), QStringLiteral("AVI"), QStringLiteral("MOV"),
                             QStringLiteral("DCM"), QString("")};
    }
    return {};
}

bool LMVOrvella::modalitySupportsImages(const QString& modality) const
{
    return modality == kSingleImage;
}

// This accessor and the next answer with document types, StiffnessAndIMT and IMT, not with the
// modality names that getPluginModalities() lists.
QString LMVOrvella::modalityCarotidCineloop() const { return kStiffnessAndIMT; }
QString LMVOrvella::modalityCarotidSingleImage() const { return kIMT; }
QString LMVOrvella::documentTypeCarotidVideo() const { return kStiffnessAndIMT; }
QString LMVOrvella::documentTypeCarotidImage() const { return kIMT; }
QString LMVOrvella::documentTypeCarotidPlaques() const { return kPlaque; }

// --- settings ----------------------------------------------------------------------------------

QVariantMap LMVOrvella::getPluginSettings() const
{
    return orvella::readSettings(kCode);
}

bool LMVOrvella::setPluginSettings(const QVariantMap& settings)
{
    // The permission is asked first, and a refusal keeps writeSettings() from running. The caller
    // gets false for a refusal as well as for a failed write.
    return mayChangeSettings("saved") && orvella::writeSettings(kCode, settings);
}

void LMVOrvella::resetPluginSettings()
{
    if (mayChangeSettings("reset"))
        orvella::removeSettings(kCode);
}

// --- registration, documents, studies ----------------------------------------------------------

void LMVOrvella::registerProperties(QQmlContext* context)
{
    // Without a context only the name "CAR" is left out; the types are still registered and the
    // algorithm is still initialised.
    if (context)
        context->setContextProperty(QStringLiteral("CAR"), this);
    qRegisterMetaType<LMVCarotidResults*>("LMVCarotidResults*");
    // The document classes, in the order of getPluginDocumentTypes(), as QML types.
    qmlRegisterType<LMVCarotidDocumentStiffnessAndIMT>("Brivane", 1, 0, "LMVCarotidDocumentStiffnessAndIMT");
    qmlRegisterType<LMVCarotidDocumentIMT>("Brivane", 1, 0, "LMVCarotidDocumentIMT");
    qmlRegisterType<LMVCarotidDocumentPlaque>("Brivane", 1, 0, "LMVCarotidDocumentPlaque");
    // Keeps a measurement on another thread from running during the initialisation.
    std::unique_lock<std::mutex> lock(frameMutex);
    orvellaInit();
}

StudyDocument* LMVOrvella::createPluginStudyDocument(const QString& type) const
{
    if (!getPluginDocumentTypes().contains(type)) {
        qDebug().noquote() << "LMVOrvella::createPluginStudyDocument()\nERROR: unrecognized document type: " + type;
        return nullptr;
    }
    if (type == QLatin1String("StiffnessAndIMT"))
        return new LMVCarotidDocumentStiffnessAndIMT;
    if (type == QLatin1String("IMT"))
        return new LMVCarotidDocumentIMT;
    // The check at the top leaves only Plaque for this line. A type added to the table needs its
    // own branch above, or it would come out as a plaque document.
    return new LMVCarotidDocumentPlaque;
}

StudyDocument* LMVOrvella::createPluginStudyDocument(uint classMagic) const
{
    const QString type = orvella::documentTypeOfMagic(classMagic);
    // An unknown magic ends here quietly, without the error message that the overload by name
    // writes.
    if (type.isEmpty())
        return nullptr;
    return createPluginStudyDocument(type);
}

bool LMVOrvella::createStudy(StudyEntity* study, const QString& fileName, bool bNewStudy, bool isImageFile,
                             bool transcode, const QRect& cropRect, const QString& modality)
{
    return createStudyOfPluginType(study, fileName, bNewStudy, isImageFile, transcode, cropRect, modality);
}

// --- frames ------------------------------------------------------------------------------------

void LMVOrvella::onFrameReceived(const QtAV::VideoFrame& frame)
{
    storeFrame(&frame, nullptr, frame.timestamp(), frame.isValid());
}

void LMVOrvella::onFrameReceived(const cv::Mat& img, double timestamp, bool bValid)
{
    storeFrame(nullptr, &img, timestamp, bValid);
}

// Exactly one of the two pointers must be set, as both onFrameReceived() overloads do: the image
// is dereferenced unchecked when there is no frame. The conversion here only judges the pixels;
// the measurement converts the stored copy again. An invalid frame is stored and processed too, so
// that the screens get its time stamp and learn that it has no result.
void LMVOrvella::storeFrame(const QtAV::VideoFrame* frame, const cv::Mat* image, double timestamp, bool valid)
{
    // Frames that are no 32-bit pixels cannot be measured: they count as invalid.
    if (frame)
        valid = valid && !imageOfFrame(*frame).isNull();
    else
        valid = valid && !cvMatToImageARGB(*image).isNull();
    {
        // The lock must end with this block, because processDiameter() takes the same
        // non-recursive mutex. If another thread stores something in between, the measurement uses
        // what is stored by then.
        std::unique_lock<std::mutex> lock(frameMutex);
        lastFrameIsVideoFrame = frame != nullptr;
        // Shared copies: the pixels stay alive while stored; the other form is let go.
        lastFrame = frame ? *frame : QtAV::VideoFrame();
        lastImage = image ? *image : cv::Mat();
        lastFrameValid = valid;
        lastTimestamp = timestamp;
    }
    if (!valid)
        qDebug("Unable to convert frame");
    processDiameter();
}

ImageARGB LMVOrvella::storedImageLocked() const
{
    return lastFrameIsVideoFrame ? imageOfFrame(lastFrame) : cvMatToImageARGB(lastImage);
}

void LMVOrvella::processDiameter()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    Measurement m = processDiameterLocked();
    lock.unlock();
    publish(std::move(m));
}

// Needs frameMutex held. Measures the stored frame and returns copies of what publish() has to
// emit, so that nothing shared is read after unlocking. Without a valid frame the results are
// cleared and marked invalid, while the wall notice and the missing reason stay as they were.
LMVOrvella::Measurement LMVOrvella::processDiameterLocked()
{
    Measurement m;
    bool cutsWall = m_roiCutsWall; // unchanged by frames that are not measured at all
    MissingReason reason = m_missingReason;
    bool measuredDiameter = false;
    bool measured = false;
    const ImageARGB image = lastFrameValid ? storedImageLocked() : ImageARGB();
    if (!image.isNull()) {
        m_carotidResults.setValidFrame(true);
        // A pending placement uses up this frame: its passes measure in trial regions, so
        // diameterValid stays false and no reason is worked out. The flag is dropped only here, so
        // a placement asked for while the frame is invalid waits for the first valid one.
        if (autoRoiPending) {
            m.move = autoPlaceRoiLocked(image);
            autoRoiPending = false;
        } else {
            // A still is measured on its own: nothing of another frame steers its near wall.
            if (singleImageMode)
                algoForgetMeasured();
            const AlgoImtError code = algoImtProcess(image, processedResults);
            if (code != AlgoImtSuccess) {
                m_carotidResults.clear();
            } else {
                // Only frames of a sequence extend the distension series; a still has no course
                // over time.
                if (!singleImageMode)
                    distension.algoDistensionProcess(processedResults.diameter, float(lastTimestamp));
                m_carotidResults.fill(processedResults, distension.distensionPeak);
                measuredDiameter = diameterValid;
            }
            // The region may cut the wall in two ways: the measurement fails for that reason, or
            // it succeeds with the near wall on the border. Other outcomes of a measured frame,
            // such as a missing lumen, take the notice back.
            cutsWall = code == AlgoImtRoiCutsWall || (code == AlgoImtSuccess && lastNearWall == AlgoWallOnBorder);
            reason = missingReasonOf(code, lastFarWall, lastNearWall, isValidRoi(roiRect, image));
            measured = true;
        }
    } else {
        m_carotidResults.clear();
        m_carotidResults.setValidFrame(false);
    }
    // Built after the branches, because a placement raises m_setup and m_tracking: the map has to
    // carry the numbers that hold from now on.
    m.map = m_carotidResults.toVariantMap();
    m.map.insert(kTimestamp, lastTimestamp);
    m.map.insert(kDiameterValid, measuredDiameter);
    m.map.insert(kSetup, m_setup);
    m.map.insert(kTracking, m_tracking);
    m.setup = m_setup;
    // Filled only on a change, so that the screens are told once and not with each frame.
    if (cutsWall != m_roiCutsWall) {
        m_roiCutsWall = cutsWall;
        m.cutsWall = cutsWall;
    }
    // The last reason told on another thread with an older setup reaches the screens after that
    // setup's end, and they drop it: the new setup tells its own even when it is the same.
    const bool retell = measured && m_lateReasonSetup >= 0 && m_lateReasonSetup != m_setup;
    if (reason != m_missingReason || retell) {
        m_missingReason = reason;
        m.reason = missingReasonText(reason);
        // The value -1 means that no reason is under way from another thread. Example: the frame
        // thread tells a reason in setup 7 and 7 is kept here. Setup 8 is then measured on this
        // object's thread: 7 differs from 8, so the reason is told again even if it is the same,
        // and -1 stops further repeats.
        m_lateReasonSetup = QThread::currentThread() == thread() ? -1 : m_setup;
    }
    return m;
}

// Turns the outcome of a measurement into the one reason to show. The far wall is judged before
// the near wall, so without a far wall the near wall's result does not matter.
MissingReason LMVOrvella::missingReasonOf(AlgoImtError code, AlgoWallError far, AlgoWallError near,
                                          bool regionInsideImage)
{
    if (code == AlgoImtRoiCutsWall)
        return MissingReason::RoiCutsWall;
    if (code == AlgoImtNoLumen)
        return MissingReason::NoLumen;
    if (code != AlgoImtSuccess)
        return MissingReason::None; // the screen asks for the region or the calibration
    // Out of range: the scan would leave the image, or the half-regions are too small or too steep.
    const auto outOfRange = regionInsideImage ? MissingReason::RoiTooSmall : MissingReason::RoiOutsideImage;
    if (far == AlgoWallOutOfRange)
        return outOfRange;
    // Relies on the order of the AlgoWallError values: AlgoWallNotFound and whatever follows it
    // count as not found, here and for the near wall below. AlgoWallOnlyMA has to stand before it,
    // or the reasons about a missing intima would never be reached.
    if (far >= AlgoWallNotFound)
        return MissingReason::NoWalls;
    if (near == AlgoWallOutOfRange)
        return outOfRange;
    const bool noIntima = far == AlgoWallOnlyMA;
    if (near == AlgoWallOnBorder)
        return noIntima ? MissingReason::RoiCutsNearWallNorIntima : MissingReason::RoiCutsNearWall;
    const bool noNearWall = near >= AlgoWallNotFound;
    if (noNearWall && noIntima)
        return MissingReason::NoNearWallNorIntima;
    if (noNearWall)
        return MissingReason::NoNearWall;
    if (noIntima)
        return MissingReason::NoIntima;
    return MissingReason::None;
}

// Needs frameMutex held. Plans the placement on a copy of the geometry, since the item itself may
// be touched only on its own thread. Up to three passes measure, move the centre and take the
// measured angle, each from the region the last one left; a failed pass leaves the region as it
// is. The returned move is for publish() to carry out on the item; nullopt means that there is no
// region or that it stayed where it was.
std::optional<LMVOrvella::RoiMove> LMVOrvella::autoPlaceRoiLocked(const ImageARGB& image)
{
    if (!roiState)
        return std::nullopt;
    CarotidRoiState s = *roiState;
    for (int pass = 0; pass < 3; ++pass) {
        if (algoImtProcess(image, processedResults) != AlgoImtSuccess)
            continue;
        const cv::Point2f nw = processedResults.nwCentral;
        const cv::Point2f fw = processedResults.fwCentral;
        // Example with centre y 200 and height 100: walls at 180 and 250 give 215. Only the far
        // wall at 250 gives 210, which puts that wall 40 below the centre, inside the lower half
        // of 50. With neither wall the first pass tries 220 and later passes stay where they are.
        double y = s.centre.y();
        if (!std::isnan(nw.y) && !std::isnan(fw.y))
            y = (fw.y + nw.y) * 0.5f; // the middle of the lumen
        else if (!std::isnan(fw.y))
            y = fw.y - 0.4 * s.height;
        else if (pass == 0)
            y = s.centre.y() + 0.2 * s.height; // look lower for the far wall
        const QPointF centre(s.centre.x(), y);
        // The centre goes first, because the rotation is then judged at the centre just taken.
        // Each may be refused without the other, and a refused value leaves the old one.
        if (s.acceptsCentre(centre))
            s.centre = centre;
        if (s.acceptsRotation(processedResults.angle))
            s.rotation = processedResults.angle;
        // Lets the next pass measure in the new region. After the last pass the algorithm already
        // works with the placed region, even before the item has moved.
        algoSetROI(s.values());
    }
    const bool moved = s.centre != roiState->centre || s.rotation != roiState->rotation;
    roiState = s;
    // The passes measured in regions of their own: nothing of them is the placed region's.
    newSetupLocked();
    if (!moved)
        return std::nullopt;
    return RoiMove{s.centre, s.rotation};
}

// Must be called without frameMutex: a directly connected slot may call back into a method that
// locks it, and applyRoiMove() locks it too. Either would deadlock.
void LMVOrvella::publish(Measurement&& m)
{
    emit diameterReady(m.map);
    if (m.cutsWall)
        emit roiCutsWallChanged(*m.cutsWall);
    if (m.reason)
        emit missingReasonChanged(*m.reason, m.setup);
    if (m.move)
        applyRoiMove(*m.move);
}

void LMVOrvella::applyRoiMove(const RoiMove& move)
{
    QPointer<AbstractROI> item;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        item = diameterRoi;
    }
    if (!item)
        return;
    auto apply = [this, item, move]() {
        // The item may have been destroyed between handing over this function and running it; the
        // QPointer is then null.
        if (!item)
            return;
        // Done outside the mutex, since the item's handlers may call back into methods that lock
        // it.
        item->setRoiPosition(move.centre);
        item->setRoiRotation(move.rotation);
        // The item may have refused part of it: measure from where it really is.
        const std::optional<CarotidRoiState> state = CarotidRoiState::of(*item);
        std::unique_lock<std::mutex> lock(frameMutex);
        // If another item was set meanwhile, this one's geometry must not replace its state. When
        // the item took the whole move, the region equals the one the placement set, and
        // applyRoiLocked() starts no new setup.
        if (diameterRoi == item) {
            roiState = state;
            applyRoiLocked();
        }
    };
    lmv::runOnObjectThread(item.data(), apply);
}

// --- commands ----------------------------------------------------------------------------------

std::optional<CarotidRoiState> LMVOrvella::readRoiState(AbstractROI* item) const
{
    // Call this without frameMutex, which the last branch locks. On the item's own thread the
    // geometry is read afresh; elsewhere the last stored copy has to do, because the item may not
    // be read there.
    if (!item)
        return std::nullopt;
    if (item->thread() == QThread::currentThread())
        return CarotidRoiState::of(*item);
    std::unique_lock<std::mutex> lock(frameMutex);
    return roiState;
}

void LMVOrvella::applyRoiLocked()
{
    // Kept to see whether algoSetROI() really changes the region in pixels. The angle is compared
    // with a negated equality, so a NaN angle counts as a change.
    const ROI_int before = roiRect;
    const double angleBefore = roiAngle;
    algoSetROI(roiState ? std::optional<RoiValues>(roiState->values()) : std::nullopt);
    // A region over other pixels: what the last one measured is not this one's. The same region
    // handed over again (a label refresh, a move of less than half a pixel) keeps a recording's
    // smoothing.
    if (roiRect.x != before.x || roiRect.y != before.y || roiRect.width != before.width
        || roiRect.height != before.height || !(roiAngle == angleBefore))
        newSetupLocked();
}

// Needs frameMutex held. A change of setup also ends the running recording, so both counters rise;
// restartDiameter() raises m_tracking alone, because there the setup stays the same.
void LMVOrvella::newSetupLocked()
{
    algoForgetMeasured();
    ++m_setup;
    ++m_tracking;
}

// Takes the "tracking" number from a diameterReady() map and tells whether that result still
// belongs to the current recording. The answer holds for the moment of the call only.
bool LMVOrvella::isCurrentTracking(int tracking) const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return tracking == m_tracking;
}

bool LMVOrvella::isCurrentSetup(int setup) const
{
    return setup == currentSetup();
}

int LMVOrvella::currentSetup() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_setup;
}

void LMVOrvella::setDiameterRoi(AbstractROI* pROI)
{
    // Read before locking, because readRoiState() may take the mutex itself. A null item gives no
    // state, which removes the region from the algorithm.
    const std::optional<CarotidRoiState> state = readRoiState(pROI);
    std::unique_lock<std::mutex> lock(frameMutex);
    diameterRoi = pROI;
    roiState = state;
    applyRoiLocked();
    Measurement m = processDiameterLocked();
    lock.unlock();
    publish(std::move(m));
}

void LMVOrvella::setDiameterRoi()
{
    // Hands the current item over once more, so that its present geometry is read. The pointer is
    // copied in a block of its own because the overload locks again.
    QPointer<AbstractROI> item;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        item = diameterRoi;
    }
    setDiameterRoi(item.data());
}

void LMVOrvella::autoSetDiameterROI(AbstractROI* pROI)
{
    const std::optional<CarotidRoiState> state = readRoiState(pROI);
    std::unique_lock<std::mutex> lock(frameMutex);
    diameterRoi = pROI;
    roiState = state;
    applyRoiLocked();
    // Set before the measurement, so that a valid stored frame places the region at once.
    autoRoiPending = true;
    Measurement m = processDiameterLocked();
    lock.unlock();
    publish(std::move(m));
}

void LMVOrvella::setDiameterCalibration(float calib)
{
    QPointer<AbstractROI> item;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        item = diameterRoi;
    }
    const std::optional<CarotidRoiState> state = readRoiState(item.data());
    std::unique_lock<std::mutex> lock(frameMutex);
    // Kept beside the algorithm's own value, so that reinitDiameter() and setFps() can hand it
    // over again.
    guiCalibration = calib;
    algoSetCal(calib);
    // Needed even if the region stays the same: applyRoiLocked() starts a new setup only for
    // changed pixels or a changed angle, but results in the old scale are outdated either way.
    newSetupLocked();
    // The mutex was free while the geometry was read. If another item was set in that time, its
    // newer state has to stay.
    if (diameterRoi == item)
        roiState = state;
    applyRoiLocked();
    Measurement m = processDiameterLocked();
    lock.unlock();
    publish(std::move(m));
}

void LMVOrvella::setDiameterCalibration()
{
    float calib;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        calib = guiCalibration;
    }
    setDiameterCalibration(calib);
}

void LMVOrvella::reinitDiameter()
{
    // Starts over with the present frame rate, calibration and region, then measures the stored
    // frame in a new setup.
    std::unique_lock<std::mutex> lock(frameMutex);
    distension.algoDistensioInit(m_fps);
    algoSetCal(guiCalibration);
    newSetupLocked();
    applyRoiLocked();
    Measurement m = processDiameterLocked();
    lock.unlock();
    publish(std::move(m));
}

void LMVOrvella::restartDiameter()
{
    std::unique_lock<std::mutex> lock(frameMutex);
    distension.algoDistensioInit(m_fps);
    // A recording starts with nothing of the setup's frames: the same frames give the same series
    // whatever was measured on the paused frame before, and a result measured before it is not
    // one of the recording's.
    algoForgetMeasured();
    ++m_tracking;
    // No measurement follows, unlike in reinitDiameter(): it would put the paused frame into the
    // new distension series ahead of the recording's own frames.
    applyRoiLocked();
}

double LMVOrvella::fps() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_fps;
}

void LMVOrvella::setFps(double fps)
{
    std::unique_lock<std::mutex> lock(frameMutex);
    m_fps = fps;
    // The series begins again with the new rate, so it never mixes samples taken under two rates.
    distension.algoDistensioInit(m_fps);
    algoSetCal(guiCalibration);
    newSetupLocked();
    applyRoiLocked();
    Measurement m = processDiameterLocked();
    lock.unlock();
    // Emitted after unlocking, since a handler is likely to read fps(), which takes the mutex.
    emit fpsChanged();
    publish(std::move(m));
}

int LMVOrvella::imtThreshold() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return m_imtThreshold;
}

void LMVOrvella::setImtThreshold(int threshold)
{
    // Clamped before the comparison: 150 is stored as 100, and a following 120 also becomes 100
    // and returns without a new setup or signal.
    threshold = std::clamp(threshold, 1, 100);
    std::unique_lock<std::mutex> lock(frameMutex);
    if (threshold == m_imtThreshold)
        return;
    m_imtThreshold = threshold;
    algoSetEdgeRatios(threshold);
    newSetupLocked();
    applyRoiLocked();
    Measurement m = processDiameterLocked();
    lock.unlock();
    emit imtThresholdChanged();
    publish(std::move(m));
}

void LMVOrvella::resetProcessing(const QString& documentType)
{
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        // Has to be set before the reset below. Document types other than IMT and Plaque, unknown
        // ones included, are measured as a sequence.
        singleImageMode = documentType == kIMT || documentType == kPlaque;
    }
    resetProcessing();
}

void LMVOrvella::resetProcessing()
{
    QPointer<AbstractROI> item;
    {
        std::unique_lock<std::mutex> lock(frameMutex);
        item = diameterRoi;
    }
    // The item is reset on its own thread, outside the mutex: its handlers may call back in.
    std::optional<CarotidRoiState> state;
    if (item && item->thread() == QThread::currentThread()) {
        item->reset();
        state = CarotidRoiState::of(*item);
    } else if (item) {
        // The reset is only queued here, so the geometry after it is not known yet and state stays
        // empty.
        QMetaObject::invokeMethod(item, [item]() { if (item) item->reset(); }, Qt::QueuedConnection);
    }

    std::unique_lock<std::mutex> lock(frameMutex);
    m_fps = -1.0;
    guiCalibration = 0.f;
    m_imtThreshold = DefaultImtThreshold;
    // The ratios of a fresh start, those of the threshold shown, so that a new analysis does not
    // depend on the threshold of the previous one.
    algoRestoreEdgeRatios();
    processedResults.clear();
    m_carotidResults.clear();
    algoSetCal(0.f);
    newSetupLocked();
    // Three cases: an item reset just now supplies its new geometry, an item whose reset is still
    // queued keeps the last copy, and without an item the region is dropped.
    if (item && state)
        roiState = state;
    else if (!item)
        roiState.reset();
    applyRoiLocked();
    distension.algoDistensioInit(-1.0);
    // A new analysis starts with nothing to say: a notice of the last one must not stay, nor keep
    // the next one from being announced.
    const bool cutsWallCleared = std::exchange(m_roiCutsWall, false);
    const bool reasonCleared = std::exchange(m_missingReason, MissingReason::None) != MissingReason::None;
    if (reasonCleared)
        m_lateReasonSetup = -1;
    // Copied under the mutex, because the signal goes out after unlocking, when another thread may
    // have raised m_setup.
    const int setup = m_setup;
    lock.unlock();
    emit imtThresholdChanged();
    if (cutsWallCleared)
        emit roiCutsWallChanged(false);
    if (reasonCleared)
        emit missingReasonChanged(QString(), setup);
}

// --- state copies ------------------------------------------------------------------------------

std::pair<float, float> LMVOrvella::firstEdgeRatios() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return {nearWallParams.firstEdgeRatio, farWallParams.firstEdgeRatio};
}

float LMVOrvella::algorithmCalibration() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return calibration;
}

bool LMVOrvella::isSingleImageMode() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return singleImageMode;
}

// Returns a copy, which the caller can read without the mutex while measurements go on.
CarotidDistension LMVOrvella::distensionState() const
{
    std::unique_lock<std::mutex> lock(frameMutex);
    return distension;
}

// --- study report --------------------------------------------------------------------------------

bool LMVOrvella::exportStudyReport(StudyEntity* study, const QUrl& fileUrl)
{
    // Every early exit goes through here, so a failed start leaves a text and the completion
    // signal as well as the false result. A true result only says that gathering the values has
    // begun.
    auto fail = [this](const QString& why) {
        setReportError(why);
        emit exportStudyReportComplete(false);
        return false;
    };
    // A notice of the previous export must not show up with this one.
    m_studyReportNotice.clear();
    if (!fileUrl.isLocalFile()) {
        qWarning() << "Error: URL doesn't point to a local file path";
        return fail(tr("The export's target is not a file on this computer."));
    }
    const QString outputFile = QFileInfo(fileUrl.toLocalFile()).absoluteFilePath();
    QDir workDir = getTempReportDir();
    // A default QDir is the program's current directory. It counts as a failure, because the
    // folder is filled with report files and removed with all its contents when the start fails.
    if (workDir.path().isEmpty() || workDir == QDir())
        return fail(tr("No work folder for the report could be made in the temporary folder."));
    // The documents are read on a worker; the page is made once they are. The report writer
    // starts meanwhile (the first report of a session starts it).
    ReportGenerator::instance()->prepare();
    // The callback runs after this method has returned, so it holds its own copies of the target
    // path and the work folder.
    const bool started = orvella::CarotidStudyReport::start(
        study, workDir, this, [this, outputFile, workDir](const QVariantMap& values, const QStringList& unread) mutable {
            if (!unread.isEmpty())
                m_studyReportNotice = tr("These documents could not be read; the report lists them without "
                                         "values:")
                    + QLatin1Char('\n') + unread.join(QString());
            generateReport(outputFile, orvella::CarotidStudyReport::templateFile(),
                           orvella::CarotidStudyReport::styleFile(), QString(), workDir, values);
        });
    if (!started) {
        // The work folder holds patient data.
        workDir.removeRecursively();
        return fail(tr("The study's values could not be gathered for the report."));
    }
    return true;
}

QString LMVOrvella::studyReportNotice() const
{
    // Filled by the callback of exportStudyReport() when documents could not be read, so it is of
    // use only after the values have been gathered.
    return m_studyReportNotice;
}
