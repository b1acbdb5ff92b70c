// Media figures: transcoding speed against real time, and DICOM decoding time.
// Prints "name: value unit" lines, then "targets: met" or "targets: missed: <which>".
#include "Encoder.h"
#include "QDicomDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <opencv2/core.hpp>

#include <cstdio>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Speckle-like moving texture, closer to ultrasound than flat test patterns.
cv::Mat clipFrame(int index)
{
    cv::Mat m(kHeight, kWidth, CV_8UC4);
    cv::RNG rng(uint64(index / 5 + 1));
    cv::Mat noise(kHeight, kWidth, CV_8UC1);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 40);
    for (int y = 0; y < kHeight; ++y) {
        auto *row = m.ptr<uchar>(y);
        const uchar *n = noise.ptr<uchar>(y);
        for (int x = 0; x < kWidth; ++x) {
            const int band = ((y + index * 2) / 24) % 2 ? 120 : 40;
            const uchar v = uchar(std::min(255, band + n[x] + (x / 8)));
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
            row[4 * x + 3] = 255;
        }
    }
    return m;
}

bool makeJpegDicom(const QString &fileName, int frames)
{
    QByteArray pixels;
    pixels.reserve(kWidth * kHeight * 3 * frames);
    for (int f = 0; f < frames; ++f) {
        const cv::Mat m = clipFrame(f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uchar *p = m.ptr<uchar>(y) + 4 * x;
                pixels.append(char(p[2])).append(char(p[1])).append(char(p[0] / 2 + x % 64));
            }
    }
    DcmFileFormat file;
    DcmDataset *ds = file.getDataset();
    char uid[100];
    ds->putAndInsertString(DCM_SOPClassUID, UID_UltrasoundMultiframeImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 3);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "RGB");
    ds->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    ds->putAndInsertUint16(DCM_Rows, kHeight);
    ds->putAndInsertUint16(DCM_Columns, kWidth);
    ds->putAndInsertUint16(DCM_BitsAllocated, 8);
    ds->putAndInsertUint16(DCM_BitsStored, 8);
    ds->putAndInsertUint16(DCM_HighBit, 7);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(frames).constData());
    ds->putAndInsertString(DCM_FrameTime, "33.33");
    ds->putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8 *>(pixels.constData()),
                               unsigned(pixels.size()));
    DJEncoderRegistration::registerCodecs();
    DJ_RPLossy quality(90);
    const bool ok = ds->chooseRepresentation(EXS_JPEGProcess1, &quality).good()
        && ds->canWriteXfer(EXS_JPEGProcess1)
        && file.saveFile(QFile::encodeName(fileName).constData(), EXS_JPEGProcess1).good();
    DJEncoderRegistration::cleanup();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));
    QTemporaryDir dir;
    QStringList missed;

    // 1. A 640x480, 30 s clip at 25 fps made here, then transcoded.
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    const int clipFrames = 30 * 25;
    {
        Encoder encoder;
        encoder.setFrameRate(25);
        encoder.setQuantizer(4);
        encoder.outputFile().setFileName(clip);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < clipFrames; ++i)
            encoder.processCvFrame(clipFrame(i), i * 40.0);
        encoder.stopRecording();
        std::printf("encode_640x480_fps: %.1f frames/s\n", clipFrames / (t.nsecsElapsed() / 1e9));
    }
    {
        Encoder encoder;
        encoder.outputFile().setFileName(dir.filePath(QStringLiteral("transcoded.mp4")));
        bool abort = false;
        QElapsedTimer t;
        t.start();
        const bool ok = encoder.remuxVideo(clip, &abort);
        const double seconds = t.nsecsElapsed() / 1e9;
        const double speed = 30.0 / seconds;
        std::printf("transcode_640x480_30s_time: %.3f s\n", seconds);
        std::printf("transcode_speed: %.1f x real time\n", speed);
        if (!ok || speed < 4)
            missed << QStringLiteral("transcode_speed");
    }

    // 2. A 100-frame 640x480 JPEG-baseline DICOM decoded to RGB frames.
    const QString dicom = dir.filePath(QStringLiteral("cine.dcm"));
    if (!makeJpegDicom(dicom, 100)) {
        std::printf("dicom_decode_100_frames: failed to make the file\n");
        missed << QStringLiteral("dicom_decode_100_frames");
    } else {
        QElapsedTimer t;
        t.start();
        QDicomDecoder decoder;
        int frames = 0;
        if (decoder.open(dicom)) {
            QImage image(int(decoder.width()), int(decoder.height()), QImage::Format_RGB32);
            if (!decoder.nextFrame()) {
                while (!decoder.frameToImage(image)) {
                    ++frames;
                    if (decoder.nextFrame())
                        break;
                }
            }
        }
        const double seconds = t.nsecsElapsed() / 1e9;
        std::printf("dicom_decode_100_frames: %.3f s\n", seconds);
        std::printf("dicom_decode_fps: %.1f frames/s\n", frames / seconds);
        if (frames != 100 || seconds >= 1.0)
            missed << QStringLiteral("dicom_decode_100_frames");
    }

    if (missed.isEmpty())
        std::printf("targets: met\n");
    else
        std::printf("targets: missed: %s\n", qPrintable(missed.join(QStringLiteral(", "))));
    return 0;
}
