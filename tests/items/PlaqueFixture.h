#pragma once

// A traced vessel on a plaque canvas, made the way the carotid screens make it: two straight
// horizontal borders (border 0 at y = 140 above, border 1 at y = 340 below, x from 40 to 600) and
// plaques loaded from records whose ends lie on their border. Images are generated.

#include "CanvasManager.h"
#include "ConstrainedSpline.h"
#include "ElementSpline.h"
#include "GeometryUtils.h"

#include <QImage>
#include <QVector2D>

namespace plaquefixture {

inline QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

constexpr double Left = 40, Right = 600, Top = 140, Bottom = 340, Middle = 240;

inline ElementSpline *addBorder(CanvasManager &canvas, const QString &name, const QPolygonF &knots)
{
    auto *border = qobject_cast<ElementSpline *>(canvas.createSpline());
    border->setName(name);
    border->setPolygon(knots);
    canvas.deselectAll();
    return border;
}

inline void addBorders(CanvasManager &canvas, ElementSpline *&border0, ElementSpline *&border1)
{
    border0 = addBorder(canvas, QStringLiteral("border_0"), poly({QPointF(Left, Top), QPointF(Right, Top)}));
    border1 = addBorder(canvas, QStringLiteral("border_1"),
                        poly({QPointF(Left, Bottom), QPointF(Right, Bottom)}));
}

// Arc position of a point along a border.
inline float arcOf(const ElementSpline *border, const QPointF &p)
{
    QPointF closest;
    int segment = -1;
    return GeometryUtils::getClosestPoint(QVector2D(p), true, false, border->knots(), closest, segment);
}

// A plaque whose first and last knots lie on the given border.
inline ConstrainedSpline *addPlaque(CanvasManager &canvas, ElementSpline *border0, ElementSpline *border1,
                                    ElementSpline *reference, const QString &name, const QPolygonF &knots)
{
    PlaqueData data;
    data.borderName = reference->name();
    data.knots = knots;
    data.startPos = arcOf(reference, knots.first());
    data.endPos = arcOf(reference, knots.last());
    auto *plaque = qobject_cast<ConstrainedSpline *>(canvas.loadConstrainedSpline(border0, border1, data));
    plaque->setName(name);
    canvas.deselectAll();
    return plaque;
}

// A plaque on border 1 rising to the middle of the lumen at x = 320, where a sampling line of the
// centre line falls (40 + 50 * 560 / 100).
inline QPolygonF halvingPlaqueKnots()
{
    return poly({QPointF(220, Bottom), QPointF(320, Middle), QPointF(420, Bottom)});
}

// Grey levels 80 on even and 160 on odd columns; optionally a dark lumen stripe along the centre
// line (rows 236-239, grey 20) and a bright adventitia stripe above border 0 (rows 125-135, 220).
inline QImage stripedImage(bool withLumenAndWall)
{
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int g = (x % 2) ? 160 : 80;
            if (withLumenAndWall && y >= 236 && y <= 239)
                g = 20;
            if (withLumenAndWall && y >= 125 && y <= 135)
                g = 220;
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

} // namespace plaquefixture
