#pragma once

#include "lmvglobal.h"

#include <QDataStream>
#include <QMetaType>
#include <QPointF>
#include <QVariantList>

// The value form of a region of interest: kind, centre, size, rotation and extra values (the
// polygon's vertices, normalised to the region). Documents store it inside variants.
class LMV_COMMON_EXPORT RectExt
{
    Q_GADGET
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(QPointF position MEMBER position)
    Q_PROPERTY(QPointF size MEMBER size)
    Q_PROPERTY(double rotation MEMBER rotation)
    Q_PROPERTY(QVariantList values MEMBER values)

public:
    static constexpr qint32 StreamMagic = 123456789;
    static constexpr qint32 StreamVersion = 1;

    RectExt() = default;
    RectExt(double x, double y, double w, double h, double rotation);
    RectExt(const RectExt &other) = default;
    RectExt &operator=(const RectExt &other) = default;
    ~RectExt() = default;

    bool operator!=(const RectExt &other) const;
    bool operator==(const RectExt &other) const { return !(*this != other); }

    int type = 0;          // 0 rectangle, 1 ellipse, 2 polygon
    QPointF position;      // centre, item pixels
    QPointF size;          // x = width, y = height
    double rotation = 0.0; // degrees, clockwise on screen, about the centre
    QVariantList values;
};

LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const RectExt &r);
// Any version with the right magic is read with the same layout.
LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, RectExt &r);

Q_DECLARE_METATYPE(RectExt)
