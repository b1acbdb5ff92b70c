// The journey's screen changes: the whole journey test (tests/journey, the real main window with
// both plug-ins, a fresh data folder, this run's platform and scene graph) run as a child, which
// times every change of the main window's screen from the click (or, after a study's creation,
// from the study being made) to the new screen's first frame drawn: the new screen built (its
// file loaded and its items made, the old one taken down) and drawn once, all of it on the GUI
// thread. The slowest change is the figure, named on the standard error (the carotid cine-loop
// screen after its study is made, as a rule). Target < 500 ms with the software scene graph: a
// wait a clinician notices but that breaks no flow, with room above the quiet machine's 290-310 ms
// for a shared one's (about 400 ms at a load of 20); the first visits, timed by the GUI thread's
// longest turn, have their own targets.

#include "UiBench.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double kTargetMs = 500;

} // namespace

LMV_UI_BENCH(90, "journey")
{
    QList<UiFigure> figures;
    const QString test = QStringLiteral(LMV_BENCH_BINARY_DIR "/tests/bin/tst_journey_qml");
    QTemporaryDir data;
    const QString times = data.filePath(QStringLiteral("times.tsv"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), data.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), data.path());
    uiBenchChildGraphics(env);
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    env.insert(QStringLiteral("LMV_JOURNEY_TIMES"), times);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(test, QStringList());
    const bool ran = process.waitForStarted() && process.waitForFinished(600000)
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QFile file(times);
    if (!ran || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "journey: %s did not run to its end (build the tests first)\n", qPrintable(test));
        figures << UiFigure{QStringLiteral("ui_journey_slowest_screen_change_ms"), -1, QStringLiteral("ms"), true, false,
                            QStringLiteral("< 500 ms")};
        return figures;
    }
    double slowest = 0;
    QString which;
    int changes = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3)
            continue;
        ++changes;
        const double ms = parts.at(2).toDouble();
        std::fprintf(stderr, "journey: %s -> %s: %.1f ms\n", parts.at(0).constData(), parts.at(1).constData(), ms);
        if (ms > slowest) {
            slowest = ms;
            which = QString::fromUtf8(parts.at(0) + " -> " + parts.at(1));
        }
    }
    std::fprintf(stderr, "journey: slowest %s\n", qPrintable(which));
    figures << UiFigure{QStringLiteral("ui_journey_screen_changes"), double(changes), QStringLiteral("changes")};
    // No change timed: nothing was measured.
    figures << UiFigure{QStringLiteral("ui_journey_slowest_screen_change_ms"), changes > 0 ? slowest : -1, QStringLiteral("ms"), true,
                        changes > 0 && slowest < kTargetMs, QStringLiteral("< 500 ms")};
    return figures;
}
