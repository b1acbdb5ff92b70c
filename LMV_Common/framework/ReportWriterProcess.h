#pragma once

#include "ReportPageWriter.h"

#include <QTimer>

class QSocketNotifier;

// The report pages laid out and printed by the report writer, a helper program beside this
// library that runs the web engine: the page goes to it over its standard input, the PDF comes
// back over its standard output (both one socket pair that only this process holds). The web
// engine's start and work never hold this thread, and its memory is the helper's. The helper is
// spawned without copying this process (a fork of a large program holds its threads for tens of
// milliseconds); it ends when its input closes or this process goes, however it goes, and takes
// the web engine's processes with it.
//
// A helper that stops (a crash) or does not answer a page in time (then it is stopped) fails the
// report under way with why; the next page starts a new one. Pages are printed as they are: the
// preview is not shown by this writer.
class LMV_COMMON_EXPORT ReportWriterProcess : public ReportPageWriter
{
    Q_OBJECT

public:
    explicit ReportWriterProcess(const QString &program, QObject *parent = nullptr);
    ~ReportWriterProcess() override;

    // False, with why, when the helper cannot be run at all (missing or not executable).
    bool available(QString *why) const;
    void write(const QByteArray &page, const QUrl &base, bool preview) override;
    void prepare() override;
    // Ends the helper: its input is closed, and it is stopped if it has not ended within
    // `waitMs` (the program quits).
    void stop(int waitMs);
    // The helper's process id; 0 when none runs.
    qint64 processId() const;
    // How long a page may take before the helper is taken for hung.
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    // The helper could not be started: reports cannot be written on this computer.
    void unavailable(const QString &reason);
    // The helper has ended (crashed, stopped, or ended at the program's end).
    void ended();

private:
    bool start(QString *failure);
    void send(const QByteArray &message);
    void readReplies();
    void takeMessage(const QByteArray &body);
    void flush();
    // The helper's end of the socket has closed: it has ended or is ending.
    void helperClosed();
    // Reaps the helper, waiting up to `waitMs`; false when it has not ended by then.
    bool reap(int waitMs, QString *how);
    void closeChannel();
    // Lets the helper go (its end is no longer heard) and fails the page under way.
    void drop(const QString &reason);
    void failPending(const QString &reason);

    QString m_program;
    qint64 m_pid = 0;
    int m_channel = -1;
    QSocketNotifier *m_reader = nullptr;
    QSocketNotifier *m_writer = nullptr;
    QByteArray m_outbox;
    QByteArray m_replies;
    // The page under way (0: none) and the last id given.
    quint64 m_pending = 0;
    quint64 m_lastId = 0;
    bool m_prepareSent = false;
    QTimer m_timeout;
    int m_timeoutMs = 120000;
};
