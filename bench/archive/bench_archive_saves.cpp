// A document saved as the analysis screens save it (DocumentSaver: data file, rows and commit on a
// worker), timed by the longest turn of the event loop from Save to the outcome. Another program
// holding lmv4.db is a process of its own (this program started again with "--hold-archive"); the
// slow disk is the whole process under an LD_PRELOAD shim that adds 50 ms to every fsync and
// fdatasync, SQLite's included.
#include "bench_archive_saves.h"

#include "BenchReport.h"
#include "BenchStudies.h"
#include "DocumentSaver.h"
#include "FakeArchive.h"
#include "FakeDocument.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "StudyEntity.h"
#include "StudyFile.h"
#include "LMVFileCopy.h"
#include "Patient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <memory>

namespace {

const int kHoldMs = bench::pick(15000, 2500);
constexpr double kLockTargetMs = 100;
constexpr int kSlowSyncMs = 50;
constexpr double kSlowSyncTargetMs = 250;
// A registry edit that meets another program's lock is refused within this.
constexpr double kRegistryTargetMs = 250;

struct SaveTimes
{
    double longestTurnMs = -1;
    double outcomeMs = -1;
    bool ok = false;
    QString reason;
};

// One save of a new document of about 4 MB into a study of its own. A screen's whole Save
// (`screen`) is timed from the moment the screen starts it: the document measured on a recording
// whose file the study does not hold yet, so that the study's rows are stored first.
SaveTimes timeSave(int creator, const std::function<void()> &beforeSave = {}, bool screen = false)
{
    SaveTimes times;
    std::unique_ptr<StudyEntity> study(makeBenchStudy(0, 1024, -1, -1, creator));
    if (!study)
        return times;
    auto *doc = new FakeDocument(nullptr, -1, -1, creator);
    QVariantList samples;
    for (int i = 0; i < 500000; ++i)
        samples << double(i);
    doc->setSamples(samples);
    StudyFile *recording = screen ? study->addStudyFile(QStringLiteral("recording.avi")) : nullptr;
    study->addDocument(doc);
    if (recording)
        doc->addFile(recording);
    DocumentSaver saver;
    bool ended = false;
    QObject::connect(&saver, &DocumentSaver::ended, [&](QObject *, bool ok, const QString &reason) {
        ended = true;
        times.ok = ok;
        times.reason = reason;
    });
    if (beforeSave)
        beforeSave();
    QElapsedTimer all, turn;
    all.start();
    turn.start();
    if (!saver.save(doc, {}))
        return times;
    double longest = turn.nsecsElapsed() / 1e6;
    while (!ended && all.elapsed() < 60000) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    if (ended) {
        times.longestTurnMs = longest;
        times.outcomeMs = all.nsecsElapsed() / 1e6;
    }
    study->remove();
    return times;
}

} // namespace

int holdArchive(const QStringList &arguments)
{
    // --hold-archive <write|read> <ms> <database>
    const int at = arguments.indexOf(QStringLiteral("--hold-archive"));
    if (at < 0 || arguments.size() < at + 4)
        return 2;
    const bool write = arguments.at(at + 1) == QLatin1String("write");
    const int ms = arguments.at(at + 2).toInt();
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(arguments.at(at + 3));
        if (!holder.open())
            return 3;
        QSqlQuery lock(holder);
        const bool held = write ? lock.exec(QStringLiteral("BEGIN IMMEDIATE"))
                                : lock.exec(QStringLiteral("BEGIN")) && lock.exec(QStringLiteral("SELECT COUNT(*) FROM documents")) && lock.next();
        if (!held)
            return 4;
        std::printf("held\n");
        std::fflush(stdout);
        QThread::msleep(ms);
        lock.finish();
        lock.exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    return 0;
}

namespace {

// Set on the worker once a save's transaction is open (its rows written, its syncs and commit
// to come).
std::atomic<bool> workerInTransaction{false};

void noteWorkerStep(const char *step)
{
    if (std::strcmp(step, "document: place data") == 0) {
        workerInTransaction = true;
        // The window's write comes in while the transaction is open: it waits for the commit.
        QThread::msleep(20);
    }
}

// A patient's row changed on the window while a worker save's transaction is open: how long the
// window waits for it (the worker's syncs and commit), and whether the change was stored.
double windowWriteDuringWorkerCommitMs(int creator, bool *stored)
{
    *stored = false;
    std::unique_ptr<StudyEntity> study(makeBenchStudy(0, 1024, -1, -1, creator));
    Patient row;
    Patient *patient = study && row.load(FakeArchive::addPatient("P2", "Anna", "Rossi")) ? &row : nullptr;
    if (!patient)
        return -1;
    auto *doc = new FakeDocument(nullptr, -1, -1, creator);
    study->addDocument(doc);
    workerInTransaction = false;
    storage::setStepHookForTesting(noteWorkerStep);
    DocumentSaver saver;
    bool ended = false;
    QObject::connect(&saver, &DocumentSaver::ended, [&](QObject *, bool, const QString &) { ended = true; });
    double ms = -1;
    QElapsedTimer all;
    all.start();
    if (saver.save(doc, {})) {
        while (!workerInTransaction && !ended && all.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (workerInTransaction) {
            patient->set_first_name(QStringLiteral("Anna Maria"));
            QElapsedTimer write;
            write.start();
            *stored = patient->save();
            ms = write.nsecsElapsed() / 1e6;
        }
        while (!ended && all.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    storage::setStepHookForTesting(nullptr);
    study->remove();
    return ms;
}

} // namespace

QStringList benchSlowSyncSave(int creator)
{
    QStringList missed;
    const SaveTimes times = timeSave(creator);
    bench::figure("save_50ms_sync_gui_block_ms", times.ok ? times.longestTurnMs : -1, 1, "ms (target < 250)");
    bench::figure("save_50ms_sync_whole_ms", times.ok ? times.outcomeMs : -1, 0, "ms");
    if (!times.ok || times.longestTurnMs >= kSlowSyncTargetMs)
        missed << QStringLiteral("save_50ms_sync_gui_block_ms");
    const SaveTimes screen = timeSave(creator, {}, true);
    bench::figure("screen_save_50ms_sync_window_turn_ms", screen.ok ? screen.longestTurnMs : -1, 1,
                  "ms (target < %.0f)", kLockTargetMs);
    if (!screen.ok || screen.longestTurnMs >= kLockTargetMs)
        missed << QStringLiteral("screen_save_50ms_sync_window_turn_ms");
    bool stored = false;
    const double during = windowWriteDuringWorkerCommitMs(creator, &stored);
    bench::figure("window_write_during_worker_commit_50ms_sync_ms", stored ? during : -1, 1,
                  "ms (a patient's row, waits for the worker's commit; stored)");
    return missed;
}

namespace {

// Another program (this one started again) holding the archive's write lock for kHoldMs.
void startHolder(QProcess &holder)
{
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold-archive"), QStringLiteral("write"), QString::number(kHoldMs),
                  storage::databasePath()});
    holder.waitForReadyRead(10000);
}

// The longest turn of the window until `done`, from `longest` on; false after a minute.
bool longestTurnUntil(const bool &done, double *longest)
{
    QElapsedTimer all, turn;
    all.start();
    while (!done && all.elapsed() < 60000) {
        turn.start();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        *longest = std::max(*longest, turn.nsecsElapsed() / 1e6);
        if (qEnvironmentVariableIsSet("LMV_BENCH_TURNS") && turn.nsecsElapsed() > 20000000)
            std::fprintf(stderr, "turn at %lld ms: %.1f ms\n", all.elapsed(), turn.nsecsElapsed() / 1e6);
    }
    return done;
}

// While another program holds the write lock: a duplicate from the documents table (its rows
// written on a worker) and a registry edit on the window (refused soon, naming the program).
QStringList benchLockHeldWindowWrites(int creator)
{
    QStringList missed;
    FakeModule module;
    std::unique_ptr<StudyEntity> study(makeBenchStudy(1, 1024, -1, -1, creator));
    if (!study || study->documentList().isEmpty()) {
        bench::notMeasured("duplicate_lock_held_window_turn_ms");
        return {QStringLiteral("duplicate_lock_held_window_turn_ms")};
    }
    const int documentId = study->documentList().first()->id();
    {
        StudyEntity rowStudy;
        bool ended = false, stored = false;
        QString reason;
        QObject::connect(&rowStudy, &StudyEntity::documentDuplicated, [&](int, int, bool good, const QString &why) {
            ended = true;
            stored = good;
            reason = why;
        });
        QProcess holder;
        bool ok = rowStudy.loadWithFactory(&module, study->id());
        startHolder(holder);
        QElapsedTimer all;
        all.start();
        ok = ok && rowStudy.duplicateDocInBackground(&module, documentId);
        double longest = all.nsecsElapsed() / 1e6;
        ok = ok && longestTurnUntil(ended, &longest);
        const double outcomeMs = all.nsecsElapsed() / 1e6;
        holder.waitForFinished(kHoldMs + 10000);
        bench::figure("duplicate_lock_held_window_turn_ms", ok ? longest : -1, 1, "ms (target < %.0f)", kLockTargetMs);
        bench::figure("duplicate_lock_held_outcome_ms", ok ? outcomeMs : -1, 0, stored ? "ms (stored)" : "ms (refused: %s)",
                      qPrintable(reason));
        if (!ok || longest >= kLockTargetMs)
            missed << QStringLiteral("duplicate_lock_held_window_turn_ms");
        if (ok && !stored && !reason.contains(QLatin1String("another program")))
            missed << QStringLiteral("duplicate_lock_held_outcome_ms (the reason names no other program)");
    }
    {
        Patient row;
        Patient *patient = row.load(FakeArchive::addPatient("P3", "Anna", "Rossi")) ? &row : nullptr;
        QProcess holder;
        startHolder(holder);
        QElapsedTimer write;
        write.start();
        if (patient)
            patient->set_first_name(QStringLiteral("Anna Maria"));
        const bool stored = patient && patient->save();
        const double ms = write.nsecsElapsed() / 1e6;
        const QString reason = patient ? patient->lastError() : QString();
        holder.waitForFinished(kHoldMs + 10000);
        bench::figure("registry_edit_lock_held_ms", patient ? ms : -1, 1, stored ? "ms (stored)" : "ms (target < %.0f; refused: %s)",
                      kRegistryTargetMs, qPrintable(reason));
        if (!patient || stored || ms >= kRegistryTargetMs || !reason.contains(QLatin1String("another program")))
            missed << QStringLiteral("registry_edit_lock_held_ms");
    }
    study->remove();
    return missed;
}

} // namespace

QStringList benchSaves(int creator)
{
    QStringList missed;
    for (const char *kind : {"write", "read"}) {
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const SaveTimes times = timeSave(creator, [&] {
            holder.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--hold-archive"), QString::fromLatin1(kind), QString::number(kHoldMs),
                          storage::databasePath()});
            // The other program holds the archive when the save starts, and past the time its
            // rows may wait for it.
            holder.waitForReadyRead(10000);
        });
        holder.waitForFinished(kHoldMs + 10000);
        const QByteArray name = QByteArray("save_other_program_") + kind + "_lock_" + QByteArray::number(kHoldMs / 1000)
                                + "s_gui_block_ms";
        // A refusal names the other program.
        const bool saidWhy = times.ok || times.reason.contains(QLatin1String("another program"));
        const QByteArray outcome = QByteArray("save_other_program_") + kind + "_lock_outcome_ms";
        bench::figure(name.constData(), times.longestTurnMs, 1, "ms (target < 100)");
        bench::figure(outcome.constData(), times.outcomeMs, 0, times.ok ? "ms (stored)" : "ms (refused: %s)",
                      qPrintable(times.reason));
        if (times.longestTurnMs >= kLockTargetMs)
            missed << QString::fromLatin1(name);
        if (!saidWhy)
            missed << QString::fromLatin1(outcome) + QStringLiteral(" (the reason names no other program)");
    }

    missed << benchLockHeldWindowWrites(creator);

    // The slow disk in a process of its own, in an archive of its own, under the shim.
    QTemporaryDir data;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LMV_SLOW_SYNC_SHIM));
    environment.insert(QStringLiteral("LMV_SLOW_SYNC_MS"), QString::number(kSlowSyncMs));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--saves-slow-sync")});
    child.waitForFinished(120000);
    bool sawFigure = false;
    const QByteArray childOutput = child.readAllStandardOutput();
    for (const QByteArray &line : childOutput.split('\n')) {
        if (!line.startsWith("save_50ms_sync_"))
            continue;
        sawFigure = true;
        std::printf("%s\n", line.constData());
        const QList<QByteArray> parts = line.split(' ');
        if (line.startsWith("save_50ms_sync_gui_block_ms") && (parts.size() < 2 || parts.at(1).toDouble() >= kSlowSyncTargetMs || parts.at(1).toDouble() < 0))
            missed << QStringLiteral("save_50ms_sync_gui_block_ms");
    }
    for (const QByteArray &line : childOutput.split('\n')) {
        if (!line.startsWith("screen_save_50ms_sync_") && !line.startsWith("window_write_during_worker_commit_"))
            continue;
        std::printf("%s\n", line.constData());
        const QList<QByteArray> parts = line.split(' ');
        if (line.startsWith("screen_save_50ms_sync_window_turn_ms")
            && (parts.size() < 2 || parts.at(1).toDouble() >= kLockTargetMs || parts.at(1).toDouble() < 0))
            missed << QStringLiteral("screen_save_50ms_sync_window_turn_ms");
    }
    if (!sawFigure)
        bench::notMeasured("save_50ms_sync_gui_block_ms");
    return missed;
}
