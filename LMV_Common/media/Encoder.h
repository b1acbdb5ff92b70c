#ifndef ENCODER_H
#define ENCODER_H

#include "lmvglobal.h"
#include "CvMatMetaType.h"

#include <QFile>
#include <QObject>
#include <QRect>

#include <atomic>
#include <functional>
#include <QtAV/VideoFrame.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVFormatContext;
struct AVStream;
struct AVCodecContext;
struct SwsContext;
struct AVFrame;

// Writes MPEG-4 Part 2 video into MP4 with FFmpeg: live camera matrices, constant-rate frames
// (DICOM cine-loops, live players) and whole video files (transcoding with crop, size limit and
// pacing into 17.5-35 fps). The output opens on the first frame, with that frame's size.
// Used from one thread at a time; live processors move it into a thread of its own.
class LMV_COMMON_EXPORT Encoder : public QObject
{
    Q_OBJECT
public:
    // Largest output dimension of a transcoded video.
    static constexpr int kMaxOutputSize = 1600;

    explicit Encoder(QObject *parent = nullptr);
    ~Encoder() override;

    // Crop rectangle in source pixels, applied by remuxVideo.
    QRect cropRect;

    unsigned bitRate() const { return m_bitRate; }
    void setBitRate(unsigned bitRate) { m_bitRate = bitRate; }
    double frameRate() const;
    void setFrameRate(double fps);
    unsigned quantizer() const { return m_quantizer; }
    void setQuantizer(unsigned quantizer) { m_quantizer = quantizer; }
    QFile &outputFile() { return m_outputFile; }

    // Transcodes inputFile into outputFile(). *abort is cleared here and polled while running
    // (another thread sets it). True when the whole file was processed and nothing aborted it.
    bool remuxVideo(const QString &inputFile, bool *abort);
    // The same with an atomic abort flag (the study operations' flag).
    bool remuxVideo(const QString &inputFile, std::atomic<bool> *abort);

    // Why the input of the last remuxVideo could not be decoded (as probeVideo says it); empty
    // when it could.
    QString inputError() const { return m_inputError; }
    // Opens a video file and decodes its first frame, as remuxVideo does: a file that passes can
    // be played. Otherwise false, with the decoder's reason in *why.
    static bool probeVideo(const QString &file, QString *why);

    // Frames encoded since the output was opened.
    qint64 encodedFrameCount() const { return m_frameCount; }
    bool isOpened() const { return m_opened; }
    // False when a write of the last output failed (a full disk, a lost drive) or its index
    // could not be written: that file is not a playable video.
    bool outputComplete() const { return !m_writeFailed.load(); }
    // Tests: from the given packet on, every write of every encoder fails as on a full disk
    // (-1, the default, turns it off).
    static void setWriteFaultForTesting(int afterPackets);

signals:
    void encoderError();
    // A live recording could not be finished: `file` is no playable video, what was written
    // is kept as `keptAs` (empty when even that failed).
    void recordingIncomplete(const QString &file, const QString &keptAs);
    void encoderProgress(int progress, int estimation);

public slots:
    // frame: 8-bit BGRA; timestamp: milliseconds from the start of the recording.
    void processCvFrame(cv::Mat frame, double timestamp);
    // Any frame FFmpeg can scale from, written at the constant frame rate.
    void processDicomFrame(QtAV::VideoFrame frame);
    void startRecording();
    void stopRecording();
    // Closes a live recording. One that cannot be finished is the only copy of what was
    // recorded: it is kept under an incomplete name (not deleted), logged, and reported.
    void finishRecording();

public:
    // One picture at the next constant-rate slot (frame count x period), whatever its own time.
    // The planes are in FFmpeg's layout for the given pixel format.
    bool processPlanes(const uint8_t *const data[4], const int linesize[4], AVPixelFormat format,
                       int width, int height);

private:
    bool remux(const QString &inputFile, const std::function<bool()> &aborted);
    enum class CopyOutcome { NotCopyable, Copied, Failed };
    // Stores the video stream of the input as it is, without decoding, when it is already what
    // the transcoding would store (no crop asked).
    CopyOutcome copyStoredStream(const QString &inputFile, const std::function<bool()> &aborted, bool *abortSeen);
    bool openOutputFile(int width, int height);
    bool openOutputFile(const cv::Mat &frame);
    bool closeOutputFile();
    bool convertFrameFormat(AVFrame *frame);
    bool scaleIntoPicture(const uint8_t *const data[4], const int linesize[4], AVPixelFormat format);
    bool processFFMpegFrame(AVFrame *frame);
    void resetRecorder();
    void freeOutput();

    AVRational m_timeBase{0, 0};
    bool m_opened = false;
    // Written by the encoding thread of a transcoding, read after it has finished.
    std::atomic<bool> m_writeFailed{false};
    QString m_inputError;
    qint64 m_startTime = 0;
    qint64 m_frameCount = 0;
    QFile m_outputFile;
    unsigned m_bitRate = 0;
    unsigned m_quantizer = 2;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_outWidth = 0;
    int m_outHeight = 0;
    AVFormatContext *m_formatContext = nullptr;
    AVStream *m_videoStream = nullptr;
    AVCodecContext *m_codecContext = nullptr;
    SwsContext *m_scaler = nullptr;
    AVFrame *m_picture = nullptr;
    // Encoder threads: 1 for recordings and DICOM conversions (their output does not depend on
    // the machine), 0 (as many as the machine has) while a video file is transcoded.
    int m_encoderThreads = 1;
};

Q_DECLARE_METATYPE(Encoder *)

#endif // ENCODER_H
