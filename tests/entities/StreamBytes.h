#pragma once

// Builds expected stream bytes by hand, field by field, in the archive's stream format (Qt 5.12
// data stream: big-endian, variants as type id, null flag and value). Tests compare what the
// classes write against these bytes, so a change of version, byte order or property order shows.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtEndian>
#include <cstring>
#include <limits>

class Bytes
{
public:
    QByteArray data;

    Bytes &u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToBigEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes &i64(qint64 v)
    {
        char b[8];
        qToBigEndian(v, b);
        data.append(b, 8);
        return *this;
    }
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        return i64(qint64(bits));
    }
    Bytes &bytes(const QByteArray &b)
    {
        data.append(b);
        return *this;
    }
    Bytes &str(const QString &s)
    {
        if (s.isNull())
            return u32(0xFFFFFFFFu);
        u32(quint32(s.size() * 2));
        for (QChar c : s) {
            u8(quint8(c.unicode() >> 8));
            u8(quint8(c.unicode() & 0xFF));
        }
        return *this;
    }
    // A variant's head: type id and null flag.
    Bytes &header(quint32 type) { return u32(type).u8(0); }

    // Variants of the property types the entities use.
    Bytes &vString(const QString &s) { return header(10).str(s); }
    Bytes &vInt(qint32 v) { return header(2).u32(quint32(v)); }
    Bytes &vUInt(quint32 v) { return header(3).u32(v); }
    Bytes &vBool(bool v) { return header(1).u8(v ? 1 : 0); }
    Bytes &vDate(const QDate &d)
    {
        return header(14).i64(d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min());
    }
    Bytes &vUtc(const QDateTime &dt)
    {
        header(16).i64(dt.date().toJulianDay()).u32(quint32(dt.time().msecsSinceStartOfDay()));
        return u8(1); // Qt::UTC
    }
};
