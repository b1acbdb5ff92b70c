/*
 * Converts frames to ARGB32, keeps the latest one and hands it to the bound module within the same
 * call. A path goes through pathToFrame and imageToFrame into processFrame, which joins
 * convertAndKeep and handToModule. The last frame is guarded by a mutex and the module pointer is
 * atomic, while the stored snapshot has no lock.
 */
#include "BaseProcessor.h"

#include "LMVPluginInterface.h"

#include <mutex>
#include <QUrl>
#include <algorithm>

using QtAV::VideoFormat;
using QtAV::VideoFrame;

BaseProcessor::BaseProcessor(QObject *parent) : QObject(parent) {}

BaseProcessor::~BaseProcessor() = default;

QObject *BaseProcessor::plugin() const
{
    return pluginObject.load();
}

void BaseProcessor::setPlugin(QObject *object)
{
    if (!object)
        return;
    // qt_metacast gives the interface's address as a void pointer, or null for an object that does
    // not implement it, so passing such an object unbinds the current module.
    pluginObject = static_cast<LMVPluginInterface *>(object->qt_metacast(LMVPluginInterface_iid));
}

VideoFrame BaseProcessor::lastFrameShared() const
{
    std::lock_guard<std::mutex> lock(lastFrameMutex);
    return lastFrame;
}

void BaseProcessor::setLastFrame(const VideoFrame &frame)
{
    std::lock_guard<std::mutex> lock(lastFrameMutex);
    lastFrame = frame;
}

VideoFrame BaseProcessor::convertAndKeep(const VideoFrame &frame)
{
    VideoFrame converted = frame.to(VideoFormat::Format_ARGB32, QSize(), QRectF());
    const double ts = converted.isValid() ? frame.timestamp() : -1.0;
    if (converted.timestamp() != ts) // an already converted frame keeps its own, shared data
        converted.setTimestamp(ts);
    setLastFrame(converted);
    return converted;
}

void BaseProcessor::handToModule(const VideoFrame &converted)
{
    // Loaded once, so a setPlugin on another thread cannot turn the pointer null between the test
    // and the call.
    if (LMVPluginInterface *module = pluginObject.load())
        module->onFrameReceived(converted);
}

bool BaseProcessor::processFrame(VideoFrame frame)
{
    handToModule(convertAndKeep(frame));
    return true;
}

bool BaseProcessor::processFrameFromPath(QString path)
{
    // An unreadable path still reaches the module, as an invalid frame, and the result is true.
    return processFrame(pathToFrame(path));
}

VideoFrame BaseProcessor::imageToFrame(QImage img)
{
    return VideoFrame(img.convertToFormat(QImage::Format_RGBA8888));
}

VideoFrame BaseProcessor::pathToFrame(QString path)
{
    QString file = path;
    if (file.startsWith(QLatin1String("file://"))) {
        const QUrl url(file);
        if (!url.isValid() || !url.isLocalFile())
            return VideoFrame();
        file = url.toLocalFile();
    }
    const QImage img(file);
    if (img.isNull())
        return VideoFrame();
    return imageToFrame(img);
}

QVariant BaseProcessor::frameToQtImage(VideoFrame frame)
{
    if (!frame.isValid())
        return QVariant::fromValue(QImage());
    return QVariant::fromValue(frame.toImage(QImage::Format_ARGB32, QSize(), QRectF()));
}

QImage BaseProcessor::snapshotCrop(const QVariant &image, int w, int h, bool bNearROI, int rx, int ry, int rw, int rh)
{
    const QImage img = image.value<QImage>();
    // A 1280 x 720 crop of a 1920 x 1080 image starts at 320, 180.
    const int x = int((img.width() - w) * 0.5);
    const int y = int((img.height() - h) * 0.5);
    QImage crop = img.copy(x, y, w, h);
    if (bNearROI) {
        // The region is in crop coordinates, not image coordinates. A 200 x 100 region at 100, 100
        // has its centre at 200, 150 and half sizes 120 and 60, so the result spans 80, 90 to 320,
        // 210.
        const double cx = rx + rw * 0.5;
        const double cy = ry + rh * 0.5;
        const double hw = rw * 1.2 * 0.5;
        const double hh = rh * 1.2 * 0.5;
        const int left = std::max(0, int(cx - hw));
        const int top = std::max(0, int(cy - hh));
        const int right = std::min(int(cx + hw), w);
        const int bottom = std::min(int(cy + hh), h);
        crop = crop.copy(left, top, right - left, bottom - top);
    }
    return crop;
}

bool BaseProcessor::storeImage(QVariant image, int w, int h, bool bNearROI, int rx, int ry, int rw, int rh)
{
    storedImage = snapshotCrop(image, w, h, bNearROI, rx, ry, rw, rh);
    return true;
}

QVariant BaseProcessor::getStoredImage()
{
    return QVariant::fromValue(storedImage);
}
