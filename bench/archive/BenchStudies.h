#pragma once

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QVector>

class FakeModule;
class StudyEntity;

// What the study folder benches share: a study made in the bench's archive, the module's
// asynchronous work waited for, one export and import timed, and the median of a few runs.

// A saved study of the fake module with `documents` documents (750 samples each, on the study's one
// media file) and `mediaBytes` random bytes in that file. The caller owns it.
StudyEntity *makeBenchStudy(int documents, qint64 mediaBytes, int patient, int institute, int creator);

// One export into `folder` (made anew) and one import of it beside the study, in ms; -1 when
// either failed or the copy lacks documents.
// The imported copy is removed again.
double exportImportMs(FakeModule &module, StudyEntity *study, const QString &folder);

// The middle value of the timings (-1, not measured, when there are none).
double median(QVector<double> times);

// Runs the event loop until `module` emits `signal`; false after two minutes without it.
template <typename Module, typename Signal>
bool waitFor(Module &module, Signal signal)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(&module, signal, &loop, [&loop] { loop.exit(0); });
    timeout.start(120000);
    return loop.exec() == 0;
}
