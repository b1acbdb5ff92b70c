/*
 * Drives the canvas, its splines and plaques, the results view and the computation with simulated
 * pointer events and direct calls, then checks the states, signals, pixels and numbers that come
 * out. Most cases build their own vessel, two borders at y = 140 and y = 340 on a fresh canvas, so
 * one case leaves nothing behind for the next. Pointer cases hover, press, move and release in the
 * order a mouse would, because what a press does depends on the hover before it. Computation cases
 * add plaques and usually a centre line, pass the element list and an image to the processor, and
 * read results both from the returned view and from the plaques, which are filled in place.
 * Deletion through the canvas is deferred, so cases that check lifetimes flush the pending
 * deletions first.
 */
#include "CanvasManager.h"
#include "ConstrainedSpline.h"
#include "DataProcessor.h"
#include "ElementSpline.h"
#include "ImageStatistics.h"
#include "LMVRegistration.h"
#include "PlaqueFixture.h"
#include "ResultsView.h"
#include "RoiDriver.h"

#include <QPainter>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace plaquefixture;

namespace {
using Canvas = Driven<CanvasManager>;

// The canvas owns both borders; border0 and border1 are plain pointers into it. They dangle once a
// border has been removed and its deferred deletion has run, or once the canvas is reset.
struct Vessel {
    std::unique_ptr<Canvas> canvas{new Canvas()};
    ElementSpline *border0 = nullptr;
    ElementSpline *border1 = nullptr;
    Vessel() { addBorders(*canvas, border0, border1); }

    // The centre line between the borders, named as the plaque screen names it, on the canvas.
    GraphicalElement *addCenterLine(DataProcessor &processor)
    {
        // The processor is the line's parent until addElement moves it to the canvas, so the line
        // can outlive the processor afterwards. The name set next matters: a normalised
        // computation looks for "centerLine" and refuses to run without it.
        GraphicalElement *line = processor.computeCenterLine(border0, border1);
        line->setName(QStringLiteral("centerLine"));
        canvas->addElement(line);
        return line;
    }
};

// Runs the deletions that deleteLater has queued. A test function does not return to an event loop
// between its steps, so without this call a QPointer checked after a removal would still point to
// a live object.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Knots placed by pointer events: hover then click, as the mouse does.
void clickAt(Canvas &canvas, const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
{
    // Without the hover, a press on a knot only selects its curve and does not grab the knot;
    // knotDrag checks that difference.
    canvas.hover(p);
    canvas.click(p, b);
}

// Paints the canvas into memory, without a window. The black background lets a case tell "nothing
// drawn here" from a drawn colour by reading one pixel.
QImage render(CanvasManager &canvas)
{
    QImage image(640, 480, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    canvas.paint(&painter);
    return image;
}

// Two-level grey statistics: a fraction p of the pixels at hi, the others at lo.
struct TwoLevel {
    double mean, stddev, skewness, kurtosis;
    // Closed formulas for a distribution with only two values. With lo = 80, hi = 160 and p = 0.5
    // the mean is 120, the deviation 40, the skewness 0 and the kurtosis 1. p must lie strictly
    // between 0 and 1, or the last two divide by zero.
    TwoLevel(double lo, double hi, double p)
    {
        const double q = 1 - p;
        mean = lo + (hi - lo) * p;
        stddev = (hi - lo) * std::sqrt(p * q);
        skewness = (q - p) / std::sqrt(p * q);
        // This is the plain fourth standardised moment, without 3 subtracted, so a normal
        // distribution would score 3 on the same scale.
        kurtosis = (1 - 3 * p * q) / (p * q);
    }
};

// Fraction of the plaque's pixels in odd columns.
double oddColumnFraction(ConstrainedSpline *plaque)
{
    // The mask has the same 640 x 480 size that greyStatistics uses for its pixel count, so both
    // look at the same set of pixels.
    const cv::Mat mask = plaque->computeMask(QSize(640, 480));
    std::vector<cv::Point> pixels;
    cv::findNonZero(mask, pixels);
    double odd = 0;
    for (const cv::Point &p : pixels)
        odd += p.x % 2;
    // An empty mask gives 0 / 0, which is not a number; the range check on p in greyStatistics
    // then fails instead of letting it through.
    return odd / double(pixels.size());
}

// Returns the computed view, or null if the result is of another type. The caller owns it: the
// cases hold it in a unique_ptr or delete it themselves. The plaques among the canvas elements
// receive their own statistics and stenoses during the same call.
ResultsView *compute(DataProcessor &processor, CanvasManager &canvas, const QImage &image, double calibration,
                     bool normalized)
{
    return qobject_cast<ResultsView *>(processor.startComputation(canvas.elements(), image, calibration, normalized));
}
} // namespace

// Qt Test finds the private slots by name and runs them one by one; a slot ending in _data
// supplies the rows for the slot of the same name without the suffix. The class has no data
// members, so cases share nothing through it.
class TestItemsPlaque : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LMVCommon::registerTypes(nullptr); }

    // ---- free splines -------------------------------------------------------------------------

    void splineCreation_data()
    {
        // One letter stands for one click, in order. Left adds a knot; right adds a knot and also
        // finishes the curve, provided it then has at least two.
        QTest::addColumn<QString>("buttons"); // L left, R right
        QTest::addColumn<int>("knots");
        QTest::addColumn<bool>("completed");
        QTest::newRow("left left right") << "LLR" << 3 << true;
        QTest::newRow("one knot then right") << "LR" << 2 << true;
        // A single knot is not a curve, so the right click places it but creation goes on. In the
        // next row the second right click brings the count to two and finishes.
        QTest::newRow("right only") << "R" << 1 << false;
        QTest::newRow("right right") << "RR" << 2 << true;
        QTest::newRow("left only") << "LLL" << 3 << false;
    }

    void splineCreation()
    {
        QFETCH(QString, buttons);
        QFETCH(int, knots);
        QFETCH(bool, completed);
        Canvas canvas;
        auto *spline = qobject_cast<ElementSpline *>(canvas.createSpline());
        QVERIFY(spline);
        QCOMPARE(canvas.selectedElement(), spline);
        QCOMPARE(spline->state(), int(GraphicalElement::CREATION));
        // Cleared after the spline is created, so that the later check sees only what the clicks
        // did: placing knots leaves the flag alone, finishing the curve sets it.
        canvas.setModified(false);
        QSignalSpy done(spline, &GraphicalElement::creationCompleted);
        QSignalSpy changed(spline, &ElementSpline::splineChanged);
        // The clicks land on (100, 100), (200, 120), (300, 140), far enough apart for each to be a
        // new knot.
        for (int i = 0; i < buttons.size(); ++i)
            clickAt(canvas, QPoint(100 + 100 * i, 100 + 20 * i), buttons[i] == 'L' ? Qt::LeftButton : Qt::RightButton);
        QCOMPARE(spline->knots().size(), knots);
        QCOMPARE(spline->knots().first(), QPointF(100, 100));
        QCOMPARE(done.count(), completed ? 1 : 0);
        QCOMPARE(changed.count(), completed ? 1 : 0);
        QCOMPARE(spline->state(), int(completed ? GraphicalElement::NORMAL : GraphicalElement::CREATION));
        // Finishing deselects the new curve and marks the canvas.
        QCOMPARE(canvas.selectedElement(), completed ? nullptr : spline);
        QCOMPARE(canvas.modified(), completed);
        // Each stretch between neighbouring knots has two control points, so n knots need 2 * (n -
        // 1): three knots give 4, two knots give 2.
        if (completed)
            QCOMPARE(spline->controlPoints().size(), size_t(2 * knots - 2));
    }

    void knotDrag()
    {
        Canvas canvas;
        auto *spline = qobject_cast<ElementSpline *>(canvas.createSpline());
        // setPolygon also ends the creation and leaves the spline NORMAL, so the rest of the case
        // works on a finished curve whose knot 1 is at (200, 150).
        spline->setPolygon(poly({QPointF(100, 100), QPointF(200, 150), QPointF(300, 100)}));
        canvas.deselectAll();
        QSignalSpy done(spline, &ElementSpline::editingDone);
        QSignalSpy editing(&canvas, &CanvasManager::inEditingChanged);

        // Without a hover first the knot is not highlighted: a press selects only.
        canvas.press(QPoint(200, 150));
        QCOMPARE(spline->state(), int(GraphicalElement::SELECTED));
        QCOMPARE(spline->draggedKnot(), -1);
        canvas.release(QPoint(200, 150));

        // Less than a pixel: the knot stays.
        canvas.hover(QPoint(200, 150));
        canvas.hover(QPoint(200, 150));
        QVERIFY(spline->isHighlighted());
        QCOMPARE(spline->hoveredKnot(), 1);
        canvas.press(QPoint(200, 150));
        QCOMPARE(spline->state(), int(GraphicalElement::EDITING));
        QVERIFY(canvas.inEditing());
        canvas.move(QPoint(201, 150));
        QCOMPARE(spline->knots()[1], QPointF(200, 150));
        canvas.release(QPoint(201, 150));
        QCOMPARE(spline->state(), int(GraphicalElement::SELECTED));
        QVERIFY(!canvas.inEditing());

        canvas.setModified(false);
        canvas.hover(QPoint(200, 150));
        canvas.press(QPoint(200, 150));
        canvas.move(QPoint(230, 190));
        QCOMPARE(spline->knots()[1], QPointF(230, 190));
        QVERIFY(canvas.modified());
        canvas.release(QPoint(230, 190));
        // One signal for each release that ends an edit, including the drag that left the knot in
        // place. The first press and release never entered EDITING and adds none.
        QCOMPARE(done.count(), 2);
        // Each of the two drags switches editing on and off again, which makes 2 * 2 = 4 changes.
        QCOMPARE(editing.count(), 4);
        QCOMPARE(spline->state(), int(GraphicalElement::SELECTED));
        QCOMPARE(spline->draggedKnot(), -1);

        // setPolygon returns an element being edited to NORMAL with one notification.
        spline->setState(GraphicalElement::EDITING);
        // Attached after the switch to EDITING, so the count covers only the way back. Setting the
        // spline's own polygon keeps the shape and leaves the state change as the effect under
        // test.
        QSignalSpy state(spline, &GraphicalElement::stateChanged);
        spline->setPolygon(spline->polygon());
        QCOMPARE(state.count(), 1);
        QCOMPARE(spline->state(), int(GraphicalElement::NORMAL));
    }

    // A single knot outside creation is drawn as a point; nothing reads missing control points.
    void singleKnotPaints()
    {
        Canvas canvas;
        auto *spline = qobject_cast<ElementSpline *>(canvas.createSpline());
        spline->setPolygon(poly({QPointF(50, 60)}));
        QCOMPARE(spline->state(), int(GraphicalElement::NORMAL));
        // With one knot there is no stretch between knots, hence no control points and a length of
        // zero.
        QVERIFY(spline->controlPoints().empty());
        QCOMPARE(spline->curveLength(), 0.0);
        double t = 0;
        // The line runs straight down x = 50 and so passes through the knot at (50, 60). It still
        // reports no hit, because there is no curve segment to meet.
        QVERIFY(!spline->intersectsLine(QPointF(50, 0), QVector2D(0, 1), t, 10));
        const QImage image = render(canvas);
        QCOMPARE(QColor(image.pixel(50, 60)).name(), QStringLiteral("#00ffff"));
    }

    // ---- canvas routing -----------------------------------------------------------------------

    void notEditable()
    {
        Vessel v;
        v.canvas->setEditable(false);
        QSignalSpy selection(v.canvas.get(), &CanvasManager::selectedElementChanged);
        v.canvas->hover(QPoint(300, 140));
        QVERIFY(!v.border0->isHighlighted());
        // Switching off editing stops highlighting and drawing but not selection: a click one
        // pixel below the border at y = 140 still picks it.
        v.canvas->click(QPoint(300, 141));
        QCOMPARE(v.canvas->selectedElement(), v.border0);
        QCOMPARE(v.border0->state(), int(GraphicalElement::SELECTED));
        QCOMPARE(selection.count(), 1);
        // A curve being created gets nothing either.
        auto *spline = qobject_cast<ElementSpline *>(v.canvas->createSpline());
        v.canvas->click(QPoint(300, 200));
        QVERIFY(spline->knots().isEmpty());
    }

    // The click lands where border 0 would otherwise be selected. While a spline is in CREATION it
    // takes the click as a knot, the border stays NORMAL and the selection does not move.
    void creationGetsClicksFirst()
    {
        Vessel v;
        auto *spline = qobject_cast<ElementSpline *>(v.canvas->createSpline());
        clickAt(*v.canvas, QPoint(300, 140)); // right on border 0
        QCOMPARE(spline->knots().size(), 1);
        QCOMPARE(v.border0->state(), int(GraphicalElement::NORMAL));
        QCOMPARE(v.canvas->selectedElement(), spline);
    }

    void clickSelection_data()
    {
        // An empty name in the second column means that the click must leave nothing selected.
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("selected");
        QTest::newRow("inside the plaque, away from its outline") << QPoint(320, 320) << "plaque_1";
        // One pixel above the border at y = 340, so picking has to allow a small distance from the
        // line.
        QTest::newRow("on border 1") << QPoint(100, 339) << "border_1";
        QTest::newRow("empty lumen") << QPoint(500, 200) << "";
        QTest::newRow("outside the vessel") << QPoint(300, 50) << "";
    }

    void clickSelection()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, selected);
        Vessel v;
        addPlaque(*v.canvas, v.border0, v.border1, v.border1, QStringLiteral("plaque_1"), halvingPlaqueKnots());
        // The element's state and the canvas's selection are separate, so both are set here.
        // Starting from a selected border lets each row also check that the old selection is
        // dropped.
        v.border0->setState(GraphicalElement::SELECTED);
        v.canvas->setSelectedElement(v.border0);
        v.canvas->click(at);
        GraphicalElement *now = v.canvas->selectedElement();
        QCOMPARE(now ? now->name() : QString(), selected);
        if (now)
            QCOMPARE(now->state(), int(GraphicalElement::SELECTED));
        // No row expects border_0, so it must be back to NORMAL in each of them, also when the
        // click hits nothing.
        QCOMPARE(v.border0->state(), int(selected == "border_0" ? GraphicalElement::SELECTED : GraphicalElement::NORMAL));
    }

    // While an element is edited the results are not painted.
    void resultsHiddenWhileEditing()
    {
        Vessel v;
        auto *results = new ResultsView();
        results->setName(QStringLiteral("results"));
        ResultsView::DiameterLine line;
        line.point = QPointF(500.5, 240); // a pixel centre: the 1-pixel line covers it fully
        line.normal = QVector2D(0, 1);
        // Positions along the line are point + t * normal. Here t covers the vessel from y = 240 -
        // 150 = 90 to y = 390, and d covers the lumen from y = 140 to y = 340.
        line.t0 = -150;
        line.t1 = 150;
        line.d0 = -100;
        line.d1 = 100;
        results->addDiameterLine(line);
        // Both the narrowest and the widest: drawn once, as a lumen line.
        results->setMinIndex(0);
        results->setMaxIndex(0);
        v.canvas->addElement(results);
        QCOMPARE(results->parentItem(), v.canvas.get());
        const QImage shown = render(*v.canvas);
        // y = 200 lies within the lumen part and is painted. y = 110, checked next, lies between
        // 90 and 140, in the vessel part only, and must stay black because the line is drawn as a
        // lumen line.
        QCOMPARE(QColor(shown.pixel(500, 200)).name(), QStringLiteral("#ff00ff"));
        QCOMPARE(QColor(shown.pixel(500, 110)).name(), QStringLiteral("#000000"));
        // The border's state is changed directly, without pointer events, and the canvas must
        // notice it when it paints: the pixel that was magenta is black now.
        v.border0->setState(GraphicalElement::EDITING);
        QCOMPARE(QColor(render(*v.canvas).pixel(500, 200)).name(), QStringLiteral("#000000"));
    }

    // ---- plaques ------------------------------------------------------------------------------

    void plaqueCreation_data()
    {
        QTest::addColumn<int>("fromX");
        QTest::addColumn<int>("toX");
        // Both drawing directions must end in the same plaque. The checks on start, end, first and
        // last knot therefore use fixed values and not fromX and toX.
        QTest::newRow("left to right") << 230 << 380;
        QTest::newRow("right to left") << 380 << 230;
    }

    void plaqueCreation()
    {
        QFETCH(int, fromX);
        QFETCH(int, toX);
        Vessel v;
        auto *plaque = qobject_cast<ConstrainedSpline *>(v.canvas->addConstrainedSpline(v.border0, v.border1));
        plaque->setCanvas(v.canvas.get());
        plaque->setName(QStringLiteral("plaque_1"));
        QSignalSpy done(plaque, &GraphicalElement::creationCompleted);

        // The anchor follows the pointer along the nearer border; the first click fixes it.
        v.canvas->hover(QPoint(fromX, 333));
        // The pointer at y = 333 is 7 pixels from border 1 and 193 from border 0, so border 1
        // becomes the reference and the anchor drops onto it at y = 340.
        QCOMPARE(plaque->referenceBorder(), v.border1);
        QCOMPARE(plaque->anchor(), QPointF(fromX, 340));
        clickAt(*v.canvas, QPoint(fromX, 333));
        clickAt(*v.canvas, QPoint(305, 290));
        // Outside the vessel: refused, shown red.
        clickAt(*v.canvas, QPoint(305, 100));
        QVERIFY(!plaque->isPositionValid());
        // The refused click adds no knot: only the anchor and the inner point at (305, 290) are
        // there.
        QCOMPARE(plaque->knots().size(), 2);
        clickAt(*v.canvas, QPoint(toX, 335), Qt::RightButton);

        QCOMPARE(done.count(), 1);
        QCOMPARE(plaque->state(), int(GraphicalElement::NORMAL));
        QCOMPARE(plaque->knots().size(), 3);
        QVERIFY(plaque->startPosition() <= plaque->endPosition());
        // Positions are lengths along the border, which starts at x = 40: x = 230 gives 190 and x
        // = 380 gives 340. The tolerance absorbs the numeric search for the nearest point on the
        // curve.
        QVERIFY(qAbs(plaque->startPosition() - 190) < 0.01);
        QVERIFY(qAbs(plaque->endPosition() - 340) < 0.01);
        // Drawn from right to left, the knots are turned round on finishing, so the first one is
        // still the one with the smaller position.
        QCOMPARE(plaque->knots().first(), QPointF(230, 340));
        QCOMPARE(plaque->knots().last(), QPointF(380, 340));
        // At x = 305 the plaque reaches from its inner point at y = 290 down to the border at y =
        // 340. 320 lies in between; 250 is in the open lumen.
        QVERIFY(plaque->containsPoint(QPoint(305, 320)));
        QVERIFY(!plaque->containsPoint(QPoint(305, 250)));
        // A loose lower bound: the base along the border is 380 - 230 = 150 long and each flank
        // climbs at least 340 - 290 = 50. The flanks alone would be too short, so the base has to
        // be counted too.
        QVERIFY(plaque->computePerimeter() > 150 + 2 * 50);

        const PlaqueData data = plaque->plaqueData();
        QCOMPARE(data.borderName, QStringLiteral("border_1"));
        QCOMPARE(data.knots, plaque->knots());
    }

    // A right click on the border line, just beyond it or inside the vessel ends the plaque on
    // its border; far outside, or before the plaque has a point of its own, it is refused with a
    // reason. Clicks alone (no hover first) place the same plaque.
    void plaqueFinish_data()
    {
        QTest::addColumn<bool>("hoverFirst");
        QTest::addColumn<bool>("innerKnot");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<bool>("finished");
        QTest::newRow("on the border line") << true << true << QPoint(380, 340) << true;
        QTest::newRow("on the border line, clicks alone") << false << true << QPoint(380, 340) << true;
        QTest::newRow("just beyond the border") << true << true << QPoint(380, 345) << true;
        QTest::newRow("inside the vessel") << false << true << QPoint(380, 333) << true;
        // 345 is 5 pixels beyond the border and is accepted, 420 is 80 beyond and is refused. The
        // rows do not fix where between the two the limit lies.
        QTest::newRow("far outside the vessel") << true << true << QPoint(380, 420) << false;
        QTest::newRow("no point of its own") << true << false << QPoint(380, 340) << false;
    }

    void plaqueFinish()
    {
        QFETCH(bool, hoverFirst);
        QFETCH(bool, innerKnot);
        QFETCH(QPoint, end);
        QFETCH(bool, finished);
        Vessel v;
        auto *plaque = qobject_cast<ConstrainedSpline *>(v.canvas->addConstrainedSpline(v.border0, v.border1));
        plaque->setCanvas(v.canvas.get());
        plaque->setName(QStringLiteral("plaque_1"));
        QSignalSpy done(plaque, &GraphicalElement::creationCompleted);
        QSignalSpy refusals(plaque, &ConstrainedSpline::refusalChanged);
        auto place = [&](const QPoint &p, Qt::MouseButton b) {
            if (hoverFirst)
                v.canvas->hover(p);
            v.canvas->click(p, b);
        };
        place(QPoint(230, 336), Qt::LeftButton);
        // The click at y = 336 is stored on the border at y = 340, with or without a hover before
        // it.
        QCOMPARE(plaque->knots(), poly({QPointF(230, 340)}));
        QCOMPARE(plaque->referenceBorder(), v.border1);
        if (innerKnot)
            place(QPoint(305, 290), Qt::LeftButton);
        place(end, Qt::RightButton);

        QCOMPARE(done.count(), finished ? 1 : 0);
        QCOMPARE(plaque->refusal().isEmpty(), finished);
        if (!finished) {
            // A refused finish leaves the plaque in CREATION, so the user can click again. There
            // is no finished outline to compare, hence the early return.
            QCOMPARE(plaque->state(), int(GraphicalElement::CREATION));
            QVERIFY(refusals.count() > 0);
            return;
        }
        QCOMPARE(plaque->state(), int(GraphicalElement::NORMAL));
        // The accepted end clicks at y = 333, 340 and 345 all give the same last knot, because the
        // end is put onto the border line.
        QCOMPARE(plaque->knots(), poly({QPointF(230, 340), QPointF(305, 290), QPointF(380, 340)}));
        // What a document stores rebuilds the same outline.
        const PlaqueData data = plaque->plaqueData();
        QCOMPARE(data.borderName, QStringLiteral("border_1"));
        auto *loaded = qobject_cast<ConstrainedSpline *>(v.canvas->loadConstrainedSpline(v.border0, v.border1, data));
        // The outlines must match exactly, without a tolerance: the stored border name and knots
        // are enough to rebuild the plaque.
        QCOMPARE(loaded->areaOutline(), plaque->areaOutline());
        QVERIFY(!plaque->areaOutline().isEmpty());
    }

    // A later plaque may neither cross an earlier one nor start inside its stretch of border.
    void plaqueConstraints()
    {
        Vessel v;
        auto *first = addPlaque(*v.canvas, v.border0, v.border1, v.border1, QStringLiteral("plaque_1"),
                                poly({QPointF(230, 340), QPointF(305, 290), QPointF(380, 340)}));
        auto *second = qobject_cast<ConstrainedSpline *>(v.canvas->addConstrainedSpline(v.border0, v.border1));
        second->setCanvas(v.canvas.get());
        second->setName(QStringLiteral("plaque_2"));

        // Inside the first plaque's stretch: the anchor snaps to its nearer end.
        v.canvas->hover(QPoint(290, 338));
        // The first plaque covers x = 230 to 380. From x = 290 its left end is 60 away and its
        // right end 90, so the left end wins; from 360 the right end is only 20 away.
        QCOMPARE(second->anchor(), first->knots().first());
        QCOMPARE(second->startPosition(), first->startPosition());
        v.canvas->hover(QPoint(360, 338));
        QCOMPARE(second->anchor(), first->knots().last());

        clickAt(*v.canvas, QPoint(450, 338));
        QCOMPARE(second->knots().size(), 1);
        v.canvas->hover(QPoint(200, 300)); // the segment from (450, 340) crosses the first plaque
        QVERIFY(!second->isPositionValid());
        v.canvas->hover(QPoint(470, 300));
        QVERIFY(second->isPositionValid());
        clickAt(*v.canvas, QPoint(470, 300));
        // Ending on the far side of the first plaque would enclose it: ignored.
        clickAt(*v.canvas, QPoint(200, 339), Qt::RightButton);
        // The refused right click must not finish the plaque. The next one, at x = 520, stays on
        // the same side of the first plaque as the anchor at 450 and is accepted.
        QCOMPARE(second->state(), int(GraphicalElement::CREATION));
        clickAt(*v.canvas, QPoint(520, 339), Qt::RightButton);
        QCOMPARE(second->state(), int(GraphicalElement::NORMAL));

        // With one border left, every position is valid.
        auto *lone = new ConstrainedSpline(v.border1, nullptr, 0, 0, nullptr);
        // This spline is not put on a canvas, so nothing else would delete it. The owner is
        // declared after the vessel and is therefore destroyed before the border it refers to.
        std::unique_ptr<ConstrainedSpline> owner(lone);
        QCOMPARE(lone->constraints().size(), size_t(1));
        QVERIFY(lone->isValidPosition(QPointF(5, 5)));
    }

    void plaquesDataExchange()
    {
        Vessel v;
        auto *p1 = addPlaque(*v.canvas, v.border0, v.border1, v.border1, QStringLiteral("plaque_1"), halvingPlaqueKnots());
        auto *p2 = addPlaque(*v.canvas, v.border0, v.border1, v.border0, QStringLiteral("plaque_2"),
                             poly({QPointF(450, 140), QPointF(500, 170), QPointF(550, 140)}));
        // The first value is the area and the last the kurtosis, as the checks below read them
        // back. Different numbers in the two plaques would expose a mix-up of fields or of
        // plaques.
        p1->setStatistics(1, 2, 3, 4, 5, 6);
        p1->setStenoses(50, 75);
        p2->setStatistics(7, 8, 9, 10, 11, 12);
        // Records come in the order in which the plaques were added, and setPlaquesData assigns
        // them by position, not by name. Code that reorders the plaques between saving and
        // restoring would give them each other's values.
        const QVariantList saved = v.canvas->plaquesData();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved[1].value<PlaqueData>().borderName, QStringLiteral("border_0"));

        p1->setStatistics(0, 0, 0, 0, 0, 0);
        p2->setStatistics(0, 0, 0, 0, 0, 0);
        v.canvas->setPlaquesData(QVariantList{saved[0]}); // shorter: the second plaque keeps its values
        QCOMPARE(p1->plaqueData().area, 1.0);
        QCOMPARE(p1->stenosiCirc(), 75.0);
        QCOMPARE(p2->area(), 0.0);
        v.canvas->setPlaquesData(saved);
        QCOMPARE(p2->kurtosis(), 12.0);
        QVERIFY(v.canvas->plaquesData()[0].value<PlaqueData>() == saved[0].value<PlaqueData>());

        // A loaded record on border 0 stands on border 0 again.
        auto *reloaded = qobject_cast<ConstrainedSpline *>(
            v.canvas->loadConstrainedSpline(v.border0, v.border1, saved[1].value<PlaqueData>()));
        QCOMPARE(reloaded->referenceBorder(), v.border0);
        QCOMPARE(reloaded->state(), int(GraphicalElement::NORMAL));
        QVERIFY(reloaded->plaqueData() == saved[1].value<PlaqueData>());
    }

    // ---- removal ------------------------------------------------------------------------------

    void removeTwiceAndForeign()
    {
        Vessel v;
        QPointer<GraphicalElement> border0 = v.border0;
        QSignalSpy count(v.canvas.get(), &CanvasManager::numElementsChanged);
        v.canvas->setModified(false);
        v.canvas->removeElement(v.border0);
        // The expected warning has to be announced before the call that causes it. If it does not
        // appear, the test fails, so this is a check as well as a filter.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not on the canvas"));
        // The pointer is still valid here only because the first removal defers the deletion. This
        // second call therefore has to come before processDeferredDeletes.
        v.canvas->removeElement(v.border0);
        processDeferredDeletes();
        QVERIFY(border0.isNull());
        QCOMPARE(v.canvas->numElements(), 1);
        QVERIFY(v.canvas->modified());
        // removeElement does not announce the new count. Compare elementDeletedElsewhere, where
        // the signal comes once.
        QCOMPARE(count.count(), 0);

        auto *foreign = new ElementSpline();
        QPointer<ElementSpline> guard(foreign);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not on the canvas"));
        v.canvas->removeElement(foreign);
        processDeferredDeletes();
        // The canvas must not delete an element it does not hold. The spline is still alive, and
        // the test has to delete it itself.
        QVERIFY(!guard.isNull());
        delete foreign;
        v.canvas->removeElement(nullptr);

        // By name: a missing name marks the canvas and deletes nothing.
        v.canvas->setModified(false);
        v.canvas->removeElementByName(QStringLiteral("nothing"));
        QVERIFY(v.canvas->modified());
        QCOMPARE(v.canvas->numElements(), 1);
        v.canvas->setModified(false);
        // Renaming a missing name reports failure and leaves the canvas unmarked, unlike removal
        // by a missing name just above.
        QVERIFY(!v.canvas->renameElementByName(QStringLiteral("nothing"), QStringLiteral("x")));
        QVERIFY(!v.canvas->modified());
        QVERIFY(v.canvas->renameElementByName(QStringLiteral("border_1"), QStringLiteral("x")));
        QVERIFY(v.canvas->modified());
        // Removal by the new name empties the canvas, which shows that the rename reached the
        // element itself.
        v.canvas->removeElementByName(QStringLiteral("x"));
        processDeferredDeletes();
        QCOMPARE(v.canvas->numElements(), 0);
    }

    void removeSelected()
    {
        Vessel v;
        v.canvas->hover(QPoint(300, 140));
        v.canvas->hover(QPoint(600, 140));
        v.canvas->press(QPoint(600, 140)); // starts dragging the knot
        QCOMPARE(v.canvas->selectedElement(), v.border0);
        QVERIFY(v.canvas->inEditing());
        QSignalSpy selection(v.canvas.get(), &CanvasManager::selectedElementChanged);
        v.canvas->removeElement(v.border0);
        // Removing the border in the middle of a drag must clear the selection with a single
        // signal and also end the editing state, although no release has come yet.
        QCOMPARE(selection.count(), 1);
        QCOMPARE(v.canvas->selectedElement(), nullptr);
        QVERIFY(!v.canvas->inEditing());
        processDeferredDeletes();
        // Later events reach nothing that is gone.
        v.canvas->move(QPoint(610, 150));
        v.canvas->release(QPoint(610, 150));
        v.canvas->key(Qt::Key_Delete);
        render(*v.canvas);
    }

    // A border that goes away leaves its plaques without that constraint.
    void borderVanishes()
    {
        Vessel v;
        auto *plaque = addPlaque(*v.canvas, v.border0, v.border1, v.border1, QStringLiteral("plaque_1"),
                                 halvingPlaqueKnots());
        QCOMPARE(plaque->constraints().size(), size_t(2));
        // (300, 50) is above border 0 and so outside the vessel. The same point is accepted
        // further down, once only one border is left to bound the plaque.
        QVERIFY(!plaque->isValidPosition(QPointF(300, 50)));
        v.canvas->removeElement(v.border1);
        processDeferredDeletes();
        QCOMPARE(plaque->constraints().size(), size_t(1));
        QCOMPARE(plaque->referenceBorder(), nullptr);
        QVERIFY(plaque->isValidPosition(QPointF(300, 50)));
        QVERIFY(plaque->plaqueData().borderName.isEmpty());
        plaque->setPolygon(plaque->polygon()); // rebuilds the area without the border
        QVERIFY(!plaque->areaOutline().isEmpty());
        v.canvas->hover(QPoint(300, 300));
        v.canvas->click(QPoint(300, 300));
        render(*v.canvas);

        DataProcessor processor;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("must both be traced"));
        // The processor needs both borders. With one missing it warns and still returns a view,
        // without diameter lines and with -1 for the values that were not computed.
        ResultsView *view = compute(processor, *v.canvas, stripedImage(false), 10, false);
        QVERIFY(view);
        QVERIFY(view->diameterLines().empty());
        QCOMPARE(view->getStenosi(), -1.0);
        QCOMPARE(view->getBlackValue(), -1);
        delete view;
    }

    // An element deleted behind the canvas's back leaves the list.
    void elementDeletedElsewhere()
    {
        Vessel v;
        QSignalSpy count(v.canvas.get(), &CanvasManager::numElementsChanged);
        v.canvas->setSelectedElement(v.border1);
        // Deleted directly, not through removeElement. The canvas must drop it from the list and
        // the selection at once, with no deferred step to wait for.
        delete v.border1;
        QCOMPARE(v.canvas->numElements(), 1);
        QCOMPARE(count.count(), 1);
        QCOMPARE(v.canvas->selectedElement(), nullptr);
        v.canvas->hover(QPoint(300, 340));
        v.canvas->click(QPoint(300, 340));
        QCOMPARE(v.canvas->elements().value<std::vector<GraphicalElement *>>().size(), size_t(1));
        // Emptied lists keep their elements alive until the canvas goes.
        QPointer<GraphicalElement> border0 = v.border0;
        // clear only empties the list. The border remains a child of the canvas and is destroyed
        // together with it at the reset below.
        v.canvas->clear();
        QCOMPARE(v.canvas->numElements(), 0);
        QVERIFY(!border0.isNull());
        v.canvas.reset();
        QVERIFY(border0.isNull());
    }

    // ---- results view -------------------------------------------------------------------------

    void resultsView()
    {
        ResultsView view;
        QCOMPARE(view.getInfos(), QStringLiteral("\n"));
        QCOMPARE(view.getDiameterMin(), 0.0);
        QCOMPARE(view.getDiameterMax(), 0.0);
        // An index without a line gives -1, which cannot be mistaken for a length.
        QCOMPARE(view.lumenDiameterAt(0), -1.0);
        view.setCalibration(10);
        ResultsView::DiameterLine narrow, wide;
        // t0 and t1 bound the vessel, d0 and d1 the lumen, in pixels. The narrow lumen is 22 + 20
        // = 42 pixels and the wide one 40 + 35 = 75; divided by the calibration of 10 they give
        // the 4.2 and 7.5 in the text.
        narrow.t0 = -30, narrow.t1 = 40, narrow.d0 = -20, narrow.d1 = 22;
        wide.t0 = -35, wide.t1 = 40, wide.d0 = -35, wide.d1 = 40;
        view.addDiameterLine(narrow);
        view.addDiameterLine(wide);
        view.setMinIndex(0);
        view.setMaxIndex(1);
        QCOMPARE(view.getInfos(), QStringLiteral("min = 4.2\nmax = 7.5\n"));
        // Unlike the figures in getInfos, this one is in pixels: 40 + 30 = 70, not divided by the
        // calibration.
        QCOMPARE(view.vesselDiameterAt(0), 70.0);
        view.setStenosi(12.5);
        QCOMPARE(view.getStenosi(), 12.5);
        QCOMPARE(view.elementType(), 2);
        QVERIFY(!view.isNear(QPoint(0, 0)));
    }

    // ---- computation --------------------------------------------------------------------------

    void centerLine()
    {
        Vessel v;
        DataProcessor processor;
        // The borders are passed in the opposite order to addCenterLine; the line has to come out
        // in the middle either way.
        GraphicalElement *made = processor.computeCenterLine(v.border1, v.border0);
        auto *line = qobject_cast<ElementSpline *>(made);
        QVERIFY(line);
        // Kept by C++ (the processor, then the canvas), never by QML's collector.
        QCOMPARE(line->parent(), &processor);
        QCOMPARE(QQmlEngine::objectOwnership(line), QQmlEngine::CppOwnership);
        QCOMPARE(line->state(), int(GraphicalElement::NORMAL));
        QVERIFY(line->name().isEmpty());
        QPolygonF knots = line->knots();
        QCOMPARE(knots.size(), 5);
        // The direction of the line is not part of what is checked, so it is turned to run from
        // left to right before the knots are compared.
        if (knots.first().x() > knots.last().x())
            std::reverse(knots.begin(), knots.end());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(qAbs(knots[i].y() - Middle) < 0.01);
            // The five knots split the length into four equal parts, the first at Left and the
            // last at Right.
            QVERIFY(qAbs(knots[i].x() - (Left + i * (Right - Left) / 4)) < 0.01);
        }
        line->setName(QStringLiteral("centerLine"));
        v.canvas->addElement(line);
        // Adding the line hands it over from the processor to the canvas, which from now on
        // decides how long it lives.
        QCOMPARE(line->parent(), v.canvas.get());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("must be traced splines"));
        QVERIFY(!processor.computeCenterLine(v.border0, nullptr));
        auto *empty = qobject_cast<ElementSpline *>(v.canvas->createSpline());
        // A spline without knots is refused like a null pointer, with a null result.
        QVERIFY(!processor.computeCenterLine(v.border0, empty));
    }

    void noPlaques()
    {
        Vessel v;
        DataProcessor processor;
        v.addCenterLine(processor);
        std::unique_ptr<ResultsView> view(compute(processor, *v.canvas, stripedImage(false), 10, false));
        QCOMPARE(view->name(), QStringLiteral("results"));
        QCOMPARE(view->getStenosi(), -1.0);
        QCOMPARE(view->getStenosiCirc(), -1.0);
        QCOMPARE(view->getBlackValue(), -1);
        QCOMPARE(view->getWhiteValue(), -1);
        QVERIFY(view->diameterLines().size() >= 100);
        for (const ResultsView::DiameterLine &l : view->diameterLines()) {
            // Without plaques the lumen is as wide as the vessel, so both spans are 340 - 140 =
            // 200 pixels. Which end comes first is left open, hence the inner absolute value.
            QVERIFY(qAbs(qAbs(l.t0 - l.t1) - 200) < 0.01);
            QVERIFY(qAbs(qAbs(l.d0 - l.d1) - 200) < 0.01);
        }
        // 200 pixels divided by the calibration of 10 give 20, for the narrowest and the widest
        // line alike.
        QVERIFY(qAbs(view->getDiameterMin() - 20) < 0.001);
        QVERIFY(qAbs(view->getDiameterMax() - 20) < 0.001);
    }

    // Half the lumen: diameter stenosis 50 %, area stenosis 75 %; a plaque no line meets: -1.
    void stenosis()
    {
        Vessel v;
        DataProcessor processor;
        v.addCenterLine(processor);
        auto *halving = addPlaque(*v.canvas, v.border0, v.border1, v.border1, QStringLiteral("plaque_1"),
                                  halvingPlaqueKnots());
        // Between two sampling lines (x = 40 and 45.6).
        auto *unmet = addPlaque(*v.canvas, v.border0, v.border1, v.border0, QStringLiteral("plaque_2"),
                                poly({QPointF(41, Top), QPointF(43, Top + 20), QPointF(45, Top)}));
        std::unique_ptr<ResultsView> view(compute(processor, *v.canvas, stripedImage(false), 10, false));
        // The plaque leaves 100 of 200 pixels open. The diameter loss is 1 - 100/200 = 50 %; the
        // area goes with the square of the diameter, so its loss is 1 - (1/2)^2 = 75 %.
        QVERIFY2(qAbs(halving->stenosi() - 50) < 0.01, qPrintable(QString::number(halving->stenosi())));
        QVERIFY2(qAbs(halving->stenosiCirc() - 75) < 0.01, qPrintable(QString::number(halving->stenosiCirc())));
        // The view takes its overall values from the plaque that was measured; the -1 of the unmet
        // plaque must not replace them.
        QCOMPARE(view->getStenosi(), halving->stenosi());
        QCOMPARE(view->getStenosiCirc(), halving->stenosiCirc());
        QVERIFY(qAbs(view->getDiameterMin() - 10) < 0.001);
        QVERIFY(qAbs(view->getDiameterMax() - 20) < 0.001);
        QCOMPARE(unmet->stenosi(), -1.0);
        QCOMPARE(unmet->stenosiCirc(), -1.0);
        // Area comes from the pixel mask, not from the sampling lines, so it exists even where no
        // stenosis can be given.
        QVERIFY(unmet->area() > 0);
        QVERIFY(view->getInfos().startsWith(QStringLiteral("min = 10\nmax = 20\n")));
    }

    // Grey levels under the plaque: raw, or stretched from the lumen's black to the wall's white.
    void greyStatistics_data()
    {
        QTest::addColumn<bool>("normalized");
        // -1 means that the level was not measured, as in the raw row, where no stretching takes
        // place.
        QTest::addColumn<int>("black");
        QTest::addColumn<int>("white");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("raw") << false << -1 << -1 << 80.0 << 160.0;
        // (80 - 20) * 255 / 200 = 76.5 and (160 - 20) * 255 / 200 = 178.5, truncated
        QTest::newRow("normalised") << true << 20 << 220 << 76.0 << 178.0;
    }

    void greyStatistics()
    {
        QFETCH(bool, normalized);
        QFETCH(int, black);
        QFETCH(int, white);
        QFETCH(double, lo);
        QFETCH(double, hi);
        Vessel v;
        DataProcessor processor;
        v.addCenterLine(processor);
        auto *plaque = addPlaque(*v.canvas, v.border0, v.border1, v.border1, QStringLiteral("plaque_1"),
                                 halvingPlaqueKnots());
        std::unique_ptr<ResultsView> view(compute(processor, *v.canvas, stripedImage(true), 10, normalized));
        // Both rows use the same image. The levels 20 and 220 are found only when normalisation is
        // asked for.
        QCOMPARE(view->getBlackValue(), black);
        QCOMPARE(view->getWhiteValue(), white);

        // Taken from the plaque's real mask and not assumed to be one half, so the expected
        // figures stay exact however the outline falls on the pixel grid.
        const double p = oddColumnFraction(plaque);
        QVERIFY(p > 0.4 && p < 0.6);
        const TwoLevel expected(lo, hi, p);
        QVERIFY2(qAbs(plaque->mean() - expected.mean) < 1e-3, qPrintable(QString::number(plaque->mean())));
        QVERIFY(qAbs(plaque->stddev() - expected.stddev) < 1e-3);
        QVERIFY(qAbs(plaque->skewness() - expected.skewness) < 1e-3);
        QVERIFY2(qAbs(plaque->kurtosis() - expected.kurtosis) < 1e-3, qPrintable(QString::number(plaque->kurtosis())));
        const double pixels = double(cv::countNonZero(plaque->computeMask(QSize(640, 480))));
        // An area is divided by the calibration twice, 10 * 10 = 100, while the perimeter on the
        // next line is divided once.
        QCOMPARE(plaque->area(), pixels / 100);
        QCOMPARE(plaque->perimeter(), plaque->computePerimeter() / 10);
        // The area of the bump is about two thirds of its 200 x 100 box.
        QVERIFY(plaque->area() > 100 && plaque->area() < 160);
    }

    // Refused input gives an empty view (and a warning), never a wrong cast.
    void refusedInput_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("warning");
        // The kind picks the one input that is spoilt: 0 the element list, 1 the calibration, 2
        // the image, and 3 asks for normalisation although the vessel has no centre line.
        QTest::newRow("not a list") << 0 << "must both be traced";
        QTest::newRow("no calibration") << 1 << "unusable calibration";
        QTest::newRow("no image") << 2 << "no image";
        QTest::newRow("normalised without centre line") << 3 << "no \"centerLine\"";
    }

    void refusedInput()
    {
        QFETCH(int, kind);
        QFETCH(QString, warning);
        Vessel v;
        DataProcessor processor;
        // The text is escaped so that it is matched literally, whatever punctuation a row
        // contains.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
        // A value that is no list at all ends in the same warning as a canvas without borders.
        const QVariant elements = kind == 0 ? QVariant(42) : v.canvas->elements();
        const QImage image = kind == 2 ? QImage() : stripedImage(false);
        std::unique_ptr<GraphicalElement> made(
            processor.startComputation(elements, image, kind == 1 ? 0.0 : 10.0, kind == 3));
        auto *view = qobject_cast<ResultsView *>(made.get());
        QVERIFY(view);
        QCOMPARE(view->getStenosi(), -1.0);
        QCOMPARE(view->getBlackValue(), -1);
    }

    // QML may hand the element list back as a list of objects.
    void elementsAsObjectList()
    {
        Vessel v;
        DataProcessor processor;
        v.addCenterLine(processor);
        QVariantList list;
        for (GraphicalElement *e : v.canvas->elementList())
            list << QVariant::fromValue<QObject *>(e);
        std::unique_ptr<ResultsView> view(
            qobject_cast<ResultsView *>(processor.startComputation(list, stripedImage(false), 10, false)));
        // As many lines as noPlaques asks for, so the borders were recognised although the list
        // holds plain QObject pointers.
        QVERIFY(view->diameterLines().size() >= 100);
    }
};

// The test class is declared in a .cpp, so its generated meta-object code has to be included after
// it; without that the signals and slots machinery of the class would not link.
QTEST_MAIN(TestItemsPlaque)
#include "tst_items_plaque.moc"
