/*
 * Holds a region as centre and size and derives the top-left corner when asked, so a move changes
 * one member and keeps the size. Moves and resets are counted in public fields, and a reset leaves
 * the count of moves alone.
 */
#pragma once

#include <QObject>
#include <QPointF>

// Stands in for the QML rectangle ROI item: the calls the measurement makes on it.
class FakeRoiItem : public QObject
{
    Q_OBJECT
public:
    FakeRoiItem(QPointF centre, double width, double height)
        : m_centre(centre), m_width(width), m_height(height)
    {
    }
    QPointF roiPosition() const { return m_centre; }
    QPointF topLeft() const { return m_centre - QPointF(m_width / 2, m_height / 2); }
    double roiWidth() const { return m_width; }
    double roiHeight() const { return m_height; }
    void setRoiPosition(const QPointF& centre)
    {
        m_centre = centre;
        ++moves;
    }
    void reset()
    {
        m_centre = QPointF();
        m_width = m_height = 0;
        ++resets;
    }
    int moves = 0;
    int resets = 0;

private:
    QPointF m_centre;
    double m_width;
    double m_height;
};
