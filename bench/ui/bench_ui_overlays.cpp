// Repainting the drawing overlays over a live video, as the analysis screens do at every frame: a
// 640 x 480 image shown at 1.5 times its size with the wall centres, a diameter profile of 80
// points and a Doppler envelope of 300 positive and 300 negative points (a strip 300 pixels wide)
// with its zero line. A round hands the overlays new points and waits for the frame that shows
// them (paint handlers, rasterising and rendering on the GUI thread); a baseline round only moves
// a small rectangle, so the difference of the two medians is what the overlays add to a frame.

#include "UiBench.h"

#include "LMVRegistration.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>

#include <cmath>

namespace {

const int kRounds = bench::pick(60, 10);
// Rounds not counted: a screen showing a video has drawn for a while (its scripts are compiled).
const int kWarmupRounds = bench::pick(10, 3);
constexpr double kTargetMs = 3.0; // what a video frame can spare for its marks

// Each overlay counts its paints.
const char *kScene = R"(
import QtQuick 2.15
import LMVCommon 1.0
Item {
    width: 960; height: 720
    Item {
        width: 640; height: 480; scale: 1.5; transformOrigin: Item.TopLeft
        OverlayCenterPoints {
            objectName: "centers"
            pointRadius: 2
            property int paints: 0
            onPaint: paints++
        }
        OverlayDiameter {
            objectName: "diameter"
            pointRadius: 2
            property int paints: 0
            onPaint: paints++
        }
        OverlayDoppler {
            objectName: "doppler"
            pointRadius: 1
            property int paints: 0
            onPaint: paints++
        }
    }
    Rectangle { objectName: "marker"; width: 2; height: 2; color: "white" }
}
)";

QVariantList points(int count, double phase, double y0, double amplitude)
{
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        const double x = 640.0 * i / count;
        list << QPointF(x, y0 + amplitude * std::exp(-std::fmod(x + phase, 120.0) / 25.0));
    }
    return list;
}

// Milliseconds until the first frame after `change` that follows `paints` paints of every overlay
// (-1 after two seconds).
template<typename Change>
double frameAfter(QQuickWindow &window, const QList<QObject *> &overlays, int paints, Change change)
{
    int swapped = 0;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { ++swapped; });
    QElapsedTimer timer;
    timer.start();
    change();
    double ms = -1;
    while (timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        bool painted = true;
        for (QObject *o : overlays)
            painted = painted && o->property("paints").toInt() >= paints;
        if (painted && swapped > 0) {
            ms = timer.nsecsElapsed() / 1e6;
            break;
        }
    }
    QObject::disconnect(connection);
    return ms;
}

} // namespace

LMV_UI_BENCH(30, "overlays")
{
    QQmlEngine engine;
    LMVCommon::registerTypes(engine.rootContext());
    QQuickWindow window;
    window.resize(960, 720);
    window.show();

    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("bench_overlays.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    const UiFigure failed{QStringLiteral("overlay_repaint_added_per_frame"), -1, QStringLiteral("ms"), true, false};
    if (!root) {
        qWarning("overlays: %s", qPrintable(component.errorString()));
        return {failed};
    }
    root->setParentItem(window.contentItem());
    QObject *centers = root->findChild<QObject *>(QStringLiteral("centers"));
    QObject *diameter = root->findChild<QObject *>(QStringLiteral("diameter"));
    QObject *doppler = root->findChild<QObject *>(QStringLiteral("doppler"));
    QObject *marker = root->findChild<QObject *>(QStringLiteral("marker"));
    const QList<QObject *> overlays{centers, diameter, doppler};
    doppler->setProperty("zeroLine", QVariantList{QPointF(0, 300), QPointF(640, 300)});
    QCoreApplication::processEvents();
    for (QObject *o : overlays)
        o->setProperty("paints", 0);

    QList<double> baseline, overlaid;
    for (int round = 1; round <= kWarmupRounds + kRounds; ++round) {
        if (round == kWarmupRounds + 1) {
            baseline.clear();
            overlaid.clear();
        }
        baseline << frameAfter(window, {}, 0, [&] { marker->setProperty("x", round % 50); });
        overlaid << frameAfter(window, overlays, round, [&] {
            const double phase = round * 4.0;
            marker->setProperty("x", 50 + round % 50);
            centers->setProperty("point0", QPointF(320, 180 + round % 5));
            diameter->setProperty("pointList", points(40, phase, 170, 10) + points(40, phase, 310, -10));
            doppler->setProperty("posPoints", points(300, phase, 290, -200));
            doppler->setProperty("negPoints", points(300, phase + 60, 310, 80));
        });
    }
    delete root;
    if (baseline.contains(-1) || overlaid.contains(-1))
        return {failed};

    const double frame = uiBenchMedian(baseline);
    const double withOverlays = uiBenchMedian(overlaid);
    const double added = withOverlays - frame;
    return {
        UiFigure{QStringLiteral("overlay_frame_baseline"), frame, QStringLiteral("ms")},
        UiFigure{QStringLiteral("overlay_frame_with_overlays"), withOverlays, QStringLiteral("ms")},
        uiDifference({QStringLiteral("overlay_repaint_added_per_frame"), added, QStringLiteral("ms"), true,
                      added < kTargetMs}),
    };
}
