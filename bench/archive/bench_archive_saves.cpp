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
#include "LMVDatabase.h"
#include "StudyEntity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const int kHoldMs = bench::pick(15000, 2500);
constexpr double kLockTargetMs = 100;
constexpr int kSlowSyncMs = 50;
constexpr double kSlowSyncTargetMs = 250;

struct SaveTimes
{
    double longestTurnMs = -1;
    double outcomeMs = -1;
    bool ok = false;
    QString reason;
};

// One save of a new document of about 4 MB into a study of its own.
SaveTimes timeSave(int creator, const std::function<void()> &beforeSave = {})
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
    study->addDocument(doc);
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

QStringList benchSlowSyncSave(int creator)
{
    QStringList missed;
    const SaveTimes times = timeSave(creator);
    bench::figure("save_50ms_sync_gui_block_ms", times.ok ? times.longestTurnMs : -1, 1, "ms (target < 250)");
    bench::figure("save_50ms_sync_whole_ms", times.ok ? times.outcomeMs : -1, 0, "ms");
    if (!times.ok || times.longestTurnMs >= kSlowSyncTargetMs)
        missed << QStringLiteral("save_50ms_sync_gui_block_ms");
    return missed;
}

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
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("save_50ms_sync_"))
            continue;
        sawFigure = true;
        std::printf("%s\n", line.constData());
        const QList<QByteArray> parts = line.split(' ');
        if (line.startsWith("save_50ms_sync_gui_block_ms") && (parts.size() < 2 || parts.at(1).toDouble() >= kSlowSyncTargetMs || parts.at(1).toDouble() < 0))
            missed << QStringLiteral("save_50ms_sync_gui_block_ms");
    }
    if (!sawFigure)
        bench::notMeasured("save_50ms_sync_gui_block_ms");
    return missed;
}
