// Figures of the user-interface benchmark. Each source file of this folder adds its group of
// figures with LMV_UI_BENCH; main runs the groups in order and prints the summary lines
// (BenchReport.h): a figure whose value is below zero, not a number or infinite was not measured,
// and fails the run. A short run ("--short", or LMV_BENCH_SHORT set) gives each group small inputs
// and few repetitions (bench::pick).
#pragma once

#include "BenchReport.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

struct UiFigure {
    QString name;   // printed as "name: value unit"
    double value = 0;
    QString unit;
    bool hasTarget = false;
    bool met = true; // only read when hasTarget
    QString target = QString(); // printed beside the value when set, e.g. "< 150 ms"
    // A difference (memory given back, time saved), which may fall below zero: only a value that is
    // not a number or infinite is not measured (see uiDifference).
    bool signedValue = false;
};

// The figure as a difference that may fall below zero; NaN when it could not be measured.
inline UiFigure uiDifference(UiFigure figure)
{
    figure.signedValue = true;
    return figure;
}

using UiBenchFunction = QList<UiFigure> (*)();

struct UiBenchRegistrar {
    UiBenchRegistrar(int order, const char *group, UiBenchFunction function);
};

#define LMV_UI_BENCH_CAT2(a, b) a##b
#define LMV_UI_BENCH_CAT(a, b) LMV_UI_BENCH_CAT2(a, b)
// Defines a group of figures; groups run by ascending order, then by name.
#define LMV_UI_BENCH(order, group)                                                              \
    static QList<UiFigure> LMV_UI_BENCH_CAT(uiBench_, __LINE__)();                              \
    static UiBenchRegistrar LMV_UI_BENCH_CAT(uiBenchRegistrar_, __LINE__)(                      \
        order, group, &LMV_UI_BENCH_CAT(uiBench_, __LINE__));                                    \
    static QList<UiFigure> LMV_UI_BENCH_CAT(uiBench_, __LINE__)()

// Runs an event loop, as the program's own, until `done` holds, looking again every `pollMs`; false
// after `timeoutMs`. What a screen left for later (deferred deletions) goes there as in the
// program, not as from a bare processEvents().
bool uiBenchWaitFor(const std::function<bool()> &done, int timeoutMs, int pollMs = 10);
// The environment of a child run of this benchmark as a new user would start the program: its data,
// settings and caches in `folders`, `childVariable` set so that the child runs the group's own
// part, offscreen unless a platform was chosen.
QProcessEnvironment uiBenchNewUserEnvironment(const QTemporaryDir &folders, const char *childVariable);
// Whether this run draws with the program's own scene graph ("--program-scene-graph" on the command
// line, or LMV_BENCH_SCENE_GRAPH=program, which child runs inherit) instead of the software one.
bool uiBenchProgramSceneGraph();
// A child's platform and scene graph, the same as this run's: offscreen (without the display)
// unless the caller chose a platform; the software scene graph unless the program's own was asked
// for.
void uiBenchChildGraphics(QProcessEnvironment &env);
// Median of a list of timings (the list is copied).
double uiBenchMedian(QList<double> values);
// Processor time of the calling thread in milliseconds: its own work, whatever else the machine runs.
double uiBenchThreadCpuMs();

// The longest wait between two turns of a timer asking for one every 2 ms, while it runs, and the
// GUI thread's processor time in the longest of those waits by that measure (its own work, less
// shaken by a loaded machine than the wall-clock wait).
class TurnWatch : public QObject
{
public:
    TurnWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { note(); });
    }
    void start()
    {
        m_longest = 0;
        m_longestCpu = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = uiBenchThreadCpuMs();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        note();
        return m_longest;
    }
    double longestCpu() const { return m_longestCpu; }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = uiBenchThreadCpuMs();
        m_longest = qMax(m_longest, (now - m_last) / 1e6);
        m_longestCpu = qMax(m_longestCpu, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastCpu = 0;
    double m_longest = 0;
    double m_longestCpu = 0;
};
