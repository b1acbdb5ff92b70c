// The report writer: the helper program that lays the report pages out and prints them with the
// web engine, away from the program's GUI thread (ReportWriterProcess is its other end). It reads
// the program's messages on its standard input and answers on its standard output; it ends when
// its input ends and when the program that started it goes, taking the web engine's processes
// with it.
#include "ReportWriterProtocol.h"
#include "WebReportPageWriter.h"

#include <QApplication>
#include <QMutex>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEngineProfile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// The program's end of the talk: the replies' descriptor (a private copy of the standard output,
// which is pointed at the standard error so that nothing else lands in the replies) and the
// requests' (a private copy of the standard input).
int repliesFd = -1;
int requestsFd = -1;
QMutex repliesLock;

void sendReply(const QByteArray &message)
{
    QMutexLocker lock(&repliesLock);
    const char *data = message.constData();
    qint64 left = message.size();
    while (left > 0) {
        const ssize_t written = ::write(repliesFd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{repliesFd, POLLOUT, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        if (written <= 0)
            _exit(3); // the program has gone
        data += written;
        left -= written;
    }
}

QtMessageHandler standardHandler = nullptr;

// This program's own messages go to the program's log, in order with the replies; the web engine's
// (its pages' console, its categories) stay on the standard error.
void relayMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (repliesFd >= 0 && (!context.category || std::strcmp(context.category, "default") == 0)) {
        sendReply(reportwriter::message(reportwriter::Log, qint32(type), text));
        if (type == QtFatalMsg)
            abort();
        return;
    }
    standardHandler(type, context, text);
}

// Descriptors the program had open (its archive, its log) are none of this program's business.
void closeInherited()
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = dirfd(dir);
    QVector<int> open;
    while (dirent *entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own && std::strcmp(entry->d_name, ".") != 0)
            open << fd;
    }
    closedir(dir);
    for (int fd : open)
        ::close(fd);
}

// --- the program's end ---------------------------------------------------------------------
// The web engine runs in processes of its own (started by this one) that would outlive this
// program, as zombies or worse, if it went alone. When the program goes, however it goes (it
// quits, crashes or is killed), this program ends them, reaps them and then ends itself: a watch
// thread, away from a busy event loop, looks at the parent every 50 ms and is woken at once by
// the kernel's parent-death signal. That signal is one whose default is to be ignored: the web
// engine sets every signal's handler back to the default when it starts (the handler is set
// again after it), and a killing signal would end this program before it had ended the others.
// This program leads a process group of its own (the program starts it so), so that the program
// can end the whole group at once when it stops a hung writer.

constexpr int kParentGoneSignal = SIGWINCH;
int parentGoneFds[2] = {-1, -1};

void onParentGone(int)
{
    const char byte = 1;
    const ssize_t ignored = ::write(parentGoneFds[1], &byte, 1);
    (void)ignored;
}

bool catchParentGone()
{
    struct sigaction caught = {};
    caught.sa_handler = onParentGone;
    caught.sa_flags = SA_RESTART;
    sigemptyset(&caught.sa_mask);
    return sigaction(kParentGoneSignal, &caught, nullptr) == 0;
}

// The parent of each process, read from /proc.
std::unordered_multimap<pid_t, pid_t> childrenByParent()
{
    std::unordered_multimap<pid_t, pid_t> children;
    DIR *dir = opendir("/proc");
    if (!dir)
        return children;
    while (dirent *entry = readdir(dir)) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char line[512];
        const ssize_t got = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        line[got] = '\0';
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const char *close = std::strrchr(line, ')');
        char state = 0;
        int parent = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2 && parent > 0)
            children.emplace(pid_t(parent), pid);
    }
    closedir(dir);
    return children;
}

std::atomic<bool> ending{false};

// Ends the processes this one started (the web engine's), reaps them and ends with `code`. The
// program's end is seen by the watch thread and, through the closed input, by the event loop:
// the first to come here does it.
[[noreturn]] void endWithDescendants(int code)
{
    if (ending.exchange(true)) {
        for (;;)
            ::pause();
    }
    // Every process under this one, found before any is killed (a killed parent's children move
    // to this process, a subreaper, and are found in the next round).
    for (int round = 0; round < 3; ++round) {
        const auto children = childrenByParent();
        std::vector<pid_t> found;
        std::vector<pid_t> next{getpid()};
        while (!next.empty()) {
            const pid_t parent = next.back();
            next.pop_back();
            const auto range = children.equal_range(parent);
            for (auto it = range.first; it != range.second; ++it) {
                found.push_back(it->second);
                next.push_back(it->second);
            }
        }
        if (found.empty())
            break;
        for (pid_t pid : found)
            ::kill(pid, SIGKILL);
    }
    // They are reaped here (this process is their parent, or their subreaper once their parent
    // went), not left to the system as zombies for as long as it takes to reap them; a few
    // hundred milliseconds at most.
    for (int wait = 0; wait < 100; ++wait) {
        pid_t reaped = 0;
        while ((reaped = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        if (reaped < 0 && errno == ECHILD)
            break;
        ::usleep(5000);
    }
    _exit(code);
}

// Ends this program and its processes once the parent `parent` is gone.
void watchParent(pid_t parent)
{
    std::thread([parent] {
        sigset_t gone;
        sigemptyset(&gone);
        sigaddset(&gone, kParentGoneSignal);
        pthread_sigmask(SIG_UNBLOCK, &gone, nullptr);
        for (;;) {
            pollfd wait{parentGoneFds[0], POLLIN, 0};
            if (::poll(&wait, 1, 50) > 0) {
                char drained[16];
                while (::read(parentGoneFds[0], drained, sizeof drained) > 0) {
                }
            }
            // The signal may come from elsewhere too: only the parent's going counts.
            if (getppid() != parent)
                endWithDescendants(4);
        }
    }).detach();
}

class Server : public QObject
{
public:
    explicit Server(QWebEngineProfile *profile) : m_writer(profile)
    {
        m_notifier = new QSocketNotifier(requestsFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Server::readRequests);
        connect(&m_writer, &ReportPageWriter::prepared, this, [this] {
            // The web engine has started, and set the signal handlers back to the defaults.
            catchParentGone();
            m_prepared = true;
            sendReply(reportwriter::message(reportwriter::Prepared));
        });
        connect(&m_writer, &ReportPageWriter::finished, this, [this](const QByteArray &pdf, const QString &reason) {
            const quint64 id = m_writing;
            m_writing = 0;
            sendReply(reportwriter::message(reportwriter::Finished, id, pdf, reason));
        });
    }

private:
    void readRequests()
    {
        char chunk[65536];
        for (;;) {
            // Without waiting (the descriptor itself stays blocking: the replies share it).
            const ssize_t got = ::recv(requestsFd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                m_requests.append(chunk, int(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // The program closed its end (it quits, or lets this writer go).
            m_notifier->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        QByteArray body;
        for (;;) {
            const reportwriter::Take taken = reportwriter::takeMessage(m_requests, &body);
            if (taken == reportwriter::Take::Incomplete)
                return;
            if (taken == reportwriter::Take::Broken) {
                std::fprintf(stderr, "report writer: a request could not be read\n");
                m_notifier->setEnabled(false);
                QCoreApplication::exit(2);
                return;
            }
            handle(body);
        }
    }

    void handle(const QByteArray &body)
    {
        QDataStream stream(body);
        stream.setVersion(reportwriter::kStreamVersion);
        quint8 kind = 0;
        stream >> kind;
        if (kind == reportwriter::Prepare) {
            if (m_prepared)
                sendReply(reportwriter::message(reportwriter::Prepared));
            else
                m_writer.prepare();
        } else if (kind == reportwriter::Write) {
            quint64 id = 0;
            QByteArray page;
            QUrl base;
            stream >> id >> page >> base;
            if (stream.status() != QDataStream::Ok || id == 0) {
                std::fprintf(stderr, "report writer: a page could not be read\n");
                return;
            }
            if (m_writing != 0) {
                // One page at a time: the program waits for each.
                sendReply(reportwriter::message(reportwriter::Finished, id, QByteArray(),
                                                QStringLiteral("The report could not be drawn.")));
                return;
            }
            m_writing = id;
            m_writer.write(page, base, false);
        }
    }

    WebReportPageWriter m_writer;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_requests;
    quint64 m_writing = 0;
    bool m_prepared = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // Ends with the program that started it (and was started by it: a program that went before
    // this line has left it to another parent).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const qint64 parent = argc == 3 && std::strcmp(argv[1], "--parent") == 0 ? std::atoll(argv[2]) : -1;
    if (parent <= 0 || getppid() != parent) {
        std::fprintf(stderr, "report writer: to be started by the program only\n");
        return 2;
    }
    closeInherited();

    // The web engine's processes go with this one (see endWithDescendants). The first death
    // signal covers the moments until the watch runs.
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (::pipe2(parentGoneFds, O_CLOEXEC | O_NONBLOCK) != 0 || !catchParentGone()) {
        std::fprintf(stderr, "report writer: its watch on the program could not be set up: %s\n", std::strerror(errno));
        return 2;
    }
    watchParent(pid_t(parent));
    prctl(PR_SET_PDEATHSIG, kParentGoneSignal);
    if (getppid() != parent)
        endWithDescendants(4);

    repliesFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    requestsFd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (repliesFd < 0 || requestsFd < 0 || nothing < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0
        || dup2(nothing, STDIN_FILENO) < 0) {
        std::fprintf(stderr, "report writer: its pipes could not be set up: %s\n", std::strerror(errno));
        return 2;
    }
    ::close(nothing);
    standardHandler = qInstallMessageHandler(relayMessage);

    // The web engine shares OpenGL contexts (set before the application object exists) and cannot
    // start its sandbox as root.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    // Nothing of the pages (which hold patient data) is kept on disk.
    auto *profile = new QWebEngineProfile(&app);
    catchParentGone();
    Server server(profile);
    // Ending, the web engine leaves its processes to end by themselves once this one has gone,
    // and to the system to reap: they are ended and reaped here (the pages hold nothing to keep).
    endWithDescendants(QApplication::exec());
}
