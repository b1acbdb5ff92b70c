/*
 * Checks rectangle and ellipse regions in three respects: how they react to the mouse, which
 * placements they accept, and what they measure on an image. The mouse tests press, move and
 * release on an item and compare centre, size, rotation and emitted signals; pressing decides the
 * action and moving applies it. Placement tests expect a region that would leave the item or break
 * its size limits to be refused with the old values kept. The measuring tests compare areas, masks
 * and grey values with numbers worked out by hand, and the last test reads pixels from a real
 * window.
 */
#include "ROI_Ellipse.h"
#include "ROI_Rectangle.h"
#include "RoiDriver.h"

#include <QCursor>
#include <QPainter>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {
// The default tolerance is 1e-3, and some callers widen it because their expected values are
// rounded to two decimals.
bool near(const QPointF &a, const QPointF &b, double tol = 1e-3)
{
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}

// A placed rectangle: centre (200, 200), 100 x 60, state NORMAL.
void place(AbstractROI &roi, const QPointF &c = QPointF(200, 200), const QPointF &size = QPointF(100, 60),
           double rotation = 0.0)
{
    // setData() silently keeps the old values when it refuses a placement, so the centre is
    // checked afterwards. A failing QVERIFY leaves only this helper: the failure is recorded, but
    // the calling test runs on.
    roi.setState(AbstractROI::NORMAL);
    roi.setData(c, size, rotation);
    QVERIFY(near(roi.roiPosition(), c));
}

// Grey image: left half `left`, right half `right`.
QImage halves(int w, int h, int left, int right)
{
    // Red, green and blue are equal in each pixel, so the grey value is the number passed in. With
    // an odd width the middle column belongs to the right half, as w / 2 rounds down.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(left, left, left));
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            img.setPixel(x, y, qRgb(right, right, right));
    return img;
}
} // namespace

// Qt Test runs each private slot as a test of its own. A slot ending in _data is not a test: it
// fills the rows for the slot with the same name, which then runs once per row.
class TestRoi : public QObject
{
    Q_OBJECT
private slots:
    void creationClickWithoutDrag()
    {
        Driven<ROI_Rectangle> roi;
        QSignalSpy created(&roi, &AbstractROI::roiCreated);
        QSignalSpy state(&roi, &AbstractROI::stateChanged);
        roi.startCreation();
        QCOMPARE(roi.state(), AbstractROI::CREATION);
        QVERIFY(roi.inEditing());
        QVERIFY(roi.initialized());
        roi.press({100, 100});
        roi.release({100, 100});
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        QVERIFY(!roi.inEditing());
        // A press and release on one spot gives the minimum size of 40 x 40, centred half a pixel
        // beyond the clicked point.
        QCOMPARE(roi.roiPosition(), QPointF(100.5, 100.5));
        QCOMPARE(roi.roiSize(), QPointF(40, 40));
        QCOMPARE(created.count(), 1);
        // roiCreated carries true for a click without a drag; creationDrag() expects false.
        QCOMPARE(created.at(0).at(0).toBool(), true);
        // The two changes are into CREATION and back to NORMAL.
        QCOMPARE(state.count(), 2);
        QVERIFY(roi.modified());
    }

    // The drag starts at the anchor (100, 100). `dragSize` is the size while the button is still
    // down; `center` and `size` are the values after release.
    void creationDrag_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPointF>("dragSize");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QPointF>("size");
        QTest::addColumn<bool>("valid");
        // The region spans x 100..200 and y 100..150, so its centre is (150, 125).
        QTest::newRow("down right") << QPoint(200, 150) << QPointF(100, 50) << QPointF(150, 125)
                                    << QPointF(100, 50) << true;
        QTest::newRow("up left") << QPoint(20, 40) << QPointF(80, 60) << QPointF(60, 70)
                                 << QPointF(80, 60) << true;
        // The drag goes right by 10 and up by 5. On release both sides grow to 40 in the same
        // directions, to x 100..140 and y 60..100, which puts the centre at (120, 80).
        QTest::newRow("too small grows from the anchor") << QPoint(110, 95) << QPointF(10, 5)
                                                         << QPointF(120, 80) << QPointF(40, 40) << true;
        // Limited to maxWidth while dragging; the full distance on release, then invalid.
        QTest::newRow("beyond max width") << QPoint(500, 150) << QPointF(300, 50)
                                          << QPointF(300, 125) << QPointF(400, 50) << false;
    }
    void creationDrag()
    {
        QFETCH(QPoint, to);
        Driven<ROI_Rectangle> roi;
        QSignalSpy created(&roi, &AbstractROI::roiCreated);
        roi.startCreation();
        roi.press({100, 100});
        roi.move(to);
        // Must come before the release, which can still change the size: 10 x 5 becomes 40 x 40
        // and 300 becomes 400 in two of the rows.
        QTEST(roi.roiSize(), "dragSize");
        roi.release(to);
        QTEST(roi.roiPosition(), "center");
        QTEST(roi.roiSize(), "size");
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.at(0).at(0).toBool(), false);
        // A region wider than the maximum is still created and announced; only testValidity()
        // tells that it breaks the limit.
        QTEST(roi.testValidity(), "valid");
    }

    void escapeAbortsCreation()
    {
        Driven<ROI_Ellipse> roi;
        roi.startCreation();
        roi.press({100, 100});
        roi.move({150, 150});
        roi.key(Qt::Key_Escape);
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        // Aborting goes back to the placeholder geometry, position (0, 0) and size (1, 1), and not
        // to the rectangle dragged so far.
        QCOMPARE(roi.roiPosition(), QPointF(0, 0));
        QCOMPARE(roi.roiSize(), QPointF(1, 1));
    }

    // Dragging an edge or a corner keeps the opposite side fixed, so the centre moves by half the
    // change in size. With the top edge pulled from y = 170 to 150, the height grows by 20 to 80
    // and the centre rises by 10 to 190.
    void pointerActions_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QPointF>("size");
        // Region: centre (200, 200), 100 x 60.
        QTest::newRow("top edge") << 0.0 << QPoint(200, 170) << QPoint(200, 150) << QPointF(200, 190) << QPointF(100, 80);
        QTest::newRow("bottom edge") << 0.0 << QPoint(200, 230) << QPoint(200, 250) << QPointF(200, 210) << QPointF(100, 80);
        QTest::newRow("left edge") << 0.0 << QPoint(150, 200) << QPoint(130, 200) << QPointF(190, 200) << QPointF(120, 60);
        QTest::newRow("right edge, sideways part ignored") << 0.0 << QPoint(250, 200) << QPoint(275, 230) << QPointF(212.5, 200) << QPointF(125, 60);
        QTest::newRow("bottom-right corner") << 0.0 << QPoint(250, 230) << QPoint(270, 250) << QPointF(210, 210) << QPointF(120, 80);
        QTest::newRow("top-left corner") << 0.0 << QPoint(150, 170) << QPoint(140, 160) << QPointF(195, 195) << QPointF(110, 70);
        QTest::newRow("top-right corner") << 0.0 << QPoint(250, 170) << QPoint(260, 160) << QPointF(205, 195) << QPointF(110, 70);
        QTest::newRow("bottom-left corner") << 0.0 << QPoint(150, 230) << QPoint(130, 240) << QPointF(190, 205) << QPointF(120, 70);
        QTest::newRow("move") << 0.0 << QPoint(200, 200) << QPoint(220, 210) << QPointF(220, 210) << QPointF(100, 60);
        // The drag of -80 would leave a height of -20. The height stops at 40 and the top edge
        // stays at y = 170, so the centre is at 190.
        QTest::newRow("height clamped to min") << 0.0 << QPoint(200, 230) << QPoint(200, 150) << QPointF(200, 190) << QPointF(100, 40);
        // The drag of 400 would give a width of 500. The width stops at 300 and the left edge
        // stays at x = 150, so the centre is at 300.
        QTest::newRow("width clamped to max") << 0.0 << QPoint(250, 200) << QPoint(650, 200) << QPointF(300, 200) << QPointF(300, 60);
        // Rotated by 30 degrees: the bottom edge's midpoint is (185, 225.98); the drag (-10, 17)
        // projects onto the rotated axis (-0.5, 0.866) as 19.72.
        QTest::newRow("rotated bottom edge") << 30.0 << QPoint(185, 226) << QPoint(175, 243)
                                             << QPointF(195.07, 208.54) << QPointF(100, 79.72);
        // Rotated width resize: the change is truncated to whole pixels (dot 12.99 -> 12).
        QTest::newRow("rotated right edge") << 30.0 << QPoint(243, 225) << QPoint(254, 231)
                                            << QPointF(205.196, 203) << QPointF(112, 60);
    }
    // Half the change in size moves the centre along the rotated axis. In the last row that is 6
    // pixels along (0.866, 0.5), from (200, 200) to (205.196, 203).
    void pointerActions()
    {
        QFETCH(double, rotation);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPointF, center);
        QFETCH(QPointF, size);
        Driven<ROI_Rectangle> roi;
        place(roi, {200, 200}, {100, 60}, rotation);
        QSignalSpy editing(&roi, &AbstractROI::inEditingChanged);
        roi.press(from);
        // The press alone has to find the action; a point that misses the edges, corners and body
        // would make the later checks meaningless.
        QVERIFY(roi.currentAction() != AbstractROI::NoAction);
        roi.move(to);
        QVERIFY(roi.inEditing());
        roi.release(to);
        QVERIFY(!roi.inEditing());
        // One change to true during the gesture and one back to false on release.
        QCOMPARE(editing.count(), 2);
        // The tolerance covers the expected values of the rotated rows, which are rounded to two
        // or three decimals.
        QVERIFY2(near(roi.roiPosition(), center, 0.02),
                 qPrintable(QString("%1 %2").arg(roi.roiPosition().x()).arg(roi.roiPosition().y())));
        QVERIFY2(near(roi.roiSize(), size, 0.02),
                 qPrintable(QString("%1 %2").arg(roi.roiWidth()).arg(roi.roiHeight())));
        QCOMPARE(roi.roiRotation(), rotation);
    }

    void backToPressPointIsIgnored()
    {
        Driven<ROI_Rectangle> roi;
        place(roi);
        roi.press({200, 230});
        roi.move({200, 250});
        roi.move({200, 230}); // exactly the press point: the last size stays
        // The height is still the 60 + 20 = 80 from the first move. A move to the press point is
        // skipped, so it does not bring back 60.
        QCOMPARE(roi.roiHeight(), 80.0);
        roi.release({200, 230});
    }

    void refusedPlacements()
    {
        Driven<ROI_Rectangle> roi;
        // Rotated by 30 degrees, the region reaches 50 * 0.866 + 30 * 0.5 = 58.3 pixels to each
        // side, so its right end is at 618.3 in an item 640 wide.
        place(roi, {560, 200}, {100, 60}, 30);
        // Created after place(), so that the signal of the first placement is not counted.
        QSignalSpy changed(&roi, &AbstractROI::roiChanged);
        // Widening the rotated region past the right border changes nothing.
        roi.press({603, 225});
        QCOMPARE(roi.currentAction(), int(AbstractROI::RightEdge));
        // The drag (27, 15) is about 30 pixels along the rotated axis. The width would become 130
        // with its centre at x = 573, and the right end at 644 would lie outside the item.
        roi.move({630, 240});
        roi.release({630, 240});
        QCOMPARE(roi.roiSize(), QPointF(100, 60));
        QCOMPARE(roi.roiPosition(), QPointF(560, 200));
        QCOMPARE(changed.count(), 0);
        // Setters refuse silently.
        roi.setRoiPosition({620, 200});
        // A refused setter leaves the whole geometry alone and does not clamp: 200 wide would
        // reach x = 661.
        roi.setRoiWidth(200);
        roi.setRoiSize({100, 500});
        roi.setTopLeft({-10, 0});
        QCOMPARE(roi.roiPosition(), QPointF(560, 200));
        QCOMPARE(roi.roiSize(), QPointF(100, 60));
        QCOMPARE(changed.count(), 0);
        // The limits are tested one step outside: 301 against a maximum width of 300, 39 against a
        // minimum height of 40, and a centre at x = -1.
        QVERIFY(!roi.isValidPosition({300, 200}, 301, 60, 0));
        QVERIFY(!roi.isValidPosition({300, 200}, 100, 39, 0));
        QVERIFY(roi.isValidPosition({300, 200}, 100, 60, 0));
        QVERIFY(!roi.isValidPosition({-1, 200}, 100, 60, 0));
    }

    void moveSlidesAlongTheBorder()
    {
        Driven<ROI_Rectangle> roi;
        place(roi, {580, 200});
        roi.press({580, 200});
        roi.move({700, 100}); // clamped to x = 639, then slid to the right border
        roi.release({700, 100});
        // The right end stops at 589 + 50 = 639, the last pixel column of the item. The vertical
        // part of the move is kept in full, so y is 100.
        QVERIFY2(near(roi.roiPosition(), QPointF(589, 100)),
                 qPrintable(QString("%1 %2").arg(roi.roiPosition().x()).arg(roi.roiPosition().y())));
        QVERIFY(roi.testValidity());
    }

    void rotationLimits()
    {
        Driven<ROI_Rectangle> roi;
        place(roi);
        // The setter refuses an angle over the limit and keeps the old one, while the mouse drag
        // further down stops at 45.
        roi.setRoiRotation(50);
        QCOMPARE(roi.roiRotation(), 0.0);
        roi.setRoiRotation(45);
        QCOMPARE(roi.roiRotation(), 45.0);
        // NaN has to be refused explicitly or by the form of the range check, because a comparison
        // with NaN is false on either side.
        roi.setRoiRotation(qQNaN());
        QCOMPARE(roi.roiRotation(), 45.0);
        roi.setRoiRotation(0);
        // The ring: 35 pixels above the top edge.
        roi.press({200, 135});
        QCOMPARE(roi.currentAction(), int(AbstractROI::Rotate));
        // The pointer is 30 to the right of the centre and 60 above it: atan(30 / 60) = 26.565
        // degrees, measured clockwise from straight up.
        roi.move({230, 140});
        QVERIFY(std::fabs(roi.roiRotation() - 26.565) < 0.01);
        // Here the offset is (100, -50), which is 63.4 degrees and is held at 45.
        roi.move({300, 150});
        QCOMPARE(roi.roiRotation(), 45.0);
        roi.move({200, 200}); // the centre itself has no angle
        QCOMPARE(roi.roiRotation(), 45.0);
        roi.release({300, 150});

        // Turning rotation off blocks further changes but keeps the angle already set.
        roi.setRotationEnabled(false);
        roi.setRoiRotation(10);
        QCOMPARE(roi.roiRotation(), 45.0);
        roi.press({200, 135});
        QCOMPARE(roi.currentAction(), int(AbstractROI::NoAction));
        roi.release({200, 135});

        // A rotation that would leave the item is refused.
        Driven<ROI_Rectangle> corner;
        // Unrotated, the left edge is at x = 2. At 30 degrees the region would reach 58.3 pixels
        // to the left of its centre, to x = -6.3.
        place(corner, {52, 200});
        corner.setRoiRotation(30);
        QCOMPARE(corner.roiRotation(), 0.0);
    }

    void setDataKeepsSizeWhenRefused()
    {
        Driven<ROI_Rectangle> roi;
        place(roi);
        QSignalSpy changed(&roi, &AbstractROI::roiChanged);
        // A region of 100 x 60 around (10, 10) would start at (-40, -20), so nothing is applied
        // and no signal is sent.
        roi.setData({10, 10}, {100, 60}, 0);
        QCOMPARE(roi.roiSize(), QPointF(100, 60));
        QCOMPARE(roi.roiPosition(), QPointF(200, 200));
        QCOMPARE(changed.count(), 0);
        roi.reset();
        // reset() leaves the region in VISIBLE_ONLY with size 0 x 0, unlike an aborted creation,
        // which ends in NORMAL with size 1 x 1.
        QCOMPARE(roi.state(), AbstractROI::VISIBLE_ONLY);
        QCOMPARE(roi.roiSize(), QPointF(0, 0));
        roi.setData({300, 300}, {80, 40}, 10);
        QCOMPARE(roi.roiPosition(), QPointF(300, 300));
        QCOMPARE(roi.roiSize(), QPointF(80, 40));
        QCOMPARE(roi.roiRotation(), 10.0);
        // The refused call added nothing, so this single signal is all that reset() and the
        // accepted setData() emit together.
        QCOMPARE(changed.count(), 1);
    }

    void rectExtRoundTrip()
    {
        Driven<ROI_Ellipse> roi;
        place(roi, {250, 220}, {120, 70}, 20);
        const RectExt r = roi.getRectExt();
        // Type 1 marks an ellipse. It is described by position, size and rotation alone, so
        // `values` stays empty.
        QCOMPARE(r.type, 1);
        QCOMPARE(r.position, QPointF(250, 220));
        QCOMPARE(r.size, QPointF(120, 70));
        QCOMPARE(r.rotation, 20.0);
        QVERIFY(r.values.isEmpty());
        QCOMPARE(roi.getVariantType(QVariant::fromValue(r)), 1);
        // A variant that holds no RectExt has no region type and gives -1, and so does an empty
        // one.
        QCOMPARE(roi.getVariantType(QVariant(QRectF(0, 0, 1, 1))), -1);
        QCOMPARE(roi.getVariantType(QVariant()), -1);

        Driven<ROI_Ellipse> other;
        other.setRectExt(QVariant::fromValue(r));
        QVERIFY(!(other != roi));
        QVERIFY(!(other.getRectExt() != r));

        // A plain rectangle is given by its corner, so it is converted: the centre is (100 + 80 /
        // 2, 100 + 50 / 2) = (140, 125). The 20 degrees taken over before are cleared.
        other.setRectExt(QVariant(QRectF(100, 100, 80, 50)));
        QCOMPARE(other.roiPosition(), QPointF(140, 125));
        QCOMPARE(other.roiSize(), QPointF(80, 50));
        QCOMPARE(other.roiRotation(), 0.0);

        other.setRoiRotation(15);
        // A variant of an unusable type resets position and size to the placeholder values but,
        // unlike the rectangle above, leaves the rotation at 15.
        other.setRectExt(QVariant(42));
        QCOMPARE(other.roiPosition(), QPointF(0, 0));
        QCOMPARE(other.roiSize(), QPointF(1, 1));
        QCOMPARE(other.roiRotation(), 15.0);
    }

    void shapeMeasures_data()
    {
        QTest::addColumn<bool>("ellipse");
        QTest::addColumn<QPointF>("size");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("perimeter");
        QTest::newRow("rectangle") << false << QPointF(100, 50) << 5000.0 << 300.0;
        // The size holds full axes, so the semi-axes are 50 and 25 and the area is pi * 50 * 25 =
        // 1250 * pi.
        QTest::newRow("ellipse") << true << QPointF(100, 50) << 1250 * M_PI << 242.2112;
        QTest::newRow("circle") << true << QPointF(80, 80) << 1600 * M_PI << 80 * M_PI;
    }
    void shapeMeasures()
    {
        QFETCH(bool, ellipse);
        QFETCH(QPointF, size);
        QFETCH(double, area);
        QFETCH(double, perimeter);
        // The cast gives both branches of the conditional a common pointer type, since neither
        // shape class converts to the other.
        QScopedPointer<AbstractROI> roi(ellipse ? static_cast<AbstractROI *>(new ROI_Ellipse)
                                                : new ROI_Rectangle);
        // The item needs its size before setData(), because the region has to lie inside it.
        roi->setSize({640, 480});
        roi->setData({200, 200}, size, 0);
        QVERIFY(std::fabs(roi->computeArea() - area) < 1e-6);
        QVERIFY(std::fabs(roi->computePerimeter() - perimeter) < 1e-3);
        // The expected value is 4 * pi * area / perimeter^2: about 0.698 for the 100 x 50
        // rectangle and 1 for a circle.
        QVERIFY(std::fabs(roi->computeCircularity() - 4 * M_PI * area / (perimeter * perimeter)) < 1e-6);
        if (ellipse && size.x() == size.y())
            QVERIFY(std::fabs(roi->computeCircularity() - 1.0) < 1e-9);
    }

    void degenerateEllipseAndBase()
    {
        ROI_Ellipse e;
        e.reset();
        // After reset() both axes are 0 and the perimeter is NaN, not 0. Callers that divide by it
        // or compare it have to expect that.
        QVERIFY(std::isnan(e.computePerimeter()));
        // The base class has no shape of its own: it reports type 0, and its circularity is 0 and
        // not the NaN of 0 / 0.
        AbstractROI base;
        QCOMPARE(base.computeArea(), 0.0);
        QCOMPARE(base.computeCircularity(), 0.0);
        QCOMPARE(base.getRoiType(), 0);
    }

    // `imageRect` is where the image is shown inside the item, and `imageSize` is its size in
    // pixels. Their ratio scales the region into the mask.
    void maskPixelCounts_data()
    {
        QTest::addColumn<bool>("ellipse");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QRect>("imageRect");
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        const QRect full(0, 0, 640, 480);
        // The region covers x 150..250 and y 175..225 with both ends included, so 101 x 51 pixels.
        QTest::newRow("rectangle") << false << 0.0 << full << QSize(640, 480) << 101.0 * 51 << 0.0;
        QTest::newRow("rectangle rotated") << false << 30.0 << full << QSize(640, 480) << 5000.0 << 200.0;
        // At half scale the columns are 75..125, which is 51, and the 25-pixel height covers 26
        // rows.
        QTest::newRow("rectangle half scale") << false << 0.0 << full << QSize(320, 240) << 51.0 * 26 << 0.0;
        // The image is shown unscaled but shifted by (100, 100). The region moves inside the mask
        // and keeps its pixel count.
        QTest::newRow("rectangle offset image") << false << 0.0 << QRect(100, 100, 320, 240)
                                                << QSize(320, 240) << 101.0 * 51 << 0.0;
        QTest::newRow("ellipse") << true << 0.0 << full << QSize(640, 480) << 1250 * M_PI << 150.0;
        QTest::newRow("ellipse rotated") << true << 30.0 << full << QSize(640, 480) << 1250 * M_PI << 150.0;
        // With an empty display rectangle there is no scale to work with. The mask still has the
        // full image size, with a single pixel set.
        QTest::newRow("image not displayed") << false << 0.0 << QRect(0, 0, 0, 0) << QSize(640, 480) << 1.0 << 0.0;
    }
    void maskPixelCounts()
    {
        QFETCH(bool, ellipse);
        QFETCH(double, rotation);
        QFETCH(QRect, imageRect);
        QFETCH(QSize, imageSize);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        QScopedPointer<AbstractROI> roi(ellipse ? static_cast<AbstractROI *>(new ROI_Ellipse)
                                                : new ROI_Rectangle);
        roi->setSize({640, 480});
        roi->setData({200, 200}, {100, 50}, rotation);
        const cv::Mat mask = roi->computeMask(imageSize, imageRect);
        // cv::Mat counts rows first, so rows go with the height and columns with the width.
        QCOMPARE(mask.rows, imageSize.height());
        QCOMPARE(mask.cols, imageSize.width());
        const int count = cv::countNonZero(mask);
        QVERIFY2(std::fabs(count - expected) <= tolerance, qPrintable(QString::number(count)));
    }

    void greyStatistics_data()
    {
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("median");
        QTest::addColumn<double>("stddev");
        // Image 400 x 300: left half 50, right half 150.
        QTest::newRow("left half") << QPointF(100, 150) << 50.0 << 50.0 << 0.0;
        QTest::newRow("right half") << QPointF(300, 150) << 150.0 << 150.0 << 0.0;
        // Columns 150..250 inclusive: 50 columns of 50, 51 of 150.
        QTest::newRow("straddling") << QPointF(200, 150) << (50 * 50.0 + 51 * 150.0) / 101
                                    << 150.0 << 100 * std::sqrt(50.0 * 51.0) / 101;
    }
    // In the straddling row 51 of 101 columns are bright, so the median is 150 and the mean is
    // 10150 / 101 = 100.5. The deviation is the difference of 100 times sqrt(50 / 101 * 51 / 101),
    // divided by the full count and not by the count less one.
    void greyStatistics()
    {
        QFETCH(QPointF, center);
        QFETCH(double, mean);
        QFETCH(double, median);
        QFETCH(double, stddev);
        // The item gets the size of the image, so one item pixel is one image pixel.
        Driven<ROI_Rectangle> roi(QSizeF(400, 300));
        roi.setData(center, {100, 60}, 0);
        const QImage image = halves(400, 300, 50, 150);
        const QRect shown(0, 0, 400, 300);
        QVERIFY(std::fabs(roi.computeMeanValue(image, shown) - mean) < 1e-6);
        QCOMPARE(roi.computeMedianValue(image, shown), median);
        QVERIFY(std::fabs(roi.computeStdDeviation(image, shown) - stddev) < 1e-6);
        // A null image gives 0 and no failure.
        QCOMPARE(roi.computeMeanValue(QImage(), shown), 0.0);
    }

    void radialLengths()
    {
        Driven<ROI_Ellipse> circle(QSizeF(400, 300));
        circle.setData({200, 150}, {100, 100}, 0);
        Driven<ROI_Rectangle> rect(QSizeF(400, 300));
        rect.setData({200, 150}, {200, 40}, 0);
        // The image is never filled, so only its size may matter to the results.
        const QImage image(400, 300, QImage::Format_RGB32);
        const QRect shown(0, 0, 400, 300);
        const double roundness = circle.computeAR(image, shown);
        const double elongated = rect.computeAR(image, shown);
        // On a circle all border points are equally far from the centre; the small allowance is
        // for pixel rounding. On the 200 x 40 rectangle the distance runs from 20 to 102.
        QVERIFY(roundness >= 0.0 && roundness < 0.02);
        QVERIFY(elongated > roundness + 0.1);
        circle.setData({200, 150}, {100, 100}, 0);
        QCOMPARE(circle.computeAR(image, QRect(500, 500, 400, 300)), 0.0); // region outside the image
    }

    void hoverAndCursors()
    {
        Driven<ROI_Rectangle> roi;
        place(roi);
        QSignalSpy hover(&roi, &AbstractROI::hoverStateChanged);
        roi.hover({200, 200});
        QVERIFY(roi.hovered());
        QCOMPARE(roi.cursor().shape(), Qt::BitmapCursor); // the move image from the resources
        roi.hover({200, 170});
        QCOMPARE(roi.cursor().shape(), Qt::BitmapCursor);
        roi.hover({200, 135});
        QVERIFY(!roi.hovered()); // the ring alone does not count as hovering the region
        QCOMPARE(roi.cursor().shape(), Qt::BitmapCursor);
        roi.hover({500, 400});
        QCOMPARE(roi.cursor().shape(), Qt::ArrowCursor);
        // One change when the pointer entered at (200, 200) and one when it moved to the ring.
        // Going from the body to the top edge sent none.
        QCOMPARE(hover.count(), 2);
        // Leaving the region without a hover move keeps the flag.
        roi.setState(AbstractROI::VISIBLE_ONLY);
        // In VISIBLE_ONLY the region does not react to the pointer, even over its centre.
        QVERIFY(!roi.funcOnHover({200, 200}));
    }

    void signalsAndModified()
    {
        Driven<ROI_Rectangle> roi;
        QSignalSpy modified(&roi, &AbstractROI::modifiedChanged);
        QSignalSpy changed(&roi, &AbstractROI::roiChanged);
        place(roi);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!roi.modified()); // not initialised by a creation yet
        roi.startCreation();
        roi.dragFromTo({100, 100}, {200, 200});
        QVERIFY(roi.modified());
        // The whole creation raises the flag once, although it takes a press, a move and a
        // release.
        QCOMPARE(modified.count(), 1);
        roi.setModified(false);
        // Once the region has been created by hand, moving it from code sets the flag as well,
        // unlike place() before the creation.
        roi.setRoiPosition({300, 300});
        QVERIFY(roi.modified());
        QSignalSpy clicked(&roi, &AbstractROI::leftClicked);
        QSignalSpy ended(&roi, &AbstractROI::endDrag);
        QSignalSpy dbl(&roi, &AbstractROI::doubleClicked);
        roi.click({300, 300});
        QCOMPARE(clicked.count(), 1);
        // endDrag follows the release even when the pointer did not move.
        QCOMPARE(ended.count(), 1);
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(300, 300), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&roi, &e);
        QCOMPARE(dbl.count(), 1);
        roi.startEditing();
        QCOMPARE(roi.state(), AbstractROI::EDITING);
        QVERIFY(roi.inEditing());
        roi.exitEditing();
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        QVERIFY(!roi.inEditing());
    }

    void paintsWithoutCrashing()
    {
        Driven<ROI_Ellipse> e;
        place(e, {200, 200}, {100, 60}, 20);
        e.hover({200, 135});
        QImage target(640, 480, QImage::Format_ARGB32);
        // The black background gives the pixel check at the end a known start value.
        target.fill(Qt::black);
        QPainter p(&target);
        e.paint(&p);
        Driven<ROI_Rectangle> r;
        place(r);
        r.hover({200, 200});
        r.paint(&p);
        p.end();
        QVERIFY(target.pixel(200, 200) != qRgb(0, 0, 0)); // the ellipse is filled
    }
    // On the window, as the screens show it over a picture scaled to the window (here by 0.5): the
    // outline where the region lies, and nothing left where it was once it moved.
    void shownOnTheWindow()
    {
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(400, 300);
        QQuickItem picture(window.contentItem());
        picture.setSize(QSizeF(800, 600));
        // The default origin is the centre. With the top left corner, a point (x, y) of the
        // picture lands on (x / 2, y / 2) of the window, which the coordinates below rely on.
        picture.setTransformOrigin(QQuickItem::TopLeft);
        picture.setScale(0.5);
        ROI_Rectangle roi(&picture);
        roi.setSize(QSizeF(800, 600));
        roi.setDefaultColor(Qt::red);
        static_cast<QQmlParserStatus &>(roi).componentComplete(); // drawn in the default colour from here
        // The inverse of the picture's scale of 0.5.
        roi.setProperty("scaleFactor", 2.0);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Old frames are cleared before the region moves, so wait() can only be ended by a later
        // one. If none arrives within five seconds the result is a null image, which the callers
        // check first.
        const auto shown = [&](const QPointF &centre) {
            swapped.clear();
            place(roi, centre, QPointF(200, 100));
            return swapped.wait(5000) ? window.screen()->grabWindow(window.winId()).toImage() : QImage();
        };
        // A threshold and not an exact colour, since a thin scaled line can be blended with the
        // background.
        const auto red = [](const QImage &image, int x, int y) { return qRed(image.pixel(x, y)) > 128; };

        // 300..500 x 250..350 in the picture: 150..250 x 125..175 on the window
        QImage surface = shown(QPointF(400, 300));
        QVERIFY(!surface.isNull());
        // The three points are the middle of the top edge, the middle of the left edge and the
        // bottom right corner.
        QVERIFY(red(surface, 200, 125));
        QVERIFY(red(surface, 150, 150));
        QVERIFY(red(surface, 250, 175));
        // The inside of the rectangle is not filled, and 7 pixels above the top edge nothing is
        // drawn.
        QCOMPARE(surface.pixel(200, 150), qRgb(0, 0, 0));
        QCOMPARE(surface.pixel(200, 118), qRgb(0, 0, 0));

        surface = shown(QPointF(200, 200)); // 50..150 x 75..125
        QVERIFY(!surface.isNull());
        QVERIFY(red(surface, 100, 75));
        QVERIFY(red(surface, 50, 100));
        // Both points were on the outline before the move, on its top and right edges. They have
        // to be black again, so the old drawing must have been removed.
        QCOMPARE(surface.pixel(200, 125), qRgb(0, 0, 0));
        QCOMPARE(surface.pixel(250, 150), qRgb(0, 0, 0));
    }
};

QTEST_MAIN(TestRoi)
#include "tst_items_roi.moc"
