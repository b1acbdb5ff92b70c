#pragma once

#include "GraphicalElement.h"

#include <QPoint>
#include <QPolygonF>
#include <QVector2D>
#include <vector>

// A free curve on the plaque canvas: an interpolating spline through knots placed with the mouse
// (left clicks add knots, a right click adds the last one and ends creation) and dragged later.
class LMV_COMMON_EXPORT ElementSpline : public GraphicalElement
{
    Q_OBJECT

public:
    explicit ElementSpline(QQuickItem *parent = nullptr);

    // Appends the points without any signal.
    Q_INVOKABLE void addPoint(QPolygonF p);
    Q_INVOKABLE QPolygonF polygon() const { return m_knots; }
    // Replaces the knots and returns the element to NORMAL.
    Q_INVOKABLE void setPolygon(QPolygonF poly);

    const QPolygonF &knots() const { return m_knots; }
    const std::vector<QPointF> &controlPoints() const { return m_cps; }
    bool isSpline() const { return m_spline; }
    bool isClosed() const { return m_closed; }
    int hoveredKnot() const { return m_hoveredKnot; }
    int draggedKnot() const { return m_draggedKnot; }

    // Length of the curve (of the knots' polyline without the spline flag).
    double curveLength() const;
    // Nearest crossing of the line p + t*d with the curve, sampled about every step pixels.
    bool intersectsLine(const QPointF &p, const QVector2D &d, double &t, double step) const;
    // The curve as a dense polyline (empty with fewer than two knots).
    QVector<QPointF> discretized() const;

    void debugPrint() override;
    bool isNear(const QPoint &pos) override;
    virtual bool acceptEdit(QMouseEvent *event);
    virtual bool isValidPosition(const QPointF &pos);

    void paint(QPainter *painter) override;

public slots:
    void computeCPs();

signals:
    void splineChanged();
    void editingDone();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;

    // Control points of the open layout for the current knots, even if the stored ones are stale.
    const std::vector<QPointF> &openControlPoints(std::vector<QPointF> &scratch) const;

    QPolygonF m_knots;
    std::vector<QPointF> m_cps;
    int m_hoveredKnot = -1;
    int m_draggedKnot = -1;
    bool m_spline = true;
    bool m_closed = false;
    QPoint m_lastPointer;
};
