/*
 * Declares a nanosecond stopwatch for C++ and QML: the start/end and lap methods update plain
 * members, and the inline getters return them without reading the clock. Each published number
 * pairs a property with its own change signal, so QML bindings follow the setters. The shared
 * object exists only between init() and uninit().
 */
#pragma once

#include "lmvglobal.h"
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <limits>

class QQmlContext;

// Stopwatch for processing times in nanoseconds ("profilingManager" in QML): a start/stop timer
// with count, total, last, minimum and maximum, a lap timer keeping the last 10 laps, and five
// numbers the processing publishes for an on-screen display. No locking: used by the one thread
// that runs the measured work.
class LMV_COMMON_EXPORT ProfilingManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double profileData0 READ profileData0 NOTIFY profileData0Changed)
    Q_PROPERTY(double profileData1 READ profileData1 NOTIFY profileData1Changed)
    Q_PROPERTY(double profileData2 READ profileData2 NOTIFY profileData2Changed)
    Q_PROPERTY(double profileData3 READ profileData3 NOTIFY profileData3Changed)
    Q_PROPERTY(double profileData4 READ profileData4 NOTIFY profileData4Changed)

public:
    // Nanoseconds of a monotonic clock; the platform's steady clock unless one is given.
    using Clock = std::function<qint64()>;
    // The largest qint64, so the first ordinary span replaces it; getMinProfileTime() returns it
    // while nothing has been measured.
    static constexpr qint64 kNoMinimum = std::numeric_limits<qint64>::max();
    static constexpr int kDeltaHistorySize = 10;

    // Public and with a replaceable clock, so separate stopwatches can run on chosen readings;
    // they do not become the shared instance.
    explicit ProfilingManager(QObject *parent = nullptr, Clock clock = Clock());
    ~ProfilingManager() override;

    // Creates the shared object only when there is none; otherwise the parent is ignored, but a
    // given context still receives the property.
    static void init(QObject *parent, QQmlContext *context);
    static void uninit();

    Q_INVOKABLE void setStartProfileTime();
    Q_INVOKABLE void setEndProfileTime();
    Q_INVOKABLE void clearProfileTime();
    Q_INVOKABLE qint64 getProfileTime() const { return m_lastProfileTime; }
    Q_INVOKABLE qint64 getMeanProfileTime() const;
    Q_INVOKABLE qint64 getMinProfileTime() const { return m_minProfileTime; }
    Q_INVOKABLE qint64 getMaxProfileTime() const { return m_maxProfileTime; }
    Q_INVOKABLE void consoleProfileTime() const;

    Q_INVOKABLE void clearDeltaTime();
    // Not a plain getter: each call moves the lap reference and adds to the history.
    Q_INVOKABLE qint64 getDeltaTime();
    Q_INVOKABLE void clearDeltaTimeHistory();
    Q_INVOKABLE void consoleDeltaTime() const;
    Q_INVOKABLE void consoleDeltaTime(const QString &prefix) const;
    Q_INVOKABLE void consoleDeltaTimeHistory();
    // Oldest lap first, at most kDeltaHistorySize entries.
    QList<qint64> deltaTimeHistory() const { return m_deltaHistory; }
    qint64 profileCount() const { return m_profileCount; }

    double profileData0() const { return m_profileData[0]; }
    double profileData1() const { return m_profileData[1]; }
    double profileData2() const { return m_profileData[2]; }
    double profileData3() const { return m_profileData[3]; }
    double profileData4() const { return m_profileData[4]; }
    void setProfileData0(double value);
    void setProfileData1(double value);
    void setProfileData2(double value);
    void setProfileData3(double value);
    void setProfileData4(double value);

signals:
    void profileData0Changed();
    void profileData1Changed();
    void profileData2Changed();
    void profileData3Changed();
    void profileData4Changed();

private:
    qint64 now() const;
    QString newestLapText() const;

    // Empty when no clock was given; now() then reads the steady clock.
    Clock m_clock;
    qint64 m_startTime = 0;
    qint64 m_endTime = 0;
    // The moment the next lap counts from, set by the constructor, clearDeltaTime() and
    // getDeltaTime().
    qint64 m_deltaReference = 0;
    qint64 m_lastProfileTime = 0;
    qint64 m_totalProfileTime = 0;
    qint64 m_profileCount = 0;
    qint64 m_minProfileTime = kNoMinimum;
    qint64 m_maxProfileTime = 0;
    QList<qint64> m_deltaHistory;
    double m_profileData[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

// Null before init() and again after uninit().
LMV_COMMON_EXPORT ProfilingManager *profilingManager();
