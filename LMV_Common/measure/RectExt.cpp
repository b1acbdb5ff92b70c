/*
 * Compares regions of interest and streams them as a header, kind, centre, size, rotation and
 * extra values, read back in that same order.
 */
#include "RectExt.h"

#include "ValueStreams.h"

#include <cmath>

LMV_ALLOW_STREAMED_TYPE(RectExt)

RectExt::RectExt(double x, double y, double w, double h, double rot)
    : position(x, y), size(w, h), rotation(rot)
{
}

bool RectExt::operator!=(const RectExt &other) const
{
    // The angle difference is absolute and does not wrap, so rotations of 0 and 360 degrees count
    // as different.
    return type != other.type || position != other.position || size != other.size
        || std::fabs(rotation - other.rotation) > 1e-5 || values != other.values;
}

QDataStream &operator<<(QDataStream &stream, const RectExt &r)
{
    // The cast fixes the kind at 32 bits in the stream, matching the qint32 that the reader
    // extracts.
    stream << RectExt::StreamMagic << RectExt::StreamVersion << qint32(r.type) << r.position
           << r.size << r.rotation;
    lmv::writeList(stream, r.values);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, RectExt &r)
{
    if (!lmv::readHeader(stream, RectExt::StreamMagic, -1))
        return stream;
    qint32 type = 0;
    QPointF position, size;
    double rotation = 0.0;
    stream >> type >> position >> size >> rotation;
    QVariantList values;
    lmv::readList(stream, values);
    // All or nothing: a damaged stream leaves the value as it was.
    if (stream.status() != QDataStream::Ok)
        return stream;
    r.type = type;
    r.position = position;
    r.size = size;
    r.rotation = rotation;
    r.values = values;
    return stream;
}
