/*
 * Takes camera frames in present(), converts them to top-down BGRA and passes them to the
 * recorder, the analysis worker and the painted preview. componentComplete opens the camera and
 * starts the recorder and worker; the destructor stops the camera first, then its consumers.
 * Recording takes two steps: initializeEncoder arms the file and setRecording lets frames through,
 * while stopRecording undoes both. Frame state is shared under the frame mutex; the preview has
 * its own, so painting does not wait for a conversion.
 */
#include "CameraProcessor.h"

#include "BaseProcessor.h"
#include "CustomVideoSurface.h"
#include "LMVPluginInterface.h"

#include <QDebug>
#include <QPainter>
#include <QTimer>
#include <QVideoSurfaceFormat>
#include <opencv2/imgproc.hpp>

#include <cmath>

CameraProcessor::CameraProcessor(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    // Frames cross to the encoder and worker threads in queued signals.
    static const int matType = qRegisterMetaType<cv::Mat>("cv::Mat");
    Q_UNUSED(matType)
    m_previewTimer.start();
    m_sinceStart.start();
}

CameraProcessor::~CameraProcessor()
{
    m_running = false;
    if (m_camera)
        m_camera->stop();
    disconnect(m_encoderConnection);
    disconnect(m_encoderErrorConnection);
    for (const auto &connection : qAsConst(m_failureConnections))
        disconnect(connection);
    m_armed = false;
    // Frames already queued are written, then the file is closed, before the thread quits.
    m_recorder.finish();
    disconnect(m_analyzeConnection);
    m_analyzing = false;
    // The worker object lives in this thread, so the thread must have ended before the members are
    // destroyed.
    m_workerThread.quit();
    m_workerThread.wait();
    // The camera was given the surface as its viewfinder, so it goes before the surface is
    // deleted.
    m_camera.reset();
    delete m_surface;
}

QMutex &CameraProcessor::frameMutex()
{
    // A function static, so all CameraProcessor objects share one mutex. It is not recursive: code
    // holding it must not call the getters and setters that lock it.
    static QMutex mutex;
    return mutex;
}

// The source returns milliseconds and replaces the item's own timer. present() calls it with the
// frame mutex held, so it must not call a method that takes that mutex.
void CameraProcessor::setClockSource(std::function<double()> elapsedMs)
{
    QMutexLocker lock(&frameMutex());
    m_elapsed = std::move(elapsedMs);
}

void CameraProcessor::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_camera = LiveCamera::open(m_deviceName);
    if (!m_camera) {
        qDebug() << "CameraProcessor: no camera is available";
        return;
    }
    m_surface = new CustomVideoSurface(this);
    m_camera->setViewfinder(m_surface);
    m_camera->start();
    _setDesiredResolutionAndFrameRate();
    m_running = true;

    m_recorder.start();
    m_encoderErrorConnection =
        connect(&m_recorder.encoder(), &Encoder::encoderError, this, &CameraProcessor::onEncoderError);
    m_failureConnections = m_recorder.connectFailures(this, [this](const QString &message) { emit recordingFailed(message); });

    // Once the worker has moved, the automatic connection queues analyzeFrame, so analysis runs on
    // the worker thread and does not hold up frame delivery.
    m_worker.moveToThread(&m_workerThread);
    m_analyzeConnection = connect(this, &CameraProcessor::analyzeFrame, &m_worker, &ComputationWorker::analyzeFrame);
    m_analyzing = true;
    m_workerThread.start();
}

// Without aspect keeping, the requested size is set on the camera as it is; otherwise the closest
// supported mode is chosen and becomes the output size. An empty list of resolutions or rates
// leaves both the camera settings and the output size unchanged.
void CameraProcessor::_setDesiredResolutionAndFrameRate()
{
    const QSize desired = m_grabberFrameSize;
    const double rate = m_grabberFrameRate;
    qDebug() << "desired resolution: [" << desired << "]";
    if (!m_keepAspectRatio) {
        QCameraViewfinderSettings settings = m_camera->viewfinderSettings();
        settings.setResolution(desired);
        m_camera->setViewfinderSettings(settings);
        setDesiredVideoResolution(m_grabberForcedFrameSize);
        setFrameRate(rate);
        return;
    }
    // A size of -1 x -1 requests no camera mode, so the camera settings stay untouched here.
    if (desired == QSize(-1, -1)) {
        if (m_grabberAlreadyResized) {
            setDesiredVideoResolution(m_grabberForcedFrameSize);
            setFrameRate(rate);
        }
        return;
    }
    const QList<QSize> resolutions = m_camera->supportedViewfinderResolutions();
    if (resolutions.isEmpty())
        return;
    QSize best = resolutions.first();
    int bestDistance = INT_MAX;
    for (const QSize &r : resolutions) {
        // Closeness is the sum of the width and height differences. For 1280 x 720, 640 x 480
        // scores 640 + 240 = 880 and beats 1920 x 1080 with 640 + 360 = 1000; on a tie the earlier
        // entry stays.
        const int d = std::abs(r.width() - desired.width()) + std::abs(r.height() - desired.height());
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    const QList<QCamera::FrameRateRange> ranges = m_camera->supportedViewfinderFrameRateRanges(best);
    if (ranges.isEmpty())
        return;
    QCamera::FrameRateRange bestRange = ranges.first();
    double bestRateDistance = HUGE_VAL;
    for (const QCamera::FrameRateRange &r : ranges) {
        const double d = std::fabs(r.maximumFrameRate - rate);
        if (d < bestRateDistance) {
            bestRateDistance = d;
            bestRange = r;
        }
    }
    qDebug() << "best matching resolution: [" << best << "]";
    qDebug() << "best matching frame rate: [" << bestRange.minimumFrameRate << "," << bestRange.maximumFrameRate << "]";
    QCameraViewfinderSettings settings = m_camera->viewfinderSettings();
    settings.setResolution(best);
    settings.setMinimumFrameRate(bestRange.minimumFrameRate);
    settings.setMaximumFrameRate(bestRange.maximumFrameRate);
    m_camera->setViewfinderSettings(settings);
    // This path does not set the recorder's rate; if it has none by the first frame,
    // _initFrameRate takes it from these settings.
    setDesiredVideoResolution(best);
}

double CameraProcessor::rateForSize(const QSize &size)
{
    // Standard-definition grabbers: PAL 25, NTSC 29.97; anything else is taken as 30.
    if (size == QSize(720, 576))
        return 25.0;
    if (size == QSize(720, 480) || size == QSize(720, 486))
        return 29.97;
    return 30.0;
}

// Settles the recorder's rate before the frame clock needs it. A rate of at least 1 already in the
// recorder wins; then come the camera's maximum, the device rate and the rate implied by the
// picture size. present() calls this with the frame mutex held.
void CameraProcessor::_initFrameRate(const QSize &frameSize)
{
    const QCameraViewfinderSettings settings = m_camera ? m_camera->viewfinderSettings() : QCameraViewfinderSettings();
    const double min = settings.minimumFrameRate();
    const double max = settings.maximumFrameRate();
    double fps = m_recorder.frameRate();
    if (fps < 1) {
        if (std::fabs(max - min) > 0.001)
            qWarning().nospace() << "warning! values of minimum and maximum camera framerate are different! (min="
                                 << min << ", max=" << max << ")";
        // A camera of one fixed rate gives it as both; a rate never set would stop the clock.
        fps = max;
        // A camera left in its own mode reports no rate: the device's rate, else the encoder
        // could not open and the recording would stay empty.
        if (fps < 1)
            fps = m_grabberFrameRate;
        // A source that gives no rate at all (a driver that reports none) is recorded at the rate
        // its picture size implies; the frame clock follows the wall clock in whole periods, so
        // the recording still lasts as long as it did.
        if (fps < 1) {
            fps = rateForSize(frameSize);
            qWarning().nospace() << "The camera reports no frame rate: recording at " << fps << " fps";
        }
    }
    if (std::fabs(fps - m_recorder.frameRate()) > 1e-5)
        m_recorder.setFrameRate(fps);
    qDebug() << ". FPS = " << m_recorder.frameRate() << "(min=" << min << ",max=" << max;
}

bool CameraProcessor::checkFrameSizeMismatch(const QVideoFrame &frame) const
{
    if (!m_camera)
        return false;
    const QSize camera = m_camera->viewfinderSettings().resolution();
    // A camera left at its own default size has none set: nothing to compare with.
    if (!camera.isValid() || camera.isEmpty() || frame.size() == camera)
        return false;
    qDebug() << "Mismatch between camera and frame resolutions, frame is discarded";
    qDebug() << ". frame resolution = [" << frame.width() << "x" << frame.height() << "]";
    qDebug() << ". camera resolution = [" << camera.width() << "x" << camera.height() << "]";
    return true;
}

// Gives BGRA pixels in one continuous block, or false when the frame cannot be mapped, its format
// is not handled, or the crop misses it. It reads the crop area and output size directly, so the
// caller must hold the frame mutex.
bool CameraProcessor::convertFrame(const QVideoFrame &input, cv::Mat &out) const
{
    QVideoFrame frame(input);
    if (!frame.map(QAbstractVideoBuffer::ReadOnly))
        return false;
    const int w = frame.width();
    const int h = frame.height();
    cv::Mat bgra;
    switch (frame.pixelFormat()) {
    case QVideoFrame::Format_ARGB32:
    case QVideoFrame::Format_ARGB32_Premultiplied:
    case QVideoFrame::Format_RGB32:
        // 0xAARRGGBB words: B, G, R, A bytes on this platform.
        bgra = cv::Mat(h, w, CV_8UC4, frame.bits(), size_t(frame.bytesPerLine())).clone();
        if (frame.pixelFormat() == QVideoFrame::Format_RGB32) {
            // The fourth byte of RGB32 is padding (GStreamer's BGRx): make the pixels opaque.
            const cv::Mat opaque(h, w, CV_8UC1, cv::Scalar(255));
            const int toAlpha[] = {0, 3};
            cv::mixChannels(&opaque, 1, &bgra, 1, toAlpha, 1);
        }
        break;
    case QVideoFrame::Format_BGRA32:
    case QVideoFrame::Format_BGRA32_Premultiplied: {
        // 0xBBGGRRAA words: A, R, G, B bytes.
        const cv::Mat src(h, w, CV_8UC4, frame.bits(), size_t(frame.bytesPerLine()));
        bgra.create(h, w, CV_8UC4);
        // Pairs of source and target channel: A goes from 0 to 3, R from 1 to 2, G from 2 to 1, B
        // from 3 to 0.
        const int fromTo[] = {0, 3, 1, 2, 2, 1, 3, 0};
        cv::mixChannels(&src, 1, &bgra, 1, fromTo, 4);
        break;
    }
    case QVideoFrame::Format_NV12: {
        // Chroma has half the rows and columns, so an odd side is refused: bgra stays empty and
        // the call fails after unmapping.
        if (w % 2 || h % 2)
            break;
        // The chroma plane need not follow the luma plane in memory: gather both.
        cv::Mat yuv(h * 3 / 2, w, CV_8UC1);
        const uchar *luma = frame.bits(0);
        const uchar *chroma = frame.planeCount() > 1 ? frame.bits(1) : luma + frame.bytesPerLine(0) * h;
        const int chromaStride = frame.planeCount() > 1 ? frame.bytesPerLine(1) : frame.bytesPerLine(0);
        // Rows are copied one by one because a stride may be wider than w. A 1280 x 720 frame
        // gives 720 luma and 360 chroma rows, 1080 in all.
        for (int y = 0; y < h; ++y)
            std::memcpy(yuv.ptr(y), luma + y * frame.bytesPerLine(0), size_t(w));
        for (int y = 0; y < h / 2; ++y)
            std::memcpy(yuv.ptr(h + y), chroma + y * chromaStride, size_t(w));
        cv::cvtColor(yuv, bgra, cv::COLOR_YUV2BGRA_NV12);
        break;
    }
    default:
        break;
    }
    // The mapped memory must not be used after this, which is why each case above ends with pixels
    // of its own in bgra.
    frame.unmap();
    if (bgra.empty())
        return false;

    // Rows arrive top-down from GStreamer; a bottom-up surface stores them the other way.
    const bool bottomUp = m_surface && m_surface->surfaceFormat().scanLineDirection() == QVideoSurfaceFormat::BottomToTop;
    if (m_cropArea.width() > 0 && m_cropArea.height() > 0) {
        const double rows = bgra.rows, cols = bgra.cols;
        // The crop area is in fractions of the upright picture. In a bottom-up frame of 480 rows,
        // an area with y 0 and height 0.25 begins at stored row 480 - 120 = 360.
        const int y = bottomUp ? int(rows - (m_cropArea.y() + m_cropArea.height()) * rows) : int(m_cropArea.y() * rows);
        cv::Rect crop(int(m_cropArea.x() * cols), y, int(m_cropArea.width() * cols), int(m_cropArea.height() * rows));
        // A crop area reaching past the frame keeps only its part inside.
        crop &= cv::Rect(0, 0, bgra.cols, bgra.rows);
        if (crop.empty())
            return false;
        bgra = bgra(crop);
    }
    int tw = m_desiredVideoResolution.width();
    int th = m_desiredVideoResolution.height();
    // The box is passed by value, so the same variables can receive the result. A size of zero or
    // less leaves the picture unscaled below.
    if (m_keepAspectRatio)
        fitSizeKeepingAspect(bgra.cols, bgra.rows, tw, th, tw, th);
    if (tw > 0 && th > 0 && (tw != bgra.cols || th != bgra.rows)) {
        cv::Mat resized;
        cv::resize(bgra, resized, cv::Size(tw, th), 0, 0, cv::INTER_LINEAR);
        bgra = resized;
    }
    // The flip must follow the crop, whose row was worked out for the stored order.
    if (bottomUp) {
        cv::Mat flipped;
        cv::flip(bgra, flipped, 0);
        bgra = flipped;
    }
    out = bgra.isContinuous() ? bgra : bgra.clone();
    return true;
}

// present() calls this with the frame mutex held, and the preview mutex is taken inside it; code
// that needs both must keep that order.
void CameraProcessor::makePreview(const cv::Mat &frame)
{
    // Copies of a cv::Mat share their pixels, so the adjustment works on a clone and leaves the
    // recorded and analysed frame as it was.
    cv::Mat preview = frame.clone();
    if (std::fabs(m_contrast) > 1e-5 || std::fabs(m_brightness) > 1e-5) {
        cv::Mat lut(1, 256, CV_8UC4);
        for (int v = 0; v < 256; ++v) {
            // With contrast 0.5 and brightness 0.2, value 100 becomes 150 + 51 = 201, and 200
            // becomes 351, clamped to 255.
            const long adjusted = std::lround(v * (1.0 + m_contrast) + m_brightness * 255.0);
            const uchar c = uchar(std::clamp(adjusted, 0L, 255L));
            lut.at<cv::Vec4b>(0, v) = cv::Vec4b(c, c, c, uchar(v)); // alpha untouched
        }
        cv::LUT(preview, lut, preview);
    }
    QMutexLocker lock(&m_previewMutex);
    m_preview = preview;
}

// Returns false for a discarded frame. Each refusal marks the last frame invalid, so getLastImage
// gives a null image until a good frame arrives.
bool CameraProcessor::present(const QVideoFrame &frame)
{
    QMutexLocker lock(&frameMutex());
    if (!frame.isValid()) {
        m_lastFrame.valid = false;
        qDebug() << "Frame is not valid. Frame discarded.";
        return false;
    }
    if (checkFrameSizeMismatch(frame)) {
        m_lastFrame.valid = false;
        m_lastFrame.time = -1;
        qDebug() << "Frame <--> camera size mismatch. Frame discarded.";
        return false;
    }
    // An empty size marks the first frame. It is filled in only after a successful conversion, so
    // when a first frame fails, the next one counts as first.
    const bool first = m_frameSize.isEmpty();
    if (first) {
        qDebug() << ". frame resolution = [" << frame.width() << "x" << frame.height() << "]";
        _initFrameRate(frame.size());
    }
    // Ticking before the conversion lets a frame that cannot be converted still move the clock;
    // the invalid and mismatched frames refused above do not.
    m_clock.tick(m_elapsed ? m_elapsed() : double(m_sinceStart.elapsed()), m_recorder.frameRate());
    cv::Mat converted;
    if (!convertFrame(frame, converted)) {
        m_lastFrame.valid = false;
        qDebug() << "Unable to convert frame. Frame discarded.";
        return false;
    }
    const bool toEncoder = m_recording && m_armed.load();
    // In milliseconds, as processFrame sends it; the last frame stores seconds. During a pause the
    // negated offset is the length recorded so far, so the time stands still.
    const double t = toEncoder ? m_clock.value() - m_recordingOffset : -m_recordingOffset;
    const QSize size(converted.cols, converted.rows);
    if (first) {
        m_frameSize = size;
        qDebug() << "-------------------";
        qDebug() << "Actual data received from camera:" << frame.size();
        qDebug() << "-------------------";
        qDebug() << "After resize, scaled frame size:";
        qDebug() << ". resolution = [" << size << "]";
    }
    m_lastFrame = VideoFrame{converted, t / 1000.0, true};
    // This copy shares the pixels and keeps them alive after the unlock, even if another thread
    // replaces m_lastFrame.
    const VideoFrame last = m_lastFrame;
    // Limits the preview to about 30 updates a second; recording and analysis are not thinned out.
    const bool preview = m_previewTimer.elapsed() > 33;
    if (preview) {
        makePreview(last.frame);
        m_previewTimer.restart();
    }
    lock.unlock();

    // Signals go out after the lock: a receiver on this thread may read the last frame.
    if (first) {
        emit frameRateChanged(m_recorder.frameRate());
        emit frameSizeChanged(size);
    }
    emit frameTimeChanged(last.time);
    if (first)
        emit firstFrameReceived();
    if (toEncoder)
        emit processFrame(last.frame, t);
    if (m_analyzing.load())
        emit analyzeFrame(last.frame, last.time, last.valid);
    // The update is queued to the item's own thread, whichever thread present() runs on.
    if (preview)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    return true;
}

QImage CameraProcessor::previewImage() const
{
    QMutexLocker lock(&m_previewMutex);
    if (m_preview.empty())
        return QImage();
    // The QImage only wraps the Mat's memory; the copy stays valid when makePreview replaces
    // m_preview.
    return QImage(m_preview.data, m_preview.cols, m_preview.rows, int(m_preview.step[0]), QImage::Format_ARGB32).copy();
}

void CameraProcessor::paint(QPainter *painter)
{
    const QImage image = previewImage();
    if (image.isNull())
        return;
    double left, right, top, bottom;
    const QRectF source = m_zoom.visibleSourceRect(width(), height(), image.width(), image.height(), left, right, top, bottom);
    if (source.isEmpty())
        return;
    // Taking the margins off the item keeps the picture's proportions: a 960 x 960 item with 210
    // blank above and below is painted in 960 x 540.
    const QRectF target(left, top, width() - (left + right), height() - (top + bottom));
    painter->drawImage(target, image, source);
}

QObject *CameraProcessor::plugin() const
{
    LMVPluginInterface *p = m_plugin.load();
    return p ? dynamic_cast<QObject *>(p) : nullptr;
}

void CameraProcessor::setPlugin(QObject *object)
{
    if (!object)
        return;
    auto *module = static_cast<LMVPluginInterface *>(object->qt_metacast(LMVPluginInterface_iid));
    m_plugin = module;
    m_worker.setPlugin(module);
}

void CameraProcessor::setPlayer(QObject *player)
{
    if (!player)
        return;
    m_player = player;
    // The last frame is dropped so that its time and image are not reported for the new player.
    QMutexLocker lock(&frameMutex());
    m_lastFrame = VideoFrame();
}

double CameraProcessor::frameTime() const
{
    QMutexLocker lock(&frameMutex());
    return m_lastFrame.time;
}

// The size after cropping and scaling, taken from the first converted frame and kept until
// reset().
QSize CameraProcessor::frameSize() const
{
    QMutexLocker lock(&frameMutex());
    return m_frameSize;
}

void CameraProcessor::setFrameRate(double fps)
{
    if (std::fabs(fps - m_recorder.frameRate()) > 1e-5)
        m_recorder.setFrameRate(fps);
}

void CameraProcessor::setKbitRate(uint kbitRate)
{
    if (kbitRate * 1000 == m_recorder.bitRate())
        return;
    m_recorder.setBitRate(kbitRate * 1000);
    emit kbitRateChanged(kbitRate);
}

void CameraProcessor::setEncoderQuantizer(uint quantizer)
{
    if (quantizer == m_recorder.quantizer())
        return;
    m_recorder.setQuantizer(quantizer);
    emit encoderQuantizerChanged(quantizer);
}

QSize CameraProcessor::desiredVideoResolution() const
{
    QMutexLocker lock(&frameMutex());
    return m_desiredVideoResolution;
}

void CameraProcessor::setDesiredVideoResolution(const QSize &size)
{
    QMutexLocker lock(&frameMutex());
    m_desiredVideoResolution = size;
}

void CameraProcessor::setOutput(const QUrl &url)
{
    m_output = url;
    m_recorder.setOutputFile(url.toLocalFile());
}

bool CameraProcessor::recording() const
{
    QMutexLocker lock(&frameMutex());
    return m_recording;
}

// The caller must hold the frame mutex. Starting at clock 10000 with offset 0 gives offset 10000;
// stopping at 14000 gives -4000; resuming at 20000 gives 16000, so a frame at 20040 gets time
// 4040.
void CameraProcessor::setRecordingLocked(bool value)
{
    // Recording starts where the last one stopped: the offset keeps the time of the pause.
    if (value)
        m_recordingOffset = m_clock.value() + m_recordingOffset;
    else
        m_recordingOffset = -(m_clock.value() - m_recordingOffset);
    m_recording = value;
}

void CameraProcessor::setRecording(bool value)
{
    {
        // The test and the change share one lock, since applying the same value twice would shift
        // the offset twice. The signal follows the unlock, so a slot may call recording().
        QMutexLocker lock(&frameMutex());
        if (value == m_recording)
            return;
        setRecordingLocked(value);
    }
    emit recordingChanged(value);
}

double CameraProcessor::brightness() const
{
    QMutexLocker lock(&frameMutex());
    return m_brightness;
}

void CameraProcessor::setBrightness(double value)
{
    QMutexLocker lock(&frameMutex());
    m_brightness = value;
}

double CameraProcessor::contrast() const
{
    QMutexLocker lock(&frameMutex());
    return m_contrast;
}

void CameraProcessor::setContrast(double value)
{
    QMutexLocker lock(&frameMutex());
    m_contrast = value;
}

QRectF CameraProcessor::cropArea() const
{
    QMutexLocker lock(&frameMutex());
    return m_cropArea;
}

// Fractions of the upright picture, measured from its top left. A width or height of zero turns
// cropping off.
void CameraProcessor::setCropArea(const QRectF &area)
{
    QMutexLocker lock(&frameMutex());
    m_cropArea = area;
}

void CameraProcessor::setZoomCenter(const QPointF &center)
{
    m_zoom.center = center;
    update();
}

void CameraProcessor::setZoomFactor(double factor)
{
    m_zoom.zoomFactor = factor;
    update();
}

void CameraProcessor::setScaleFactor(double factor)
{
    m_zoom.scaleFactor = factor;
    update();
}

QVariant CameraProcessor::getLastImage(bool bPreview)
{
    QMutexLocker lock(&frameMutex());
    if (!m_lastFrame.valid || m_lastFrame.frame.empty())
        return QVariant::fromValue(QImage());
    const cv::Mat &m = m_lastFrame.frame;
    const QImage image(m.data, m.cols, m.rows, int(m.step[0]), QImage::Format_ARGB32);
    if (bPreview)
        return QVariant::fromValue(image.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation));
    // The image above only wraps the frame's memory, so the full-size result gets pixels of its
    // own.
    return QVariant::fromValue(image.copy());
}

QVariant CameraProcessor::getStoredImage()
{
    return QVariant::fromValue(m_storedImage);
}

bool CameraProcessor::storeImage(QVariant image, int w, int h, bool bNearROI, int rx, int ry, int rw, int rh)
{
    m_storedImage = BaseProcessor::snapshotCrop(image, w, h, bNearROI, rx, ry, rw, rh);
    return true;
}

void CameraProcessor::stop()
{
    stopRecording();
    if (m_camera)
        m_camera->stop();
    m_running = false;
}

void CameraProcessor::run()
{
    m_frozen = false;
    if (m_camera)
        m_camera->start();
}

void CameraProcessor::freeze()
{
    m_frozen = true;
    if (m_camera)
        m_camera->stop();
    update();
    QTimer::singleShot(33, this, &CameraProcessor::idleFuncOnFreeze);
}

void CameraProcessor::idleFuncOnFreeze()
{
    // run() clears m_frozen; the pending call then returns without arming another timer, which
    // ends the repaint loop.
    if (!m_frozen)
        return;
    update();
    QTimer::singleShot(33, this, &CameraProcessor::idleFuncOnFreeze);
}

void CameraProcessor::updateZoom() {}

void CameraProcessor::initializeEncoder()
{
    if (m_armed.load())
        return;
    // The frame clock runs on: a reset would make it jump back to the wall clock at the next
    // frame, and a recording started before that frame would begin at that jump, not at 0.
    m_recorder.startRecording();
    m_encoderConnection = m_recorder.connectFrames(this, &CameraProcessor::processFrame);
    // Set last, because present() sends frames to the encoder only when armed, and by now the
    // recorder is started and connected.
    m_armed = true;
}

void CameraProcessor::stopRecording()
{
    setRecording(false);
    {
        QMutexLocker lock(&frameMutex());
        // setRecording(false) leaves the elapsed time in the offset for a resume; clearing it
        // makes the next file begin at 0.
        m_recordingOffset = 0;
    }
    // A stop after a stop (a screen saving, then arming the next file) has nothing to close.
    if (!m_armed.exchange(false))
        return;
    disconnect(m_encoderConnection);
    m_recorder.stopRecording();
}

// An encoder error takes the path of a normal stop, so recordingChanged(false) goes out if
// recording was on.
void CameraProcessor::onEncoderError()
{
    stopRecording();
}

// Makes the next converted frame count as the first, so its rate, size and first-frame signals go
// out again. The inner block frees the mutex before stopRecording, which takes it itself.
void CameraProcessor::reset()
{
    {
        QMutexLocker lock(&frameMutex());
        m_frameSize = QSize(0, 0);
    }
    stopRecording();
}
