// Media figures: transcoding speed against real time and against a plain libavcodec
// decode-and-encode of the same clip (auto threads, as the command-line tool runs by default),
// a study made from a clip stored as it is against a plain stream copy, and DICOM decoding time
// against a bare libjpeg-turbo loop over the same frames, and how long and how much memory the
// reader takes over small crafted files holding millions of elements and items.
// Prints "name: value unit" lines, then "targets: met" or "targets: missed: <which>".
#include "BenchReport.h"
#include "DicomItemFloods.h"
#include "Encoder.h"
#include "QDicomDecoder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmjpeg/djrploss.h>

#include <opencv2/core.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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

// The compressed frames of a baseline JPEG file, one fragment each (as written above).
std::vector<QByteArray> jpegFragments(const QString &fileName)
{
    std::vector<QByteArray> fragments;
    DcmFileFormat file;
    DcmElement *element = nullptr;
    DcmPixelSequence *sequence = nullptr;
    if (file.loadFile(QFile::encodeName(fileName).constData()).bad()
        || file.getDataset()->findAndGetElement(DCM_PixelData, element).bad() || !element)
        return fragments;
    auto *pixels = dynamic_cast<DcmPixelData *>(element);
    if (!pixels || pixels->getEncapsulatedRepresentation(EXS_JPEGProcess1, nullptr, sequence).bad() || !sequence)
        return fragments;
    for (unsigned long i = 1; i < sequence->card(); ++i) {
        DcmPixelItem *item = nullptr;
        Uint8 *bytes = nullptr;
        if (sequence->getItem(item, i).good() && item && item->getUint8Array(bytes).good() && bytes)
            fragments.emplace_back(reinterpret_cast<const char *>(bytes), int(item->getLength()));
    }
    return fragments;
}

// The same frames decoded to interleaved RGB by libjpeg-turbo alone, in seconds.
double turboLoopSeconds(const std::vector<QByteArray> &fragments)
{
    std::vector<uchar> rgb(size_t(kWidth) * kHeight * 3);
    QElapsedTimer t;
    t.start();
    for (const QByteArray &fragment : fragments) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(fragment.constData()),
                     static_cast<unsigned long>(fragment.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb.data() + size_t(kWidth) * 3 * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
    }
    return t.nsecsElapsed() / 1e9;
}

// The reference: the clip decoded and encoded again to MPEG-4 in MP4 with nothing else, with the
// same quantizer and key-frame interval as the transcoder, and threads chosen by the library for
// both codecs. Returns the time in seconds, or a negative value on failure.
double referenceTranscode(const QString &source, const QString &target, int quantizer)
{
    QElapsedTimer t;
    t.start();
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(in, nullptr);
    const AVCodec *decoderCodec = nullptr;
    const int index = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, &decoderCodec, 0);
    AVCodecContext *dec = index >= 0 ? avcodec_alloc_context3(decoderCodec) : nullptr;
    AVFormatContext *out = nullptr;
    const AVCodec *encoderCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext *enc = avcodec_alloc_context3(encoderCodec);
    bool ok = dec && enc && avcodec_parameters_to_context(dec, in->streams[index]->codecpar) >= 0;
    if (ok) {
        dec->thread_count = 0;
        ok = avcodec_open2(dec, decoderCodec, nullptr) >= 0
            && avformat_alloc_output_context2(&out, nullptr, "mp4", QFile::encodeName(target).constData()) >= 0;
    }
    AVStream *stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
    if (stream) {
        const AVRational rate = in->streams[index]->r_frame_rate;
        enc->width = dec->width;
        enc->height = dec->height;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->time_base = av_inv_q(rate);
        enc->framerate = rate;
        enc->gop_size = int(av_q2d(rate) * 5);
        enc->qmin = enc->qmax = quantizer;
        enc->thread_count = 0;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream->time_base = enc->time_base;
        ok = avcodec_open2(enc, encoderCodec, nullptr) >= 0
            && avcodec_parameters_from_context(stream->codecpar, enc) >= 0
            && avio_open(&out->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(out, nullptr) >= 0;
    } else {
        ok = false;
    }
    AVPacket *packet = av_packet_alloc();
    AVPacket *encoded = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int64_t pts = 0;
    auto writeAll = [&] {
        while (avcodec_receive_packet(enc, encoded) == 0) {
            av_packet_rescale_ts(encoded, enc->time_base, stream->time_base);
            encoded->stream_index = stream->index;
            av_interleaved_write_frame(out, encoded);
        }
    };
    auto encodeAll = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            frame->pts = pts++;
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            avcodec_send_frame(enc, frame);
            av_frame_unref(frame);
            writeAll();
        }
    };
    while (ok && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(dec, packet) >= 0)
            encodeAll();
        av_packet_unref(packet);
    }
    if (ok) {
        avcodec_send_packet(dec, nullptr);
        encodeAll();
        avcodec_send_frame(enc, nullptr);
        writeAll();
        av_write_trailer(out);
    }
    av_frame_free(&frame);
    av_packet_free(&encoded);
    av_packet_free(&packet);
    avcodec_free_context(&enc);
    avcodec_free_context(&dec);
    if (out) {
        if (out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    }
    avformat_close_input(&in);
    return ok && pts > 0 ? t.nsecsElapsed() / 1e9 : -1;
}

// The peer of a study made from a clip whose stream is stored as it is: the video stream put into
// MP4 without decoding (the command-line tool's "-c:v copy", sound left out). Seconds, -1 on failure.
double referenceStreamCopy(const QString &source, const QString &target)
{
    QElapsedTimer t;
    t.start();
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
        return -1;
    AVFormatContext *out = nullptr;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0;
    const int index = ok ? av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    AVStream *stream = nullptr;
    ok = index >= 0 && avformat_alloc_output_context2(&out, nullptr, "mp4", QFile::encodeName(target).constData()) >= 0
        && (stream = avformat_new_stream(out, nullptr)) != nullptr
        && avcodec_parameters_copy(stream->codecpar, in->streams[index]->codecpar) >= 0;
    if (ok) {
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[index]->time_base;
        ok = avio_open(&out->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(out, nullptr) >= 0;
    }
    AVPacket *packet = av_packet_alloc();
    int64_t packets = 0;
    while (ok && av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == index) {
            av_packet_rescale_ts(packet, in->streams[index]->time_base, stream->time_base);
            packet->stream_index = stream->index;
            packet->pos = -1;
            ok = av_interleaved_write_frame(out, packet) >= 0;
            ++packets;
        }
        av_packet_unref(packet);
    }
    if (ok)
        ok = av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    if (out) {
        if (out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    }
    avformat_close_input(&in);
    return ok && packets > 0 ? t.nsecsElapsed() / 1e9 : -1;
}

// -1 (not measured) when there are no values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// The child of the item floods: the reader's open and information read of one file, timed, and
// the rise of the process's peak resident memory meanwhile ("<ms> <kB>").
int floodChild(const QString &file)
{
    (void)DcmTag(DCM_PatientName).getTagName(); // the dictionary, loaded before the peak is taken
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    QDicomDecoder decoder;
    const bool opened = decoder.open(file);
    decoder.retrieveDicomInfos(file);
    const double ms = t.nsecsElapsed() / 1e6;
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.1f %ld %d\n", ms, after.ru_maxrss - before.ru_maxrss, opened ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::takeShortOption(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--dicom-flood") == 0) {
        QCoreApplication child(argc, argv);
        return floodChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}%{if-critical}%{message}%{endif}"));
    QTemporaryDir dir;
    QStringList missed;

    // 1. A 640x480, 30 s clip at 25 fps made here, then transcoded (3 s in a short run).
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    const int clipSeconds = bench::pick(30, 3);
    const int clipFrames = clipSeconds * 25;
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
        const bool written = QFile(clip).size() > 0;
        bench::figure("encode_640x480_fps", written ? clipFrames / (t.nsecsElapsed() / 1e9) : -1, 1, "frames/s");
    }
    {
        // Rounds of the transcoder and of the reference, interleaved in pairs whose order
        // alternates, so that a change of load on the shared machine falls on both alike.
        const int kPairs = bench::pick(5, 1);
        std::vector<double> transcodeTimes, referenceTimes, ratios;
        bool ok = true;
        const QString target = dir.filePath(QStringLiteral("transcoded.mp4"));
        const QString reference = dir.filePath(QStringLiteral("reference.mp4"));
        auto transcode = [&]() {
            Encoder encoder;
            // The whole picture as the crop: the clip is decoded and encoded again (without a
            // crop, a clip already as the transcoding stores it would only be copied).
            encoder.cropRect = QRect(0, 0, 640, 480);
            encoder.outputFile().setFileName(target);
            bool abort = false;
            QElapsedTimer t;
            t.start();
            ok = encoder.remuxVideo(clip, &abort) && ok;
            return t.nsecsElapsed() / 1e9;
        };
        for (int pair = 0; pair < kPairs; ++pair) {
            double a = 0, b = 0;
            if (pair % 2 == 0) {
                a = transcode();
                b = referenceTranscode(clip, reference, int(Encoder().quantizer()));
            } else {
                b = referenceTranscode(clip, reference, int(Encoder().quantizer()));
                a = transcode();
            }
            ok = ok && b > 0;
            transcodeTimes.push_back(a);
            referenceTimes.push_back(b);
            ratios.push_back(bench::ratio(a, b));
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::printf("pair %d: transcode %.3f s, reference %.3f s\n", pair, a, b);
        }
        const double seconds = ok ? median(transcodeTimes) : -1;
        const double speed = bench::ratio(clipSeconds, seconds);
        const double ratio = ok ? median(ratios) : -1;
        bench::figure("transcode_640x480_30s_time", seconds, 3, "s");
        bench::figure("transcode_speed", speed, 1, "x real time");
        bench::figure("reference_640x480_30s_time", ok ? median(referenceTimes) : -1, 3, "s");
        bench::figure("transcode_vs_reference", ratio, 3, "ratio");
        if (!ok || speed < 4)
            missed << QStringLiteral("transcode_speed");
        if (!ok || ratio > 1.0)
            missed << QStringLiteral("transcode_vs_reference");
    }

    // 2. A study made from a 2-minute MPEG-4 clip already as the transcoding stores it: the stream
    //    is stored as it is, in about the time of a plain stream copy of the same clip (6 s in a
    //    short run).
    {
        const QString longClip = dir.filePath(QStringLiteral("long clip.mp4"));
        {
            Encoder encoder;
            encoder.setFrameRate(25);
            encoder.setQuantizer(4);
            encoder.outputFile().setFileName(longClip);
            for (int i = 0; i < bench::pick(120, 6) * 25; ++i)
                encoder.processCvFrame(clipFrame(i % clipFrames), i * 40.0);
            encoder.stopRecording();
        }
        const int kPairs = bench::pick(5, 1);
        std::vector<double> studyTimes, copyTimes, ratios;
        bool ok = true;
        const QString stored = dir.filePath(QStringLiteral("stored.mp4"));
        const QString copied = dir.filePath(QStringLiteral("copied.mp4"));
        auto study = [&]() {
            QFile::remove(stored);
            Encoder encoder;
            encoder.outputFile().setFileName(stored);
            bool abort = false;
            QElapsedTimer t;
            t.start();
            ok = encoder.remuxVideo(longClip, &abort) && ok;
            return t.nsecsElapsed() / 1e9;
        };
        auto peer = [&]() {
            QFile::remove(copied);
            return referenceStreamCopy(longClip, copied);
        };
        for (int pair = 0; pair < kPairs; ++pair) {
            double a = 0, b = 0;
            if (pair % 2 == 0) {
                a = study();
                b = peer();
            } else {
                b = peer();
                a = study();
            }
            ok = ok && b > 0;
            studyTimes.push_back(a);
            copyTimes.push_back(b);
            ratios.push_back(bench::ratio(a, b));
        }
        const double ratio = ok ? median(ratios) : -1;
        bench::figure("study_from_mpeg4_clip_time", ok ? median(studyTimes) : -1, 3, "s");
        bench::figure("stream_copy_mpeg4_clip_time", ok ? median(copyTimes) : -1, 3, "s");
        bench::figure("study_from_mpeg4_clip_ratio_to_stream_copy", ratio, 3, "ratio");
        if (!ok || ratio > 1.5)
            missed << QStringLiteral("study_from_mpeg4_clip_ratio_to_stream_copy");
    }

    // 3. A 100-frame 640x480 JPEG-baseline DICOM decoded to RGB frames, beside the same fragments
    // decoded by a bare libjpeg-turbo loop (the floor), rounds alternating; the fastest of each.
    const QString dicom = dir.filePath(QStringLiteral("cine.dcm"));
    if (!makeJpegDicom(dicom, 100)) {
        std::fprintf(stderr, "the DICOM file could not be made\n");
        for (const char *name : {"dicom_decode_100_frames", "dicom_decode_fps", "dicom_libjpeg_turbo_100_frames",
                                 "dicom_decode_ratio_to_libjpeg_turbo"})
            bench::notMeasured(name);
        missed << QStringLiteral("dicom_decode_100_frames");
    } else {
        const std::vector<QByteArray> fragments = jpegFragments(dicom);
        double seconds = 1e9, floorSeconds = 1e9;
        int frames = 0;
        for (int round = 0; round < bench::pick(3, 1); ++round) {
            QElapsedTimer t;
            t.start();
            QDicomDecoder decoder;
            frames = 0;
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
            seconds = std::min(seconds, t.nsecsElapsed() / 1e9);
            floorSeconds = std::min(floorSeconds, turboLoopSeconds(fragments));
        }
        // Frames the decoder could not read, or fragments not found, leave nothing to compare.
        if (frames != 100)
            seconds = -1;
        if (fragments.size() != 100)
            floorSeconds = -1;
        const double ratio = bench::ratio(seconds, floorSeconds);
        bench::figure("dicom_decode_100_frames", seconds, 3, "s");
        bench::figure("dicom_decode_fps", bench::ratio(frames, seconds), 1, "frames/s");
        bench::figure("dicom_libjpeg_turbo_100_frames", floorSeconds, 3, "s");
        bench::figure("dicom_decode_ratio_to_libjpeg_turbo", ratio, 2, "ratio (target <= 1.3)");
        if (seconds < 0 || seconds >= 1.0)
            missed << QStringLiteral("dicom_decode_100_frames");
        if (ratio < 0 || ratio > 1.3)
            missed << QStringLiteral("dicom_decode_ratio_to_libjpeg_turbo");
    }

    // 4. Small crafted files of millions of elements and items, each opened and its information
    //    read by the reader in a child process of its own: the time and the rise of the peak of
    //    resident memory, per file; the slowest and the largest against their targets.
    {
        struct Flood {
            const char *name;
            itemfloods::Shape shape;
            quint32 count;
        };
        const Flood floods[] = {
            {"one_sequence_8m_items_deflated", itemfloods::Shape::OneSequence, 8000000},
            {"side_by_side_1m_sequences_deflated", itemfloods::Shape::SideBySide, 1000000},
            {"huge_frame_then_12m_items_deflated", itemfloods::Shape::AfterHugeFrame, 12000000},
            {"one_sequence_4m_items_plain", itemfloods::Shape::Plain, 4000000},
        };
        double slowest = 0, peak = 0;
        bool ok = true;
        for (const Flood &flood : floods) {
            const QString file = dir.filePath(QStringLiteral("flood.dcm"));
            QProcess child;
            QStringList words;
            if (itemfloods::write(file, flood.shape, flood.count)) {
                child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--dicom-flood"), file});
                // A reader that does not bound them takes minutes: given up after 5.
                if (child.waitForFinished(300000) && child.exitCode() == 0)
                    words = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
                else
                    child.kill();
                child.waitForFinished();
            }
            const double ms = words.size() == 3 ? words.at(0).toDouble() : -1;
            const double mb = words.size() == 3 ? words.at(1).toDouble() / 1024 : -1;
            ok = ok && ms >= 0;
            slowest = std::max(slowest, ms);
            peak = std::max(peak, mb);
            bench::figure(qPrintable(QStringLiteral("dicom_items_%1_ms").arg(QLatin1String(flood.name))), ms, 1, "ms");
            bench::figure(qPrintable(QStringLiteral("dicom_items_%1_mb").arg(QLatin1String(flood.name))), mb, 1, "MB");
            QFile::remove(file);
        }
        bench::figure("dicom_items_slowest_ms", ok ? slowest : -1, 1, "ms (target < 2000)");
        bench::figure("dicom_items_peak_mb", ok ? peak : -1, 1, "MB (target < 512)");
        if (!ok || slowest >= 2000)
            missed << QStringLiteral("dicom_items_slowest_ms");
        if (!ok || peak >= 512)
            missed << QStringLiteral("dicom_items_peak_mb");
    }

    return bench::finish(missed);
}
