#include "LMVLog.h"
#include "LMVFolders.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace storage {

namespace {

constexpr int kKeptLogFiles = 200;
constexpr int kMaxRunsPerSecond = 1000;
const char *const kTimeFormat = "yyyy-MM-dd  hh:mm:ss.zzz";

// The handler runs on every thread while closeLog may close the stream: both go through this lock.
QBasicMutex logMutex;
FILE *logStream = nullptr;
QString openLogPath;

QByteArray timeText()
{
    return QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat)).toLocal8Bit();
}

struct LineFormat {
    const char *file;
    const char *error;
};

bool lineFormat(QtMsgType type, LineFormat &format)
{
    switch (type) {
    case QtDebugMsg:
        format = {"%s D-> %s (%s:%u)\n", "%s D-> %s\n"};
        return true;
    case QtWarningMsg:
        format = {"%s W-> %s (%s:%u)\n", "%s W-> %s\n"};
        return true;
    case QtCriticalMsg:
        format = {"%s C-> %s (%s:%u)\n", "%s C-> %s\n"};
        return true;
    case QtFatalMsg:
        format = {"%s F-> %s (%s:%u)\n", "%s F-> %s\n"};
        return true;
    case QtInfoMsg:
        format = {"%s I-> %s (%s:%u)\n", "%s I-> %s\n"};
        return true;
    }
    return false;
}

} // namespace

QByteArray sourceFileName(const char *path)
{
    if (!path)
        return QByteArray();
    const QByteArray text(path);
    const int cut = qMax(text.lastIndexOf('/'), text.lastIndexOf('\\'));
    return text.mid(cut + 1);
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LineFormat format;
    if (!lineFormat(type, format))
        return;
    const QByteArray time = timeText();
    const QByteArray text = message.toLocal8Bit();
    const QByteArray source = sourceFileName(context.file);
    const unsigned line = static_cast<unsigned>(context.line);
    {
        QMutexLocker lock(&logMutex);
        if (logStream) {
            std::fprintf(logStream, format.file, time.constData(), text.constData(), source.constData(), line);
            // Flushed at once: a crash or a fatal message must not lose the lines before it.
            std::fflush(logStream);
        }
    }
    std::fprintf(stderr, format.error, time.constData(), text.constData());
    if (type == QtFatalMsg)
        std::abort();
}

QFileInfoList logFiles(bool newestFirst)
{
    QFileInfoList files = logDir().entryInfoList(QStringList{QStringLiteral("*log.txt")},
                                                 QDir::Files | QDir::Hidden, QDir::Name);
    if (newestFirst)
        std::reverse(files.begin(), files.end());
    return files;
}

bool initLog()
{
    initFolder(logDir(), QStringLiteral("%1/log"));
    // One file per run, never an earlier run's: a second start within the same second gets
    // "_run2" (and so on) before "_log.txt", which also sorts it after the first. The file is
    // created exclusively, so two starts at once cannot share it either.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString path;
    FILE *stream = nullptr;
    for (int run = 1; !stream && run <= kMaxRunsPerSecond; ++run) {
        const QString name = run == 1 ? QStringLiteral("%1_log.txt").arg(stamp)
                                      : QStringLiteral("%1_run%2_log.txt").arg(stamp).arg(run);
        path = logDir().absoluteFilePath(name);
        errno = 0;
        stream = std::fopen(QFile::encodeName(path).constData(), "wx");
        if (!stream && errno != EEXIST)
            break;
    }
    if (!stream)
        return false;
    std::fprintf(stream, "Software starter at: %s\n", timeText().constData());
    std::fflush(stream);
    {
        QMutexLocker lock(&logMutex);
        if (logStream)
            std::fclose(logStream);
        logStream = stream;
        openLogPath = path;
    }
    qInstallMessageHandler(messageHandler);

    const QFileInfoList files = logFiles(false);
    for (int i = 0; i < files.size() - kKeptLogFiles; ++i)
        QFile::remove(files.at(i).absoluteFilePath());
    return true;
}

void closeLog()
{
    {
        QMutexLocker lock(&logMutex);
        if (!logStream)
            return;
    }
    qDebug("Closing log file");
    bool closedCleanly;
    {
        QMutexLocker lock(&logMutex);
        if (!logStream)
            return;
        // fclose releases the stream even when it reports an error, so it is never used again.
        closedCleanly = std::fclose(logStream) == 0;
        logStream = nullptr;
        openLogPath.clear();
    }
    if (closedCleanly)
        qDebug("Log file closed");
    else
        qWarning("Log file closed with an error: its last lines may be missing");
}

bool isLogOpen()
{
    QMutexLocker lock(&logMutex);
    return logStream != nullptr;
}

QString logFilePath()
{
    QMutexLocker lock(&logMutex);
    return openLogPath;
}

} // namespace storage
