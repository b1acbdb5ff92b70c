// lmv_camerashot <out.png> [--brightness <b>] [--contrast <c>]
// Shows a camera processor in a real window, fed at 25 fps by a stand-in camera that draws a test
// card (grey ramp, colour bars, a moving marker), waits, saves the window's picture and quits.
// Used by scripts/render_camera_preview.sh under xvfb-run; never by the tests.

#include "CameraProcessor.h"
#include "LiveCamera.h"

#include <QAbstractVideoSurface>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickView>
#include <QTimer>
#include <QVideoSurfaceFormat>

#include <cstdio>

namespace {

class CardCamera : public LiveCamera
{
public:
    void setViewfinder(QAbstractVideoSurface *s) override { surface = s; }
    void start() override { timer.start(40); }
    void stop() override { timer.stop(); }
    QList<QSize> supportedViewfinderResolutions() const override { return {QSize(640, 480)}; }
    QList<QCamera::FrameRateRange> supportedViewfinderFrameRateRanges(const QSize &) const override { return {{25, 25}}; }
    QCameraViewfinderSettings viewfinderSettings() const override { return settings; }
    void setViewfinderSettings(const QCameraViewfinderSettings &s) override { settings = s; }

    CardCamera()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { presentNext(); });
    }

private:
    void presentNext()
    {
        QImage card(640, 480, QImage::Format_ARGB32);
        QPainter p(&card);
        for (int x = 0; x < 640; ++x) {
            p.setPen(QColor(x * 255 / 639, x * 255 / 639, x * 255 / 639));
            p.drawLine(x, 0, x, 239);
        }
        const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
        for (int i = 0; i < 8; ++i)
            p.fillRect(i * 80, 240, 80, 160, bars[i]);
        p.fillRect(0, 400, 640, 80, QColor(40, 40, 40));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(40 + (frame * 8) % 560, 440), 24, 24);
        p.end();
        ++frame;
        const QVideoFrame video(card);
        QVideoSurfaceFormat format(video.size(), video.pixelFormat());
        if (surface->surfaceFormat() != format)
            surface->start(format);
        surface->present(video);
    }

    QAbstractVideoSurface *surface = nullptr;
    QCameraViewfinderSettings settings;
    QTimer timer;
    int frame = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("out", "PNG to write");
    parser.addOption({"brightness", "Preview brightness", "b", "0"});
    parser.addOption({"contrast", "Preview contrast", "c", "0"});
    parser.process(app);
    if (parser.positionalArguments().isEmpty())
        parser.showHelp(2);

    LiveCamera::setFactory([](const QString &) { return std::make_unique<CardCamera>(); });
    QQuickView view;
    view.resize(800, 500);
    auto *camera = new CameraProcessor(view.contentItem());
    camera->setSize(QSizeF(800, 500));
    camera->setGrabberFrameSize(QSize(640, 480));
    camera->setGrabberFrameRate(25);
    camera->setDesiredVideoResolution(QSize(400, 300));
    camera->setBrightness(parser.value("brightness").toDouble());
    camera->setContrast(parser.value("contrast").toDouble());
    // As the player component sets them once the frame size is known: fitted to the item, centred.
    QObject::connect(camera, &CameraProcessor::frameSizeChanged, camera, [camera](QSize size) {
        camera->setZoomCenter(QPointF(size.width() / 2.0, size.height() / 2.0));
        camera->setScaleFactor(qMin(camera->width() / size.width(), camera->height() / size.height()));
    }, Qt::QueuedConnection);
    view.setColor(Qt::black);
    camera->componentComplete();
    view.show();

    const QString out = parser.positionalArguments().first();
    QTimer::singleShot(1500, [&] {
        const QImage shot = view.grabWindow();
        const bool ok = !shot.isNull() && shot.save(out);
        std::printf("%s %s (frame %dx%d)\n", ok ? "saved" : "could not save", qPrintable(out),
                    camera->frameSize().width(), camera->frameSize().height());
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
