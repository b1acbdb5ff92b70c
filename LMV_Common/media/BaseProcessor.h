#pragma once

#include "lmvglobal.h"

#include <QImage>
#include <mutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtAV/VideoFrame.h>
#include <atomic>

class LMVPluginInterface;

// Hands frames of a player (or a still image) to the bound analysis module, always converted to
// 32-bit ARGB (0xAARRGGBB words) with their time stamp in seconds; a frame that cannot be
// converted reaches the module as an invalid frame with time stamp -1. Keeps the last converted
// frame, converts between images, files and frames for QML, and keeps a cropped snapshot.
class LMV_COMMON_EXPORT BaseProcessor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *plugin READ plugin WRITE setPlugin)

public:
    explicit BaseProcessor(QObject *parent = nullptr);
    ~BaseProcessor() override;

    Q_INVOKABLE virtual bool processFrameFromPath(QString path);
    // Runs on the caller's thread, as does the module's frame operation inside it.
    Q_INVOKABLE virtual bool processFrame(QtAV::VideoFrame frame);

    Q_INVOKABLE QtAV::VideoFrame imageToFrame(QImage img);
    Q_INVOKABLE QtAV::VideoFrame pathToFrame(QString path);
    Q_INVOKABLE QVariant frameToQtImage(QtAV::VideoFrame frame);
    Q_INVOKABLE bool storeImage(QVariant image, int w, int h, bool bNearROI = false, int rx = 0,
                                int ry = 0, int rw = 0, int rh = 0);
    Q_INVOKABLE QVariant getStoredImage();
    // The snapshot storeImage keeps: the centred w x h crop, or the region of interest in it
    // enlarged by 1.2 about its centre (the camera processor keeps its snapshot alike).
    static QImage snapshotCrop(const QVariant &image, int w, int h, bool bNearROI, int rx, int ry, int rw, int rh);

    // The bound module object, or null.
    QObject *plugin() const;
    // Binds the object cast to the plug-in contract (null when it is not a module); null itself
    // is ignored, leaving the bound module in place.
    void setPlugin(QObject *object);

protected:
    // The frame converted to ARGB32 with the source's time stamp (-1 when invalid), kept as the
    // last frame.
    QtAV::VideoFrame convertAndKeep(const QtAV::VideoFrame &frame);
    void handToModule(const QtAV::VideoFrame &converted);
    // The last frame is written on the decoding thread and read on the GUI thread.
    QtAV::VideoFrame lastFrameShared() const;
    void setLastFrame(const QtAV::VideoFrame &frame);

private:
    mutable std::mutex lastFrameMutex;
    QtAV::VideoFrame lastFrame;                  // under lastFrameMutex
    std::atomic<LMVPluginInterface *> pluginObject{nullptr};
    QImage storedImage;                          // GUI thread
};
