#ifndef QDICOMDECODER_H
#define QDICOMDECODER_H

#include "lmvglobal.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

class DcmFileFormat;
class DcmDataset;
class DcmFileCache;
class DcmPixelData;
class DicomImage;

// Reads ultrasound DICOM files (DCMTK): opens a file, walks its frames at an output rate paced
// into 17.5-35 fps and turns each into 8-bit RGB; also extracts patient data and the calibration
// of the ultrasound regions. One thread at a time.
class LMV_COMMON_EXPORT QDicomDecoder : public QObject
{
    Q_OBJECT
public:
    // Frames larger than this, in either dimension or in total, are refused as absurd.
    static constexpr unsigned kMaxDimension = 16384;
    static constexpr quint64 kMaxPixels = quint64(1) << 26;
    // Output frame rate range and the bounds of the pacing: source rates up to 35,000 fps are
    // decimated exactly, and a source frame lasts at most 2 s of output (35 repeats at 17.5 fps).
    static constexpr double kMinOutputRate = 17.5;
    static constexpr double kMaxOutputRate = 35.0;
    static constexpr unsigned kMaxStep = 1000;
    static constexpr unsigned kMaxRepeat = 35;
    // A deflated data set is inflated whole by the toolkit, every element held in memory: its
    // elements other than the pixel data may take this much once inflated, its pixel data what the
    // frames it declares need, and the whole data set no more than the second bound.
    static constexpr quint64 kMaxDeflatedOtherBytes = quint64(64) << 20;
    static constexpr quint64 kMaxDeflatedDataSet = quint64(512) << 20;
    // Sequences and items nested deeper than this (each counts a level) are refused. The toolkit
    // reads them by recursion, and thousands of levels overflow any stack: its reading of a file
    // is bounded, and ends a few hundred levels down whatever the bytes hold.
    static constexpr int kMaxNesting = 64;
    // Elements and items (every header the reading takes in, delimiters and duplicates included)
    // past this are refused. The toolkit builds an object of about 250 bytes for each, and its
    // reading slows down as they grow in number: a few kilobytes of deflated data can hold
    // millions. Real images hold a few hundred, a cine loop one more per frame, an enhanced
    // multi-frame image a few dozen more per frame: thousands of frames stay far below the bound.
    static constexpr quint32 kMaxElements = 200000;

    explicit QDicomDecoder(QObject *parent = nullptr);
    ~QDicomDecoder() override;

    Q_INVOKABLE bool open(QString fileName);
    QMap<QString, QVariant> retrieveDicomInfos(const QString &fileName);

    bool nextFrame();
    bool frameToImage(QImage &image);

    double fps() const { return m_fps; }
    unsigned width() const { return m_width; }
    unsigned height() const { return m_height; }
    bool isSingleImage() const { return m_singleImage; }
    unsigned decodedFrameCount() const;
    unsigned outputFrameCount() const;

    // Frames skipped per output frame and times each frame is output (the pacing of open()).
    unsigned step() const { return m_step; }
    unsigned repeat() const { return m_repeat; }
    // The error of the last failed open(), for logs and screens.
    QString errorString() const { return m_error; }
    // Frames of the walk that could not be decoded (each was replaced by the frame before it).
    QVector<unsigned> failedFrames() const { return m_failedFrames; }

    // A flag another thread may set to end the reading of a file (open, retrieveDicomInfos) as
    // soon as it can; the reading then fails with "reading was cancelled". The flag must outlive
    // the decoder's use of it.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }

    // Registers DCMTK's JPEG and RLE decoders once per process (thread-safe).
    static void registerCodecs();

private:
    enum class VoiMode { None, DataSetWindow, DataSetLut, Fixed };

    void close();
    bool load(const QString &fileName);
    bool checkFrameGeometry(const QString &fileName);
    std::unique_ptr<DicomImage> makeFrame(unsigned long index) const;
    bool renderFrame(DicomImage &frame);
    bool setUpDirectRgb();
    bool readDirectRgb(unsigned index);
    bool readBaselineJpeg(unsigned index, uchar *target);
    bool decodeFrame(unsigned index);
    bool fail(const QString &why);

    // The open file: DCMTK keeps large elements on disk and reads them when a frame needs them.
    std::unique_ptr<DcmFileFormat> m_fileFormat;
    // The transforms chain: modality and colour conversion are DicomImage's; the grey window
    // is chosen once from the data set or from frame 0 and used for every frame.
    bool m_monochrome = false;
    VoiMode m_voiMode = VoiMode::None;
    double m_windowCenter = 0;
    double m_windowWidth = 0;
    std::unique_ptr<DicomImage> m_currentFrame;
    std::vector<uchar> m_outputImage; // width x height x RGB, 8 bits per sample
    // 8-bit colour frames that decompress to RGB skip DicomImage's planar round trip.
    bool m_directRgb = false;
    bool m_planar = false;
    DcmPixelData *m_pixelData = nullptr;
    std::unique_ptr<DcmFileCache> m_fileCache;
    unsigned m_nextFragmentFrame = 0;
    quint32 m_nextFragment = 0;
    std::vector<uchar> m_decodeBuffer; // the next frame, decoded aside
    // Baseline JPEG frames are decoded with libjpeg-turbo: the fragments of each frame (first item
    // of the pixel sequence, count), whether YCbCr is turned into RGB, and the compressed bytes.
    std::vector<std::pair<unsigned long, unsigned long>> m_jpegFrames;
    bool m_turboJpeg = false;
    bool m_turboYbr = false;
    std::vector<uchar> m_compressed;
    // Their frames come as the image's own words; m_argbCurrent tells which output is the frame.
    std::vector<quint32> m_outputArgb;
    std::vector<quint32> m_decodeArgb;
    bool m_argbCurrent = false;

    double m_fps = 0;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_frameIndex = 0;
    unsigned m_step = 1;
    unsigned m_repeat = 1;
    unsigned m_remaining = 1;
    bool m_finished = false;
    bool m_singleImage = false;
    unsigned m_numberOfFrames = 0;
    unsigned long m_framesInData = 0;
    // Frames whose compressed data is known to be damaged before decoding (never handed to the codec).
    std::set<unsigned long> m_damagedFrames;
    QVector<unsigned> m_failedFrames;
    QString m_fileName;
    QString m_error;
    DcmDataset *m_dataSet = nullptr;
    const std::atomic<bool> *m_cancel = nullptr;
};

#endif // QDICOMDECODER_H
