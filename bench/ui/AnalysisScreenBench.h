// What the analysis screens' groups share: the program's managers and the names of the shell that a
// module screen uses, a 1024 x 768 window, creating a screen until its first frame, and the GUI
// thread's processor time while a clip plays.
#pragma once

#include "UiBench.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class LMVPluginInterface;
class QPluginLoader;
class QQuickItem;

// The object a screen holds in `property` (an id the screen exposes), or null.
inline QObject *child(QObject *o, const char *property)
{
    return o ? o->property(property).value<QObject *>() : nullptr;
}

class AnalysisScreenBench : public QObject
{
    Q_OBJECT
public:
    // `group` names the group in messages. A data folder of its own for the archive.
    explicit AnalysisScreenBench(const char *group);
    ~AnalysisScreenBench();

    bool ok() const { return m_ok; }
    QQmlEngine &engine() { return m_engine; }
    QQuickWindow &window() { return m_window; }
    QString filePath(const QString &name) const { return m_data.filePath(name); }
    // QML warnings so far (printed as they come).
    int warnings() const { return m_warnings; }

    // Creates the component (a module screen) over the window, filling it; null on failure.
    // `ms`: from the start of the creation to the first frame that shows the screen.
    QQuickItem *createScreen(const QUrl &url, const QVariantMap &properties, double *ms);
    // Creates the screen `times` times (each one deleted before the next), appending each creation's
    // milliseconds to `ms`; the last one stays. Null when one fails.
    QQuickItem *createScreenRepeatedly(const QUrl &url, const QVariantMap &properties, int times, QList<double> *ms);
    // Milliseconds from `change` to the next frame shown (-1 after ten seconds).
    double frameAfter(const std::function<void()> &change);
    // Runs the event loop until `done` holds (false after `timeoutMs`).
    bool waitFor(const std::function<bool()> &done, int timeoutMs);

    // Notes the GUI thread's processor time (uiBenchThreadCpuMs) at each emission of the sender's
    // signal (a normalized signature such as "diameterReady(QVariantMap)"), queued to the GUI
    // thread behind the screen's own handling, until stopMarks(). False without such a signal.
    bool markAt(QObject *sender, const char *signal);
    // Stops noting; the GUI thread's time between consecutive notes.
    QList<double> stopMarks();
    // Windows rendered per note while noting.
    double rendersPerMark() const { return m_marks.size() > 1 ? double(m_swaps) / (m_marks.size() - 1) : -1; }
    // Windows rendered before each note (the first note's is 0).
    const QList<int> &rendersAtMarks() const { return m_swapsAtMarks; }
    // Windows rendered in a second once the screen rests (nothing should be moving), counted after
    // the transitions that follow the end of an analysis.
    int rendersInASecondAtRest();

    // Milliseconds of a creation list, of a frame list, as figures with their targets.
    static UiFigure figure(const QString &name, const QList<double> &values, double targetMs);

private slots:
    void mark();

private:
    const char *m_group;
    QTemporaryDir m_data;
    QByteArray m_previousDataHome;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    QQuickItem *m_root = nullptr;
    QObject *m_style = nullptr;
    bool m_ok = false;
    int m_warnings = 0;
    QList<double> m_marks;
    QList<int> m_swapsAtMarks;
    int m_swaps = 0;
    QMetaObject::Connection m_markConnection;
    QMetaObject::Connection m_swapConnection;
};

// A module loaded from its library (as the program does) and registered on the bench's engine; null
// on failure, said on the standard error.
QObject *loadModule(AnalysisScreenBench &bench, QPluginLoader &library, LMVPluginInterface **module);
