// lmv_camerashot <out.png> [--brightness <b>] [--contrast <c>]
// Shows a camera processor in a real window, fed at 25 fps by a stand-in camera that draws a test
// card (grey ramp, colour bars, a moving marker), waits, saves the window's picture and quits.
// Used by scripts/render_camera_preview.sh under xvfb-run; never by the tests.

#include "TestCardCamera.h"

#include "CameraProcessor.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQuickView>
#include <QTimer>

#include <cstdio>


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

    LiveCamera::setFactory([](const QString &) { return testCardCamera(); });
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
