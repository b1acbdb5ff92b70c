// Frames and pixel formats: conversion levels, sharing, cloning, images.
#include <QtTest>
#include <QtAV/VideoFrame.h>
#include <atomic>

extern "C" {
#include <libavutil/frame.h>
}

using namespace QtAV;

namespace {
// A flat YUV 4:2:0 frame of luma y, neutral chroma, in the given range.
VideoFrame flatYuv(int y, bool fullRange, bool jpegFormat = false)
{
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    AVFrame *f = av_frame_alloc();
    f->format = jpegFormat ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    f->width = 64;
    f->height = 48;
    av_frame_get_buffer(f, 32);
    // A row may be padded beyond the 64 visible pixels, so whole lines are filled by linesize. The
    // chroma planes have half the rows, 24, and 128 is their neutral value.
    memset(f->data[0], y, size_t(f->linesize[0]) * 48);
    memset(f->data[1], 128, size_t(f->linesize[1]) * 24);
    memset(f->data[2], 128, size_t(f->linesize[2]) * 24);
    // The YUVJ format implies full range by itself. Its range field stays unspecified so that the
    // test shows the format alone is enough, and fullRange is ignored in that case.
    f->color_range = jpegFormat ? AVCOL_RANGE_UNSPECIFIED : (fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
    // The clone and geometry tests expect this time of 1.25. The AVFrame is freed on the next
    // line, so the returned frame must hold its own reference to the pixels.
    VideoFrame v = VideoFrame::fromAVFrame(f, 1.25);
    av_frame_free(&f);
    return v;
}

// The row offset is in bytes and is added before the cast, because rows can be padded. It suits
// only packed formats of four bytes per pixel, and x and y must lie inside the frame.
quint32 wordAt(const VideoFrame &f, int x, int y)
{
    return reinterpret_cast<const quint32 *>(f.constBits(0) + f.bytesPerLine(0) * y)[x];
}
} // namespace

// Qt Test runs each private slot as a test, in order of declaration. A slot ending in _data is not
// a test itself but supplies the rows for the one it is named after.
class TestAvFrame : public QObject
{
    Q_OBJECT
private slots:
    void greyLevelThroughArgb_data();
    void greyLevelThroughArgb();
    void imageRgbaToArgbWords();
    void cloneIsIndependent();
    void sharedCopiesAndCopyOnWrite();
    void conversionsKeepTimeAndGeometry();
    void conversionsOnManyThreadsAtOnce();
    void idleBuffersAreReleased();
    void invalidFrames();
    void formats();
};

// Full-range luma must come through unchanged. Limited-range luma is stretched from 16..235 to
// 0..255: 126 gives (126 - 16) * 255 / 219, about 128.
void TestAvFrame::greyLevelThroughArgb_data()
{
    QTest::addColumn<int>("luma");
    QTest::addColumn<bool>("fullRange");
    QTest::addColumn<bool>("jpegFormat");
    QTest::addColumn<int>("expected");
    QTest::newRow("full 128") << 128 << true << false << 128;
    // This row and the next catch a lost range flag: read as limited, 16 would turn black and 235
    // white.
    QTest::newRow("full 16 stays dark grey") << 16 << true << false << 16;
    QTest::newRow("full 235 not clipped") << 235 << true << false << 235;
    QTest::newRow("full 255") << 255 << true << false << 255;
    QTest::newRow("yuvj 128") << 128 << false << true << 128;
    QTest::newRow("limited 16 is black") << 16 << false << false << 0;
    QTest::newRow("limited 235 is white") << 235 << false << false << 255;
    QTest::newRow("limited 126 is mid") << 126 << false << false << 128;
}

void TestAvFrame::greyLevelThroughArgb()
{
    QFETCH(int, luma);
    QFETCH(bool, fullRange);
    QFETCH(bool, jpegFormat);
    QFETCH(int, expected);
    const VideoFrame src = flatYuv(luma, fullRange, jpegFormat);
    QVERIFY(src.isValid());
    const VideoFrame argb = src.to(VideoFormat::Format_ARGB32);
    QVERIFY(argb.isValid());
    QCOMPARE(argb.pixelFormat(), VideoFormat::Format_ARGB32);
    QCOMPARE(argb.size(), QSize(64, 48));
    // The first and last pixels and one in between show errors at the edges and in the row stride.
    for (const QPoint p : {QPoint(0, 0), QPoint(31, 20), QPoint(63, 47)}) {
        const quint32 w = wordAt(argb, p.x(), p.y());
        QCOMPARE(int(w >> 24), 255);
        // With neutral chroma, blue, green and red must all equal the grey level. One step of
        // difference is allowed for rounding.
        for (int shift : {0, 8, 16})
            QVERIFY2(qAbs(int((w >> shift) & 0xff) - expected) <= 1,
                     qPrintable(QString::number(w, 16)));
    }
}

// Red varies by column, green by row, and blue is constant, so swapped channels or mixed-up rows
// and columns give a wrong word.
void TestAvFrame::imageRgbaToArgbWords()
{
    QImage img(5, 3, QImage::Format_RGBA8888);
    for (int y = 0; y < 3; ++y) {
        // RGBA8888 is defined by byte order in memory, unlike ARGB32, which is a 32-bit word. That
        // is why this loop writes single bytes while the check below compares words.
        uchar *row = img.scanLine(y);
        for (int x = 0; x < 5; ++x) {
            row[4 * x + 0] = uchar(0x10 + x);      // R
            row[4 * x + 1] = uchar(0x80 + 16 * y); // G
            row[4 * x + 2] = 0x33;                 // B
            row[4 * x + 3] = 0xff;                 // A
        }
    }
    const VideoFrame f(img);
    QVERIFY(f.isValid());
    QCOMPARE(f.pixelFormat(), VideoFormat::Format_RGBA32);
    const VideoFrame argb = f.to(VideoFormat::Format_ARGB32);
    QVERIFY(argb.isValid());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const quint32 w = wordAt(argb, x, y);
            // At x 4, y 2 the word is 0xffa0 in neither half but 0xff14a033: red 0x10 + 4, green
            // 0x80 + 32, blue 0x33. The image check at the end reads the same pixel.
            QCOMPARE(w, 0xff000000u | quint32(0x10 + x) << 16 | quint32(0x80 + 16 * y) << 8 | 0x33u);
            QCOMPARE(int((w >> 8) & 0xff), 0x80 + 16 * y); // green in bits 8-15
        }
    }
    // And back to an image.
    const QImage back = argb.toImage();
    QCOMPARE(back.format(), QImage::Format_ARGB32);
    QCOMPARE(back.pixel(4, 2), qRgb(0x14, 0xa0, 0x33));
}

void TestAvFrame::cloneIsIndependent()
{
    VideoFrame src = flatYuv(100, true);
    src.setMetaData("k", 7);
    VideoFrame copy = src.clone();
    QVERIFY(copy.isValid());
    // A plain copy would share this address; a clone must have its own pixels from the start.
    QVERIFY(copy.constBits(0) != src.constBits(0));
    QCOMPARE(copy.timestamp(), 1.25);
    QCOMPARE(copy.metaData("k").toInt(), 7);
    QCOMPARE(copy.colorRange(), VideoFrame::ColorRange_Full);
    uchar *p = copy.bits(0);
    QVERIFY(p);
    // Only the first luma row is overwritten. Row 40 keeps its level of 100 in both frames, which
    // the last comparison relies on.
    memset(p, 200, size_t(copy.bytesPerLine(0)));
    copy.setTimestamp(9.0);
    QCOMPARE(int(src.constBits(0)[0]), 100);
    QCOMPARE(int(copy.constBits(0)[0]), 200);
    QCOMPARE(src.timestamp(), 1.25);
    // The clone converts like its source.
    QCOMPARE(wordAt(copy.to(VideoFormat::Format_ARGB32), 3, 40) & 0xff, wordAt(src.to(VideoFormat::Format_ARGB32), 3, 40) & 0xff);
}

void TestAvFrame::sharedCopiesAndCopyOnWrite()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(qRgb(1, 2, 3));
    VideoFrame a(img);
    VideoFrame b = a;
    // constBits only reads and leaves the buffer shared, while bits, used further down, asks for
    // write access and must separate b first.
    QCOMPARE(b.constBits(0), a.constBits(0)); // shared
    // The time belongs to each copy even while the pixels are shared, so a keeps the 0.0 of a
    // frame made from an image.
    b.setTimestamp(3.0);
    QCOMPARE(a.timestamp(), 0.0);
    // Writing never changes the image the frame was made from, nor the other copy.
    uchar *p = b.bits(0);
    QVERIFY(p);
    p[0] = 0x7f;
    QCOMPARE(img.pixel(0, 0), qRgb(1, 2, 3));
    // The first byte of an ARGB32 word on a little-endian machine is blue, hence the 3 of qRgb(1,
    // 2, 3).
    QCOMPARE(a.constBits(0)[0], uchar(3));
}

void TestAvFrame::conversionsKeepTimeAndGeometry()
{
    VideoFrame src = flatYuv(128, true);
    const VideoFrame half = src.to(VideoFormat::Format_ARGB32, QSize(32, 24));
    QCOMPARE(half.size(), QSize(32, 24));
    QCOMPARE(half.timestamp(), 1.25);
    // An empty size together with a region means the size of the region, here 16 x 10, not that of
    // the source.
    const VideoFrame part = src.to(VideoFormat::Format_ARGB32, QSize(), QRectF(8, 8, 16, 10));
    QCOMPARE(part.size(), QSize(16, 10));
    const VideoFrame same = src.to(VideoFormat::Format_YUV420P);
    QCOMPARE(same.constBits(0), src.constBits(0)); // nothing to do: shared
    const QImage img = src.toImage(QImage::Format_RGB888, QSize(10, 10));
    QCOMPARE(img.size(), QSize(10, 10));
    QCOMPARE(img.format(), QImage::Format_RGB888);
    // The source is full-range grey 128, so the level must survive the scaling and the change to
    // RGB888 within one step.
    QVERIFY(qAbs(qGreen(img.pixel(5, 5)) - 128) <= 1);
    const QImage pre = src.toImage(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(pre.format(), QImage::Format_ARGB32_Premultiplied);
}

void TestAvFrame::conversionsOnManyThreadsAtOnce()
{
    // Scalers and pixel buffers are shared by the whole process: threads converting at once,
    // each alternating ranges and sizes, must each get their own levels and geometry.
    struct Case { int luma; bool full; QSize size; int expected; };
    // Neighbouring cases differ in range, size or both, so a scaler or buffer mixed up between
    // threads shows as a wrong level or size.
    const QVector<Case> cases{{16, false, QSize(), 0},       {235, false, QSize(32, 24), 255},
                              {16, true, QSize(), 16},       {126, false, QSize(), 128},
                              {235, true, QSize(20, 10), 235}};
    // The threads only count mismatches, and the test's own thread does the checking: a failed
    // QCOMPARE merely returns from the function it stands in.
    std::atomic<int> wrong{0};
    QVector<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([&cases, &wrong, t] {
            for (int i = 0; i < 150; ++i) {
                // Each thread starts one case further on, so they tend to convert different cases
                // at once. Thread 3 at i 4 takes case 7 % 5 = 2, full-range 16.
                const Case &c = cases[(i + t) % cases.size()];
                const VideoFrame argb = flatYuv(c.luma, c.full).to(VideoFormat::Format_ARGB32, c.size);
                const QSize size = c.size.isEmpty() ? QSize(64, 48) : c.size;
                if (!argb.isValid() || argb.size() != size
                    || qAbs(int(wordAt(argb, size.width() / 2, size.height() / 2) & 0xff) - c.expected) > 1)
                    ++wrong;
            }
        });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        // A QThread must have finished before it is deleted, and the threads use cases and wrong
        // by reference, so they are joined before the count is read.
        QVERIFY(t->wait(60000));
        delete t;
    }
    QCOMPARE(wrong.load(), 0);
}

void TestAvFrame::idleBuffersAreReleased()
{
    // Empties what earlier tests left idle, so that the byte count below comes from this test
    // alone.
    VideoFrame::releaseIdleBuffers();
    const VideoFrame src = flatYuv(235, true);
    VideoFrame held = src.to(VideoFormat::Format_ARGB32);
    {
        const VideoFrame first = src.to(VideoFormat::Format_ARGB32);
        const VideoFrame second = src.to(VideoFormat::Format_ARGB32, QSize(32, 24));
        QVERIFY(first.isValid() && second.isValid());
    }
    // The two given back are idle; the one still held is not freed under it.
    const qint64 freed = VideoFrame::releaseIdleBuffers();
    // The two buffers need at least 12288 + 3072 = 15360 bytes. The upper bound of 36864 leaves
    // room for padding.
    QVERIFY2(freed >= 64 * 48 * 4 + 32 * 24 * 4 && freed < 3 * 64 * 48 * 4, QByteArray::number(freed));
    QCOMPARE(VideoFrame::releaseIdleBuffers(), qint64(0));
    // Reading the held frame after the release shows that its pixels are still there.
    QCOMPARE(wordAt(held, 10, 10) & 0xff, quint32(235));
    // Given back after the release, it is freed, not kept.
    held = VideoFrame();
    QCOMPARE(VideoFrame::releaseIdleBuffers(), qint64(0));
    // Converting must still work once the idle buffers are gone, with a new buffer and the right
    // level.
    const VideoFrame again = src.to(VideoFormat::Format_ARGB32, QSize(32, 24));
    QCOMPARE(again.size(), QSize(32, 24));
    QCOMPARE(wordAt(again, 5, 5) & 0xff, quint32(235));
}

void TestAvFrame::invalidFrames()
{
    // Operations on an invalid frame must hand back an invalid frame or a null image, so callers
    // can chain them and test only the result.
    const VideoFrame none;
    QVERIFY(!none.isValid());
    QVERIFY(!none.to(VideoFormat::Format_ARGB32).isValid());
    QVERIFY(none.toImage().isNull());
    QVERIFY(!none.clone().isValid());
    QVERIFY(!VideoFrame(QImage()).isValid());
    QVERIFY(!VideoFrame(0, 10, VideoFormat(VideoFormat::Format_ARGB32)).isValid());
    // Here the source is valid and only the target format is not.
    QVERIFY(!flatYuv(1, true).to(VideoFormat::Format_Invalid).isValid());
    // Crossing queued connections and QML needs the meta-type.
    QVERIFY(QMetaType::type("QtAV::VideoFrame") != QMetaType::UnknownType);
    const QVariant v = QVariant::fromValue(flatYuv(5, true));
    QVERIFY(v.value<VideoFrame>().isValid());
}

void TestAvFrame::formats()
{
    const VideoFormat argb(VideoFormat::Format_ARGB32);
    QVERIFY(argb.isValid());
    QCOMPARE(argb.imageFormat(), QImage::Format_ARGB32);
    QCOMPARE(argb.bytesPerPixel(0), 4);
    QCOMPARE(argb.planeCount(), 1);
    QVERIFY(argb.isRGB());
    const VideoFormat yuv(VideoFormat::Format_YUV420P);
    QCOMPARE(yuv.planeCount(), 3);
    QVERIFY(!yuv.isRGB());
    QCOMPARE(VideoFormat(QImage::Format_RGBA8888).pixelFormat(), VideoFormat::Format_RGBA32);
    // The palette format has no value of its own in the enumeration and is reported as
    // Format_User, yet its palette property must still be known.
    QCOMPARE(VideoFormat(AV_PIX_FMT_PAL8).pixelFormat(), VideoFormat::Format_User);
    QVERIFY(VideoFormat(AV_PIX_FMT_PAL8).hasPalette());
    QVERIFY(!VideoFormat(-5).isValid());
    // 4:2:0 halves the chroma width, so the 64 px frame has 32 in plane 1.
    QCOMPARE(flatYuv(1, true).planeWidth(1), 32);
}

// The guiless main creates only a QCoreApplication, so the tests need no display; QImage works
// without one.
QTEST_GUILESS_MAIN(TestAvFrame)
#include "tst_av_frame.moc"
