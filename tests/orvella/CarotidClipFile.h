#pragma once

// The synthetic carotid clip (CarotidClip.h) as an MP4 file written by the project's encoder.

#include "CarotidClip.h"

#include "Encoder.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <opencv2/core.hpp>

namespace clip {

// Writes the clip to `file` (kept when it is already there); false when nothing was written.
inline bool writeMp4(const QString &file)
{
    if (QFile::exists(file))
        return QFile(file).size() > 0;
    Encoder encoder;
    encoder.setFrameRate(Fps);
    encoder.setQuantizer(2);
    encoder.outputFile().setFileName(file);
    encoder.startRecording();
    for (int i = 0; i < Frames; ++i) {
        QImage image = frameImage(i);
        cv::Mat mat(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
        encoder.processCvFrame(mat.clone(), i * 1000.0 / Fps);
    }
    encoder.stopRecording();
    return QFile(file).size() > 0;
}

} // namespace clip
