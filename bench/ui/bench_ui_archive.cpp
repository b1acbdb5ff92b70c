// The archive screen over an archive of 10,000 studies (one document each): from creating the
// screen to the first frame that shows its studies table, and from a filter change (a chip added
// or removed, both list models queried again) to the repainted table. Medians of five runs.

#include "UiBench.h"

#include "AuthenticationManager.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "PluginManager.h"
#include "ProfilingManager.h"
#include "SettingsManager.h"
#include "ShellSupport.h"
#include "StringsManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

namespace {

constexpr int kStudies = 10000;
// The screen is opened this many times; filter changes run twice as often, so that adding and
// removing the chip get five runs each.
constexpr int kRuns = 5;
constexpr int kOpenTargetMs = 150;
constexpr int kFilterTargetMs = 100;
// Stored in the plugins row and again in each study's plugin_uuid, so the two must stay the same
// text.
const char *kUuid = "{0b1a2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}";

// Writes one patient, one study and one document per step, each row linked to the one before it
// through lastInsertId(). The first failure sets ok to false, which ends the loop and undoes the
// whole fill.
bool fillArchive()
{
    QSqlDatabase db = storage::db();
    // One transaction around some 30,000 inserts: without it SQLite would commit each insert on
    // its own, which is far slower.
    if (!db.transaction())
        return false;
    QSqlQuery q(db);
    const QString stamp = QStringLiteral("2024-01-01T10:00:00.000Z");
    bool ok = q.exec(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES ('%1', 'Bench', '1')")
                         .arg(QLatin1String(kUuid)));
    ok = ok && q.exec(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) "
                                     "VALUES ('I1', 'Bench Lab', '%1', '%1')").arg(stamp));
    QSqlQuery patient(db), study(db), document(db);
    patient.prepare(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                                   "modification_date) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // Institute, creator and last modifier are fixed at row id 1, so the fill counts on a database
    // just made, not on one with a history.
    study.prepare(QStringLiteral("INSERT INTO studies (id_lmv, plugin_uuid, study_type, patient_id, institute_id, creator_id, "
                                 "last_modifier_id, creation_date, modification_date) VALUES (?, ?, 'Bench', ?, 1, 1, 1, ?, ?)"));
    document.prepare(QStringLiteral("INSERT INTO documents (id_lmv, study_id, document_type, creator_id, last_modifier_id, "
                                    "creation_date, modification_date) VALUES (?, ?, 'BenchDoc', 1, 1, ?, ?)"));
    const QStringList sexes{QStringLiteral("M"), QStringLiteral("F"), QStringLiteral("U")};
    for (int i = 0; ok && i < kStudies; ++i) {
        // The remainders keep each part in range, with days stopping at 28 so that the date exists
        // in every month. For i = 3725: month 1 + 5, day 1 + 1, hour 5, minute 62 % 60 = 2, second
        // 5, giving 2024-06-02T05:02:05.000Z.
        const QString created = QStringLiteral("2024-%1-%2T%3:%4:%5.000Z")
                                    .arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                    .arg(i % 24, 2, 10, QLatin1Char('0')).arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'));
        // Values bind by position, so these calls must keep the order of the column list above;
        // exec() starts the positions again for the next row.
        patient.addBindValue(QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
        patient.addBindValue(QStringLiteral("First%1").arg(i % 97));
        patient.addBindValue(QStringLiteral("Last%1").arg(i % 101));
        // F falls on i = 1, 4, ... 9997, which makes 3,333 of the 10,000 patients; it is the value
        // the filter runs pass to addSexChip.
        patient.addBindValue(sexes.at(i % 3));
        patient.addBindValue(QStringLiteral("%1-06-01").arg(1930 + i % 70));
        patient.addBindValue(created);
        patient.addBindValue(created);
        ok = patient.exec();
        study.addBindValue(QStringLiteral("S%1").arg(i, 14, 10, QLatin1Char('0')));
        study.addBindValue(QLatin1String(kUuid));
        study.addBindValue(patient.lastInsertId());
        study.addBindValue(created);
        study.addBindValue(created);
        ok = ok && study.exec();
        document.addBindValue(QStringLiteral("D%1").arg(i, 15, 10, QLatin1Char('0')));
        document.addBindValue(study.lastInsertId());
        document.addBindValue(created);
        document.addBindValue(created);
        ok = ok && document.exec();
    }
    // The comma expression rolls back and then yields false, so a failed fill leaves no partial
    // archive behind.
    return ok ? db.commit() : (db.rollback(), false);
}

// Milliseconds from `start` until the window has drawn a frame after `action`; -1 on time-out.
double untilFrame(QQuickWindow &window, const std::function<void()> &action)
{
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    // Runs after the timer has started, so work done inside the action itself counts, not just the
    // drawing.
    action();
    // Asks for a frame even when the action changed nothing visible; otherwise the loop could wait
    // the full ten seconds.
    window.update();
    while (!swapped && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The lambda holds a reference to the local flag, so it must be disconnected before this
    // function returns.
    QObject::disconnect(connection);
    return swapped ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

LMV_UI_BENCH(40, "archive")
{
    QTemporaryDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Must come before the folders and the database are set up, since Qt's data location on Linux
    // follows this variable.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QList<UiFigure> figures;
    // Returned alone when the set-up fails: the value below zero marks it as not measured, which
    // fails the run.
    const UiFigure failed{QStringLiteral("ui_archive_open_ms"), -1, QStringLiteral("ms"), true, false};

    QQmlEngine engine;
    QQmlContext *context = engine.rootContext();
    StringsManager::init(qApp, context);
    SettingsManager::init(qApp, context);
    ProfilingManager::init(qApp, context);
    AuthenticationManager::init(qApp, context);
    if (!storage::initFolders() || !storage::initDatabase() || !fillArchive()) {
        qWarning("archive bench: the archive could not be made");
        return {failed};
    }
    authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
    LMVCommon::registerTypes(context);
    ShellSupport::registerShell(context);
    QTemporaryDir noPlugins;
    auto *plugins = new PluginManager(&engine, context, noPlugins.path());
    Q_UNUSED(plugins)

    QQuickWindow window;
    window.resize(1024, 686);
    window.show();
    // The context properties are set before the component is created, so that its bindings find
    // these names from the start.
    context->setContextProperty(QStringLiteral("mainItem"), window.contentItem());
    context->setContextProperty(QStringLiteral("overlayLMVDialog"), window.contentItem());
    // Draws one frame untimed, so that the window's first showing is not charged to the first
    // open.
    untilFrame(window, [] {});

    // Compiled once, outside the timed runs: the open figure covers creating and drawing the
    // screen, not compiling its QML.
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/Archive.qml")));
    if (!component.isReady()) {
        qWarning("archive bench: %s", qPrintable(component.errorString()));
        return {failed};
    }

    QList<double> open, openCpu, filter;
    QQuickItem *archive = nullptr;
    for (int run = 0; run < kRuns; ++run) {
        // The previous screen is deleted and its pending events handled before the clocks start.
        // The screen of the last run stays for the filter runs.
        delete archive;
        archive = nullptr;
        QCoreApplication::processEvents();
        const double cpu0 = uiBenchThreadCpuMs();
        open << untilFrame(window, [&] {
            archive = qobject_cast<QQuickItem *>(component.create());
            if (archive) {
                // create() gives the item no visual parent; without this it would not be drawn in
                // the window.
                archive->setParentItem(window.contentItem());
                archive->setSize(QSizeF(1024, 686));
            }
        });
        openCpu << uiBenchThreadCpuMs() - cpu0;
    }
    QObject *panel = archive ? archive->property("studiesPanel").value<QObject *>() : nullptr;
    QObject *studies = context->contextProperty(QStringLiteral("studyFilter")).value<QObject *>();
    // Read before any chip is added, so it is the unfiltered count.
    const int rows = studies ? studies->property("count").toInt() : 0;
    // Even runs add the chip and odd runs remove it, so each pair ends unfiltered. Without a panel
    // the list stays empty and the filter figure becomes -1.
    for (int run = 0; panel && run < kRuns * 2; ++run) {
        filter << untilFrame(window, [&] {
            if (run % 2 == 0)
                QMetaObject::invokeMethod(panel, "addSexChip", Q_ARG(QVariant, QStringLiteral("F")));
            else
                QMetaObject::invokeMethod(panel, "removeAllChips");
        });
    }
    // The screen goes while the database is still open and the engine still exists.
    delete archive;
    storage::closeDatabase();
    qputenv("XDG_DATA_HOME", previous);

    const double openMs = uiBenchMedian(open);
    const double filterMs = filter.isEmpty() ? -1 : uiBenchMedian(filter);
    figures << UiFigure{QStringLiteral("ui_archive_rows_shown"), double(rows), QStringLiteral("rows")};
    // The median alone could hide a time-out: 118, 120, -1, 125 and 130 have the median 120. The
    // search for -1 makes the target missed if even one run timed out.
    figures << UiFigure{QStringLiteral("ui_archive_open_ms"), openMs, QStringLiteral("ms"), true,
                        openMs >= 0 && openMs < kOpenTargetMs && open.indexOf(-1) < 0,
                        QStringLiteral("< %1 ms").arg(kOpenTargetMs)};
    // The GUI thread's processor time of the same opens: less shaken by a loaded machine.
    figures << UiFigure{QStringLiteral("ui_archive_open_gui_cpu_ms"), uiBenchMedian(openCpu), QStringLiteral("ms")};
    figures << UiFigure{QStringLiteral("ui_archive_filter_ms"), filterMs, QStringLiteral("ms"), true,
                        filterMs >= 0 && filterMs < kFilterTargetMs && filter.indexOf(-1) < 0,
                        QStringLiteral("< %1 ms").arg(kFilterTargetMs)};
    return figures;
}
