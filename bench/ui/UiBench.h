// Figures of the user-interface benchmark. Each source file of this folder adds its group of
// figures with LMV_UI_BENCH; main runs the groups in order and prints the summary lines
// (BenchReport.h): a figure whose value is below zero, not a number or infinite was not measured,
// and fails the run. A short run ("--short", or LMV_BENCH_SHORT set) gives each group small inputs
// and few repetitions (bench::pick).
#pragma once

#include "BenchReport.h"

#include <QList>
#include <QString>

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

// Median of a list of timings (the list is copied).
double uiBenchMedian(QList<double> values);
// Processor time of the calling thread in milliseconds: its own work, whatever else the machine runs.
double uiBenchThreadCpuMs();
