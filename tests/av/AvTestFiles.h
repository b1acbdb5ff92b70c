#pragma once
// Small video files made by the tests with the ffmpeg program from lavfi sources. Every frame
// carries its number in its pixels: eight vertical bars, bar k white when bit k of the number is
// set, so any decoded frame tells which frame it is.

#include <QDir>
#include <QObject>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtAV/VideoFrame.h>

namespace avtest {

// Counts a signal on the test's thread. (QSignalSpy records on the emitting thread, which races
// with the test when a player's decoding thread emits.)
class QueuedCounter : public QObject
{
public:
    template <class Sender, class Signal>
    QueuedCounter(Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, this, [this] { ++n; }, Qt::QueuedConnection);
    }
    int count() const { return n; }

private:
    int n = 0;
};

// Returns an empty string on success, else the error text.
inline QString runFfmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y", "-nostdin"} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

// A numbered clip: width must be a multiple of 8 (bar width = width / 8).
inline QString makeNumberedClip(const QString &path, int frames, int fps = 25, int width = 160,
                                int height = 120, int gop = 12, const QString &extraFilter = QString(),
                                const QStringList &codecArgs = {"-c:v", "mpeg4", "-q:v", "2"})
{
    const double seconds = double(frames) / fps;
    QString vf = QStringLiteral("geq=lum='if(bitand(N\\,pow(2\\,trunc(X*8/W)))\\,235\\,16)':cb=128:cr=128");
    if (!extraFilter.isEmpty())
        vf += "," + extraFilter;
    return runFfmpeg(QStringList{"-f", "lavfi", "-i",
                                 QStringLiteral("color=c=black:s=%1x%2:r=%3:d=%4").arg(width).arg(height).arg(fps).arg(seconds, 0, 'f', 6),
                                 "-frames:v", QString::number(frames), "-vf", vf, "-pix_fmt", "yuv420p"}
                     + codecArgs + QStringList{"-g", QString::number(gop), "-bf", "0", path});
}

// `video` with a sound track `extraSeconds` longer than its pictures, as phones and screen
// recorders make them; the container (by the extension of `path`) then lasts as long as the sound.
inline QString addLongerSound(const QString &video, const QString &path, double videoSeconds, double extraSeconds)
{
    return runFfmpeg(QStringList{"-i", video, "-f", "lavfi", "-i",
                                 QStringLiteral("sine=frequency=440:duration=%1").arg(videoSeconds + extraSeconds, 0, 'f', 3),
                                 "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", path});
}

// The number a frame carries (-1 for an invalid frame). Reads the green channel of the middle
// row of the frame converted to 32-bit ARGB, whatever range the frame has.
inline int frameNumber(const QtAV::VideoFrame &frame)
{
    if (!frame.isValid())
        return -1;
    const QtAV::VideoFrame argb = frame.pixelFormat() == QtAV::VideoFormat::Format_ARGB32
                                      ? frame : frame.to(QtAV::VideoFormat::Format_ARGB32);
    if (!argb.isValid())
        return -1;
    const int w = argb.width();
    const auto *row = reinterpret_cast<const quint32 *>(argb.constBits(0) + argb.bytesPerLine(0) * (argb.height() / 2));
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        const int x = (2 * k + 1) * w / 16;
        if (((row[x] >> 8) & 0xff) > 128)
            n |= 1 << k;
    }
    return n;
}

} // namespace avtest
