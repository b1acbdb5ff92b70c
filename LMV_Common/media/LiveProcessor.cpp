#include "LiveProcessor.h"

#include <QDebug>
#include <QtAV/AVPlayer.h>

using QtAV::VideoFrame;

LiveProcessor::LiveProcessor(QObject *parent) : Processor(parent)
{
    m_encoder.setBitRate(m_bitRate);
    m_encoder.setQuantizer(m_quantizer);
}

LiveProcessor::~LiveProcessor()
{
    // No frame may arrive while the recording is closed: leave the player first.
    setPlayer(nullptr);
    closeRecordingForGood();
    if (m_encoderThread.isRunning()) {
        m_encoderThread.quit();
        if (!m_encoderThread.wait(3000)) {
            qWarning() << "Encoder thread did not terminate after 3 seconds, killing";
            m_encoderThread.terminate();
            m_encoderThread.wait();
        }
    }
}

void LiveProcessor::closeRecordingForGood()
{
    disconnect(m_encoderConnection);
    disconnect(m_encoderErrorConnection);
    m_armed = false;
    // Frames already queued are written first; then the file is closed with its trailer.
    onEncoder([this] {
        m_acceptFrames = false;
        if (m_encoder.isOpened())
            m_encoder.stopRecording();
    }, true);
}

void LiveProcessor::onEncoder(std::function<void()> work, bool blocking)
{
    QThread *thread = m_encoder.thread();
    if (thread == QThread::currentThread() || !thread->isRunning())
        work();
    else
        QMetaObject::invokeMethod(&m_encoder, std::move(work),
                                  blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void LiveProcessor::componentComplete()
{
    if (m_encoderThread.isRunning())
        return;
    m_encoder.moveToThread(&m_encoderThread);
    m_encoderThread.start(QThread::InheritPriority);
    m_encoderErrorConnection = connect(&m_encoder, &Encoder::encoderError, this, &LiveProcessor::onEncoderError);
}

void LiveProcessor::setFrameRate(double fps)
{
    m_frameRate = fps;
    onEncoder([this, fps] { m_encoder.setFrameRate(fps); });
}

void LiveProcessor::setKbitRate(uint kbitRate)
{
    m_bitRate = kbitRate * 1000;
    const unsigned bits = m_bitRate;
    onEncoder([this, bits] { m_encoder.setBitRate(bits); });
}

void LiveProcessor::setEncoderQuantizer(uint quantizer)
{
    m_quantizer = quantizer;
    onEncoder([this, quantizer] { m_encoder.setQuantizer(quantizer); });
}

void LiveProcessor::setOutput(const QUrl &url)
{
    m_output = url;
    const QString file = url.toLocalFile();
    onEncoder([this, file] { m_encoder.outputFile().setFileName(file); });
}

void LiveProcessor::setEncoding(bool value)
{
    m_encoding = value;
    emit encodingChanged(value);
}

void LiveProcessor::startRecording()
{
    if (m_armed.load())
        return;
    m_recordedFrames = -1;
    onEncoder([this] {
        m_acceptFrames = true;
        m_encoder.startRecording();
    });
    m_encoderConnection = connect(this, &LiveProcessor::recordFrame, &m_encoder, [this](const VideoFrame &frame) {
        if (m_acceptFrames)
            m_encoder.processDicomFrame(frame);
    }, Qt::QueuedConnection);
    m_armed = true;
}

void LiveProcessor::stopRecording()
{
    if (m_armed.exchange(false))
        disconnect(m_encoderConnection);
    onEncoder([this] {
        m_acceptFrames = false;
        m_encoder.stopRecording();
    });
}

void LiveProcessor::onEncoderError()
{
    stopRecording();
}

void LiveProcessor::onPlayerStarted()
{
    // A live player is neither sought nor watched.
}

bool LiveProcessor::receiveFrame(const VideoFrame &frame)
{
    VideoFrame copy = frame.clone();
    publishFrameSize(copy.size());
    const bool record = m_encoding.load() && m_armed.load();
    int recorded = m_recordedFrames.load();
    if (record)
        recorded = ++m_recordedFrames;
    const double fps = m_frameRate.load();
    // A rate of 0 (not known yet) keeps the time at 0 rather than dividing by it.
    const double t = recorded >= 0 && fps > 0 ? recorded / fps : 0.0;
    m_frameTime = t;
    copy.setTimestamp(t);
    const VideoFrame converted = convertAndKeep(copy);
    emit frameTimeChanged(t);
    emit frameReceived(frame);
    if (record)
        emit recordFrame(copy);
    handToModule(converted);
    return true;
}
