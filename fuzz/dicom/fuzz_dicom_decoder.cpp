// Feeds arbitrary bytes to the DICOM decoder as a file: open, walk every output frame into an
// image, and read the information map. Anything but a clean failure or success is a finding.
//   build/bin/fuzz_dicom_decoder -max_len=65536 corpus/
// A corpus: small files made with DCMTK's tools (img2dcm, dcmcjpeg, dcmcrle, dcmconv).
#include "QDicomDecoder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QString scratchFile()
{
    static const QString name =
        QDir::temp().filePath(QStringLiteral("lmv_fuzz_dicom_%1.dcm").arg(::getpid()));
    return name;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    OFLog::configure(OFLogger::OFF_LOG_LEVEL);
    QDicomDecoder::registerCodecs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString fileName = scratchFile();
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QDicomDecoder decoder;
    if (decoder.open(fileName)) {
        QImage image(int(decoder.width()), int(decoder.height()), QImage::Format_RGB32);
        // Enough frames to exercise the pacing without letting a repeat count run for long.
        int frames = 0;
        if (!decoder.nextFrame()) {
            while (frames++ < 64 && !decoder.frameToImage(image)) {
                if (decoder.nextFrame())
                    break;
            }
        }
    }
    decoder.retrieveDicomInfos(fileName);
    return 0;
}
