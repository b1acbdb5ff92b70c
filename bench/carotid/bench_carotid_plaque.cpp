// Time of one plaque computation (DataProcessor::startComputation) on a 640 x 480 frame with two
// traced borders, their centre line and three plaques, normalised grey levels, 10 px/mm.

#include "bench_carotid_plaque.h"

#include "ConstrainedSpline.h"
#include "DataProcessor.h"
#include "ElementSpline.h"
#include "GeometryUtils.h"
#include "ResultsView.h"

#include <QGuiApplication>
#include <QImage>
#include <QVector2D>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Rows 140 to 345 form the dark band, which roughly matches the borders traced below. Noise of -20
// to +20 gives 150 to 190 in the wall and 10 to 50 in the lumen, so the clamp does not cut in with
// these levels. The fixed non-zero start value makes the frame the same on every run.
QImage makeFrame()
{
    QImage image(640, 480, QImage::Format_RGB32);
    uint32_t state = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
        // Fetched once per row, since scanLine accounts for the row's stride; the cast holds
        // because RGB32 stores one QRgb per pixel.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int base = (y < 140 || y > 345) ? 170 : 30; // wall bright, lumen dark
            const int g = std::clamp(base + int(state % 41) - 20, 0, 255);
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

// The position along the border is the return value of getClosestPoint; the closest point and the
// segment it also fills in are dropped.
float arcOf(const ElementSpline &border, const QPointF &p)
{
    QPointF closest;
    int segment = -1;
    return GeometryUtils::getClosestPoint(QVector2D(p), true, false, border.knots(), closest, segment);
}

} // namespace

// Needs at least one round, and no other application object may exist during the call. The
// application is created before the graphical elements, so it is destroyed after them.
PlaqueFigures measurePlaqueComputation(int rounds)
{
    int argc = 1;
    char name[] = "bench_carotid";
    char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Declared ahead of the plaques, which are built with the borders' addresses, so that the
    // borders are destroyed last.
    ElementSpline border0, border1;
    border0.setName(QStringLiteral("border_0"));
    border0.setPolygon(QPolygonF(QVector<QPointF>{{40, 150}, {180, 140}, {320, 146}, {460, 140}, {600, 150}}));
    border1.setName(QStringLiteral("border_1"));
    border1.setPolygon(QPolygonF(QVector<QPointF>{{40, 335}, {180, 342}, {320, 338}, {460, 344}, {600, 336}}));

    DataProcessor processor;
    std::unique_ptr<GraphicalElement> centerLine(processor.computeCenterLine(&border0, &border1));
    centerLine->setName(QStringLiteral("centerLine"));

    std::vector<std::unique_ptr<ConstrainedSpline>> plaques;
    // Takes the knots by value, as it moves the two end knots onto the reference border before
    // building the plaque. The arc positions are computed from those moved points, so the
    // polygon's ends and the constructor's limits describe the same places.
    auto addPlaque = [&](ElementSpline &reference, ElementSpline &other, QVector<QPointF> knots) {
        // Ends on the reference border.
        QPointF first, last;
        int segment = -1;
        GeometryUtils::getClosestPoint(QVector2D(knots.first()), true, false, reference.knots(), first, segment);
        GeometryUtils::getClosestPoint(QVector2D(knots.last()), true, false, reference.knots(), last, segment);
        knots.first() = first;
        knots.last() = last;
        auto plaque = std::make_unique<ConstrainedSpline>(&reference, &other, arcOf(reference, first),
                                                          arcOf(reference, last), nullptr);
        // The size is read before the plaque is added, so the names run from plaque_1 to plaque_3.
        plaque->setName(QStringLiteral("plaque_%1").arg(plaques.size() + 1));
        plaque->setPolygon(QPolygonF(knots));
        plaques.push_back(std::move(plaque));
    };
    // The first two plaques bulge upwards from the lower border, the third downwards from the
    // upper one, all into the lumen.
    addPlaque(border1, border0, {{100, 340}, {130, 300}, {170, 295}, {210, 340}});
    addPlaque(border1, border0, {{330, 340}, {380, 260}, {430, 270}, {480, 342}});
    addPlaque(border0, border1, {{250, 143}, {290, 190}, {330, 185}, {370, 143}});

    // Holds plain pointers. The QVariant made from it copies the pointers and not the elements, so
    // their owners above must outlive every computation.
    std::vector<GraphicalElement *> elements{&border0, &border1, centerLine.get()};
    for (auto &p : plaques)
        elements.push_back(p.get());
    const QVariant list = QVariant::fromValue(elements);
    const QImage frame = makeFrame();

    PlaqueFigures figures;
    std::vector<double> times;
    // Runs once more than asked: 60 rounds make 61 calls and 60 samples.
    for (int i = 0; i <= rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The view is owned here and destroyed at the end of each pass, after t1, so its
        // destruction is not timed.
        std::unique_ptr<GraphicalElement> view(processor.startComputation(list, frame, 10.0, true));
        const auto t1 = std::chrono::steady_clock::now();
        if (i == 0) { // warm-up
            auto *results = qobject_cast<ResultsView *>(view.get());
            // Every round gets the same list and frame, so the results are read once, from the
            // untimed first pass.
            figures.stenosis = results->getStenosi();
            figures.lines = int(results->diameterLines().size());
            continue;
        }
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // One sort serves both figures: the middle element is the median and the last is the maximum.
    std::sort(times.begin(), times.end());
    figures.medianMs = times[times.size() / 2];
    figures.maxMs = times.back();
    return figures;
}
