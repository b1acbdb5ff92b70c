/*
 * Acts as an analysis plugin with two modalities and one document type, and records what the host
 * does to it. Both onFrameReceived overloads count the frame under m_mutex, run an optional test
 * hook and then emit frameAnalysed with the figures. The getters take the same mutex, so a test
 * can read them while frames arrive on another thread. The remaining methods answer with fixed
 * descriptions or create documents.
 */
#include "FakeModule.h"
#include "FakeDocument.h"

#include <QColor>
#include <QMutexLocker>

const QUuid FakeModule::Uuid(QStringLiteral("{6d1c1d3e-7a0e-4c8f-9a55-0f4c1b2e9a11}"));

namespace {
const QString kCine = QStringLiteral("FAKE_CINE");
const QString kImage = QStringLiteral("FAKE_IMAGE");
const QString kDocType = QStringLiteral("FakeDocument");
} // namespace

FakeModule::FakeModule(QObject *parent)
    : LMVPluginInterface(parent)
{
}

QImage FakeModule::getPluginDashboardIcon() const
{
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(QColor(0x12, 0x34, 0x56));
    return icon;
}

QString FakeModule::getPluginAnalysisQMLFile(const QString &modality) const
{
    // The modality becomes part of the file name: FAKE_CINE gives
    // "qrc:/fake/Analysis_FAKE_CINE.qml".
    return QStringLiteral("qrc:/fake/Analysis_%1.qml").arg(modality);
}

QString FakeModule::getPluginLiveAnalysisQMLFile(const QString &modality) const
{
    return QStringLiteral("qrc:/fake/Live_%1.qml").arg(modality);
}

QString FakeModule::getPluginReviewQMLFile(const QString &documentType) const
{
    return QStringLiteral("qrc:/fake/Review_%1.qml").arg(documentType);
}

QStringList FakeModule::getPluginDocumentTypes(const QString &fileExt) const
{
    // The extension makes no difference: the fake document type is offered for every file.
    Q_UNUSED(fileExt)
    return {kDocType};
}

QStringList FakeModule::getPluginDocumentTypes() const
{
    return {kDocType};
}

QStringList FakeModule::getPluginDocumentFriendlyTypes() const
{
    return {QStringLiteral("Fake document")};
}

QStringList FakeModule::getPluginModalities() const
{
    return {kCine, kImage};
}

QStringList FakeModule::getPluginModalitiesFriendlyNames() const
{
    // In the same order as getPluginModalities, so equal positions describe the same modality.
    return {QStringLiteral("Fake cine-loop"), QStringLiteral("Fake image")};
}

QStringList FakeModule::getModalitySupportedFiles(const QString &modality) const
{
    // DCM stands in both lists, so that extension alone does not decide the modality. An unknown
    // modality supports no files.
    if (modality == kCine)
        return {QStringLiteral("AVI"), QStringLiteral("MP4"), QStringLiteral("MOV"), QStringLiteral("DCM")};
    if (modality == kImage)
        return {QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("BMP"), QStringLiteral("DCM")};
    return {};
}

bool FakeModule::modalitySupportsImages(const QString &modality) const
{
    return modality == kImage;
}

void FakeModule::resetProcessing(const QString &studyType)
{
    // The study type is ignored; both overloads do the same reset and raise the same counter.
    Q_UNUSED(studyType)
    resetProcessing();
}

void FakeModule::resetProcessing()
{
    QMutexLocker lock(&m_mutex);
    ++m_resets;
    // Only the frame counts start again. The last thread and timestamp keep their values, and the
    // reset count goes on growing.
    m_videoFrames = 0;
    m_matFrames = 0;
}

void FakeModule::onFrameReceived(const cv::Mat &img, double timestamp, bool bValid)
{
    QVariantMap results;
    {
        // The inner block releases the mutex before the signal is emitted, so a directly connected
        // slot can call the getters without waiting for a lock its own thread holds.
        QMutexLocker lock(&m_mutex);
        ++m_matFrames;
        m_lastThread = QThread::currentThread();
        m_lastTimestamp = timestamp;
        // The hook runs with the mutex held, so getters called from other threads wait until it
        // returns. The frame is already counted by then, even when bValid is false.
        if (matFrameHook)
            matFrameHook(img, timestamp, bValid);
        results.insert(QStringLiteral("matFrames"), m_matFrames);
        results.insert(QStringLiteral("timestamp"), timestamp);
        results.insert(QStringLiteral("valid"), bValid);
    }
    emit frameAnalysed(results);
}

void FakeModule::onFrameReceived(const QtAV::VideoFrame &frame)
{
    QVariantMap results;
    {
        QMutexLocker lock(&m_mutex);
        ++m_videoFrames;
        // This overload records the thread but no timestamp, so lastTimestamp still tells of the
        // last cv::Mat frame.
        m_lastThread = QThread::currentThread();
        if (videoFrameHook)
            videoFrameHook(frame);
        // Only the video count goes in here, which lets a receiver tell the two kinds of frame
        // apart by their keys.
        results.insert(QStringLiteral("videoFrames"), m_videoFrames);
    }
    emit frameAnalysed(results);
}

int FakeModule::videoFrameCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_videoFrames;
}

int FakeModule::matFrameCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_matFrames;
}

int FakeModule::resetCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_resets;
}

QThread *FakeModule::lastFrameThread() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastThread;
}

double FakeModule::lastTimestamp() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastTimestamp;
}

StudyDocument *FakeModule::createPluginStudyDocument(const QString &type) const
{
    if (type == kDocType)
        return new FakeDocument();
    return nullptr;
}

StudyDocument *FakeModule::createPluginStudyDocument(uint classMagic) const
{
    // A test's factory is asked first and may decline by returning null, after which the built-in
    // type is tried. The overload taking a type name does not consult it.
    if (documentFactory) {
        if (StudyDocument *document = documentFactory(classMagic))
            return document;
    }
    if (classMagic == FakeDocument::ClassMagic)
        return new FakeDocument();
    return nullptr;
}
