#include "LMVStream.h"

namespace storage {
void prepareStream(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_5_12);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}
} // namespace storage
