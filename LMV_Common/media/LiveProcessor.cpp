/*
 * Time-stamps live frames by the number recorded so far, passes them to the module and, while
 * recording, also to an encoder on its own thread. A frame is recorded only when encoding is on
 * and startRecording() has armed the recorder. Both flags and the frame count are atomics, since
 * receiveFrame() works beside the calls that change them.
 */
#include "LiveProcessor.h"

#include <QDebug>
#include <QtAV/AVPlayer.h>

using QtAV::VideoFrame;

LiveProcessor::LiveProcessor(QObject *parent) : Processor(parent) {}

LiveProcessor::~LiveProcessor()
{
    // No frame may arrive while the recording is closed: leave the player first.
    setPlayer(nullptr);
    disconnect(m_encoderConnection);
    disconnect(m_encoderErrorConnection);
    // Failure reports are cut off before the blocking finish(), so that closing the file cannot
    // report to an object under destruction.
    for (const auto &connection : qAsConst(m_failureConnections))
        disconnect(connection);
    m_armed = false;
    m_recorder.finish();
}

void LiveProcessor::componentComplete()
{
    // Completing twice must not connect twice, or each failure would be reported twice.
    if (m_recorder.isRunning())
        return;
    m_recorder.start();
    m_encoderErrorConnection =
        connect(&m_recorder.encoder(), &Encoder::encoderError, this, &LiveProcessor::onEncoderError);
    m_failureConnections = m_recorder.connectFailures(this, [this](const QString &message) { emit recordingFailed(message); });
}

void LiveProcessor::setFrameRate(double fps)
{
    m_recorder.setFrameRate(fps);
}

void LiveProcessor::setKbitRate(uint kbitRate)
{
    m_recorder.setBitRate(kbitRate * 1000);
}

void LiveProcessor::setEncoderQuantizer(uint quantizer)
{
    m_recorder.setQuantizer(quantizer);
}

void LiveProcessor::setOutput(const QUrl &url)
{
    m_output = url;
    m_recorder.setOutputFile(url.toLocalFile());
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
    // Counting from -1 gives the first recorded frame number 0 and time 0.
    m_recordedFrames = -1;
    m_recorder.startRecording();
    m_encoderConnection = m_recorder.connectFrames(this, &LiveProcessor::recordFrame);
    // Armed last: receiveFrame() counts a frame only once the connection that carries it to the
    // encoder exists.
    m_armed = true;
}

void LiveProcessor::stopRecording()
{
    // The exchange lets only the call that finds the recorder armed disconnect, and receiveFrame()
    // stops counting before the connection goes.
    if (m_armed.exchange(false))
        disconnect(m_encoderConnection);
    m_recorder.stopRecording();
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
    // The time stamp is changed on a clone; frameReceived still carries the player's own frame.
    VideoFrame copy = frame.clone();
    publishFrameSize(copy.size());
    const bool record = m_encoding.load() && m_armed.load();
    int recorded = m_recordedFrames.load();
    if (record)
        recorded = ++m_recordedFrames;
    // Frame 50 at 25 fps is at 2.0 s. While nothing is recorded the count stays, and so does the
    // time.
    const double fps = m_recorder.frameRate();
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
