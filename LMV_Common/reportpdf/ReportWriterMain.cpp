// The report writer: the helper program that lays the report pages out and prints them with the
// web engine, away from the program's GUI thread (ReportWriterProcess is its other end). It reads
// the program's messages on its standard input and answers on its standard output; it ends when
// its input ends and when the program that started it goes.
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
#include <unistd.h>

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

class Server : public QObject
{
public:
    explicit Server(QWebEngineProfile *profile) : m_writer(profile)
    {
        m_notifier = new QSocketNotifier(requestsFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Server::readRequests);
        connect(&m_writer, &ReportPageWriter::prepared, this, [this] {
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
    int code = 0;
    {
        Server server(profile);
        code = QApplication::exec();
    }
    return code;
}
