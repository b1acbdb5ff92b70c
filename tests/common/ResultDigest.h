#pragma once

// A 64-bit digest (FNV-1a) of measured values, exact to the bit: results recorded from one version
// of a measurement can be compared with another's without storing every value.

#include <QPointF>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <cstring>

class ResultDigest {
public:
    void addBytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash ^= p[i];
            m_hash *= 1099511628211ull;
        }
    }
    void add(double v) { addBytes(&v, sizeof v); }
    void add(float v) { addBytes(&v, sizeof v); }
    void add(int v) { addBytes(&v, sizeof v); }
    void add(bool v) { add(int(v)); }
    void add(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        add(int(utf8.size()));
        addBytes(utf8.constData(), size_t(utf8.size()));
    }
    // Maps in key order, lists with their length; the value's type is part of the digest.
    void add(const QVariant& v)
    {
        add(int(v.userType()));
        switch (int(v.userType())) {
        case QMetaType::Double: add(v.toDouble()); break;
        case QMetaType::Float: add(v.toFloat()); break;
        case QMetaType::Int: add(v.toInt()); break;
        case QMetaType::Bool: add(v.toBool()); break;
        case QMetaType::QString: add(v.toString()); break;
        case QMetaType::QPointF: add(v.toPointF().x()); add(v.toPointF().y()); break;
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            add(int(list.size()));
            for (const QVariant& item : list)
                add(item);
            break;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = v.toMap();
            add(int(map.size()));
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                add(it.key());
                add(it.value());
            }
            break;
        }
        default: add(v.toString()); break;
        }
    }
    quint64 value() const { return m_hash; }
    QString hex() const { return QStringLiteral("0x%1").arg(m_hash, 16, 16, QLatin1Char('0')); }

private:
    quint64 m_hash = 14695981039346656037ull;
};
