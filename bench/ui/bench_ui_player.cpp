// Showing a video in the video player, on the GUI thread: a generated 640 x 480 clip (300 frames)
// plays unpaced in a VideoPlayer inside a media panel of an offscreen window; each decoded frame
// is turned into the picture's image by the player's handler and drawn. Figures: frames shown per
// second (the GUI thread's throughput, the decoder being faster), the GUI thread's CPU time per
// frame shown, and the windows rendered per second.

#include "UiBench.h"

#include "LMVRegistration.h"

#include <QtAV/AVPlayer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <ctime>

namespace {

const int kFrames = bench::pick(300, 75);
constexpr double kTargetFps = 200.0;

const char *kScene = R"(
import QtQuick 2.15
import LMVCommon 1.0
Item {
    width: 800; height: 640
    property alias player: player
    property int shown: 0
    MediaPanel {
        anchors.fill: parent
        VideoPlayer {
            id: player
            anchors.fill: parent
            onFrameReceived: shown++
        }
    }
}
)";

bool makeClip(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=640x480:rate=25:duration=%1").arg(kFrames / 25.0), "-c:v", "mpeg4", "-q:v",
             "3", "-pix_fmt", "yuv420p", path});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the event loop until the condition holds or the time is up.
template <class Cond>
bool waitFor(Cond cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

UiFigure missed(const char *name)
{
    return UiFigure{QString::fromLatin1(name), -1, QStringLiteral("frames/s"), true, false};
}

} // namespace

LMV_UI_BENCH(60, "player")
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip640.mp4"));
    if (!makeClip(clip)) {
        qWarning("player: ffmpeg could not make the clip");
        return {missed("player_video_640x480_frames_shown_per_s")};
    }

    QQmlEngine engine;
    LMVCommon::registerTypes(engine.rootContext());
    // The style object the shell gives every screen.
    QQmlComponent style(&engine);
    style.setData("import LMVCommon 1.0\nGlobalStyle {}\n", QUrl());
    QObject *styleObject = style.create();
    engine.rootContext()->setContextProperty(QStringLiteral("lmvGlobalStyle"), styleObject);

    QQuickWindow window;
    window.resize(800, 640);
    window.show();
    int renders = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&renders] { ++renders; });

    QQmlComponent component(&engine);
    component.setData(kScene, QUrl());
    auto *scene = qobject_cast<QQuickItem *>(component.create());
    if (!scene) {
        qWarning("player: %s", qPrintable(component.errorString()));
        delete styleObject;
        return {missed("player_video_640x480_frames_shown_per_s")};
    }
    scene->setParentItem(window.contentItem());
    auto *player = scene->property("player").value<QQuickItem *>();
    auto *controller = player->property("mediaController").value<QObject *>();
    auto *av = qobject_cast<QtAV::AVPlayer *>(controller->property("mediaObject").value<QObject *>());
    av->setPaced(false);
    player->setProperty("source", QUrl::fromLocalFile(clip));

    // The player pauses on the first frame; from there it plays to the stop time.
    const bool ready = waitFor([&] {
        return player->property("videoResolution").toSize() == QSize(640, 480) && av->isPaused()
               && scene->property("shown").toInt() > 0;
    }, 20000);
    QList<UiFigure> figures;
    if (ready) {
        waitFor([] { return false; }, 200);
        scene->setProperty("shown", 0);
        renders = 0;
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = uiBenchThreadCpuMs();
        QMetaObject::invokeMethod(controller, "play");
        const bool ended = waitFor([&] { return player->property("endOfVideo").toBool(); }, 60000);
        // The frames already decoded are still queued for the GUI thread.
        waitFor([&] { return scene->property("shown").toInt() >= kFrames - 1; }, 2000);
        const double ms = wall.nsecsElapsed() / 1e6;
        const double cpu = uiBenchThreadCpuMs() - cpu0;
        const int shown = scene->property("shown").toInt();
        const double fps = ended && shown > 0 ? shown * 1000.0 / ms : -1;
        figures << UiFigure{QStringLiteral("player_video_640x480_frames_shown_per_s"), fps, QStringLiteral("frames/s"), true,
                            fps >= kTargetFps};
        figures << UiFigure{QStringLiteral("player_video_640x480_gui_thread_ms_per_frame"),
                            shown > 0 ? cpu / shown : -1, QStringLiteral("ms")};
        figures << UiFigure{QStringLiteral("player_video_640x480_windows_rendered_per_s"), renders * 1000.0 / ms,
                            QStringLiteral("frames/s")};
        figures << UiFigure{QStringLiteral("player_video_640x480_frames_shown"), double(shown), QStringLiteral("frames")};
    } else {
        qWarning("player: the clip did not start (%d frames, %dx%d, paused %d)", scene->property("shown").toInt(),
                 player->property("videoResolution").toSize().width(), player->property("videoResolution").toSize().height(),
                 int(av->isPaused()));
        figures << missed("player_video_640x480_frames_shown_per_s");
    }
    delete scene;
    QCoreApplication::processEvents();
    delete styleObject;
    return figures;
}
