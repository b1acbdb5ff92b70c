/*
 * Runs Encoder::remuxVideo on short clips and judges the result by reading the output file back.
 * The clips are made on demand by makeSource in one temporary directory, which the test methods
 * share and where a clip is reused by file name. A typical test makes a source, sets the crop and
 * the output name on a fresh Encoder, calls remuxVideo, then checks its return value, that the
 * encoder is closed, and what probeVideo or videoPackets finds in the output. Progress signals
 * serve both as something to check and as the moment to raise the abort flag.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "Encoder.h"
#include "MediaProbe.h"

// QTest::addColumn and QFETCH carry the expected rate through QVariant, which needs the type
// declared to the meta-type system, at global scope and before its first use.
Q_DECLARE_METATYPE(AVRational)

namespace {

// Input arguments for ffmpeg's generated test picture, to be followed by the codec options. The
// clip has rate times seconds frames: "25" and 0.4 give 10, the count that the tests then expect.
QStringList testSource(int width, int height, const QString &rate, double seconds)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds)};
}

// The payloads of the video packets of a file, in file order, and the number of its streams.
QVector<QByteArray> videoPackets(const QString &file, int *streams)
{
    // An empty list stands for a file that could not be opened or has no video packets. The stream
    // count is written only once the stream information is read, so callers must initialise it.
    QVector<QByteArray> packets;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(file).constData(), nullptr, nullptr) < 0)
        return packets;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        *streams = int(format->nb_streams);
        // With no video stream this is a negative error code, which no packet's stream_index
        // equals, so the list stays empty.
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket *packet = av_packet_alloc();
        // End of file and a read error both end the loop; a failed packet allocation skips it.
        while (packet && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video)
                packets << QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
            // The packet is reused, so its reference is dropped on each turn, for skipped streams
            // too. The payload was copied into the QByteArray before this.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return packets;
}

} // namespace

class TestTranscoder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Makes a clip once and returns its full path, or an empty string on failure. QVERIFY cannot
    // be used here because it returns without a value, so callers check the result instead.
    QString makeSource(const QString &name, const QStringList &args)
    {
        const QString file = path(name);
        // The name alone decides reuse and args are then ignored, so two tests may share a name
        // only if they pass the same arguments.
        if (QFile::exists(file))
            return file;
        // The output file comes last because ffmpeg applies options to the next file named after
        // them.
        const QString error = makeClip(args + QStringList{file});
        if (!error.isEmpty())
            return QString();
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A skip in initTestCase skips the whole test class, so a machine without ffmpeg reports
        // skipped tests and not failures.
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("the ffmpeg program makes the sources of these tests");
    }

    // Output size, frame rate and frame count for sources of every pacing case.
    void remux_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<AVRational>("rate");
        QTest::addColumn<int>("frames");

        const QStringList mpeg4{"-c:v", "mpeg4", "-q:v", "4"};
        // 25 fps: frame for frame.
        QTest::newRow("25 fps") << testSource(320, 240, "25", 2) + mpeg4 << QRect() << 320 << 240
                                << AVRational{25, 1} << 50;
        // 60 fps: one frame in two (the first two are both kept: times count from the first).
        QTest::newRow("60 fps") << testSource(320, 240, "60", 1) + mpeg4 << QRect() << 320 << 240
                                << AVRational{30, 1} << 31;
        // 50 source frames, of which 0, 1, 3, 5 up to 49 are kept: 1 + 25 = 26.
        QTest::newRow("50 fps") << testSource(320, 240, "50", 1) + mpeg4 << QRect() << 320 << 240
                                << AVRational{25, 1} << 26;
        // 10 fps: each frame after the first is written twice.
        QTest::newRow("10 fps") << testSource(320, 240, "10", 1) + mpeg4 << QRect() << 320 << 240
                                << AVRational{20, 1} << 19;
        // The odd crop size comes out one pixel smaller each way, 641x481 to 640x480, as both
        // sides of the output are even.
        QTest::newRow("crop 641x481") << testSource(800, 600, "25", 0.4) + mpeg4 << QRect(7, 9, 641, 481) << 640
                                      << 480 << AVRational{25, 1} << 10;
        // The longer side is brought down to 1600 and the other follows in proportion: 1080 * 1600
        // / 1920 = 900. The next row checks the same for an upright picture.
        QTest::newRow("1920x1080 limited") << testSource(1920, 1080, "25", 0.2) + mpeg4 << QRect() << 1600 << 900
                                           << AVRational{25, 1} << 5;
        QTest::newRow("1080x1920 limited") << testSource(1080, 1920, "25", 0.2) + mpeg4 << QRect() << 900 << 1600
                                           << AVRational{25, 1} << 5;
        // Time stamps start at 3 s: measured from the first frame, nothing is dropped.
        QTest::newRow("first time 3 s") << testSource(320, 240, "25", 1) + mpeg4 + QStringList{"-output_ts_offset", "3"}
                                        << QRect() << 320 << 240 << AVRational{25, 1} << 25;
        // The video is the second stream and has B-frames: the decoder's delayed frames are kept.
        QTest::newRow("audio first, B-frames")
            << QStringList{"-f", "lavfi", "-i", "sine=duration=2", "-f", "lavfi", "-i",
                           "testsrc2=size=320x240:rate=25:duration=2", "-map", "0:a", "-map", "1:v", "-c:a", "aac",
                           "-c:v", "mpeg4", "-bf", "2", "-q:v", "4"}
            << QRect() << 320 << 240 << AVRational{25, 1} << 50;
        // Matroska has no frame count: it is estimated from the duration.
        QTest::newRow("mkv h264") << testSource(320, 240, "25", 2) + QStringList{"-c:v", "libx264", "-f", "matroska"}
                                  << QRect() << 320 << 240 << AVRational{25, 1} << 50;
    }
    void remux()
    {
        QFETCH(QStringList, source);
        QFETCH(QRect, crop);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(AVRational, rate);
        QFETCH(int, frames);

        // The row name becomes a file name, so each row has its own source and output. The .mp4
        // ending is used for every row; the Matroska row overrides the container with -f.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').replace(',', '_');
        const QString input = makeSource(tag + QStringLiteral(".mp4"), source);
        QVERIFY(!input.isEmpty());

        Encoder encoder;
        encoder.cropRect = crop;
        const QString output = path(tag + QStringLiteral("_out.mp4"));
        encoder.outputFile().setFileName(output);
        // The spy has to be connected before remuxVideo runs, or the signals would be missed.
        QSignalSpy progress(&encoder, &Encoder::encoderProgress);
        bool abort = true; // cleared by remuxVideo
        QVERIFY(encoder.remuxVideo(input, &abort));
        QVERIFY(!encoder.isOpened());

        const VideoProbe p = probeVideo(output);
        QVERIFY(p.ok);
        QCOMPARE(p.codec, AV_CODEC_ID_MPEG4);
        QCOMPARE(p.width, width);
        QCOMPARE(p.height, height);
        // Compares the values of the fractions, so 50/2 would equal 25/1.
        QCOMPARE(av_cmp_q(p.avgRate, rate), 0);
        QCOMPARE(p.frames, frames);

        // Progress only grows and never passes 100; estimations are never negative.
        QVERIFY(!progress.isEmpty());
        // Starting at -1 lets the first value be 0. The comparison in the loop is strict, so a
        // repeated percentage fails as well as a falling one.
        int last = -1;
        for (const QList<QVariant> &args : progress) {
            const int value = args.at(0).toInt();
            QVERIFY2(value > last && value <= 100, qPrintable(QString::number(value)));
            QVERIFY(args.at(1).toInt() >= 0);
            last = value;
        }
        QCOMPARE(progress.first().at(0).toInt(), 0);
    }

    // A video already as the transcoding would store it (MPEG-4 Part 2, YUV 4:2:0, a frame rate
    // kept frame for frame, a size within the limit, pictures in order) and no crop asked: its
    // pictures are stored as they are, the sound left out. Anything else is encoded.
    void storedAsItIsWhenNothingWouldChange_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<bool>("asItIs");
        const QStringList mpeg4{"-c:v", "mpeg4", "-q:v", "4"};
        const QStringList withSound{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi",
                                    "-i", "sine=duration=2", "-c:a", "aac"};
        // The two true rows meet all the conditions. The rows after them each break one: crop,
        // frame rate, picture order, codec or size.
        QTest::newRow("MPEG-4 at 25 fps with sound") << withSound + mpeg4 << QRect() << true;
        QTest::newRow("MPEG-4 at 30 fps") << testSource(320, 240, "30", 1) + mpeg4 << QRect() << true;
        QTest::newRow("crop asked") << testSource(320, 240, "25", 1) + mpeg4 << QRect(0, 0, 160, 120) << false;
        QTest::newRow("60 fps") << testSource(320, 240, "60", 1) + mpeg4 << QRect() << false;
        QTest::newRow("B-frames") << testSource(320, 240, "25", 1) + mpeg4 + QStringList{"-bf", "2"} << QRect() << false;
        QTest::newRow("H.264") << testSource(320, 240, "25", 1) + QStringList{"-c:v", "libx264"} << QRect() << false;
        QTest::newRow("above 1600 pixels") << testSource(1700, 200, "25", 0.2) + mpeg4 << QRect() << false;
    }
    void storedAsItIsWhenNothingWouldChange()
    {
        QFETCH(QStringList, source);
        QFETCH(QRect, crop);
        QFETCH(bool, asItIs);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        // The copy_ prefix keeps these clips apart from those of remux(), which has a "60 fps" row
        // too; makeSource would otherwise hand back the other test's file.
        const QString input = makeSource(QStringLiteral("copy_%1.mp4").arg(tag), source);
        QVERIFY(!input.isEmpty());
        Encoder encoder;
        encoder.cropRect = crop;
        const QString output = path(QStringLiteral("copy_%1_out.mp4").arg(tag));
        encoder.outputFile().setFileName(output);
        QSignalSpy progress(&encoder, &Encoder::encoderProgress);
        bool abort = false;
        QVERIFY(encoder.remuxVideo(input, &abort));
        QVERIFY(!progress.isEmpty());
        int inputStreams = 0, outputStreams = 0;
        const QVector<QByteArray> in = videoPackets(input, &inputStreams);
        const QVector<QByteArray> out = videoPackets(output, &outputStreams);
        QVERIFY(!in.isEmpty());
        // The sound is left out whether the pictures are stored or encoded, so one stream is
        // expected for every row.
        QCOMPARE(outputStreams, 1);
        // Compares the number, order and bytes of the packets. It works both ways: rows marked
        // false must differ from the source, which shows that they were really encoded.
        QCOMPARE(out == in, asItIs);
        const VideoProbe p = probeVideo(output);
        QVERIFY(p.ok);
        QCOMPARE(p.codec, AV_CODEC_ID_MPEG4);
        if (asItIs)
            QCOMPARE(p.frames, in.size());
    }

    void picturesSurviveTheThreads()
    {
        // Decoder and encoder run on several threads and the encoder on a thread of its own: every
        // picture still arrives, in order, whole (slices included), as the player's decoder reads it.
        const QString input = makeSource(QStringLiteral("threads.mp4"),
                                         testSource(640, 480, "25", 2) + QStringList{"-c:v", "mpeg4", "-q:v", "1"});
        QVERIFY(!input.isEmpty());
        Encoder encoder;
        const QString output = path(QStringLiteral("threads_out.mp4"));
        encoder.outputFile().setFileName(output);
        bool abort = false;
        QVERIFY(encoder.remuxVideo(input, &abort));
        // The second argument asks for the luma planes of the first 50 frames, here the whole
        // clip.
        const VideoProbe in = probeVideo(input, 50);
        const VideoProbe out = probeVideo(output, 50);
        QVERIFY(in.ok && out.ok);
        QCOMPARE(out.codec, AV_CODEC_ID_MPEG4);
        QCOMPARE(out.frames, 50);
        QCOMPARE(out.lumaOfFrame.size(), 50);
        for (int f = 0; f < 50; ++f) {
            // Frames are compared by index, so a lost or swapped picture shows up as a difference
            // from that frame on, since the test pattern moves.
            const QByteArray &a = in.lumaOfFrame[f];
            const QByteArray &b = out.lumaOfFrame[f];
            QCOMPARE(b.size(), a.size());
            qint64 sum = 0;
            // The casts to uchar matter where char is signed: a luma of 235 would otherwise count
            // as -21. The limit of 1.5 below is a mean per pixel, on a scale of 0 to 255.
            for (int i = 0; i < a.size(); ++i)
                sum += qAbs(int(uchar(a[i])) - int(uchar(b[i])));
            const double mean = double(sum) / a.size();
            QVERIFY2(mean < 1.5, qPrintable(QString("frame %1: mean luma difference %2").arg(f).arg(mean)));
        }
    }

    void cropIsExactNotAligned()
    {
        // A white box at x 100..159, y 80..119 on black; cropped from (3, 5) it sits at x 97, y 75.
        const QString input = makeSource(QStringLiteral("box.mp4"),
                                         {"-f", "lavfi", "-i", "color=black:size=320x240:rate=25:duration=0.2", "-vf",
                                          "drawbox=x=100:y=80:w=60:h=40:color=white:t=fill", "-c:v", "mpeg4", "-q:v", "2",
                                          "-f", "mp4"});
        QVERIFY(!input.isEmpty());
        Encoder encoder;
        encoder.cropRect = QRect(3, 5, 200, 150);
        const QString output = path(QStringLiteral("box.mp4"));
        encoder.outputFile().setFileName(output);
        bool abort = false;
        QVERIFY(encoder.remuxVideo(input, &abort));
        const VideoProbe p = probeVideo(output, 1);
        QCOMPARE(p.width, 200);
        QCOMPARE(p.height, 150);
        QCOMPARE(p.lumaOfFrame.size(), 1);
        const QByteArray &luma = p.lumaOfFrame.first();
        // Indexing by width alone relies on the luma plane being stored without padding between
        // rows.
        auto at = [&](int x, int y) { return uchar(luma.at(y * p.width + x)); };
        // The samples lie two pixels either side of the box's edges, leaving room for coding loss.
        // The box covers x 97 to 156 and its top is at y 75. Had the crop origin been rounded down
        // to (0, 0), the box would start at (100, 80) and the samples at x 99 and y 77 would be
        // black.
        QVERIFY(at(95, 95) < 60);
        QVERIFY(at(99, 95) > 200);
        QVERIFY(at(120, 73) < 60);
        QVERIFY(at(120, 77) > 200);
        QVERIFY(at(154, 95) > 200);
        QVERIFY(at(158, 95) < 60);
    }

    void refusesCropPastTheFrame_data()
    {
        QTest::addColumn<QRect>("crop");
        // The source is 320x240: this crop would end at x 400, the next one at y 300, and the last
        // starts left of the frame.
        QTest::newRow("right") << QRect(200, 0, 200, 100);
        QTest::newRow("bottom") << QRect(0, 200, 100, 100);
        QTest::newRow("negative") << QRect(-4, 0, 100, 100);
    }
    void refusesCropPastTheFrame()
    {
        QFETCH(QRect, crop);
        const QString input = makeSource(QStringLiteral("25 fps.mp4"), testSource(320, 240, "25", 2) + QStringList{"-c:v", "mpeg4", "-q:v", "4"});
        QVERIFY(!input.isEmpty());
        Encoder encoder;
        encoder.cropRect = crop;
        encoder.outputFile().setFileName(path(QStringLiteral("refused.mp4")));
        bool abort = false;
        // A crop that does not fit is refused outright, not trimmed to the frame, and the encoder
        // must be left closed.
        QVERIFY(!encoder.remuxVideo(input, &abort));
        QVERIFY(!encoder.isOpened());
    }

    void thinCropIsIgnored()
    {
        // Cropping needs more than one pixel on both sides.
        const QString input = makeSource(QStringLiteral("25 fps.mp4"), testSource(320, 240, "25", 2) + QStringList{"-c:v", "mpeg4", "-q:v", "4"});
        Encoder encoder;
        // One pixel wide: unlike a crop past the frame this is no error, and the full 320 pixel
        // picture with all 50 frames is expected.
        encoder.cropRect = QRect(10, 10, 1, 100);
        const QString output = path(QStringLiteral("thin.mp4"));
        encoder.outputFile().setFileName(output);
        bool abort = false;
        QVERIFY(encoder.remuxVideo(input, &abort));
        const VideoProbe p = probeVideo(output);
        QCOMPARE(p.width, 320);
        QCOMPARE(p.frames, 50);
    }

    void abortEndsWithFalse()
    {
        const QString input = makeSource(QStringLiteral("25 fps.mp4"), testSource(320, 240, "25", 2) + QStringList{"-c:v", "mpeg4", "-q:v", "4"});
        Encoder encoder;
        const QString output = path(QStringLiteral("aborted.mp4"));
        encoder.outputFile().setFileName(output);
        // Starts as true on purpose: remuxVideo has to clear it on entry, or the run would not get
        // as far as 20 percent.
        bool abort = true;
        int lastProgress = 0;
        // The direct connection runs the lambda inside the emit, so the flag is set before the
        // encoder goes on. A queued call would wait for an event loop that this test does not run.
        connect(&encoder, &Encoder::encoderProgress, this, [&](int progress, int) {
            lastProgress = progress;
            if (progress >= 20)
                abort = true;
        }, Qt::DirectConnection);
        QVERIFY(!encoder.remuxVideo(input, &abort));
        // Holds only if 20 is reported exactly and nothing is reported after the abort.
        QCOMPARE(lastProgress, 20);
        QVERIFY(!encoder.isOpened());
        // The partial video is closed properly and holds what was written before the abort.
        const VideoProbe p = probeVideo(output);
        QVERIFY(p.ok);
        // 20 percent of 50 frames is 10, the least that must be in the file; fewer than 50 shows
        // that the run stopped early.
        QVERIFY(p.frames >= 10 && p.frames < 50);
    }

    void abortDuringATimeGap()
    {
        // A jump of 2000 s after the fifth frame: the gap is filled with copies of the frame
        // before it, and an abort stops that filling too.
        const QString input = makeSource(QStringLiteral("gap.mp4"),
                                         testSource(160, 120, "25", 1)
                                             + QStringList{"-vf", "setpts='if(gte(N,5),PTS+2000/TB,PTS)'", "-vsync",
                                                           "passthrough", "-c:v", "libx264", "-bf", "0"});
        QVERIFY(!input.isEmpty());
        Encoder encoder;
        const QString output = path(QStringLiteral("gap_aborted.mp4"));
        encoder.outputFile().setFileName(output);
        bool abort = false;
        connect(&encoder, &Encoder::encoderProgress, this, [&](int progress, int) {
            if (progress >= 20)
                abort = true;
        }, Qt::DirectConnection);
        // The time only appears in the failure message; no limit is set on it.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!encoder.remuxVideo(input, &abort));
        QVERIFY(!encoder.isOpened());
        const VideoProbe p = probeVideo(output);
        QVERIFY(p.ok);
        // Filling the whole gap at 25 fps would take about 50,000 frames, so fewer than 25 shows
        // that the abort took effect within it.
        QVERIFY2(p.frames < 25, qPrintable(QStringLiteral("%1 frames in %2 ms").arg(p.frames).arg(timer.elapsed())));
    }

    void badInputs_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content means that no file is written, so the input path does not exist.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("text") << QByteArray("this is not a video\n").repeated(50);
    }
    void badInputs()
    {
        QFETCH(QByteArray, content);
        const QString input = path(QStringLiteral("bad_%1.avi").arg(QTest::currentDataTag()));
        // The inner scope destroys the QFile, which flushes and closes it before remuxVideo opens
        // the same path.
        if (!content.isEmpty()) {
            QFile f(input);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Encoder encoder;
        encoder.outputFile().setFileName(path(QStringLiteral("bad.mp4")));
        bool abort = false;
        QVERIFY(!encoder.remuxVideo(input, &abort));
        QVERIFY(!encoder.isOpened());
    }

    void truncatedInputKeepsWhatItHas()
    {
        // A raw MPEG-4 stream cut in half (an MP4 cut in half would lose its index).
        const QString raw = makeSource(QStringLiteral("raw.m4v"), testSource(320, 240, "25", 2) + QStringList{"-c:v", "mpeg4", "-q:v", "4", "-f", "m4v"});
        QFile rawFile(raw);
        QVERIFY(rawFile.open(QIODevice::ReadOnly));
        const QByteArray rawAll = rawFile.readAll();
        const QString cut = path(QStringLiteral("cut.m4v"));
        QFile cutFile(cut);
        QVERIFY(cutFile.open(QIODevice::WriteOnly));
        cutFile.write(rawAll.left(rawAll.size() / 2));
        // Closed explicitly because cutFile lives until the end of the method, and buffered data
        // might not yet be on disk when remuxVideo reads it.
        cutFile.close();

        Encoder encoder;
        const QString output = path(QStringLiteral("cut.mp4"));
        encoder.outputFile().setFileName(output);
        bool abort = false;
        // The return value is deliberately not checked: what counts is that the encoder is closed
        // and the output is readable.
        encoder.remuxVideo(cut, &abort);
        QVERIFY(!encoder.isOpened());
        const VideoProbe p = probeVideo(output);
        // The bounds are wide because frames differ in size, so half of the bytes is not exactly
        // 25 frames.
        QVERIFY(p.frames > 5 && p.frames < 50);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTranscoder)
#include "tst_transcoder.moc"
