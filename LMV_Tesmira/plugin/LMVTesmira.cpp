/*
 * Answers the host's questions about names, screens, file types and settings, creates the two
 * document classes, and passes frames and the ROI, calibration and zero-line commands to the
 * FMDProcessor member. Results travel the other way: the constructor links the processor's signals
 * to signals of the same name here. A file extension leads to document type names, and a type name
 * or class number leads to a document object. registerProperties() has to run before QML can use
 * the FMD context name or create the documents.
 */
#include "LMVTesmira.h"

#include "AbstractROI.h"
#include "LMVFMDDocumentFMD.h"
#include "LMVFMDDocumentGTN.h"
#include "TesmiraSettings.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"

#include <QCoreApplication>
#include <array>
#include <memory>
#include <QDebug>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtAV/VideoFrame.h>

namespace {
const QString kType = QStringLiteral("Tesmira");
const QString kModalityFMD = QStringLiteral("FMD");
const QString kDocumentFMD = QStringLiteral("FMD");
const QString kDocumentGTN = QStringLiteral("Vasodilation");
const QString kScreens = QStringLiteral("qrc:/LMV_Tesmira/qml/");

// Accepted upper-case extensions of both document types; the empty one is a file without an
// extension (a DICOM file named without one).
const QStringList& documentFiles()
{
    // Built at the first call and shared afterwards. The entries are upper case and contains() is
    // case-sensitive, so a caller has to convert the extension first.
    static const QStringList files{QStringLiteral("MP4"), QStringLiteral("AVI"), QStringLiteral("DCM"), QString(""),
                                   QStringLiteral("MOV")};
    return files;
}

// A frame of 32-bit pixels with rows long enough for its width; a null image otherwise.
ImageARGB imageOfFrame(const QtAV::VideoFrame& frame)
{
    // Plane 0 must hold four bytes per pixel. Planar video formats, with one byte per brightness
    // sample there, end here with a null image.
    if (!frame.isValid() || frame.format().bytesPerPixel(0) != 4)
        return ImageARGB();
    ImageARGB image = frameToImage(frame);
    // Take a frame 800 wide: an image reported as 832 wide passes and is cut back to 800 below,
    // which leaves the extra columns out, while one reported as 640 would not cover the frame and
    // is dropped.
    if (image.width < frame.width())
        return ImageARGB();
    image.width = frame.width();
    return image;
}
} // namespace

const QUuid LMVTesmira::kUuid = QUuid(QStringLiteral("{28bce87a-3526-4d5a-8524-e7fa3f0a763e}"));

// Direct connections make each signal go out on the thread the processor emits from: the frame
// thread for a measured frame, the GUI thread for a command. An automatic connection would send
// the frame thread's signals through the event loop of the plug-in's own thread first.
LMVTesmira::LMVTesmira(QObject* parent)
    : LMVPluginInterface(parent)
{
    // Emitted by the processor after its mutex is released; forwarded as the plug-in's own.
    connect(&m_processor, &FMDProcessor::diameterReady, this, &LMVTesmira::diameterReady, Qt::DirectConnection);
    connect(&m_processor, &FMDProcessor::roiCutsWallChanged, this, &LMVTesmira::roiCutsWallChanged,
            Qt::DirectConnection);
    connect(&m_processor, &FMDProcessor::missingReasonChanged, this, &LMVTesmira::missingReasonChanged,
            Qt::DirectConnection);
    connect(&m_processor, &FMDProcessor::dopplerReady, this, &LMVTesmira::dopplerReady, Qt::DirectConnection);
    connect(&m_processor, &FMDProcessor::dopplerMissingReasonChanged, this, &LMVTesmira::dopplerMissingReasonChanged,
            Qt::DirectConnection);
    connect(&m_processor, &FMDProcessor::enableDopplerChanged, this, &LMVTesmira::enableDopplerChanged,
            Qt::DirectConnection);
    connect(&m_processor, &FMDProcessor::dopplerThresholdChanged, this, &LMVTesmira::dopplerThresholdChanged,
            Qt::DirectConnection);
    connectProfiling();
}

LMVTesmira::~LMVTesmira() = default;

// --- identity ----------------------------------------------------------------------------------

QString LMVTesmira::getPluginCode() const { return tesmira::kPluginCode; }
QString LMVTesmira::getPluginName() const { return tr("Tesmira"); }
QString LMVTesmira::getPluginType() const { return kType; }
QString LMVTesmira::getPluginColor() const { return QStringLiteral("#FF004E82"); }
QString LMVTesmira::getPluginVersionNumber() const { return QStringLiteral("4.0"); }
QString LMVTesmira::getPluginStudyExtension() const { return QStringLiteral("fmd"); }

QImage LMVTesmira::getPluginDashboardIcon() const
{
    return QImage(QStringLiteral(":/LMV_Tesmira/icon.png"));
}

QString LMVTesmira::getPluginAnalysisQMLFile(const QString&) const
{
    return kScreens + QStringLiteral("LMV_FMD_Analysis_FMD_Offline.qml");
}

QString LMVTesmira::getPluginLiveAnalysisQMLFile(const QString&) const
{
    return kScreens + QStringLiteral("LMV_FMD_Analysis_FMD_Online.qml");
}

// The review screen depends on the document type, unlike the two analysis screens. A name other
// than the two known ones, the default argument included, gives an empty path.
QString LMVTesmira::getPluginReviewQMLFile(const QString& documentType) const
{
    if (documentType == kDocumentFMD)
        return kScreens + QStringLiteral("LMV_FMD_Review_FMD.qml");
    if (documentType == kDocumentGTN)
        return kScreens + QStringLiteral("LMV_FMD_Review_GTN.qml");
    return QString();
}

QString LMVTesmira::getPluginSettingsQMLFile() const
{
    return kScreens + QStringLiteral("LMV_Tesmira_Settings.qml");
}

QStringList LMVTesmira::getPluginDocumentTypes(const QString& fileExt) const
{
    // Both types accept the same files, each from its own list.
    const QString ext = fileExt.toUpper();
    // With "mp4" the upper-cased MP4 is found and the result is FMD, then Vasodilation; with "png"
    // the list stays empty.
    QStringList types;
    if (documentFiles().contains(ext))
        types << kDocumentFMD;
    if (documentFiles().contains(ext))
        types << kDocumentGTN;
    return types;
}

QStringList LMVTesmira::getPluginDocumentTypes() const { return {kDocumentFMD, kDocumentGTN}; }
// Holds the captions of getPluginDocumentTypes() index for index: a type added there needs its
// caption at the same position here.
QStringList LMVTesmira::getPluginDocumentFriendlyTypes() const { return {tr("FMD"), tr("Vasodilation")}; }
QStringList LMVTesmira::getPluginModalities() const { return {kModalityFMD}; }
QStringList LMVTesmira::getPluginModalitiesFriendlyNames() const { return {tr("FMD")}; }

QStringList LMVTesmira::getModalitySupportedFiles(const QString& modality) const
{
    if (modality == kModalityFMD)
        return {QStringLiteral("MP4"), QStringLiteral("AVI"), QStringLiteral("DCM"), QStringLiteral("MOV")};
    return {};
}

bool LMVTesmira::modalitySupportsImages(const QString&) const { return false; }

QString LMVTesmira::modalityTypeFMD() const { return kModalityFMD; }
QString LMVTesmira::documentTypeFMD() const { return kDocumentFMD; }
QString LMVTesmira::documentTypeGTN() const { return kDocumentGTN; }

// --- settings ----------------------------------------------------------------------------------

QVariantMap LMVTesmira::getPluginSettings() const { return tesmira::readSettings(); }
bool LMVTesmira::setPluginSettings(const QVariantMap& settings)
{
    // The permission is asked first and && stops there on a refusal, so nothing is written. The
    // caller sees false both for a refusal and for a failed write.
    return mayChangeSettings("saved") && tesmira::writeSettings(settings);
}

void LMVTesmira::resetPluginSettings()
{
    if (mayChangeSettings("reset"))
        tesmira::removeSettings();
}

// --- registration, documents, studies ----------------------------------------------------------

void LMVTesmira::registerProperties(QQmlContext* context)
{
    // Without a context only the FMD name is skipped; the type registrations below still take
    // place.
    if (context)
        context->setContextProperty(QStringLiteral("FMD"), this);
    qRegisterMetaType<LMVDiameterResults*>("LMVDiameterResults*");
    qRegisterMetaType<LMVDopplerResults*>("LMVDopplerResults*");
    qmlRegisterType<LMVFMDDocumentFMD>("Brivane", 1, 0, "LMVFMDDocumentFMD");
    qmlRegisterType<LMVFMDDocumentGTN>("Brivane", 1, 0, "LMVFMDDocumentGTN");
    m_processor.diameterAlgoClear();
}

void LMVTesmira::connectProfiling()
{
    // The flag is read at each measurement, so that profiling switched on while the screen runs
    // takes effect at the next frame. The lap timer runs on the frame thread (its history is the
    // manager's); the values QML reads are handed over on the manager's thread.
    auto timing = std::make_shared<std::array<bool, 2>>();
    timing->fill(false);
    // The hook handles two calls per measurement, first with finished false and then with true.
    // The flags are held through a shared pointer, so copies of the closure work on the same pair,
    // and the closure does not hold this.
    m_processor.setProfilingHook([timing](int channel, bool finished) {
        ProfilingManager* profiling = profilingManager();
        // The start decides for the whole measurement: if profiling is switched on between the two
        // calls, the flag is still false and the finish is ignored; the next start picks it up.
        if (!finished) {
            (*timing)[size_t(channel)] = profiling
                && SettingsManager::configSetting(QStringLiteral("ENABLE_PROFILING")).toBool();
            // Both channels use the manager's one lap timer, so a start on either resets it. The
            // times hold because diameter and Doppler are measured one after the other.
            if ((*timing)[size_t(channel)])
                profiling->clearDeltaTime();
            return;
        }
        if (!(*timing)[size_t(channel)] || !profiling)
            return;
        (*timing)[size_t(channel)] = false;
        // Read before the value is queued, so that the wait for the manager's thread is not
        // counted in.
        const double nanoseconds = double(profiling->getDeltaTime());
        // The queued closure runs after this call has returned, hence its captures by value; the
        // QPointer turns null if the manager has been deleted by then.
        QPointer<ProfilingManager> target(profiling);
        QMetaObject::invokeMethod(profiling, [target, channel, nanoseconds] {
            if (!target)
                return;
            if (channel == 0)
                target->setProfileData0(nanoseconds);
            else
                target->setProfileData1(nanoseconds);
        }, Qt::QueuedConnection);
    });
}

// The new document has no parent, so the caller takes ownership. An unknown type is logged and
// gives nullptr, which the caller has to check for.
StudyDocument* LMVTesmira::createPluginStudyDocument(const QString& type) const
{
    if (type == kDocumentFMD)
        return new LMVFMDDocumentFMD;
    if (type == kDocumentGTN)
        return new LMVFMDDocumentGTN;
    qDebug().noquote() << "LMVTesmira::createPluginStudyDocument(): unrecognized document type:" << type;
    return nullptr;
}

StudyDocument* LMVTesmira::createPluginStudyDocument(uint classMagic) const
{
    if (classMagic == LMVFMDDocumentFMD::ClassMagic)
        return new LMVFMDDocumentFMD;
    if (classMagic == LMVFMDDocumentGTN::ClassMagic)
        return new LMVFMDDocumentGTN;
    return nullptr;
}

bool LMVTesmira::createStudy(StudyEntity* study, const QString& fileName, bool bNewStudy, bool isImageFile,
                             bool transcode, const QRect& cropRect, const QString& modality)
{
    return createStudyOfPluginType(study, fileName, bNewStudy, isImageFile, transcode, cropRect, modality);
}

// --- frames and commands -----------------------------------------------------------------------

void LMVTesmira::onFrameReceived(const QtAV::VideoFrame& frame)
{
    auto keeper = std::make_shared<QtAV::VideoFrame>(frame); // a shared copy keeps the pixels alive
    // Built from the kept copy, so that its pixels belong to the frame that keeper holds, and in a
    // statement of its own, because keeper is moved in the call below and arguments have no fixed
    // order of evaluation.
    const ImageARGB image = imageOfFrame(*keeper);
    // A valid frame in an unsupported format still goes on, with a null image and a true flag, so
    // the processor hears of every frame.
    m_processor.onImageReceived(image, std::move(keeper), frame.timestamp(), frame.isValid());
}

void LMVTesmira::onFrameReceived(const cv::Mat& img, double timestamp, bool bValid)
{
    m_processor.onFrameReceived(img, timestamp, bValid);
}

void LMVTesmira::releaseScreenData()
{
    // The stored frame is a whole picture of the clip (about 2 MB at 800 x 600).
    m_processor.releaseFrame();
}

void LMVTesmira::resetProcessing(const QString&)
{
    resetProcessing();
}

void LMVTesmira::resetProcessing()
{
    m_processor.resetProcessing();
}

void LMVTesmira::setDiameterCalibration(float calib) { m_processor.setDiameterCalibration(calib); }
void LMVTesmira::setDiameterRoi(AbstractROI* pROI) { m_processor.setDiameterRoi(makeRoiItemRef(pROI)); }
void LMVTesmira::autoSetDiameterROI(AbstractROI* pROI) { m_processor.autoSetDiameterROI(makeRoiItemRef(pROI)); }
void LMVTesmira::reinitDiameter() { m_processor.reinitDiameter(); }

void LMVTesmira::setDopplerRoi(AbstractROI* pROI)
{
    // Tested here because the geometry is read through the pointer. On null the processor is not
    // called and keeps its earlier Doppler ROI.
    if (!pROI) {
        qWarning() << "LMVTesmira::setDopplerRoi(): no ROI item";
        return;
    }
    m_processor.setDopplerRoi(roiGeometry(*pROI));
}

void LMVTesmira::setDopplerCalibration(QPointF calib_xy) { m_processor.setDopplerCalibration(calib_xy); }
void LMVTesmira::reinitDoppler() { m_processor.reinitDoppler(); }
void LMVTesmira::dopplerZeroLineMoveDown() { m_processor.dopplerZeroLineMoveDown(); }
void LMVTesmira::dopplerZeroLineMoveUp() { m_processor.dopplerZeroLineMoveUp(); }
void LMVTesmira::dopplerZeroLineYSet(float zeroline) { m_processor.dopplerZeroLineYSet(zeroline); }
