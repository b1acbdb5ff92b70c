/*
 * Drives a polygon region and its vertex editor with simulated mouse and key input and checks the
 * resulting geometry, colours and states. The outline is usually built through create() and then
 * compared in one of two forms: the stored vertices, scaled to a unit box around the centre, or
 * the outline on screen, with position, size and rotation applied. The editor tests attach a
 * Roi_PolygonEditor to such a region, hover to pick an edge or a vertex, and press to apply the
 * change. An editor that is done deletes itself later, so the tests flush deferred deletes before
 * they check that it is gone.
 */
#include "ROI_Polygon.h"
#include "RoiDriver.h"
#include "Roi_PolygonEditor.h"

#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

namespace {
// Each axis is compared on its own, so the tolerance is a square and not a radius. A NaN
// coordinate makes the result false.
bool near(const QPointF &a, const QPointF &b, double tol = 1e-6)
{
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}

// Vertices are compared index by index: the same outline with another starting vertex or winding
// counts as different.
bool samePolygon(const QPolygonF &a, const QPolygonF &b, double tol = 1e-6)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!near(a[i], b[i], tol))
            return false;
    return true;
}

QPolygonF poly(std::initializer_list<QPointF> pts)
{
    return QPolygonF(QVector<QPointF>(pts));
}

// Creates a polygon by clicking the points and finishing with the right button.
void create(Driven<ROI_Polygon> &roi, const QVector<QPoint> &clicks)
{
    roi.startCreation();
    for (const QPoint &p : clicks)
        roi.click(p);
    // The right click lands on the last vertex. Nothing here checks that it finished the polygon,
    // because some tests expect a refusal. `clicks` must not be empty, as last() needs an element.
    roi.click(clicks.last(), Qt::RightButton);
}

void flushDeletes()
{
    // deleteLater() only posts an event and leaves the object alive until that event is delivered.
    // Sending the DeferredDelete events by hand, with a null receiver standing for all objects,
    // destroys the waiting objects at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestPolygon : public QObject
{
    Q_OBJECT
private slots:
    void creationNormalises()
    {
        Driven<ROI_Polygon> roi;
        QSignalSpy state(&roi, &AbstractROI::stateChanged);
        QSignalSpy created(&roi, &AbstractROI::roiCreated);
        create(roi, {{100, 100}, {200, 100}, {200, 150}});
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        // The clicks span x 100..200 and y 100..150, which gives the centre (150, 125) and the
        // size 100 x 50. The vertex (200, 150) is stored as ((200 - 150) / 100, (150 - 125) / 50)
        // = (0.5, 0.5).
        QCOMPARE(roi.roiPosition(), QPointF(150, 125));
        QCOMPARE(roi.roiSize(), QPointF(100, 50));
        QCOMPARE(roi.roiRotation(), 0.0);
        QCOMPARE(roi.polygon(), poly({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}}));
        // One change into CREATION and one back to NORMAL. Finishing a polygon emits no roiCreated
        // and leaves initialized() false.
        QCOMPARE(state.count(), 2);
        QCOMPARE(created.count(), 0);
        QVERIFY(!roi.initialized());
        QVERIFY(samePolygon(roi.getXformedPolygonRepresentation(),
                            poly({{100, 100}, {200, 100}, {200, 150}})));
    }

    void crossingClicksAndFinishRefused()
    {
        Driven<ROI_Polygon> roi;
        roi.startCreation();
        for (const QPoint &p : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
            roi.click(p);
        // The edge from (200, 200) to (150, 50) would pass y = 100 at x = 166.7, so the click adds
        // no vertex.
        roi.click({150, 50}); // the new edge would cross the first one
        QCOMPARE(roi.polygon().size(), 3);
        // Hovering previews the same check: red for a point that would be refused, the default
        // colour for one that would be accepted.
        roi.hover({150, 50});
        QCOMPARE(roi.drawingColor(), QColor("#EE0000"));
        roi.hover({100, 200});
        QCOMPARE(roi.drawingColor(), roi.defaultColor());
        roi.click({250, 150}); // accepted, but the closing edge would cross
        QCOMPARE(roi.polygon().size(), 4);
        // The closing edge from (250, 150) to (100, 100) passes x = 200 at y = 133.3, on the
        // second edge, so creation goes on.
        roi.click({250, 150}, Qt::RightButton);
        QCOMPARE(roi.state(), AbstractROI::CREATION);
        roi.key(Qt::Key_Escape);
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        QVERIFY(roi.polygon().isEmpty());
    }

    void tooFewOrFlatVerticesDoNotFinish()
    {
        Driven<ROI_Polygon> roi;
        // Two vertices are too few to close, so the right click leaves creation running and the
        // test can go on clicking.
        create(roi, {{100, 100}, {200, 100}});
        QCOMPARE(roi.state(), AbstractROI::CREATION);
        roi.click({300, 100});
        roi.click({300, 100}, Qt::RightButton);
        QCOMPARE(roi.state(), AbstractROI::CREATION); // all on one line: no area to normalise
    }

    // Both rows are the same square with opposite winding, so an area that kept its sign would
    // fail in one of them.
    void areaAndPerimeter_data()
    {
        QTest::addColumn<QVector<QPoint>>("clicks");
        QTest::newRow("clockwise") << QVector<QPoint>{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
        QTest::newRow("anticlockwise") << QVector<QPoint>{{100, 100}, {100, 200}, {200, 200}, {200, 100}};
    }
    void areaAndPerimeter()
    {
        QFETCH(QVector<QPoint>, clicks);
        Driven<ROI_Polygon> roi;
        create(roi, clicks);
        QCOMPARE(roi.computeArea(), 10000.0);
        QCOMPARE(roi.computePerimeter(), 400.0);
        // 4 * pi * 10000 / 400^2 = pi / 4.
        QVERIFY(std::fabs(roi.computeCircularity() - M_PI / 4) < 1e-9);
        const cv::Mat mask = roi.computeMask(QSize(640, 480), QRect(0, 0, 640, 480));
        // The mask includes the pixels on both borders, 100 to 200 on each axis, hence 101 per
        // side against 100 in the geometric area.
        QCOMPARE(cv::countNonZero(mask), 101 * 101);
        QVERIFY(roi.containsPoint({150, 150}));
        QVERIFY(!roi.containsPoint({250, 150}));
    }

    void splineMeasures()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
        roi.setUseSpline(true);
        // The closed spline through the corners bulges out of the square, inside its circumcircle.
        const double area = roi.computeArea();
        // The upper bound is the circumcircle, pi * 70.71^2 = 15708; the lower one is the square's
        // 10000 plus a margin that proves the bulge.
        QVERIFY2(area > 10500 && area < 15708, qPrintable(QString::number(area)));
        const double perimeter = roi.computePerimeter();
        QVERIFY2(perimeter > 350 && perimeter < 480, qPrintable(QString::number(perimeter)));
        // An open drawn spline still measures and masks the closed outline.
        roi.setClosed(false);
        QCOMPARE(roi.computeArea(), area);
    }

    void exitEditingFoldsRotation()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {220, 110}, {180, 190}});
        roi.setRoiRotation(30);
        QCOMPARE(roi.roiRotation(), 30.0);
        // Taken after the rotation and before editing: exitEditing() has to move the 30 degrees
        // into the vertices and rescale them to the unit box without shifting the outline on
        // screen.
        const QPolygonF onScreen = roi.getXformedPolygonRepresentation();
        roi.startEditing();
        QCOMPARE(roi.state(), AbstractROI::EDITING);
        roi.exitEditing();
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        QCOMPARE(roi.roiRotation(), 0.0);
        QVERIFY(samePolygon(roi.getXformedPolygonRepresentation(), onScreen, 1e-9));
        QCOMPARE(roi.polygon().boundingRect(), QRectF(-0.5, -0.5, 1, 1));
    }

    void vertexEditing()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
        roi.startEditing();
        // The offset (3, 4) is 5 pixels from the vertex; (230, 150) below is about 58 pixels from
        // the nearest one.
        roi.hover({203, 104}); // near vertex 1 at (200, 100)
        QCOMPARE(roi.hoveredVertex(), 1);
        roi.hover({230, 150});
        QCOMPARE(roi.hoveredVertex(), -1);

        // A drag of less than one pixel does not move the vertex.
        roi.hover({200, 100});
        roi.press({200, 100});
        QCOMPARE(roi.selectedVertex(), 1);
        roi.move({201, 100});
        QVERIFY(samePolygon(roi.getXformedPolygonRepresentation(),
                            poly({{100, 100}, {200, 100}, {200, 200}, {100, 200}})));
        // A real drag moves it; no modification flag for a vertex drag.
        roi.move({240, 80});
        QVERIFY(near(roi.getXformedPolygonRepresentation()[1], QPointF(240, 80)));
        roi.release({240, 80});
        QCOMPARE(roi.selectedVertex(), -1);
        QVERIFY(near(roi.getXformedPolygonRepresentation()[1], QPointF(240, 80)));

        // Dragging across the outline turns red and snaps back on release.
        roi.hover({240, 80});
        roi.press({240, 80});
        // The edge from (100, 100) to (150, 250) would cross the bottom edge at x = 133.3.
        roi.move({150, 250});
        QCOMPARE(roi.drawingColor(), QColor("#EE0000"));
        roi.release({150, 250});
        // The vertex returns to where the last accepted drag left it, not to its first place at
        // (200, 100).
        QVERIFY(near(roi.getXformedPolygonRepresentation()[1], QPointF(240, 80)));
        QCOMPARE(roi.drawingColor(), roi.defaultColor());
    }

    void rectExtRoundTrip()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {200, 100}, {200, 150}});
        roi.setRoiRotation(10);
        const RectExt r = roi.getRectExt();
        // Type 2 marks a polygon, and `values` carries its normalised vertices in order.
        QCOMPARE(r.type, 2);
        QCOMPARE(r.values.size(), 3);
        QCOMPARE(r.values.at(0).toPointF(), QPointF(-0.5, -0.5));
        Driven<ROI_Polygon> other;
        other.setRectExt(QVariant::fromValue(r));
        QVERIFY(!(other != roi));
        QVERIFY(!(other.getRectExt() != r));
        QVERIFY(samePolygon(other.getXformedPolygonRepresentation(), roi.getXformedPolygonRepresentation()));
        // A plain rectangle brings no vertices, so the old outline is cleared and not kept.
        other.setRectExt(QVariant(QRectF(10, 10, 50, 50)));
        QVERIFY(other.polygon().isEmpty());
        Driven<ROI_Polygon> copy;
        copy.copyFrom(&roi);
        QVERIFY(!(copy != roi));
    }

    void editorAddsVertex()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
        // The editor is on the heap because it deletes itself after the press; the QPointer turns
        // null when that happens.
        QPointer<Driven<Roi_PolygonEditor>> editor = new Driven<Roi_PolygonEditor>;
        editor->setTargetRoi(&roi);
        editor->setAction(Roi_PolygonEditor::ADD_POINT);
        editor->hover({150, 90}); // closest to the top edge at (150, 100)
        // An edge is named by its first vertex, so 0 is the edge 0 -> 1. The picked point is the
        // pointer projected onto that edge, and the new vertex goes in behind vertex 0, at index
        // 1.
        QCOMPARE(editor->pickedIndex(), 0);
        QCOMPARE(editor->pickedPoint(), QPointF(150, 100));
        editor->press({150, 90});
        QCOMPARE(roi.polygon().size(), 5);
        QVERIFY(near(roi.getXformedPolygonRepresentation()[1], QPointF(150, 100)));
        // Adding a vertex switches the region to EDITING, although startEditing() was not called.
        QCOMPARE(roi.state(), AbstractROI::EDITING);
        QVERIFY(!editor->isVisible());
        flushDeletes();
        QVERIFY(editor.isNull());
    }

    void editorAddsOnClosingEdge()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
        // This editor is on the stack, so flushDeletes() must not run while it is in scope: a
        // pending deferred delete would free an object that is not on the heap.
        Driven<Roi_PolygonEditor> editor;
        editor.setTargetRoi(&roi);
        editor.hover({90, 150});
        // Edge 3 closes the outline from vertex 3 back to vertex 0, so the new vertex is appended
        // at index 4 and not put in front of vertex 0.
        QCOMPARE(editor.pickedIndex(), 3);
        editor.press({90, 150});
        QCOMPARE(roi.polygon().size(), 5);
        QVERIFY(near(roi.getXformedPolygonRepresentation()[4], QPointF(100, 150)));
    }

    void editorRemovesVertex()
    {
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {200, 100}, {150, 200}});
        roi.startEditing();
        QPointer<Driven<Roi_PolygonEditor>> editor = new Driven<Roi_PolygonEditor>;
        editor->setTargetRoi(&roi);
        editor->setAction(Roi_PolygonEditor::REMOVE_POINT);
        editor->hover({300, 300});
        QCOMPARE(editor->pickedIndex(), -1); // beyond the 10-pixel pick radius
        editor->hover({152, 196});
        QCOMPARE(editor->pickedIndex(), 2);
        QVERIFY(editor->removalAllowed());
        editor->press({152, 196});
        // Going from three vertices to two is accepted, but it ends editing: the state drops from
        // EDITING to NORMAL.
        QCOMPARE(roi.polygon().size(), 2);
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        flushDeletes();
        QVERIFY(editor.isNull());

        // Two vertices left: nothing is removed, the editor only goes away.
        QPointer<Driven<Roi_PolygonEditor>> second = new Driven<Roi_PolygonEditor>;
        second->setTargetRoi(&roi);
        second->setAction(Roi_PolygonEditor::REMOVE_POINT);
        const QPoint v = roi.getXformedPolygonRepresentation()[0].toPoint();
        second->hover(v);
        QCOMPARE(second->pickedIndex(), 0);
        second->press(v);
        QCOMPARE(roi.polygon().size(), 2);
        flushDeletes();
        QVERIFY(second.isNull());
    }

    void editorRefusesCrossingRemoval()
    {
        // An arrow-like outline: without vertex 1 the edge 0 -> 2 would cross the edge 3 -> 4.
        Driven<ROI_Polygon> roi;
        create(roi, {{100, 100}, {300, 100}, {300, 300}, {200, 140}, {100, 300}});
        QCOMPARE(roi.state(), AbstractROI::NORMAL);
        QPointer<Driven<Roi_PolygonEditor>> editor = new Driven<Roi_PolygonEditor>;
        editor->setTargetRoi(&roi);
        editor->setAction(Roi_PolygonEditor::REMOVE_POINT);
        // Without vertex 3 the outline is a plain square, so this removal is allowed.
        editor->hover({200, 142});
        QCOMPARE(editor->pickedIndex(), 3);
        QVERIFY(editor->removalAllowed());
        editor->hover({298, 102});
        QCOMPARE(editor->pickedIndex(), 1);
        QVERIFY(!editor->removalAllowed());
        // A refused removal keeps all five vertices and still closes the editor.
        editor->press({298, 102});
        QCOMPARE(roi.polygon().size(), 5);
        flushDeletes();
        QVERIFY(editor.isNull());
    }

    void editorCancelsAndHasNoTarget()
    {
        QPointer<Driven<Roi_PolygonEditor>> editor = new Driven<Roi_PolygonEditor>;
        editor->hover({10, 10});
        // Without a target a left press does nothing, not even close the editor. Escape and the
        // right button do close it.
        editor->press({10, 10});
        QVERIFY(editor->isVisible());
        editor->key(Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        flushDeletes();
        QVERIFY(editor.isNull());
        QPointer<Driven<Roi_PolygonEditor>> right = new Driven<Roi_PolygonEditor>;
        right->press({10, 10}, Qt::RightButton);
        flushDeletes();
        QVERIFY(right.isNull());
        // The target going away first leaves the editor safe.
        auto *roi = new Driven<ROI_Polygon>;
        Driven<Roi_PolygonEditor> orphan;
        orphan.setTargetRoi(roi);
        delete roi;
        orphan.hover({10, 10});
        orphan.press({10, 10});
        QCOMPARE(orphan.targetRoi(), nullptr);
    }

    void paintsInEveryState()
    {
        Driven<ROI_Polygon> roi;
        QImage target(640, 480, QImage::Format_ARGB32);
        // Nothing is compared here: the image is never filled, so its pixels have no known start
        // value. The test covers painting with two vertices and the spline on, then finished, then
        // in editing, then with the editor on top.
        QPainter p(&target);
        roi.startCreation();
        roi.click({100, 100});
        roi.click({200, 100});
        roi.setUseSpline(true);
        roi.paint(&p);
        roi.click({200, 200});
        roi.click({200, 200}, Qt::RightButton);
        roi.paint(&p);
        roi.startEditing();
        roi.paint(&p);
        Driven<Roi_PolygonEditor> editor;
        editor.setTargetRoi(&roi);
        editor.hover({150, 95});
        editor.paint(&p);
        p.end();
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestPolygon)
#include "tst_items_polygon.moc"
