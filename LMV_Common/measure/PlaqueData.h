#pragma once

#include "lmvglobal.h"

#include <QDataStream>
#include <QMetaType>
#include <QPolygonF>
#include <QString>

// One traced plaque as plaque documents store it: where it stands on its reference border, its
// knots, the border's name and the results of the last computation.
class LMV_COMMON_EXPORT PlaqueData
{
public:
    static constexpr qint32 StreamMagic = 123457089;
    static constexpr qint32 StreamVersion = 1;

    PlaqueData();
    PlaqueData(const PlaqueData &other);
    PlaqueData &operator=(const PlaqueData &other);
    ~PlaqueData();

    // Same place and shape (positions within 0.001); the results are not compared.
    bool operator==(const PlaqueData &other) const;
    bool operator!=(const PlaqueData &other) const { return !(*this == other); }

    float startPos = 0.0f; // arc length along the reference border of the first knot
    float endPos = 0.0f;   // arc length along the reference border of the last knot
    QPolygonF knots;
    QString borderName;    // "border_0" or "border_1"; empty when the plaque had no border
    double area = 0.0;
    double perimeter = 0.0;
    double mean = 0.0;
    double stddev = 0.0;
    double skewness = 0.0;
    double kurtosis = 0.0;
    double stenosi = 0.0;
    double stenosi_circ = 0.0;
};

LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const PlaqueData &p);
// A wrong magic marks the stream corrupt and leaves the value as it was; the version is not checked.
LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, PlaqueData &p);

Q_DECLARE_METATYPE(PlaqueData)
