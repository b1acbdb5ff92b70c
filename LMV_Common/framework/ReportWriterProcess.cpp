/*
 * Runs the report writer as a child process on one end of a socket pair and turns its framed
 * replies into signals. prepare() and write() start it when none runs and queue a frame, which
 * flush() sends as the socket takes it. readReplies() gathers bytes, cuts them into frames and
 * hands each to takeMessage(). m_pending ties an answer to the page under way, and one timer
 * limits the wait for it. When the helper goes, its id and channel are cleared before the failure
 * is signalled, so a receiver can start the next helper at once.
 */
#include "ReportWriterProcess.h"

#include "ReportWriterProtocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
// Uses the "ReportGenerator" context for this class's own texts and for the reasons the helper
// sends untranslated, so both are looked up in one place.
QString text(const char *source)
{
    return QCoreApplication::translate("ReportGenerator", source);
}

// Stops the helper and the web engine's processes it started: it leads their process group.
void killWriter(qint64 pid)
{
    ::kill(-pid_t(pid), SIGKILL);
    ::kill(pid_t(pid), SIGKILL);
}

// Reaps a helper that has closed its end or was killed, without waiting on this thread: it is
// looked at again every 10 ms, and killed after two seconds. A helper this program killed is
// not reported.
void reapLater(qint64 pid, int tries, bool killedHere, QObject *context)
{
    // With WNOHANG, waitpid() gives the helper's id once it is reaped, 0 while it still runs and
    // -1 on an error.
    int status = 0;
    const pid_t done = ::waitpid(pid_t(pid), &status, WNOHANG);
    if (done == pid_t(pid)) {
        // A SIGKILL sent from here is expected and stays silent; another signal, such as a
        // segmentation fault, is reported even after a kill was sent.
        if (WIFSIGNALED(status) && !(killedHere && WTERMSIG(status) == SIGKILL))
            qWarning().noquote() << QStringLiteral("ReportGenerator: the report writer ended (crashed)");
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            qWarning().noquote()
                << QStringLiteral("ReportGenerator: the report writer ended (exit code %1)").arg(WEXITSTATUS(status));
        return;
    }
    // 0 means still running, so errno is not looked at then. An error other than an interruption,
    // such as no such child, ends the polling.
    if ((done != 0 && errno != EINTR) || !context)
        return;
    // Callers pass 200 tries, 200 x 10 ms = 2 s. The count then goes below zero, so the kill is
    // sent once while polling continues until the process is reaped.
    if (tries == 0) {
        killWriter(pid);
        killedHere = true;
    }
    QTimer::singleShot(10, context,
                       [pid, tries, killedHere, context] { reapLater(pid, tries - 1, killedHere, context); });
}
} // namespace

ReportWriterProcess::ReportWriterProcess(const QString &program, QObject *parent)
    : ReportPageWriter(parent), m_program(program)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qWarning() << "ReportGenerator: the report writer did not answer in time; it is stopped";
        // Whole seconds: 120000 ms reads as 120, and 1500 ms would read as 1.
        drop(text("The report writer did not answer within %1 s and was stopped; the next report starts it again.")
                 .arg(m_timeoutMs / 1000));
    });
}

ReportWriterProcess::~ReportWriterProcess()
{
    // No grace period: the input is closed, the helper is looked at once and killed if it still
    // runs. stop() emits no signals, so no receiver is called during destruction.
    stop(0);
}

bool ReportWriterProcess::available(QString *why) const
{
    const QFileInfo file(m_program);
    if (file.isFile() && file.isExecutable())
        return true;
    *why = text("PDF reports cannot be written on this computer: the report writer %1 is missing or cannot be run.")
               .arg(m_program);
    return false;
}

bool ReportWriterProcess::start(QString *failure)
{
    // A helper that has died counts as running until readReplies() sees its end close; a page
    // queued in between is failed there.
    if (m_pid > 0)
        return true;
    QString &why = *failure;
    if (!available(&why)) {
        emit unavailable(why);
        return false;
    }
    // ends[0] stays here and ends[1] goes to the helper. This process closes its copy of ends[1]
    // after the spawn: while it was open, the helper's exit would not show as the end of the
    // stream.
    int ends[2];
    // Close-on-exec keeps both ends out of other programs started here, and ends[0] out of the
    // helper itself. A stray copy of ends[0] would stop the helper from seeing its input end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        why = text("PDF reports cannot be written on this computer: the report writer could not be started (%1).")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        qWarning().noquote() << why;
        emit unavailable(why);
        return false;
    }
    // The helper's end becomes its standard input and output (the copies lose close-on-exec);
    // its standard error is this program's. It ends when this process does, with the web
    // engine's processes, and checks it was started by this one. It leads a process group of its
    // own from the start, so that stopping it stops them too.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the helper's own process id, which killWriter()
    // relies on when it signals the negative id.
    posix_spawnattr_setpgroup(&attributes, 0);
    // argv points into these two byte arrays, so they must live until posix_spawn() has returned.
    const QByteArray program = QFile::encodeName(m_program);
    const QByteArray parent = QByteArray::number(QCoreApplication::applicationPid());
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("--parent"),
                    const_cast<char *>(parent.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawn() returns the error number instead of setting errno, so the message below is
    // built from the result.
    const int spawned = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        why = text("PDF reports cannot be written on this computer: the report writer could not be started (%1).")
                  .arg(QString::fromLocal8Bit(std::strerror(spawned)));
        qWarning().noquote() << why;
        emit unavailable(why);
        return false;
    }
    m_pid = pid;
    m_channel = ends[0];
    // readReplies() and flush() loop until the socket would block; on a blocking socket they would
    // hold this thread. The flag affects this end alone, not the helper's.
    fcntl(m_channel, F_SETFL, fcntl(m_channel, F_GETFL) | O_NONBLOCK);
    m_reader = new QSocketNotifier(m_channel, QSocketNotifier::Read, this);
    connect(m_reader, &QSocketNotifier::activated, this, &ReportWriterProcess::readReplies);
    m_writer = new QSocketNotifier(m_channel, QSocketNotifier::Write, this);
    // An idle socket is nearly always writable, so the notifier would fire in every turn of the
    // event loop; flush() enables it while bytes are left over.
    m_writer->setEnabled(false);
    connect(m_writer, &QSocketNotifier::activated, this, &ReportWriterProcess::flush);
    // Half a frame left by an earlier helper would shift every frame of the new one.
    m_replies.clear();
    m_outbox.clear();
    m_prepareSent = false;
    return true;
}

void ReportWriterProcess::send(const QByteArray &message)
{
    // Without a channel the message is dropped, not kept for a later helper.
    if (m_channel < 0)
        return;
    m_outbox += message;
    flush();
}

void ReportWriterProcess::flush()
{
    while (!m_outbox.isEmpty() && m_channel >= 0) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error; the default SIGPIPE would
        // end this program.
        const ssize_t sent = ::send(m_channel, m_outbox.constData(), size_t(m_outbox.size()), MSG_NOSIGNAL);
        if (sent > 0) {
            // A send may take part of the data: of 300000 bytes with 200000 taken, 100000 stay
            // queued, and once the socket is full the notifier resumes with them.
            m_outbox.remove(0, int(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // The rest when the helper has read what it has (or its end, seen by the reader).
        break;
    }
    if (m_writer)
        m_writer->setEnabled(!m_outbox.isEmpty());
}

void ReportWriterProcess::prepare()
{
    // m_prepareSent keeps its value when a helper ends, so it counts only together with a running
    // process.
    if (m_prepareSent && m_pid > 0)
        return;
    QString why;
    // The reason needs no handling here, as start() has already emitted unavailable() with it.
    if (!start(&why))
        return;
    m_prepareSent = true;
    send(reportwriter::message(reportwriter::Prepare));
}

void ReportWriterProcess::write(const QByteArray &page, const QUrl &base, bool preview)
{
    Q_UNUSED(preview)
    QString why;
    if (!start(&why)) {
        // Here finished() is emitted before write() returns, so a caller must have its state set
        // up before calling.
        emit finished(QByteArray(), why);
        return;
    }
    // Ids keep rising across helpers. Writing a second page before the first is answered makes the
    // second the pending one, and the first one's answer is then ignored.
    m_pending = ++m_lastId;
    send(reportwriter::message(reportwriter::Write, m_pending, page, base));
    // The limit runs from the hand-over, so it includes the helper's start when prepare() was not
    // called earlier.
    m_timeout.start(m_timeoutMs);
}

void ReportWriterProcess::readReplies()
{
    if (m_channel < 0)
        return;
    // Kept to notice, after a reply was handled, that the helper was stopped or replaced
    // meanwhile.
    const qint64 pid = m_pid;
    char chunk[65536];
    bool closed = false;
    for (;;) {
        const ssize_t got = ::recv(m_channel, chunk, sizeof chunk, 0);
        if (got > 0) {
            m_replies.append(chunk, int(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // 0 bytes is the orderly end of the stream and "would block" means merely empty for now;
        // other errors, such as a reset connection, count as closed.
        closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    QByteArray body;
    for (;;) {
        // A partial frame stays in m_replies for the next call: with a length of 10 and 6 body
        // bytes received, nothing is taken yet.
        const reportwriter::Take taken = reportwriter::takeMessage(m_replies, &body);
        if (taken == reportwriter::Take::Incomplete)
            break;
        if (taken == reportwriter::Take::Broken) {
            qWarning() << "ReportGenerator: the report writer's answer could not be read; it is stopped";
            drop(text("The report writer gave an answer that could not be read; the next report starts it again."));
            return;
        }
        takeMessage(body);
        // A reply may end the report, and its receiver start the next one or stop the helper.
        if (m_pid != pid)
            return;
    }
    // Done after the buffered frames, so a PDF sent just before the helper exited still counts as
    // a finished report.
    if (closed)
        helperClosed();
}

void ReportWriterProcess::takeMessage(const QByteArray &body)
{
    QDataStream stream(body);
    stream.setVersion(reportwriter::kStreamVersion);
    quint8 kind = 0;
    stream >> kind;
    switch (kind) {
    case reportwriter::Prepared:
        emit prepared();
        return;
    case reportwriter::Finished: {
        quint64 id = 0;
        QByteArray pdf;
        QString reason;
        stream >> id >> pdf >> reason;
        // Ignores a damaged answer and one for a page no longer awaited; the page under way then
        // stays pending with its timer running. The test for 0 keeps an id of 0 from matching when
        // nothing is pending.
        if (stream.status() != QDataStream::Ok || id != m_pending || m_pending == 0)
            return;
        // Cleared before the signal, because a receiver may call write() at once, and clearing
        // afterwards would wipe the new page's id and timer.
        m_pending = 0;
        m_timeout.stop();
        emit finished(pdf, reason.isEmpty() ? QString() : text(reason.toUtf8().constData()));
        return;
    }
    case reportwriter::Log: {
        qint32 type = QtDebugMsg;
        QString message;
        stream >> type >> message;
        if (stream.status() != QDataStream::Ok)
            return;
        // The helper's fatal messages are logged as warnings too, since qFatal() would end this
        // program.
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            qWarning().noquote() << message;
        else if (type == QtInfoMsg)
            qInfo().noquote() << message;
        else
            qDebug().noquote() << message;
        return;
    }
    // An unknown kind is skipped without harm to the next message: its whole frame has already
    // left the buffer.
    default:
        return;
    }
}

void ReportWriterProcess::helperClosed()
{
    // The helper closes its end only by ending; it is reaped once it has.
    closeChannel();
    // The id is passed by value, so polling goes on after m_pid is cleared and even while a new
    // helper runs.
    reapLater(m_pid, 200, false, QCoreApplication::instance());
    m_pid = 0;
    failPending(text("The report writer stopped before the report was made; the next report starts it again."));
    emit ended();
}

// Blocks the calling thread while it polls, unlike reapLater(); stop() uses it because the helper
// must be gone when it returns or the wait has run out.
bool ReportWriterProcess::reap(int waitMs, QString *how)
{
    how->clear();
    if (m_pid <= 0)
        return true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_t(m_pid), &status, WNOHANG);
        if (done == pid_t(m_pid)) {
            if (WIFSIGNALED(status))
                *how = QStringLiteral("crashed");
            else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                *how = QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
            return true;
        }
        if (done < 0 && errno != EINTR)
            return true; // not ours to wait for any more
        // Tested after waitpid(), so a wait of 0 ms still looks once and reaps a helper that has
        // already ended.
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(2);
    }
}

void ReportWriterProcess::closeChannel()
{
    // The notifiers go before the descriptor is closed: its number can be reused by the next file
    // opened, and they would then watch that.
    delete m_reader;
    m_reader = nullptr;
    delete m_writer;
    m_writer = nullptr;
    if (m_channel >= 0)
        ::close(m_channel);
    m_channel = -1;
    m_outbox.clear();
}

void ReportWriterProcess::drop(const QString &reason)
{
    if (m_pid > 0) {
        killWriter(m_pid);
        closeChannel();
        // Passing true keeps the kill just sent from being logged as a crash.
        reapLater(m_pid, 200, true, QCoreApplication::instance());
        m_pid = 0;
    }
    failPending(reason);
    emit ended();
}

void ReportWriterProcess::failPending(const QString &reason)
{
    m_timeout.stop();
    // With no page pending nobody awaits an answer, so finished() is not emitted a second time for
    // a page already answered.
    if (m_pending == 0)
        return;
    m_pending = 0;
    emit finished(QByteArray(), reason);
}

void ReportWriterProcess::stop(int waitMs)
{
    m_timeout.stop();
    // The page under way is forgotten without finished(): a caller that stops the writer gets no
    // answer for it.
    m_pending = 0;
    if (m_pid <= 0)
        return;
    // The helper quits when its input ends; its last replies still have somewhere to go.
    if (m_channel >= 0)
        ::shutdown(m_channel, SHUT_WR);
    QString how;
    if (!reap(waitMs, &how)) {
        killWriter(m_pid);
        // A killed process still has to be reaped, or it would remain as a zombie; the wait for
        // that is limited to two seconds.
        reap(2000, &how);
    } else if (!how.isEmpty()) {
        qWarning().noquote() << QStringLiteral("ReportGenerator: the report writer ended (%1)").arg(how);
    }
    closeChannel();
    m_pid = 0;
}

qint64 ReportWriterProcess::processId() const
{
    return m_pid;
}
