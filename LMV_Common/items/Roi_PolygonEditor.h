#pragma once

#include "lmvglobal.h"

#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>

class ROI_Polygon;

// A short-lived overlay that adds one vertex to a polygon region (on the outline, where the pointer
// is closest) or removes one, then deletes itself.
class LMV_COMMON_EXPORT Roi_PolygonEditor : public QQuickPaintedItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(ROI_Polygon *targetRoi READ targetRoi WRITE setTargetRoi)
    Q_PROPERTY(ActionType action READ action WRITE setAction)

public:
    enum ActionType { ADD_POINT = 0, REMOVE_POINT = 1 };
    Q_ENUM(ActionType)

    explicit Roi_PolygonEditor(QQuickItem *parent = nullptr);
    ~Roi_PolygonEditor() override;

    ROI_Polygon *targetRoi() const { return m_targetRoi; }
    void setTargetRoi(ROI_Polygon *roi) { m_targetRoi = roi; }
    ActionType action() const { return m_action; }
    void setAction(ActionType a) { m_action = a; }
    int pickedIndex() const { return m_pickedIndex; }
    QPointF pickedPoint() const { return m_pickedPoint; }
    bool removalAllowed() const { return m_removalAllowed; }

    Q_INVOKABLE void updateVisualization();
    void paint(QPainter *painter) override;

protected:
    void hoverMoveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _exitEditing();

    ActionType m_action = ADD_POINT;
    QPointer<ROI_Polygon> m_targetRoi; // not owned; may go away first
    bool m_removalAllowed = true;
    int m_pickedIndex = -1;
    QPointF m_pickedPoint;
};
