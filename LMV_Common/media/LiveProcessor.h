#pragma once

#include "EncoderThread.h"
#include "Processor.h"

#include <QQmlParserStatus>
#include <QUrl>
#include <atomic>

// The renderer of a live player (a capture device played through the player layer). It hands
// every frame to the bound module like Processor, but never seeks or pauses the player; instead
// it can record the frames into an MP4 through an encoder in a thread of its own. Its frame time
// is the recorded time, counted in frames at the encoder's rate, and stands still while
// recording is paused.
class LMV_COMMON_EXPORT LiveProcessor : public Processor, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate)
    Q_PROPERTY(uint kbitRate READ kbitRate WRITE setKbitRate)
    Q_PROPERTY(uint encoderQuantizer READ encoderQuantizer WRITE setEncoderQuantizer)
    Q_PROPERTY(QUrl output READ output WRITE setOutput)
    Q_PROPERTY(bool encoding READ encoding WRITE setEncoding NOTIFY encodingChanged)

public:
    explicit LiveProcessor(QObject *parent = nullptr);
    // Leaves the player, then closes a recording in progress (blocking, so the file gets its
    // trailer) before the encoder thread quits.
    ~LiveProcessor() override;

    void classBegin() override {}
    void componentComplete() override;

    double frameRate() const { return m_recorder.frameRate(); }
    void setFrameRate(double fps);
    uint kbitRate() const { return m_recorder.bitRate() / 1000; }
    void setKbitRate(uint kbitRate);
    uint encoderQuantizer() const { return m_recorder.quantizer(); }
    void setEncoderQuantizer(uint quantizer);
    QUrl output() const { return m_output; }
    void setOutput(const QUrl &url);
    bool encoding() const { return m_encoding.load(); }
    void setEncoding(bool value);

    // Frames forwarded since startRecording (-1 before the first).
    int recordedFrames() const { return m_recordedFrames.load(); }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();

signals:
    void encodingChanged(bool value);
    // A frame to record, for the encoder (the name processFrame is the hand-off operation).
    void recordFrame(QtAV::VideoFrame frame);
    // A recording could not be started or finished (the file stays as the message says).
    void recordingFailed(const QString &message);

public slots:
    void onEncoderError();
    void onPlayerStarted() override;

protected:
    bool receiveFrame(const QtAV::VideoFrame &frame) override;

private:
    QUrl m_output;
    std::atomic<bool> m_encoding{false};
    std::atomic<int> m_recordedFrames{-1};
    EncoderThread m_recorder;
    QMetaObject::Connection m_encoderConnection;
    QMetaObject::Connection m_encoderErrorConnection;
    QList<QMetaObject::Connection> m_failureConnections;
    std::atomic<bool> m_armed{false}; // m_encoderConnection is connected
};
