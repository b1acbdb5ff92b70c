#include "ReportWriterProcess.h"

#include "ReportWriterProtocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>

namespace {
QString text(const char *source)
{
    return QCoreApplication::translate("ReportGenerator", source);
}
} // namespace

ReportWriterProcess::ReportWriterProcess(const QString &program, QObject *parent)
    : ReportPageWriter(parent), m_program(program)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qWarning() << "ReportGenerator: the report writer did not answer in time; it is stopped";
        drop(text("The report writer did not answer within %1 s and was stopped; the next report starts it again.")
                 .arg(m_timeoutMs / 1000));
    });
}

ReportWriterProcess::~ReportWriterProcess()
{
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

bool ReportWriterProcess::start()
{
    if (m_process)
        return true;
    QString why;
    if (!available(&why)) {
        emit unavailable(why);
        return false;
    }
    m_process = new QProcess(this);
    // The helper's own messages come as replies; what the web engine prints goes where this
    // program's output goes.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ReportWriterProcess::readReplies);
    connect(m_process, &QProcess::errorOccurred, this, &ReportWriterProcess::processError);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ReportWriterProcess::processFinished);
    m_replies.clear();
    m_prepareSent = false;
    // The helper ends when this process does; it checks it was started by this one.
    m_process->start(m_program, {QStringLiteral("--parent"), QString::number(QCoreApplication::applicationPid())});
    return true;
}

void ReportWriterProcess::send(const QByteArray &message)
{
    if (m_process)
        m_process->write(message);
}

void ReportWriterProcess::prepare()
{
    if (m_prepareSent && m_process)
        return;
    if (!start())
        return;
    m_prepareSent = true;
    send(reportwriter::message(reportwriter::Prepare));
}

void ReportWriterProcess::write(const QByteArray &page, const QUrl &base, bool preview)
{
    Q_UNUSED(preview)
    if (!start()) {
        QString why;
        available(&why);
        emit finished(QByteArray(), why);
        return;
    }
    m_pending = ++m_lastId;
    send(reportwriter::message(reportwriter::Write, m_pending, page, base));
    m_timeout.start(m_timeoutMs);
}

void ReportWriterProcess::readReplies()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_replies += process->readAllStandardOutput();
    QByteArray body;
    for (;;) {
        const reportwriter::Take taken = reportwriter::takeMessage(m_replies, &body);
        if (taken == reportwriter::Take::Incomplete)
            return;
        if (taken == reportwriter::Take::Broken) {
            qWarning() << "ReportGenerator: the report writer's answer could not be read; it is stopped";
            drop(text("The report writer gave an answer that could not be read; the next report starts it again."));
            return;
        }
        takeMessage(body);
        // A reply may end the report, and its receiver start the next one or stop the helper.
        if (m_process != process)
            return;
    }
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
        if (stream.status() != QDataStream::Ok || id != m_pending || m_pending == 0)
            return;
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
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            qWarning().noquote() << message;
        else if (type == QtInfoMsg)
            qInfo().noquote() << message;
        else
            qDebug().noquote() << message;
        return;
    }
    default:
        return;
    }
}

void ReportWriterProcess::processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_process)
        return;
    const QString reason =
        text("PDF reports cannot be written on this computer: the report writer could not be started (%1).")
            .arg(m_process->errorString());
    qWarning().noquote() << reason;
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    process->deleteLater();
    emit unavailable(reason);
    failPending(reason);
    emit ended();
}

void ReportWriterProcess::processFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_process)
        return;
    // The last replies may still be in the pipe; one may end the report, whose receiver may
    // start the next helper.
    QProcess *process = m_process;
    readReplies();
    if (m_process != process)
        return;
    if (status != QProcess::NormalExit || exitCode != 0)
        qWarning().noquote() << QStringLiteral("ReportGenerator: the report writer ended (%1)")
                                    .arg(status == QProcess::NormalExit ? QStringLiteral("exit code %1").arg(exitCode)
                                                                         : QStringLiteral("crashed"));
    drop(text("The report writer stopped before the report was made; the next report starts it again."));
}

void ReportWriterProcess::drop(const QString &reason)
{
    if (m_process) {
        QProcess *process = m_process;
        m_process = nullptr;
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            // Reaped when it has gone, without waiting here.
            connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                    &QObject::deleteLater);
            process->kill();
        } else {
            process->deleteLater();
        }
    }
    failPending(reason);
    emit ended();
}

void ReportWriterProcess::failPending(const QString &reason)
{
    m_timeout.stop();
    if (m_pending == 0)
        return;
    m_pending = 0;
    emit finished(QByteArray(), reason);
}

void ReportWriterProcess::stop(int waitMs)
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    m_timeout.stop();
    m_pending = 0;
    // The helper quits when its input ends.
    process->closeWriteChannel();
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(waitMs)) {
        process->kill();
        process->waitForFinished(2000);
    } else if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        qWarning().noquote() << QStringLiteral("ReportGenerator: the report writer ended (%1)")
                                    .arg(process->exitStatus() == QProcess::NormalExit
                                             ? QStringLiteral("exit code %1").arg(process->exitCode())
                                             : QStringLiteral("crashed"));
    }
    delete process;
}

qint64 ReportWriterProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}
