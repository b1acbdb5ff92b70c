#pragma once
// A clip shaped like a screen recording of an ultrasound scanner, as operators bring them: the
// scanner's picture placed unscaled in a larger frame, a colour bar beside it and text around it,
// 30 frames per second, and a sound track that runs on a second after the last picture (phones and
// screen recorders add one). Made from a test's own clip with the ffmpeg program.

#include "MediaProbe.h"

#include <QPoint>
#include <QSize>

namespace screenrec {

constexpr double Fps = 30.0;
constexpr double ExtraSound = 1.0; // seconds of sound after the last picture

// `clip` (of `seconds`, any rate) placed at `at` in a `canvas` frame, written to `out`; empty text
// on success, else why not.
inline QString make(const QString &clip, const QString &out, double seconds, QSize canvas, QPoint at)
{
    const int barX = 20, barY = at.y(), barH = 90;
    const QString graph = QStringLiteral(
        "[0:v]fps=%1,pad=%2:%3:%4:%5:color=0x181818,"
        "drawbox=x=%6:y=%7:w=40:h=%8:color=red:t=fill,drawbox=x=%6:y=%9:w=40:h=%8:color=green:t=fill,"
        "drawbox=x=%6:y=%10:w=40:h=%8:color=blue:t=fill,"
        "drawtext=text='L CCA  B-mode':x=%4:y=10:fontsize=24:fontcolor=white,"
        "drawtext=text='Depth 4.0 cm':x=%11:y=%5:fontsize=18:fontcolor=yellow,format=yuv420p[v]")
        .arg(Fps).arg(canvas.width()).arg(canvas.height()).arg(at.x()).arg(at.y())
        .arg(barX).arg(barY).arg(barH).arg(barY + barH).arg(barY + 2 * barH).arg(canvas.width() - 150);
    return makeClip({"-i", clip, "-f", "lavfi", "-i",
                     QStringLiteral("sine=frequency=440:duration=%1").arg(seconds + ExtraSound, 0, 'f', 3),
                     "-filter_complex", graph, "-map", "[v]", "-map", "1:a", "-c:v", "libx264", "-preset", "veryfast",
                     "-crf", "10", "-c:a", "aac", out});
}

} // namespace screenrec
