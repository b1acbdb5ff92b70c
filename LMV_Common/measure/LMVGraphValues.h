#pragma once

#include "lmvglobal.h"

#include <QDataStream>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QVector>

// One number per video frame at a frame rate; lmv::NullValue marks a frame without measurement.
// A value type as well as a QML object: copies (copy constructor, variants) are parentless.
class LMV_COMMON_EXPORT LMVGraphValues : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double fps READ fps WRITE setFps NOTIFY fpsChanged)
    Q_PROPERTY(double min READ min WRITE setMin NOTIFY minChanged)
    Q_PROPERTY(double max READ max WRITE setMax NOTIFY maxChanged)
    Q_PROPERTY(double length READ length NOTIFY updated)

public:
    static constexpr qint32 StreamMagic = 0x79B10A0D;
    static constexpr qint32 StreamVersion = 1;

    explicit LMVGraphValues(QObject *parent = nullptr);
    LMVGraphValues(const LMVGraphValues &other);
    LMVGraphValues &operator=(const LMVGraphValues &other);
    bool operator!=(const LMVGraphValues &other) const;
    bool operator==(const LMVGraphValues &other) const { return !(*this != other); }

    double fps() const { return m_fps; }
    void setFps(double fps);
    double min() const { return m_min; }
    void setMin(double min);
    double max() const { return m_max; }
    void setMax(double max);
    const QVector<double> *data() const { return &m_values; }

    Q_INVOKABLE double length() const;
    Q_INVOKABLE double actual_length() const;
    Q_INVOKABLE int frameFromTime(double secs) const;
    Q_INVOKABLE double timeFromFrame(int frameSeqNo) const;
    Q_INVOKABLE double valueAt(double secs) const;

    Q_INVOKABLE void append(double val);
    // Negative frames are ignored; frames beyond the end grow the series with null values.
    Q_INVOKABLE void insert(double val, int frameSeqNo);
    Q_INVOKABLE void insert(double val, double secs);
    Q_INVOKABLE bool deleteInterval(double fromSecs, double toSecs);
    Q_INVOKABLE bool deleteIntervalOpenRight(double fromSecs, double toSecs);
    Q_INVOKABLE bool restoreIntervalOpenRight(double fromSecs, double toSecs);

    Q_INVOKABLE double computeAverage(double fromSecs, double toSecs, bool includeLast = true) const;
    Q_INVOKABLE double computeStd(double fromSecs, double toSecs, bool includeLast = true) const;
    Q_INVOKABLE double computeMin(double fromSecs, double toSecs) const;
    Q_INVOKABLE double computeMax(double fromSecs, double toSecs) const;
    Q_INVOKABLE double computeMaxTime(double fromSecs, double toSecs) const;
    Q_INVOKABLE double computeArea(double fromSecs, double toSecs, double zero = 0) const;
    Q_INVOKABLE int countValidData(double fromSecs, double toSecs, bool includeLast = true) const;

    Q_INVOKABLE void clear();
    Q_INVOKABLE void resize(int numberOfValues);
    Q_INVOKABLE void resizeWithDuration(double length);
    Q_INVOKABLE int trimToEnd(int numberOfValues);
    Q_INVOKABLE int trimToEndWithDuration(double length);
    Q_INVOKABLE double getFirstValidValue() const;

    // Changes whenever values already held change (any edit but growth at the end), and differs
    // between series: what was drawn of the first values stays right while it holds.
    quint64 editStamp() const { return m_editStamp; }

    Q_INVOKABLE static double nullValue();
    Q_INVOKABLE static bool isValid(double value);

    Q_INVOKABLE void copyFrom(LMVGraphValues *other);
    // A new copy owned by the caller, with the parent of this series.
    Q_INVOKABLE LMVGraphValues *clone() const;

    friend LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const LMVGraphValues &v);
    friend LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, LMVGraphValues &v);

signals:
    void updated();
    void fpsChanged();
    void firstValueInserted(double val);
    void minChanged();
    void maxChanged();

protected:
    void recomputeMinMax();

private:
    struct Range
    {
        int first;
        int last;
        bool empty() const { return last < first; }
    };
    Range statRange(double fromSecs, double toSecs, bool includeLast) const;
    bool nullInterval(double fromSecs, double toSecs, bool openRight);
    void widen(double val);
    void edited();

    double m_fps = 25.0;
    QVector<double> m_values;
    QMap<int, double> m_deletedValues;
    double m_min;
    double m_max;
    quint64 m_editStamp;
};

LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const LMVGraphValues &v);
LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, LMVGraphValues &v);

Q_DECLARE_METATYPE(LMVGraphValues)
