#pragma once

#include "lmvglobal.h"

#include <QDataStream>
#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <QVariantList>

// One value of any kind per video frame at a frame rate; an invalid QVariant marks an empty frame.
// A value type as well as a QML object: copies (copy constructor, variants) are parentless.
class LMV_COMMON_EXPORT TimedList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double fps READ fps WRITE setFps NOTIFY fpsChanged)

public:
    static constexpr qint32 StreamMagic = 0x43BFE8FC;
    static constexpr qint32 StreamVersion = 1;

    explicit TimedList(QObject *parent = nullptr);
    TimedList(const TimedList &other);
    TimedList &operator=(const TimedList &other);
    bool operator!=(const TimedList &other) const;
    bool operator==(const TimedList &other) const { return !(*this != other); }

    double fps() const { return m_fps; }
    void setFps(double fps);
    // The values as they were given (lists of points are kept packed inside).
    QVariantList list() const;

    Q_INVOKABLE double length() const;
    Q_INVOKABLE double actual_length() const;
    Q_INVOKABLE int listSize() const;
    Q_INVOKABLE int frameFromTime(double secs) const;
    Q_INVOKABLE double timeFromFrame(int seqNo) const;
    // The null value for an index outside the list.
    Q_INVOKABLE QVariant at(int i) const;
    // The number every entry that is a map holds under `key` (a calibration line's "value"),
    // within `tolerance` of the first one; `otherwise` when two differ more or none holds it. A
    // long list read at once, without making each entry a script object.
    Q_INVOKABLE double commonField(const QString &key, double tolerance, double otherwise) const;
    Q_INVOKABLE void append(const QVariant &val);
    // Negative indices are ignored; indices beyond the end grow the list with null values.
    Q_INVOKABLE void insert(const QVariant &val, int seqNo);
    Q_INVOKABLE void insert(const QVariant &val, double secs);
    Q_INVOKABLE void resize(int numberOfValues);
    Q_INVOKABLE void resizeWithDuration(double length);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void copyFrom(const TimedList *other);
    Q_INVOKABLE static QVariant nullValue();
    Q_INVOKABLE static bool isValid(const QVariant &value);

    friend LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const TimedList &v);
    friend LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, TimedList &v);

signals:
    void fpsChanged();

private:
    double m_fps = 25.0;
    QVariantList m_list;
};

LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const TimedList &v);
LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, TimedList &v);

Q_DECLARE_METATYPE(TimedList)
