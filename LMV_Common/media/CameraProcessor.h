#pragma once

#include "ComputationWorker.h"
#include "CvMatMetaType.h"
#include "EncoderThread.h"
#include "FrameClock.h"
#include "LiveCamera.h"
#include "ZoomTransform.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <atomic>
#include <functional>
#include <memory>

class CustomVideoSurface;
class LMVPluginInterface;

// Live capture from a camera of the platform's list: every frame is converted to an 8-bit
// BGRA matrix (cropped, fitted to the wanted size), stamped by a regular frame clock, handed to
// the bound module on a worker thread, recorded while recording, and painted as a preview with
// zoom, brightness and contrast (at most about 30 times a second). The recorded time advances
// only while recording and keeps its value during a pause.
class LMV_COMMON_EXPORT CameraProcessor : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName)
    Q_PROPERTY(QSize grabberFrameSize READ grabberFrameSize WRITE setGrabberFrameSize)
    Q_PROPERTY(QSize grabberForcedFrameSize READ grabberForcedFrameSize WRITE setGrabberForcedFrameSize)
    Q_PROPERTY(double grabberFrameRate READ grabberFrameRate WRITE setGrabberFrameRate)
    Q_PROPERTY(bool keepAspectRatio READ keepAspectRatio WRITE setKeepAspectRatio)
    Q_PROPERTY(bool grabberAlreadyResized READ grabberAlreadyResized WRITE setGrabberAlreadyResized)
    Q_PROPERTY(QObject *plugin READ plugin WRITE setPlugin)
    Q_PROPERTY(QCamera *camera READ camera CONSTANT)
    Q_PROPERTY(QObject *player READ player WRITE setPlayer)
    Q_PROPERTY(double frameTime READ frameTime NOTIFY frameTimeChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)
    Q_PROPERTY(uint kbitRate READ kbitRate WRITE setKbitRate NOTIFY kbitRateChanged)
    Q_PROPERTY(uint encoderQuantizer READ encoderQuantizer WRITE setEncoderQuantizer NOTIFY encoderQuantizerChanged)
    Q_PROPERTY(QSize desiredVideoResolution READ desiredVideoResolution WRITE setDesiredVideoResolution)
    Q_PROPERTY(QUrl output READ output WRITE setOutput)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged)
    Q_PROPERTY(double brightness READ brightness WRITE setBrightness)
    Q_PROPERTY(double contrast READ contrast WRITE setContrast)
    Q_PROPERTY(QRectF cropArea READ cropArea WRITE setCropArea)
    Q_PROPERTY(QPointF zoomCenter READ zoomCenter WRITE setZoomCenter)
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor)
    Q_PROPERTY(double scaleFactor READ scaleFactor WRITE setScaleFactor)

public:
    // One converted live frame: 8-bit BGRA pixels, time in seconds, validity.
    struct VideoFrame
    {
        cv::Mat frame;
        double time = 0.0;
        bool valid = false;
    };

    explicit CameraProcessor(QQuickItem *parent = nullptr);
    // Stops the camera, closes a recording in progress (blocking, so the file gets its trailer)
    // and ends the encoder and worker threads.
    ~CameraProcessor() override;

    void componentComplete() override;
    void paint(QPainter *painter) override;

    // A frame from the surface, on the thread that delivers it.
    bool present(const QVideoFrame &frame);

    // The wall clock of the frame clock, in milliseconds (tests replay arrival times).
    void setClockSource(std::function<double()> elapsedMs);
    // The rate recorded when neither the camera nor the device gives one, from the picture size.
    static double rateForSize(const QSize &size);
    // The preview as last made (brightness and contrast applied).
    QImage previewImage() const;

    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name) { m_deviceName = name; }
    QSize grabberFrameSize() const { return m_grabberFrameSize; }
    void setGrabberFrameSize(const QSize &size) { m_grabberFrameSize = size; }
    QSize grabberForcedFrameSize() const { return m_grabberForcedFrameSize; }
    void setGrabberForcedFrameSize(const QSize &size) { m_grabberForcedFrameSize = size; }
    double grabberFrameRate() const { return m_grabberFrameRate; }
    void setGrabberFrameRate(double rate) { m_grabberFrameRate = rate; }
    bool keepAspectRatio() const { return m_keepAspectRatio; }
    void setKeepAspectRatio(bool keep) { m_keepAspectRatio = keep; }
    bool grabberAlreadyResized() const { return m_grabberAlreadyResized; }
    void setGrabberAlreadyResized(bool resized) { m_grabberAlreadyResized = resized; }
    QObject *plugin() const;
    void setPlugin(QObject *object);
    QCamera *camera() const { return m_camera ? m_camera->camera() : nullptr; }
    QObject *player() const { return m_player; }
    void setPlayer(QObject *player);
    double frameTime() const;
    QSize frameSize() const;
    double frameRate() const { return m_recorder.frameRate(); }
    void setFrameRate(double fps);
    uint kbitRate() const { return m_recorder.bitRate() / 1000; }
    void setKbitRate(uint kbitRate);
    uint encoderQuantizer() const { return m_recorder.quantizer(); }
    void setEncoderQuantizer(uint quantizer);
    QSize desiredVideoResolution() const;
    void setDesiredVideoResolution(const QSize &size);
    QUrl output() const { return m_output; }
    void setOutput(const QUrl &url);
    bool recording() const;
    void setRecording(bool value);
    double brightness() const;
    void setBrightness(double value);
    double contrast() const;
    void setContrast(double value);
    QRectF cropArea() const;
    void setCropArea(const QRectF &area);
    QPointF zoomCenter() const { return m_zoom.center; }
    void setZoomCenter(const QPointF &center);
    double zoomFactor() const { return m_zoom.zoomFactor; }
    void setZoomFactor(double factor);
    double scaleFactor() const { return m_zoom.scaleFactor; }
    void setScaleFactor(double factor);

    Q_INVOKABLE QVariant getLastImage(bool bPreview);
    Q_INVOKABLE bool isRunning() const { return m_running.load(); }
    Q_INVOKABLE QVariant getStoredImage();
    Q_INVOKABLE bool storeImage(QVariant image, int w, int h, bool bNearROI = false, int rx = 0, int ry = 0,
                                int rw = 0, int rh = 0);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void run();
    Q_INVOKABLE void freeze();
    Q_INVOKABLE void updateZoom();
    Q_INVOKABLE void initializeEncoder();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void reset();

signals:
    void firstFrameReceived();
    void processFrame(cv::Mat frame, double timestamp);
    void analyzeFrame(cv::Mat frame, double timestamp, bool bValid);
    void frameTimeChanged(double time);
    void frameRateChanged(double frameRate);
    void frameSizeChanged(QSize size);
    void recordingChanged(bool value);
    void kbitRateChanged(uint kbitRate);
    void encoderQuantizerChanged(uint kbitRate);
    // A recording could not be started or finished (the file stays as the message says).
    void recordingFailed(const QString &message);

public slots:
    void onEncoderError();

private slots:
    void idleFuncOnFreeze();

private:
    void _setDesiredResolutionAndFrameRate();
    void _initFrameRate(const QSize &frameSize);
    bool checkFrameSizeMismatch(const QVideoFrame &frame) const;
    bool convertFrame(const QVideoFrame &frame, cv::Mat &out) const;
    void makePreview(const cv::Mat &frame);
    void setRecordingLocked(bool value);

    // Guards the frame path's state (last frame, clock, recording offset, sizes) between the
    // delivering thread and the GUI thread; one for all camera processors.
    static QMutex &frameMutex();

    VideoFrame m_lastFrame;
    cv::Mat m_preview;                 // under m_previewMutex
    mutable QMutex m_previewMutex;
    QSize m_frameSize;
    QSize m_desiredVideoResolution{400, 300};
    QImage m_storedImage;
    ZoomTransform m_zoom;
    QUrl m_output;
    QString m_deviceName;
    QSize m_grabberFrameSize;
    QSize m_grabberForcedFrameSize;
    double m_grabberFrameRate = 0.0;
    bool m_keepAspectRatio = true;
    bool m_grabberAlreadyResized = false;
    std::atomic<LMVPluginInterface *> m_plugin{nullptr};
    QObject *m_player = nullptr;
    std::unique_ptr<LiveCamera> m_camera;
    CustomVideoSurface *m_surface = nullptr;
    double m_brightness = 0.0;
    double m_contrast = 0.0;
    QRectF m_cropArea;
    std::atomic<bool> m_running{false};
    bool m_recording = false;
    EncoderThread m_recorder;
    QMetaObject::Connection m_encoderConnection;
    QMetaObject::Connection m_encoderErrorConnection;
    QList<QMetaObject::Connection> m_failureConnections;
    std::atomic<bool> m_armed{false}; // m_encoderConnection is connected
    QThread m_workerThread;
    ComputationWorker m_worker;
    QMetaObject::Connection m_analyzeConnection;
    std::atomic<bool> m_analyzing{false};
    bool m_frozen = false;
    QElapsedTimer m_previewTimer;
    QElapsedTimer m_sinceStart;
    std::function<double()> m_elapsed;
    FrameClock m_clock;
    double m_recordingOffset = 0.0;
};

Q_DECLARE_METATYPE(CameraProcessor::VideoFrame)
