#pragma once

// The synthetic carotid clip (CarotidClip.h) as an MP4 file written by the project's encoder.

#include "CarotidClip.h"

#include "Encoder.h"

#include <QFile>
#include <QString>

#include <opencv2/core.hpp>

namespace clip {

// Writes the clip to `file` (kept when it is already there), frame i the Width x Height pixels
// pixelsOf(i); false when nothing was written.
template <class Pixels>
inline bool writeMp4Pixels(const QString &file, Pixels pixelsOf)
{
    if (QFile::exists(file))
        return QFile(file).size() > 0;
    Encoder encoder;
    encoder.setFrameRate(Fps);
    encoder.setQuantizer(2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    for (int i = 0; i < Frames; ++i) {
        std::vector<uint32_t> pixels = pixelsOf(i);
        cv::Mat mat(Height, Width, CV_8UC4, pixels.data());
        encoder.processCvFrame(mat.clone(), i * 1000.0 / Fps);
    }
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

// The same, frame i drawn with walls(i).
template <class Walls>
inline bool writeMp4(const QString &file, Walls walls)
{
    return writeMp4Pixels(file, [&walls](int i) { return makeBMode(walls(i)); });
}

inline bool writeMp4(const QString &file)
{
    return writeMp4(file, wallsAt);
}

} // namespace clip
