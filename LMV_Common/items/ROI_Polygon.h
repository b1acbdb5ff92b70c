#pragma once

#include "AbstractROI.h"

// Free-form region: vertices clicked one by one, finished with the right button, drawn as a polygon
// or as a spline through the vertices. Once finished the vertices are stored normalised to the
// region (centre, width, height), so it moves, resizes and rotates like the other regions; in the
// EDITING state single vertices can be dragged.
class LMV_COMMON_EXPORT ROI_Polygon : public AbstractROI
{
    Q_OBJECT
    Q_PROPERTY(QPolygonF polygon MEMBER m_polygon)
    Q_PROPERTY(bool useSpline READ useSpline WRITE setUseSpline NOTIFY roiChanged)
    Q_PROPERTY(bool closed READ closed WRITE setClosed NOTIFY roiChanged)

public:
    explicit ROI_Polygon(QQuickItem *parent = nullptr);

    const QPolygonF &polygon() const { return m_polygon; }
    QPolygonF &polygon() { return m_polygon; }
    void setPolygon(const QPolygonF &p) { m_polygon = p; }
    bool useSpline() const { return m_useSpline; }
    void setUseSpline(bool s);
    bool closed() const { return m_closed; }
    void setClosed(bool c);
    int hoveredVertex() const { return m_hoveredVertex; }
    int selectedVertex() const { return m_selectedVertex; }

    void paint(QPainter *painter) override;
    RectExt getRectExt() override;
    void setRectExt(const QVariant &rect) override;
    double computeArea() override;
    double computePerimeter() override;
    bool operator!=(const AbstractROI &other) const override;
    void copyFrom(const AbstractROI *other) override;
    bool isPointInside(const QPoint &pos) override;
    void fillMask(cv::Mat &mask, int offsetX, int offsetY, float scaleX, float scaleY) override;
    QPolygonF getCenteredPolygonRepresentation() override;

    // Whether an edge at vertex i crosses the rest of the outline.
    bool vertexCrosses(int i) const;

protected:
    void _clear() override;
    void _startCreation() override;
    void _duringCreation(const QPoint &p) override;
    void _exitCreation() override;
    void _startEditing() override;
    void _exitEditing() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;

private:
    // Stores the vertices relative to their bounding box; false (nothing changed) for an outline
    // without area to span.
    bool normalize();
    QTransform vertexTransform() const;

    bool m_useSpline = false;
    bool m_closed = true;
    int m_hoveredVertex = -1;
    int m_selectedVertex = -1;
    QPolygonF m_polygon;
};
