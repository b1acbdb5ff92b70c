/*
 * Compares plaque values and moves them through a QDataStream as a magic number, a version and
 * then the fields in one fixed order, which writer and reader must share field for field.
 */
#include "PlaqueData.h"

#include "ValueStreams.h"

#include <cmath>

LMV_ALLOW_STREAMED_TYPE(PlaqueData)

PlaqueData::PlaqueData() = default;
PlaqueData::PlaqueData(const PlaqueData &other) = default;
PlaqueData &PlaqueData::operator=(const PlaqueData &other) = default;
PlaqueData::~PlaqueData() = default;

bool PlaqueData::operator==(const PlaqueData &other) const
{
    // The tolerance covers the two positions only: startPos 10.0 and 10.0005 match, while a knot
    // moved by 0.0005 makes the values differ.
    return std::fabs(startPos - other.startPos) <= 0.001f && std::fabs(endPos - other.endPos) <= 0.001f
        && knots == other.knots && borderName == other.borderName;
}

QDataStream &operator<<(QDataStream &stream, const PlaqueData &p)
{
    // Floats go through the stream's float operator: 8 bytes at the streams' double precision.
    stream << PlaqueData::StreamMagic << PlaqueData::StreamVersion << p.startPos << p.endPos;
    // The list sits between the positions and the name, so a change in its layout shifts all that
    // follows.
    lmv::writeList(stream, p.knots);
    stream << p.borderName << p.area << p.perimeter << p.mean << p.stddev << p.skewness
           << p.kurtosis << p.stenosi << p.stenosi_circ;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, PlaqueData &p)
{
    if (!lmv::readHeader(stream, PlaqueData::StreamMagic, -1))
        return stream;
    PlaqueData read;
    stream >> read.startPos >> read.endPos;
    lmv::readList(stream, read.knots);
    stream >> read.borderName >> read.area >> read.perimeter >> read.mean >> read.stddev
        >> read.skewness >> read.kurtosis >> read.stenosi >> read.stenosi_circ;
    // All or nothing: a damaged stream leaves the value as it was.
    if (stream.status() == QDataStream::Ok)
        p = read;
    return stream;
}
