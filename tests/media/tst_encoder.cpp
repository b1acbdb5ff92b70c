/*
 * Runs Encoder on synthetic frames and judges it mostly by the finished file: a test sets the rate
 * and output name, feeds frames, calls stopRecording and then reads the file back with probeVideo.
 * That order matters, since the settings must be in place before the output opens and the file
 * must be closed before it is probed. The remaining tests check the open state and the error
 * signal when no file can be written. Outputs share one temporary directory, so each recording
 * uses a file name of its own.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "Encoder.h"
#include "MediaProbe.h"

#include <opencv2/core.hpp>

// Lets an AVRational travel through the QTest data tables, which store their cells as QVariant.
Q_DECLARE_METATYPE(AVRational)

namespace {

// A BGRA frame with a gradient that moves a little from frame to frame (no scene cuts).
cv::Mat movingFrame(int width, int height, int index)
{
    cv::Mat m(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        auto *row = m.ptr<uchar>(y);
        for (int x = 0; x < width; ++x) {
            // The mask wraps the ramp: x = 250 with index = 5 gives 260 & 0xFF = 4. Blue moves two
            // columns a frame and green one row, while red stands still.
            row[4 * x] = uchar((x + 2 * index) & 0xFF);
            row[4 * x + 1] = uchar((y + index) & 0xFF);
            row[4 * x + 2] = uchar(((x + y) / 2) & 0xFF);
            row[4 * x + 3] = 255;
        }
    }
    return m;
}

// Noise frames: hard to compress, so the rate control has to work for its bit rate.
cv::Mat noiseFrame(int width, int height, int index, int amplitude = 256)
{
    cv::Mat m(height, width, CV_8UC4);
    // The seed depends on the index alone, so a given frame has the same noise in every run and
    // the measured sizes stay repeatable.
    cv::RNG rng(uint64(index + 1));
    // The upper bound is exclusive: 256 covers the whole byte range, and 48 gives values from 0 to
    // 47. The alpha channel is filled with noise too.
    rng.fill(m, cv::RNG::UNIFORM, 0, amplitude);
    return m;
}

} // namespace

// Each test makes its own Encoder on the stack, so no setting or open output carries over; only
// the directory is shared.
class TestEncoder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // A failure here keeps QtTest from running the tests, which could not write their files
    // anyway.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void frameRateAndTimeBase_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<AVRational>("expected");
        QTest::newRow("25") << 25.0 << AVRational{25, 1};
        QTest::newRow("29.97 (NTSC)") << 30000.0 / 1001 << AVRational{30000, 1001};
        // Must stay apart from the NTSC rate above: 30000/1001 is about 29.97003, so the literal
        // 29.97 has to give 2997/100.
        QTest::newRow("29.97 literal") << 29.97 << AVRational{2997, 100};
    }
    void frameRateAndTimeBase()
    {
        QFETCH(double, fps);
        QFETCH(AVRational, expected);
        Encoder encoder;
        QCOMPARE(encoder.frameRate(), 0.0);
        encoder.setFrameRate(fps);
        // QCOMPARE on doubles allows a relative difference of about 1e-12, far finer than the gap
        // between 29.97 and 30000/1001.
        QCOMPARE(encoder.frameRate(), av_q2d(expected));

        // The replacement works on the whole name, so the second row writes rate_29.97_(NTSC).mp4.
        const QString file = path(QStringLiteral("rate_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
        encoder.outputFile().setFileName(file);
        encoder.startRecording();
        // Time stamps are in milliseconds, one frame period apart: 0, 40, 80 and so on at 25 fps.
        for (int i = 0; i < 30; ++i)
            encoder.processCvFrame(movingFrame(320, 240, i), i * 1000.0 / fps);
        encoder.stopRecording();

        const VideoProbe p = probeVideo(file);
        QVERIFY(p.ok);
        QCOMPARE(p.codec, AV_CODEC_ID_MPEG4);
        QCOMPARE(p.width, 320);
        QCOMPARE(p.height, 240);
        QCOMPARE(p.frames, 30);
        // av_cmp_q compares the values, not the fields, and gives 0 for equal; a rate stored as
        // 50/2 would also match 25/1.
        QCOMPARE(av_cmp_q(p.avgRate, expected), 0);
    }

    void constantQuantizer_data()
    {
        QTest::addColumn<unsigned>("quantizer");
        QTest::newRow("default 2") << 2u;
        QTest::newRow("7") << 7u;
    }
    void constantQuantizer()
    {
        QFETCH(unsigned, quantizer);
        Encoder encoder;
        // A new encoder has quantizer 2 and bit rate 0. The bit rate is left at 0 here, which
        // keeps the quantizer fixed.
        QCOMPARE(encoder.quantizer(), 2u);
        QCOMPARE(encoder.bitRate(), 0u);
        encoder.setQuantizer(quantizer);
        encoder.setFrameRate(25);
        const QString file = path(QStringLiteral("q%1.mp4").arg(quantizer));
        encoder.outputFile().setFileName(file);
        // There is no startRecording in this test: the first frame has to open the output by
        // itself.
        for (int i = 0; i < 10; ++i)
            encoder.processCvFrame(noiseFrame(320, 240, i), i * 40.0);
        encoder.stopRecording();
        const VideoProbe p = probeVideo(file);
        QCOMPARE(p.frames, 10);
        // Every macroblock of every picture is coded at the one quantizer.
        QCOMPARE(p.quantizers, QVector<int>{int(quantizer)});
    }

    void bitRate_data()
    {
        QTest::addColumn<unsigned>("bitRate");
        QTest::newRow("300k") << 300000u;
        QTest::newRow("1M") << 1000000u;
    }
    void bitRate()
    {
        QFETCH(unsigned, bitRate);
        Encoder encoder;
        encoder.setBitRate(bitRate);
        encoder.setFrameRate(25);
        const QString file = path(QStringLiteral("br%1.mp4").arg(bitRate));
        encoder.outputFile().setFileName(file);
        const int frames = 100;
        // Weak noise (0 to 47) is laid over a gradient at half strength, so the sums stay well
        // below 255 and nothing saturates.
        for (int i = 0; i < frames; ++i)
            encoder.processCvFrame(noiseFrame(320, 240, i, 48) + movingFrame(320, 240, i) / 2, i * 40.0);
        encoder.stopRecording();
        const VideoProbe p = probeVideo(file);
        QCOMPARE(p.frames, frames);
        // 100 frames at 25 fps last 4 seconds, so 150,000 bytes would measure as 300,000 bit/s.
        // The accepted window for that row is 210,000 to 420,000.
        const double measured = p.bytes * 8.0 / (frames / 25.0);
        QVERIFY2(measured > 0.7 * bitRate && measured < 1.4 * bitRate,
                 qPrintable(QStringLiteral("measured %1 bit/s").arg(measured)));
        // Rate control, not a fixed quantizer: the noise forces coarse quantizers.
        QVERIFY(p.quantizers.size() > 1 || p.quantizers.value(0) != 2);
    }

    void groupOfPictures()
    {
        Encoder encoder;
        encoder.setFrameRate(25);
        const QString file = path(QStringLiteral("gop.mp4"));
        encoder.outputFile().setFileName(file);
        // At 25 fps a key frame is due every 125 frames, so the clip must run past frame 250 to
        // show the third one. The smooth motion avoids extra key frames from scene cuts.
        for (int i = 0; i < 260; ++i)
            encoder.processCvFrame(movingFrame(160, 120, i), i * 40.0);
        encoder.stopRecording();
        const VideoProbe p = probeVideo(file);
        QCOMPARE(p.frames, 260);
        // One key frame every 5 seconds.
        QCOMPARE(p.keyFrames, (QVector<int>{0, 125, 250}));
    }

    void dropsFramesWithoutOutputName()
    {
        Encoder encoder;
        encoder.setFrameRate(25);
        QSignalSpy errors(&encoder, &Encoder::encoderError);
        encoder.processCvFrame(movingFrame(64, 48, 0), 0);
        // A missing name is not an error: the frame is dropped without a signal and no output
        // opens.
        QCOMPARE(errors.count(), 0);
        QVERIFY(!encoder.isOpened());
    }

    void unwritableOutputSignalsEveryFrame()
    {
        Encoder encoder;
        encoder.setFrameRate(25);
        encoder.outputFile().setFileName(path(QStringLiteral("no/such/folder/x.mp4")));
        QSignalSpy errors(&encoder, &Encoder::encoderError);
        encoder.processCvFrame(movingFrame(64, 48, 0), 0);
        encoder.processCvFrame(movingFrame(64, 48, 1), 40);
        // One error per frame: the first failure does not silence the next frame's.
        QCOMPARE(errors.count(), 2);
        QVERIFY(!encoder.isOpened());
    }

    void openCloseStates()
    {
        Encoder encoder;
        // The expected warning must be announced before the call; QtTest fails the test if it
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "Video is not opened!");
        encoder.stopRecording();

        encoder.setFrameRate(25);
        const QString file = path(QStringLiteral("states.mp4"));
        encoder.outputFile().setFileName(file);
        encoder.startRecording();
        encoder.processCvFrame(movingFrame(64, 48, 0), 0);
        QVERIFY(encoder.isOpened());
        QTest::ignoreMessage(QtWarningMsg, "Video is already opened!");
        // A second start only warns. The recording already open goes on, as the three frames found
        // in the file below show.
        encoder.startRecording();
        QVERIFY(encoder.isOpened());
        // Settings made while a video is open are for the next one.
        encoder.setFrameRate(50);
        encoder.processCvFrame(movingFrame(64, 48, 1), 40);
        encoder.processCvFrame(movingFrame(64, 48, 2), 80);
        encoder.stopRecording();
        QVERIFY(!encoder.isOpened());
        const VideoProbe first = probeVideo(file);
        QCOMPARE(first.frames, 3);
        QCOMPARE(av_cmp_q(first.avgRate, AVRational{25, 1}), 0);

        // A new recording opens a new output with the current settings.
        const QString second = path(QStringLiteral("states2.mp4"));
        encoder.outputFile().setFileName(second);
        encoder.setFrameRate(30);
        encoder.startRecording();
        // A smaller picture than in the first recording: the new output must take its size from
        // its own frames.
        encoder.processCvFrame(movingFrame(32, 32, 0), 0);
        encoder.stopRecording();
        const VideoProbe p = probeVideo(second);
        QCOMPARE(p.width, 32);
        QCOMPARE(av_cmp_q(p.avgRate, AVRational{30, 1}), 0);
    }

    void dicomFramesAtConstantRate_data()
    {
        QTest::addColumn<int>("imageFormat");
        QTest::addColumn<double>("fps");
        QTest::addColumn<AVRational>("expected");
        QTest::newRow("RGB32 at 25") << int(QImage::Format_RGB32) << 25.0 << AVRational{25, 1};
        QTest::newRow("RGB888 at 29.97") << int(QImage::Format_RGB888) << 30000.0 / 1001 << AVRational{30000, 1001};
        QTest::newRow("Grayscale8 at 24") << int(QImage::Format_Grayscale8) << 24.0 << AVRational{24, 1};
    }
    void dicomFramesAtConstantRate()
    {
        // One picture per period whatever the frames' own time stamps; the picture keeps its colours.
        QFETCH(int, imageFormat);
        QFETCH(double, fps);
        QFETCH(AVRational, expected);
        Encoder encoder;
        encoder.setFrameRate(fps);
        const QString file = path(QStringLiteral("dicom_%1.mp4").arg(imageFormat));
        encoder.outputFile().setFileName(file);
        encoder.startRecording();
        for (int i = 0; i < 12; ++i) {
            QImage image(96, 64, QImage::Format_RGB32);
            image.fill(QColor(200, 100, 50));
            QtAV::VideoFrame frame(image.convertToFormat(QImage::Format(imageFormat)));
            // The time stamps jump from 0 to 100 and back, so an encoder that used them could not
            // give 12 evenly spaced frames.
            frame.setTimestamp(i == 5 ? 100.0 : 0.0);
            encoder.processDicomFrame(frame);
        }
        encoder.stopRecording();
        const VideoProbe p = probeVideo(file, 1);
        QCOMPARE(p.codec, AV_CODEC_ID_MPEG4);
        QCOMPARE(p.frames, 12);
        QCOMPARE(p.width, 96);
        QCOMPARE(p.height, 64);
        QCOMPARE(av_cmp_q(p.avgRate, expected), 0);
        // Luma of the picture: about 0.299 R + 0.587 G + 0.114 B in limited range, or grey for Grayscale8.
        const int luma = uchar(p.lumaOfFrame.first().at(32 * 96 + 48));
        // 0 marks the colour rows. For grey, qGray gives 4050 / 32 = 126, which in limited range
        // is 16 + 126 * 219 / 255 = 124. The luma was read at row 32, column 48, the middle of the
        // picture.
        const int expectedLuma = imageFormat == int(QImage::Format_Grayscale8) ? qGray(qRgb(200, 100, 50)) : 0;
        // Colour rows expect about 16 + 124.2 * 219 / 255 = 122.7. The margin of 4 leaves room for
        // lossy coding.
        if (expectedLuma)
            QVERIFY2(qAbs(luma - (16 + expectedLuma * 219 / 255)) <= 4, qPrintable(QString::number(luma)));
        else
            QVERIFY2(qAbs(luma - (16 + (0.299 * 200 + 0.587 * 100 + 0.114 * 50) * 219 / 255)) <= 4, qPrintable(QString::number(luma)));
    }

    void constantRatePlanes()
    {
        // Pictures handed over as planes are written one per period, whatever their own times.
        Encoder encoder;
        encoder.setFrameRate(20);
        const QString file = path(QStringLiteral("planes.mp4"));
        encoder.outputFile().setFileName(file);
        for (int i = 0; i < 12; ++i) {
            QImage image(100, 60, QImage::Format_RGB32);
            // Red climbs to 220 at i = 11, within a byte, so every picture differs from the one
            // before.
            image.fill(QColor(i * 20, 100, 50));
            // BGRA is a packed format, so only the first plane is set. The pointer belongs to
            // image and is valid only within this pass of the loop.
            const uint8_t *data[4] = {image.constBits(), nullptr, nullptr, nullptr};
            const int linesize[4] = {int(image.bytesPerLine()), 0, 0, 0};
            QVERIFY(encoder.processPlanes(data, linesize, AV_PIX_FMT_BGRA, image.width(), image.height()));
        }
        encoder.stopRecording();
        const VideoProbe p = probeVideo(file);
        QCOMPARE(p.frames, 12);
        QCOMPARE(p.width, 100);
        QCOMPARE(av_cmp_q(p.avgRate, AVRational{20, 1}), 0);
    }
};

QTEST_GUILESS_MAIN(TestEncoder)
#include "tst_encoder.moc"
