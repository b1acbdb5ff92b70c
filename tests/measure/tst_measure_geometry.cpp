/*
 * Exercises the Bezier, spline and line-intersection code on small shapes whose results can be
 * worked out by hand, or against a much finer sampling of the same curve. A slot ending in _data
 * fills a table, and the slot of the same name without the suffix runs once per row, fetching the
 * columns by name and exact type. The small helpers build knot lists and compare points with a
 * tolerance. The cases share no state and build their own curves. Spline2D cases call computeCPs()
 * before they read CPs(), except where knots are appended afterwards to see how outdated control
 * points are handled.
 */
#include "BezierCurve.h"
#include "GeometryUtils.h"
#include "Spline2D.h"

#include <QtTest>
#include <cmath>

Q_DECLARE_METATYPE(QPolygonF)

namespace {
// Compares x and y separately, so a point that is off by tol on both axes still passes although it
// lies about 1.41 * tol away. A NaN coordinate makes the result false.
bool near(const QPointF &a, const QPointF &b, double tol = 1e-4)
{
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}

// Arc length of a Bezier curve by dense sampling, as the reference.
double denseLength(const BezierCurve &c)
{
    double len = 0.0;
    QPointF prev = c.positionAt(0.0);
    // The sum of 20000 chords can't exceed the true arc length and comes very close to it. The
    // divisor must stay a double, since integer division would give 0 for each step before the
    // last.
    for (int i = 1; i <= 20000; ++i) {
        const QPointF q = c.positionAt(i / 20000.0);
        len += std::hypot(q.x() - prev.x(), q.y() - prev.y());
        prev = q;
    }
    return len;
}

QPolygonF poly(std::initializer_list<QPointF> pts)
{
    return QPolygonF(QVector<QPointF>(pts));
}

// Holds the four corners without repeating the first, so the left edge (0,side) -> (0,0) exists
// only where a caller treats the polygon as closed. That edge then has index 3.
QPolygonF square(double side = 100.0)
{
    return poly({{0, 0}, {side, 0}, {side, side}, {0, side}});
}
} // namespace

// The test runner calls the private slots in declaration order. A failing QCOMPARE or QVERIFY
// returns from the slot at once, so the later checks of that slot or row don't run.
class TestGeometry : public QObject
{
    Q_OBJECT
private slots:
    void bezierSampling_data()
    {
        QTest::addColumn<int>("n");
        // Number of points appended: n steps give n + 1 points, and for n of 0 or less the start
        // point alone is still appended.
        QTest::addColumn<int>("count");
        QTest::newRow("50 steps") << 50 << 51;
        QTest::newRow("1 step") << 1 << 2;
        QTest::newRow("3 steps") << 3 << 4;
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("negative") << -4 << 1;
    }
    void bezierSampling()
    {
        QFETCH(int, n);
        QFETCH(int, count);
        const BezierCurve c({0, 0}, {10, 30}, {40, 30}, {50, 0});
        // The seeded point stays at index 0, so the curve starts at out[1] and the size is one
        // above the appended count: 50 steps give 51 points and a size of 52.
        QVector<QPointF> out{{-1, -1}}; // appends, keeps what was there
        c.bezierInterp(out, n);
        QCOMPARE(out.size(), count + 1);
        QCOMPARE(out[1], QPointF(0, 0));
        // Without steps the last point is the curve's start (0,0), so the end point can be checked
        // only for a positive n.
        if (n > 0)
            QVERIFY(near(out.last(), QPointF(50, 0), 1e-9));
    }

    void bezierTangentAndPosition()
    {
        const BezierCurve c({0, 0}, {0, 10}, {10, 10}, {10, 0});
        // At 0.5 the control points weigh 1/8, 3/8, 3/8 and 1/8: x = (30 + 10) / 8 = 5 and y = (30
        // + 30) / 8 = 7.5.
        QVERIFY(near(c.positionAt(0.5), QPointF(5, 7.5)));
        // The tangent is the plain derivative, not a unit vector. At the start it is 3 * (P1 - P0)
        // = 3 * (0,10) = (0,30).
        QVERIFY(near(c.tangentAt(0.0), QPointF(0, 30)));
        QVERIFY(near(c.tangentAt(0.5), QPointF(15, 0)));
    }

    void approxLength()
    {
        // Evenly spaced straight control points: every estimate is the chord.
        const BezierCurve straight({0, 0}, {10, 0}, {20, 0}, {30, 0});
        QCOMPARE(straight.computeApproxLength(0), 30.0f);
        QCOMPARE(straight.computeApproxLength(10), 30.0f);
        // A bent curve converges to its arc length with depth.
        const BezierCurve bent({0, 0}, {0, 80}, {100, 80}, {100, 0});
        const double ref = denseLength(bent);
        const double coarse = std::fabs(bent.computeApproxLength(0) - ref);
        const double fine = std::fabs(bent.computeApproxLength(10) - ref);
        // The first check shows that a greater depth really improves the estimate, the second
        // bounds the error that remains at 0.01.
        QVERIFY(fine < coarse);
        QVERIFY2(fine < 1e-2, qPrintable(QString::number(fine)));
    }

    void knotControlPoints()
    {
        QPointF in, out;
        // The knot (10,0) lies midway between its neighbours, so each side gets half of 0.4 * 20,
        // which is 4: the control points land at 10 - 4 = 6 and 10 + 4 = 14.
        GeometryUtils::computeCPs({0, 0}, {10, 0}, {20, 0}, in, out, 0.4);
        QVERIFY(near(in, QPointF(6, 0)));
        QVERIFY(near(out, QPointF(14, 0)));
        // Uneven spacing: the control points are proportional to the neighbour distances.
        GeometryUtils::computeCPs({0, 0}, {10, 0}, {40, 0}, in, out, 0.4);
        // The neighbour distances are 10 and 30, so the shares are 0.25 and 0.75 of the span 40.
        // That puts the control points at x = 6 and x = 22, the longer side getting the longer
        // handle.
        QVERIFY(near(in, QPointF(10 - 0.4 * 0.25 * 40, 0)));
        QVERIFY(near(out, QPointF(10 + 0.4 * 0.75 * 40, 0)));
        // Coincident neighbours stay finite.
        GeometryUtils::computeCPs({5, 5}, {5, 5}, {5, 5}, in, out, 0.4);
        // Both neighbour distances are zero here, so their shares would be 0 / 0. The knot itself
        // is expected for both control points, and a NaN would fail the comparison.
        QCOMPARE(in, QPointF(5, 5));
        QCOMPARE(out, QPointF(5, 5));
    }

    void controlPointLayouts()
    {
        // The old entry must be gone after the call: a single knot gives an empty list, so this
        // function replaces its output where bezierInterp() appends.
        std::vector<QPointF> cps{{1, 1}};
        GeometryUtils::computeCPs(poly({{3, 3}}), false, cps);
        QVERIFY(cps.empty());

        const QPolygonF two(poly({{0, 0}, {100, 0}}));
        GeometryUtils::computeCPs(two, false, cps);
        // An open spline has 2n - 2 control points: one for each end knot and two for each inner
        // knot. Those of the end knots coincide with the knots, which makes a two-knot spline a
        // straight line.
        QCOMPARE(cps.size(), size_t(2));
        QCOMPARE(cps[0], two[0]);
        QCOMPARE(cps[1], two[1]);

        const QPolygonF sq = square();
        GeometryUtils::computeCPs(sq, false, cps);
        QCOMPARE(cps.size(), size_t(2 * 4 - 2));
        QCOMPARE(cps.front(), sq.first());
        QCOMPARE(cps.back(), sq.last());
        // When closed, each knot has an incoming and an outgoing control point, stored in that
        // order, so n knots give 2n entries and cps[0] and cps[1] belong to knot 0.
        GeometryUtils::computeCPs(sq, true, cps);
        QCOMPARE(cps.size(), size_t(2 * 4));
        // Knot 0 of the closed square: neighbours (0,100) and (100,0).
        QVERIFY(near(cps[0], QPointF(-20, 20)));
        // Both neighbours are 100 away, so the offset is 0.4 * 0.5 = 0.2 of the vector (100,-100)
        // between them. Added to the knot (0,0) it gives (20,-20), subtracted it gives (-20,20).
        QVERIFY(near(cps[1], QPointF(20, -20)));
    }

    void discretizeCounts_data()
    {
        QTest::addColumn<QPolygonF>("knots");
        QTest::addColumn<bool>("closed");
        // Each segment contributes 51 points, the start plus 50 steps. An open spline has one
        // segment fewer than knots, a closed one as many as knots: closed 3 gives 3 * 51 = 153.
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("segments");
        QTest::newRow("open 2") << poly({{0, 0}, {100, 0}}) << false << 51 << 1;
        QTest::newRow("open 3") << poly({{0, 0}, {50, 40}, {100, 0}}) << false << 102 << 2;
        QTest::newRow("open 4") << square() << false << 153 << 3;
        QTest::newRow("closed 3") << poly({{0, 0}, {50, 40}, {100, 0}}) << true << 153 << 3;
        QTest::newRow("closed 4") << square() << true << 204 << 4;
    }
    void discretizeCounts()
    {
        QFETCH(QPolygonF, knots);
        QFETCH(bool, closed);
        QFETCH(int, samples);
        QFETCH(int, segments);
        // Both outputs start with junk that must not survive, since a successful call replaces the
        // contents rather than appending.
        QVector<QPointF> out{{7, 7}};
        std::vector<int> segStart{42};
        GeometryUtils::discretizeSpline(knots, closed, out, segStart);
        QCOMPARE(out.size(), samples);
        // segStart has one extra entry holding the total, so segment k covers the indices
        // segStart[k] up to but not including segStart[k + 1]. For closed 3 it reads 0, 51, 102,
        // 153.
        QCOMPARE(int(segStart.size()), segments + 1);
        QCOMPARE(segStart.front(), 0);
        QCOMPARE(segStart.back(), samples);
        QCOMPARE(out.first(), knots.first());
        // Each segment starts at its knot; junctions are stored twice.
        for (int k = 0; k < segments; ++k)
            QVERIFY(near(out[segStart[k]], knots[k]));
        // The index just before a segment's start is the last sample of the preceding segment,
        // which has to be the same point as the junction knot. Segment 0 has no predecessor, hence
        // the start at 1.
        for (int k = 1; k < segments; ++k)
            QVERIFY(near(out[segStart[k] - 1], out[segStart[k]]));
        if (closed)
            QVERIFY(near(out.last(), knots.first()));
        else
            QVERIFY(near(out.last(), knots.last()));
    }

    void discretizeStraightAndTooFew()
    {
        QVector<QPointF> out;
        GeometryUtils::discretizeSpline(poly({{0, 0}, {100, 50}}), false, out);
        QCOMPARE(out.size(), 51);
        for (const QPointF &p : out)
            QVERIFY(std::fabs(p.y() - p.x() / 2) < 1e-9); // a straight segment
        // One knot makes no segment, even with closed set. The seeded outputs must still have
        // their single entry afterwards, unlike after a successful call.
        QVector<QPointF> kept{{1, 2}};
        std::vector<int> seg{5};
        GeometryUtils::discretizeSpline(poly({{3, 3}}), true, kept, seg);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(seg.size(), size_t(1));
    }

    void computeLength()
    {
        const QVector<QPointF> pts = square();
        // Three edges of 100 when open; the closed flag adds the edge from the last point back to
        // the first. A single point has length 0 either way.
        QCOMPARE(GeometryUtils::computeLength(pts, false), 300.0);
        QCOMPARE(GeometryUtils::computeLength(pts, true), 400.0);
        QCOMPARE(GeometryUtils::computeLength({{1, 1}}, true), 0.0);
    }

    void arcLengthCut_data()
    {
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        // The f suffixes are required: the column type is float, and test data of type double is
        // rejected when the row is filled.
        QTest::newRow("inside") << 10.0f << 30.0f;
        QTest::newRow("from start") << 0.0f << 55.5f;
        // A cut of 0.2 is much shorter than the sampling step, about 2 for 50 steps along an edge
        // of 100, so its ends have to be interpolated instead of taken from samples.
        QTest::newRow("within one step") << 20.1f << 20.3f;
        QTest::newRow("across segments") << 40.0f << 150.0f;
    }
    void arcLengthCut()
    {
        QFETCH(float, from);
        QFETCH(float, to);
        Spline2D spline(QVector<QPointF>{{0, 0}, {100, 0}, {100, 100}});
        // The control points must exist before CPs() is handed to the cutting overload below.
        spline.computeCPs();
        QVector<QPointF> out;
        GeometryUtils::discretizeSpline(spline, spline.CPs(), out, from, to);
        QVERIFY(out.size() >= 2);
        // The cut's length is to - from, and it starts at arc length from on the whole curve.
        QVERIFY2(std::fabs(GeometryUtils::computeLength(out, false) - (to - from)) < 0.01,
                 qPrintable(QString::number(GeometryUtils::computeLength(out, false))));
        QVector<QPointF> whole;
        GeometryUtils::discretizeSpline(spline, false, whole);
        QPointF closest;
        int seg = 0;
        // getClosestPoint() returns the arc length at which the nearest point lies, so projecting
        // the first point of the cut onto the full curve recovers the position where it was cut.
        const float at = GeometryUtils::getClosestPoint(QVector2D(out.first()), whole, closest, seg);
        QVERIFY(std::fabs(at - from) < 0.01);
    }

    void arcLengthCutBeyondEnd()
    {
        Spline2D spline(QVector<QPointF>{{0, 0}, {100, 0}, {100, 100}});
        spline.computeCPs();
        QVector<QPointF> out, whole;
        GeometryUtils::discretizeSpline(spline, false, whole);
        // An end far beyond the curve is limited to its last point, so the cut equals the whole
        // curve.
        GeometryUtils::discretizeSpline(spline, spline.CPs(), out, 0.0f, 1e6f);
        QCOMPARE(out.first(), QPointF(0, 0));
        QVERIFY(near(out.last(), QPointF(100, 100)));
        QVERIFY(std::fabs(GeometryUtils::computeLength(out, false)
                          - GeometryUtils::computeLength(whole, false)) < 1e-3);
        // Stale control points are not indexed out of range.
        spline << QPointF(0, 100);
        // CPs() still holds 2 * 3 - 2 = 4 entries while four knots need 6. The appended knot must
        // nevertheless be the end of the result.
        GeometryUtils::discretizeSpline(spline, spline.CPs(), out, 0.0f, 1e6f);
        QVERIFY(near(out.last(), QPointF(0, 100)));
    }

    void closestOnSegment_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QPointF>("expected");
        // The foot of the perpendicular is limited to the segment: x = 30 stays, x = -5 moves to
        // the start and x = 120 to the end.
        QTest::newRow("projection") << QPointF(30, 20) << QPointF(30, 0);
        QTest::newRow("before a") << QPointF(-5, 3) << QPointF(0, 0);
        QTest::newRow("after b") << QPointF(120, -3) << QPointF(100, 0);
    }
    void closestOnSegment()
    {
        QFETCH(QPointF, p);
        QFETCH(QPointF, expected);
        QCOMPARE(GeometryUtils::closestPointOnSegment(QVector2D(p), {0, 0}, {100, 0}).toPointF(),
                 expected);
        // A degenerate segment gives its start.
        QCOMPARE(GeometryUtils::closestPointOnSegment(QVector2D(p), {4, 4}, {4, 4}).toPointF(),
                 QPointF(4, 4));
    }

    void closestOnPolyline()
    {
        const QVector<QPointF> line{{0, 0}, {100, 0}, {100, 100}};
        QPointF closest(-1, -1);
        int seg = 9;
        // The nearest point (100,40) is 40 along the second segment, after 100 on the first, which
        // makes 140.
        QCOMPARE(GeometryUtils::getClosestPoint({110, 40}, line, closest, seg), 140.0f);
        QCOMPARE(closest, QPointF(100, 40));
        QCOMPARE(seg, 1);
        // Equidistant from both segments: the earlier one wins.
        QCOMPARE(GeometryUtils::getClosestPoint({110, -10}, line, closest, seg), 100.0f);
        // Both segments offer the corner (100,0), and its arc length is 100 on either, so only the
        // index reveals which segment was chosen.
        QCOMPARE(seg, 0);
        // A single point has no segment. The return value and the index become -1 and the caller's
        // point is left alone.
        closest = QPointF(7, 7);
        QCOMPARE(GeometryUtils::getClosestPoint({1, 1}, {{5, 5}}, closest, seg), -1.0f);
        QCOMPARE(seg, -1);
        QCOMPARE(closest, QPointF(7, 7));
    }

    void closestOnElement_data()
    {
        QTest::addColumn<bool>("spline");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<int>("segment");
        QTest::newRow("polyline open") << false << false << QPointF(50, -5) << 0;
        QTest::newRow("polyline closing edge") << false << true << QPointF(-5, 50) << 3;
        QTest::newRow("spline open middle") << true << false << QPointF(105, 50) << 1;
        // The control points of the closed square lie 20 outside its sides, so each side bulges by
        // 0.75 * 20 = 15 at its middle. The left side reaches x = -15 and the point at x = -30 is
        // outside it.
        QTest::newRow("spline closed closing") << true << true << QPointF(-30, 50) << 3;
        QTest::newRow("spline closed first") << true << true << QPointF(50, -30) << 0;
    }
    void closestOnElement()
    {
        QFETCH(bool, spline);
        QFETCH(bool, closed);
        QFETCH(QPointF, p);
        QFETCH(int, segment);
        QPointF closest;
        // No row expects -7, so a call that left the index unwritten would be noticed.
        int seg = -7;
        const float arc = GeometryUtils::getClosestPoint(QVector2D(p), spline, closed, square(),
                                                         closest, seg);
        // For a spline the index counts knot segments, not the chords of the sampled curve, of
        // which there are 50 per segment.
        QCOMPARE(seg, segment);
        QVERIFY(arc >= 0.0f);
    }

    void closestOnTooShortSpline()
    {
        QPointF closest(3, 3);
        int seg = -7;
        QCOMPARE(GeometryUtils::getClosestPoint({1, 1}, true, true, poly({{0, 0}}), closest, seg),
                 -1.0f);
        // This overload reports segment 0 on failure, whereas the one for a plain polyline gives
        // -1. Callers should test the returned arc length, which is -1 in both.
        QCOMPARE(seg, 0);
        QCOMPARE(closest, QPointF(3, 3));
    }

    void lineLine()
    {
        double t = -1.0;
        // Vertical line x = 10 against the horizontal line through (0, 5) with direction (2, 0).
        QVERIFY(GeometryUtils::lineLineIntersDistance({10, 0}, {0, 1}, {0, 5}, {2, 0}, t));
        // t counts along the first line from its own point: (10,0) + 5 * (0,1) = (10,5). The
        // length 2 of the second direction does not affect it.
        QCOMPARE(t, 5.0);
        QPointF x;
        QVERIFY(GeometryUtils::lineLineInters({10, 0}, {0, 1}, {0, 5}, {2, 0}, x));
        QCOMPARE(x, QPointF(10, 5));
        // Parallel lines return false and must leave the caller's t as it was.
        t = 42.0;
        QVERIFY(!GeometryUtils::lineLineIntersDistance({0, 0}, {1, 0}, {0, 5}, {3, 0}, t));
        QCOMPARE(t, 42.0);
    }

    void lineSegment_data()
    {
        QTest::addColumn<QPointF>("p");
        QTest::addColumn<QVector2D>("d");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<double>("t");
        // Segment (0,0) -> (100,0).
        QTest::newRow("through middle") << QPointF(50, -20) << QVector2D(0, 1) << true << 20.0;
        // The line extends both ways from p, so a segment behind the starting point is a hit with
        // a negative t.
        QTest::newRow("behind start") << QPointF(50, 20) << QVector2D(0, 1) << true << -20.0;
        QTest::newRow("end point") << QPointF(100, -20) << QVector2D(0, 1) << true << 20.0;
        // An overshoot of 0.0005 past the end still hits while 0.01 does not, so the end tolerance
        // lies between the two.
        QTest::newRow("end within tolerance") << QPointF(100.0005, -20) << QVector2D(0, 1) << true << 20.0;
        QTest::newRow("beyond end") << QPointF(100.01, -20) << QVector2D(0, 1) << false << 0.0;
        QTest::newRow("parallel") << QPointF(0, 5) << QVector2D(1, 0) << false << 0.0;
    }
    void lineSegment()
    {
        QFETCH(QPointF, p);
        QFETCH(QVector2D, d);
        QFETCH(bool, hit);
        QFETCH(double, t);
        // A recognisable value that must still be there when the call reports no hit.
        double got = 1234.0;
        QCOMPARE(GeometryUtils::lineSegmentIntersDistance(p, d, {0, 0}, {100, 0}, got), hit);
        if (hit)
            QVERIFY(std::fabs(got - t) < 1e-4);
        else
            QCOMPARE(got, 1234.0);
        QVERIFY(!GeometryUtils::lineSegmentIntersDistance(p, d, {5, 5}, {5.0005, 5}, got));
    }

    void linePolyline()
    {
        // Three edges only: the left side is open, so a horizontal line can cross just the right
        // edge.
        const QVector<QPointF> zigzag{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        double t = 0.0, arc = 0.0;
        // Horizontal line from (50, 30) crosses the right edge (t = 50) and misses the others.
        QVERIFY(GeometryUtils::linePolyLineInters({50, 30}, {1, 0}, zigzag, t, arc));
        QCOMPARE(t, 50.0);
        // The whole bottom edge, 100, plus 30 up the right edge.
        QCOMPARE(arc, 130.0);
        // Vertical line from (40, 70): crossings at t = -70 and t = 30; the nearer wins.
        QVERIFY(GeometryUtils::linePolyLineInters({40, 70}, {0, 1}, zigzag, t, arc));
        // Nearer means the smaller absolute t. The crossing is at (40,100), 60 into the third
        // edge, so the arc length is 200 + 60 = 260.
        QCOMPARE(t, 30.0);
        QCOMPARE(arc, 260.0);
        QVERIFY(GeometryUtils::linePolyLineInters({40, 70}, {0, 1}, zigzag, t));
        QCOMPARE(t, 30.0);
        // No crossing: arc is the whole length, t untouched.
        t = 5.0;
        QVERIFY(!GeometryUtils::linePolyLineInters({200, 50}, {0, 1}, zigzag, t, arc));
        QCOMPARE(arc, 300.0);
        QCOMPARE(t, 5.0);
        // A crossing farther than 10000 pixels counts as none.
        QVERIFY(!GeometryUtils::linePolyLineInters({50, -20000}, {0, 1}, zigzag, t));
    }

    void lineBezier()
    {
        const BezierCurve arch({0, 0}, {0, 100}, {100, 100}, {100, 0});
        double t = 0.0;
        // The arch peaks at parameter 0.5, where y = 0.75 * 100 = 75 and x = 50, straight above
        // the start of the line. The result may differ slightly because the curve is intersected
        // as sampled chords.
        QVERIFY(GeometryUtils::lineBezierInters(arch, {50, 0}, {0, 1}, t, 1.0));
        QVERIFY2(std::fabs(t - 75.0) < 0.05, qPrintable(QString::number(t)));
        QPointF x;
        QVERIFY(GeometryUtils::lineBezierInters(arch, {50, 0}, {0, 1}, x, 1.0));
        QVERIFY(near(x, QPointF(50, 75), 0.05));
        QVERIFY(!GeometryUtils::lineBezierInters(arch, {150, 0}, {0, 1}, t, 1.0));
        // A sampling step of 0 is refused with false, although the line does cross this curve.
        QVERIFY(!GeometryUtils::lineBezierInters(arch, {50, 0}, {0, 1}, t, 0.0));
        // A curve shorter than the sampling step is still found.
        const BezierCurve tiny({0, 0}, {1, 0}, {2, 0}, {3, 0});
        // The curve is 3 long and the step is 5, so at least one chord must be formed. The line
        // meets it at (1.5,0), 10 from its start.
        QVERIFY(GeometryUtils::lineBezierInters(tiny, {1.5, -10}, {0, 1}, t, 5.0));
        QVERIFY(std::fabs(t - 10.0) < 1e-4);
    }

    void splineIntersectsLine()
    {
        Spline2D wall(QVector<QPointF>{{0, 50}, {100, 60}, {200, 50}, {300, 40}});
        wall.computeCPs();
        QCOMPARE(wall.CPs().size(), size_t(6));
        double t = 0.0;
        QVERIFY(wall.intersectsLine({150, 0}, {0, 1}, t, 1.0));
        // The crossing lies on the sampled curve.
        QVector<QPointF> dense;
        GeometryUtils::discretizeSpline(wall, false, dense);
        QPointF closest;
        int seg = 0;
        GeometryUtils::getClosestPoint(QVector2D(150, float(t)), dense, closest, seg);
        // The two results come from different samplings of the wall, hence the allowance of 0.2.
        QVERIFY(std::fabs(closest.y() - t) < 0.2);
        QVERIFY(t > 50 && t < 60);
        // The nearest of two crossings (line along the wall direction from below).
        QVERIFY(!wall.intersectsLine({-50, 0}, {0, 1}, t, 1.0));
        QVERIFY(!Spline2D().intersectsLine({0, 0}, {0, 1}, t, 1.0));
        // Knots appended without computeCPs(): still safe and correct.
        wall << QPointF(400, 50);
        // The stored control points are the 6 from before the append, while five knots need 8. The
        // line at x = 350 crosses the new segment between (300,40) and (400,50), so t must lie
        // between those heights.
        QVERIFY(wall.intersectsLine({350, 0}, {0, 1}, t, 1.0));
        QVERIFY(t > 40 && t < 50);
    }

    void splineValueSemantics()
    {
        Spline2D a(QVector<QPointF>{{0, 0}, {10, 10}, {20, 0}});
        a.computeCPs();
        const Spline2D copy(a);
        QCOMPARE(copy.CPs(), a.CPs());
        QCOMPARE(copy.polygon(), QPolygonF(a));
        // The comparisons with a come first because the move takes its contents. Three knots in an
        // open spline have 2 * 3 - 2 = 4 control points, which travel with the move.
        Spline2D moved(std::move(a));
        QCOMPARE(moved.CPs().size(), size_t(4));
        QVERIFY(a.CPs().empty()); // NOLINT: moved-from state is specified
    }

    void selfIntersection_data()
    {
        QTest::addColumn<QPolygonF>("poly");
        QTest::addColumn<bool>("crosses");
        QTest::newRow("triangle") << poly({{0, 0}, {100, 0}, {50, 80}}) << false;
        // Neighbouring edges share a corner, and the closing edge shares one with the first. Such
        // contacts must not count as crossings.
        QTest::newRow("square") << square() << false;
        // The edges (0,0) -> (100,100) and (100,0) -> (0,100) cross at (50,50).
        QTest::newRow("bow-tie") << poly({{0, 0}, {100, 100}, {100, 0}, {0, 100}}) << true;
        QTest::newRow("concave") << poly({{0, 0}, {100, 0}, {50, 30}, {100, 100}, {0, 100}}) << false;
        QTest::newRow("crossing pentagram")
            << poly({{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}}) << true;
        QTest::newRow("two points") << poly({{0, 0}, {10, 10}}) << false;
    }
    void selfIntersection()
    {
        // The name has to match the column, and inside this slot it hides the helper function
        // poly().
        QFETCH(QPolygonF, poly);
        QFETCH(bool, crosses);
        QCOMPARE(GeometryUtils::selfIntersects(poly), crosses);
    }

    void selfIntersectionWithNewPoint_data()
    {
        QTest::addColumn<QPointF>("newPoint");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("crosses");
        // Open outline (0,0) -> (100,0) -> (100,100).
        QTest::newRow("open fine") << QPointF(0, 100) << false << false;
        // The new edge (100,100) -> (50,-50) passes y = 0 at about x = 66.7, which is on the first
        // edge.
        QTest::newRow("open crosses first edge") << QPointF(50, -50) << false << true;
        QTest::newRow("closing edge fine") << QPointF(0, 100) << true << false;
        // The edge to the new point is harmless, but the closing edge (150,50) -> (0,0) passes x =
        // 100 at about y = 33.3 and so cuts the second edge. The next row uses the same point
        // without the closing edge.
        QTest::newRow("closing edge crosses") << QPointF(150, 50) << true << true;
        QTest::newRow("closing edge ignored when open") << QPointF(150, 50) << false << false;
    }
    void selfIntersectionWithNewPoint()
    {
        QFETCH(QPointF, newPoint);
        QFETCH(bool, closed);
        QFETCH(bool, crosses);
        const QPolygonF outline({{0, 0}, {100, 0}, {100, 100}});
        QCOMPARE(GeometryUtils::selfIntersects(outline, newPoint, closed), crosses);
        // A single point has no edge that the new ones could cross.
        QVERIFY(!GeometryUtils::selfIntersects(poly({{0, 0}}), newPoint, closed));
    }
};

// Runs with a core application, so cases added here can't use pixmaps or widgets. The moc include
// has to follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_measure_geometry.moc"
