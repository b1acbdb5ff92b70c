#include "ImageDataItem.h"

#include <QtAV/VideoFrame.h>

#include <QPainter>
#include <QProcess>
#include <atomic>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
// Left half red, right half green: where each half lands shows the source rectangle drawn.
QImage halves(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter p(&image);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::green);
    return image;
}

// The largest difference of a colour channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = qMax(largest, qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return largest;
}

QImage render(ImageDataItem &item)
{
    QImage out(int(item.width()), int(item.height()), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    item.paint(&p);
    return out;
}
} // namespace

class TestImageItem : public QObject
{
    Q_OBJECT

private slots:
    void letterBoxAndZoom_data();
    void letterBoxAndZoom();
    void imageChangedAlways();
    void resolutionSignalOnSizeChange();
    void loadImage();
    void preview();
    void framesFromAnotherThread();
    void videoFramesWithoutCopy();
    void shownOnTheWindow();
    void framesDrawnAheadShowTheSame();
    void framesDrawnAheadOnAScaledScreen_data();
    void framesDrawnAheadOnAScaledScreen();
    void windowChangesWhilePlaying();
};

void TestImageItem::letterBoxAndZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("blank");
    QTest::addColumn<QPoint>("red");
    QTest::addColumn<QPoint>("green");

    // 1000 x 500 in 500 x 500, centre (500, 250), scale 0.5: bands of 125 px above and below.
    QTest::newRow("zoom 1") << 1.0 << QPoint(250, 60) << QPoint(100, 250) << QPoint(400, 250);
    // zoom 2: source (250, 0, 500, 500) fills the item
    QTest::newRow("zoom 2") << 2.0 << QPoint(-1, -1) << QPoint(100, 20) << QPoint(400, 480);
}

void TestImageItem::letterBoxAndZoom()
{
    QFETCH(double, zoom);
    QFETCH(QPoint, blank);
    QFETCH(QPoint, red);
    QFETCH(QPoint, green);

    ImageDataItem item;
    item.setSize(QSizeF(500, 500));
    item.setImage(QVariant::fromValue(halves(1000, 500)));
    item.setZoomCenter(QPointF(500, 250));
    item.setScaleFactor(0.5);
    item.setZoomFactor(zoom);
    const QImage out = render(item);
    if (blank.x() >= 0) {
        QCOMPARE(out.pixelColor(blank).alpha(), 0);
        QCOMPARE(out.pixelColor(250, 124).alpha(), 0);
        QCOMPARE(out.pixelColor(250, 376).alpha(), 0);
        QCOMPARE(out.pixelColor(0, 126), QColor(Qt::red));
    } else {
        QCOMPARE(out.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(out.pixelColor(499, 499), QColor(Qt::green));
    }
    QCOMPARE(out.pixelColor(red), QColor(Qt::red));
    QCOMPARE(out.pixelColor(green), QColor(Qt::green));
}

void TestImageItem::imageChangedAlways()
{
    ImageDataItem item;
    QSignalSpy changed(&item, &ImageDataItem::imageChanged);
    QSignalSpy resolution(&item, &ImageDataItem::resolutionChanged);
    QCOMPARE(item.resolution(), QSize(-1, -1));

    item.setImage(QVariant::fromValue(halves(40, 20)));
    QCOMPARE(item.resolution(), QSize(40, 20));
    QCOMPARE(changed.count(), 1);

    // an empty variant or another type clears the picture and still signals
    for (const QVariant &v : {QVariant(), QVariant(QStringLiteral("not an image")), QVariant(42)}) {
        item.setImage(QVariant::fromValue(halves(40, 20)));
        const int before = changed.count();
        item.setImage(v);
        QCOMPARE(changed.count(), before + 1);
        QCOMPARE(item.image().userType(), int(QMetaType::QImage));
        QVERIFY(item.image().value<QImage>().isNull());
        QCOMPARE(item.resolution(), QSize(-1, -1));
    }
    QCOMPARE(resolution.count(), 6); // every change between null and 40 x 20
    item.setSize(QSizeF(100, 100));
    const QImage out = render(item);
    QCOMPARE(out.pixelColor(50, 50).alpha(), 0);
}

void TestImageItem::resolutionSignalOnSizeChange()
{
    ImageDataItem item;
    QSignalSpy resolution(&item, &ImageDataItem::resolutionChanged);
    QSignalSpy changed(&item, &ImageDataItem::imageChanged);
    item.setImage(QVariant::fromValue(halves(64, 48)));
    item.setImage(QVariant::fromValue(halves(64, 48)));
    QCOMPARE(resolution.count(), 1);
    item.setImage(QVariant::fromValue(halves(64, 48)));
    item.setImage(QVariant::fromValue(halves(32, 48)));
    QCOMPARE(resolution.count(), 2);
    QCOMPARE(changed.count(), 4);
}

void TestImageItem::loadImage()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.dat")); // the content decides the format
    QVERIFY(halves(30, 10).save(path, "PNG"));

    ImageDataItem byUrl;
    byUrl.loadImage(QUrl::fromLocalFile(path).toString());
    QCOMPARE(byUrl.resolution(), QSize(30, 10));
    ImageDataItem byPath;
    byPath.loadImage(path);
    QCOMPARE(byPath.getImage().value<QImage>(), byUrl.getImage().value<QImage>());

    // a "file://" text that is not a valid local file URL leaves the picture
    QSignalSpy changed(&byPath, &ImageDataItem::imageChanged);
    byPath.loadImage(QStringLiteral("file://[bad"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(byPath.resolution(), QSize(30, 10));
    // an unreadable path clears it
    byPath.loadImage(dir.filePath(QStringLiteral("missing.png")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(byPath.resolution(), QSize(-1, -1));
}

void TestImageItem::preview()
{
    ImageDataItem item;
    QVERIFY(item.getImage(true).value<QImage>().isNull());
    item.setImage(QVariant::fromValue(halves(400, 200)));
    QCOMPARE(item.getImage(true).value<QImage>().size(), QSize(100, 50));
    QCOMPARE(item.getImage(false).value<QImage>().size(), QSize(400, 200));
}

void TestImageItem::framesFromAnotherThread()
{
    ImageDataItem item;
    QSignalSpy changed(&item, &ImageDataItem::imageChanged);
    QThread *signalThread = nullptr;
    connect(&item, &ImageDataItem::imageChanged, &item, [&signalThread] { signalThread = QThread::currentThread(); },
            Qt::DirectConnection);

    // A player's thread delivers many frames while the GUI thread is busy: the newest one wins.
    QThread *player = QThread::create([&item] {
        for (int i = 1; i <= 50; ++i)
            item.setImage(QVariant::fromValue(halves(i, 10)));
    });
    player->start();
    QVERIFY(player->wait(10000));
    delete player;
    QCOMPARE(changed.count(), 0); // nothing applied on the player's thread

    QTRY_COMPARE(item.resolution(), QSize(50, 10));
    QCOMPARE(signalThread, QThread::currentThread());
    QCOMPARE(changed.count(), 1);
}

// A 32-bit ARGB frame is shown over its own pixels, held until the next frame replaces it;
// other formats are converted.
void TestImageItem::videoFramesWithoutCopy()
{
    ImageDataItem item;
    item.setSize(QSizeF(400, 200));
    item.setZoomCenter(QPointF(200, 100));
    item.setScaleFactor(1.0);
    item.setZoomFactor(1.0);
    const QtAV::VideoFrame argb = QtAV::VideoFrame(halves(400, 200)).to(QtAV::VideoFormat::Format_ARGB32);
    QVERIFY(argb.isValid());
    item.setFrame(argb);
    const QImage shown = item.image().value<QImage>();
    QCOMPARE(shown.constBits(), argb.constBits(0));
    QCOMPARE(shown.format(), QImage::Format_RGB32);
    QCOMPARE(item.resolution(), QSize(400, 200));
    const QImage drawn = render(item);
    QCOMPARE(drawn.pixel(10, 100), qRgb(255, 0, 0));
    QCOMPARE(drawn.pixel(390, 100), qRgb(0, 255, 0));

    QImage rgba(30, 20, QImage::Format_RGBA8888);
    rgba.fill(QColor(1, 2, 3));
    item.setFrame(QtAV::VideoFrame(rgba));
    QCOMPARE(item.image().value<QImage>().pixel(4, 4), qRgb(1, 2, 3));
    QCOMPARE(item.resolution(), QSize(30, 20));

    item.setFrame(QtAV::VideoFrame());
    QVERIFY(item.image().value<QImage>().isNull());

    // A player's thread still holding the sink after the item went away drops its frames.
    auto *gone = new ImageDataItem;
    const std::shared_ptr<VideoFrameSink> sink = gone->frameSink();
    delete gone;
    sink->show(argb);
}

// The window's own surface (the software scene graph draws the frame straight onto it): the frame
// letter-boxed where it lands, the window's colour in the bands, and an item drawn above the
// picture still there after the picture alone changed (the window is then redrawn only in part).
void TestImageItem::shownOnTheWindow()
{
    QQuickWindow window;
    window.setColor(Qt::blue);
    window.resize(400, 300);
    ImageDataItem picture(window.contentItem());
    picture.setSize(QSizeF(400, 300));
    picture.setZoomCenter(QPointF(100, 50));
    picture.setScaleFactor(2.0);
    ImageDataItem mark(window.contentItem());
    mark.setPosition(QPointF(10, 140));
    mark.setSize(QSizeF(20, 20));
    QImage yellow(20, 20, QImage::Format_RGB32);
    yellow.fill(Qt::yellow);
    mark.setImage(QVariant::fromValue(yellow));
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&](const QImage &image) {
        swapped.clear();
        picture.setImage(QVariant::fromValue(image));
        return swapped.wait(5000) ? window.screen()->grabWindow(window.winId()).toImage() : QImage();
    };

    // 200 x 100 into 400 x 300: 400 x 200 from y = 50, bands of 50 pixels above and below
    QImage surface = shown(halves(200, 100));
    QVERIFY(!surface.isNull());
    QCOMPARE(surface.pixelColor(200, 20), QColor(Qt::blue));
    QCOMPARE(surface.pixelColor(200, 280), QColor(Qt::blue));
    QCOMPARE(surface.pixelColor(100, 60), QColor(Qt::red));
    QCOMPARE(surface.pixelColor(300, 240), QColor(Qt::green));
    QCOMPARE(surface.pixelColor(20, 150), QColor(Qt::yellow));

    QImage cyan(200, 100, QImage::Format_RGB32);
    cyan.fill(Qt::cyan);
    surface = shown(cyan);
    QVERIFY(!surface.isNull());
    QCOMPARE(surface.pixelColor(100, 60), QColor(Qt::cyan));
    QCOMPARE(surface.pixelColor(300, 240), QColor(Qt::cyan));
    QCOMPARE(surface.pixelColor(20, 150), QColor(Qt::yellow));
    QCOMPARE(surface.pixelColor(200, 20), QColor(Qt::blue));

    // no picture: the window's colour again
    surface = shown(QImage());
    QVERIFY(!surface.isNull());
    QCOMPARE(surface.pixelColor(100, 60), QColor(Qt::blue));
}

// A frame from a player's thread is drawn there where the window shows frames, and the window
// copies it: the same pixels as a frame the window draws itself, at a scale that is not whole.
void TestImageItem::framesDrawnAheadShowTheSame()
{
    QQuickWindow window;
    window.setColor(Qt::blue);
    window.resize(400, 300);
    ImageDataItem picture(window.contentItem());
    picture.setPosition(QPointF(7, 3));
    picture.setSize(QSizeF(390, 290));
    picture.setZoomCenter(QPointF(150, 100));
    picture.setScaleFactor(1.29);
    QImage frame(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, ((x ^ y) * 3) % 256));
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto surface = [&] { return window.screen()->grabWindow(window.winId()).toImage(); };

    swapped.clear();
    picture.setImage(QVariant::fromValue(frame)); // drawn by the window
    QVERIFY(swapped.wait(5000));
    const QImage direct = surface();

    // the window's placement is known now: frames from a player's thread are drawn ahead
    for (int pass = 0; pass < 2; ++pass) {
        swapped.clear();
        QImage copy = frame.copy(); // another frame with the same pixels
        QThread *player = QThread::create([&picture, copy] { picture.setImage(QVariant::fromValue(copy)); });
        player->start();
        QVERIFY(player->wait(10000));
        delete player;
        QVERIFY(swapped.wait(5000));
    }
    const QImage ahead = surface();
    QCOMPARE(ahead.size(), direct.size());
    // At a pixel ratio that is not whole the two ways round differently by one level at most.
    const qreal ratio = window.effectiveDevicePixelRatio();
    const int allowed = ratio == qRound(ratio) ? 0 : 1;
    const int difference = largestDifference(ahead, direct);
    QVERIFY2(difference <= allowed, qPrintable(QStringLiteral("levels apart: %1 at a pixel ratio of %2").arg(difference).arg(ratio)));
    QCOMPARE(ahead.pixelColor(ahead.width() / 2, 0), QColor(Qt::blue)); // above the picture
}

// The same on a screen the program scales up (QT_SCALE_FACTOR, as it sets for a screen taller
// than 1080 pixels): the frame drawn ahead covers the window's own pixels, not the item's fewer.
void TestImageItem::framesDrawnAheadOnAScaledScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("1440 pixels tall") << "1.333333";
    QTest::newRow("2160 pixels tall") << "2";
}

void TestImageItem::framesDrawnAheadOnAScaledScreen()
{
    QFETCH(QString, scale);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", scale);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"framesDrawnAheadShowTheSame"});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

// A player's thread hands frames over without pause while the window is resized, the picture
// zoomed, hidden and shown, the clip switched to one of another size, and the picture closed:
// each frame shown is the newest one's pixels wherever the window puts it, and nothing is used
// after the picture went.
void TestImageItem::windowChangesWhilePlaying()
{
    QQuickWindow window;
    window.setColor(Qt::blue);
    window.resize(400, 300);
    auto *picture = new ImageDataItem(window.contentItem());
    picture->setSize(QSizeF(400, 300));
    picture->setZoomCenter(QPointF(160, 120));
    picture->setScaleFactor(1.0);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    std::shared_ptr<VideoFrameSink> sink = picture->frameSink();
    std::atomic<bool> stop{false};
    std::atomic<int> source{0}; // the clip: 0 320 x 240, 1 200 x 100
    std::atomic<int> delivered{0};
    QVector<QtAV::VideoFrame> frames;
    for (QSize size : {QSize(320, 240), QSize(200, 100)}) {
        QImage grey(size, QImage::Format_ARGB32);
        grey.fill(QColor(90, 90, 90));
        frames << QtAV::VideoFrame(grey).to(QtAV::VideoFormat::Format_ARGB32);
        QVERIFY(frames.last().isValid());
    }
    QThread *player = QThread::create([&] {
        while (!stop.load()) {
            sink->show(frames.at(source.load()));
            delivered.fetch_add(1);
            QThread::usleep(500);
        }
    });
    player->start();
    const auto settle = [&] {
        const int before = delivered.load();
        QTRY_VERIFY_WITH_TIMEOUT(delivered.load() > before + 5, 5000);
        swapped.clear();
        picture->update();
        QVERIFY(swapped.wait(5000));
        swapped.clear();
        QVERIFY(swapped.wait(5000));
    };
    const auto grey = [&](const QPoint &at) {
        const QImage surface = window.screen()->grabWindow(window.winId()).toImage();
        return surface.pixelColor(at) == QColor(90, 90, 90);
    };

    for (int round = 0; round < 3; ++round) {
        window.resize(300 + 60 * round, 240 + 40 * round);
        picture->setSize(QSizeF(window.width(), window.height()));
        settle();
        QVERIFY(grey(QPoint(window.width() / 2, window.height() / 2)));
        picture->setZoomFactor(1.5 + round);
        settle();
        QVERIFY(grey(QPoint(window.width() / 2, window.height() / 2)));
        picture->setVisible(false);
        QTest::qWait(20);
        picture->setVisible(true);
        source.store(1 - source.load());
        settle();
        QVERIFY(grey(QPoint(window.width() / 2, window.height() / 2)));
        picture->setZoomFactor(1.0);
    }
    // closed while the player still hands frames over
    delete picture;
    QTest::qWait(50);
    stop.store(true);
    QVERIFY(player->wait(10000));
    delete player;
}

QTEST_MAIN(TestImageItem)
#include "tst_items_image.moc"
