#pragma once

#include "Encoder.h"

#include <QThread>
#include <atomic>
#include <functional>

// An encoder in a thread of its own, as the live processors use it: settings, start and stop
// reach it as queued calls, frames through queued connections made with connectFrames().
// Closing for good (at destruction) is blocking, so the frames already queued are written and
// the file gets its trailer before the thread quits.
class LMV_COMMON_EXPORT EncoderThread
{
public:
    EncoderThread();
    ~EncoderThread();

    // Moves the encoder into the thread and starts it (once).
    void start();
    bool isRunning() const { return m_thread.isRunning(); }
    Encoder &encoder() { return m_encoder; }

    // The encoder's settings, readable from any thread; a change applies to the next output.
    double frameRate() const { return m_frameRate.load(); }
    void setFrameRate(double fps);
    unsigned bitRate() const { return m_bitRate.load(); }
    void setBitRate(unsigned bitRate);
    unsigned quantizer() const { return m_quantizer.load(); }
    void setQuantizer(unsigned quantizer);
    void setOutputFile(const QString &fileName);

    // Frames of the sender's signal go to the encoder through a queued connection, as long as
    // the recording they belong to is not stopped. The caller keeps the connection.
    template <typename Sender>
    QMetaObject::Connection connectFrames(Sender *sender, void (Sender::*signal)(QtAV::VideoFrame))
    {
        return QObject::connect(sender, signal, &m_encoder, [this](const QtAV::VideoFrame &frame) {
            if (m_acceptFrames)
                m_encoder.processDicomFrame(frame);
        }, Qt::QueuedConnection);
    }
    template <typename Sender>
    QMetaObject::Connection connectFrames(Sender *sender, void (Sender::*signal)(cv::Mat, double))
    {
        return QObject::connect(sender, signal, &m_encoder, [this](const cv::Mat &frame, double timestamp) {
            if (m_acceptFrames)
                m_encoder.processCvFrame(frame, timestamp);
        }, Qt::QueuedConnection);
    }
    void startRecording();
    void stopRecording();
    // A recording that could not be started or finished, as a sentence for the operator, to
    // `report` on the context's thread. The caller keeps the connections.
    QList<QMetaObject::Connection> connectFailures(QObject *context, std::function<void(const QString &)> report);
    // Blocking stop, then the thread quits (killed after 3 s).
    void finish();

private:
    // Runs work on the encoder's thread (queued, or blocking), or at once when it has none.
    void run(std::function<void()> work, bool blocking = false);

    QThread m_thread;
    Encoder m_encoder;
    std::atomic<double> m_frameRate{0.0};
    std::atomic<unsigned> m_bitRate{0};
    std::atomic<unsigned> m_quantizer{2};
    bool m_acceptFrames = false; // encoder thread: frames arriving after a stop are late
};
