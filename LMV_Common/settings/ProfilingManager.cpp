/*
 * Times work in nanoseconds along two independent paths that share one clock, read through now().
 * A start and an end call bracket a span, which is folded into the count, total, minimum and
 * maximum; each getDeltaTime() call closes a lap, opens the next and adds to a short history. The
 * console methods print the stored figures. The instance made by init() is reached through
 * profilingManager() and, given a context, from QML.
 */
#include "ProfilingManager.h"

#include <QDebug>
#include <QLocale>
#include <QQmlContext>
#include <chrono>

namespace {
ProfilingManager *instance = nullptr;

QString localeNumber(qint64 value)
{
    return QLocale().toString(value);
}
} // namespace

ProfilingManager::ProfilingManager(QObject *parent, Clock clock)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    // The first lap counts from construction, so getDeltaTime() works without an earlier
    // clearDeltaTime().
    m_deltaReference = now();
}

ProfilingManager::~ProfilingManager()
{
    // A parent may delete the shared object before uninit() runs; clearing the pointer keeps that
    // later delete harmless.
    if (instance == this)
        instance = nullptr;
}

void ProfilingManager::init(QObject *parent, QQmlContext *context)
{
    if (!instance)
        instance = new ProfilingManager(parent);
    if (context)
        context->setContextProperty(QStringLiteral("profilingManager"), instance);
}

void ProfilingManager::uninit()
{
    delete instance;
    instance = nullptr;
}

ProfilingManager *profilingManager()
{
    return instance;
}

qint64 ProfilingManager::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ProfilingManager::setStartProfileTime()
{
    m_startTime = now();
}

// Needs setStartProfileTime() first: with the start still 0, the span would be the whole clock
// reading. Spans of 5, 3 and 8 give total 16, minimum 3, maximum 8 and, by integer division, mean
// 5.
void ProfilingManager::setEndProfileTime()
{
    ++m_profileCount;
    m_endTime = now();
    const qint64 span = m_endTime - m_startTime;
    m_totalProfileTime += span;
    m_lastProfileTime = span;
    if (span < m_minProfileTime)
        m_minProfileTime = span;
    if (span > m_maxProfileTime)
        m_maxProfileTime = span;
}

// The start time is kept, so a span already running can still be ended and becomes the first of
// the new series.
void ProfilingManager::clearProfileTime()
{
    m_lastProfileTime = 0;
    m_totalProfileTime = 0;
    m_profileCount = 0;
    m_minProfileTime = kNoMinimum;
    m_maxProfileTime = 0;
}

qint64 ProfilingManager::getMeanProfileTime() const
{
    return m_profileCount == 0 ? 0 : m_totalProfileTime / m_profileCount;
}

void ProfilingManager::consoleProfileTime() const
{
    qDebug("time[ns]: %s  mean[ns]: %s  min[ns]: %s  max[ns]: %s  n: %s", qPrintable(localeNumber(m_lastProfileTime)),
           qPrintable(localeNumber(getMeanProfileTime())), qPrintable(localeNumber(m_minProfileTime)),
           qPrintable(localeNumber(m_maxProfileTime)), qPrintable(localeNumber(m_profileCount)));
}

void ProfilingManager::clearDeltaTime()
{
    m_deltaReference = now();
}

qint64 ProfilingManager::getDeltaTime()
{
    // One reading ends this lap and starts the next, so no time is lost between them: a reference
    // of 100 and readings of 130 and 180 give laps of 30 and 50.
    const qint64 current = now();
    const qint64 lap = current - m_deltaReference;
    m_deltaReference = current;
    m_deltaHistory.append(lap);
    while (m_deltaHistory.size() > kDeltaHistorySize)
        m_deltaHistory.removeFirst();
    return lap;
}

void ProfilingManager::clearDeltaTimeHistory()
{
    m_deltaHistory.clear();
}

QString ProfilingManager::newestLapText() const
{
    // No lap measured yet: say so rather than print a made-up number.
    return m_deltaHistory.isEmpty() ? QStringLiteral("none") : localeNumber(m_deltaHistory.last());
}

void ProfilingManager::consoleDeltaTime() const
{
    qDebug("delta[ns]: %s", qPrintable(newestLapText()));
}

void ProfilingManager::consoleDeltaTime(const QString &prefix) const
{
    qDebug("%s delta[ns]: %s", qPrintable(prefix), qPrintable(newestLapText()));
}

// Prints the oldest lap as delta0, then empties the history, so each lap is listed once.
void ProfilingManager::consoleDeltaTimeHistory()
{
    for (int i = 0; i < m_deltaHistory.size(); ++i)
        qDebug("delta%d[ns]: %s", i, qPrintable(localeNumber(m_deltaHistory.at(i))));
    m_deltaHistory.clear();
}

// The argument is both the array index and part of the names, so they cannot drift apart. The
// signal goes out on every call, even when the value is unchanged.
#define LMV_PROFILE_DATA_SETTER(n)                                                                   \
    void ProfilingManager::setProfileData##n(double value)                                           \
    {                                                                                                \
        m_profileData[n] = value;                                                                    \
        emit profileData##n##Changed();                                                              \
    }
LMV_PROFILE_DATA_SETTER(0)
LMV_PROFILE_DATA_SETTER(1)
LMV_PROFILE_DATA_SETTER(2)
LMV_PROFILE_DATA_SETTER(3)
LMV_PROFILE_DATA_SETTER(4)
#undef LMV_PROFILE_DATA_SETTER
