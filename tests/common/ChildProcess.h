/*
 * Lets a test binary start itself again as a separate process, so that code which ends the process
 * can be observed from outside. The child recognises its role with isChildInvocation, while the
 * parent calls runChild, which blocks until the child ends or the time limit passes and then
 * gathers the exit data and both output streams.
 */
#pragma once

// Runs the test program itself as a child ("--child <mode>"), for behaviour that ends the process:
// fatal messages, exits asked by the user.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ChildResult {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QString out;
    QString err;
};

inline bool isChildInvocation(int argc, char **argv)
{
    // The argument count is tested first, so argv[1] is not read when it is absent and a mode is
    // sure to follow in argv[2].
    return argc >= 3 && QByteArray(argv[1]) == "--child";
}

inline ChildResult runChild(const QString &mode, const QStringList &env = {}, int timeoutMs = 60000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : env) {
        // Split at the first equals sign, so "A=b=c" sets A to "b=c".
        const int eq = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(eq), entry.mid(eq + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
    ChildResult result;
    result.finished = process.waitForFinished(timeoutMs);
    // finished stays false after the kill, which is how the caller tells a timeout from a child
    // that ended by itself. The second wait lets the killed process be reaped before its status
    // and output are read.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.status = process.exitStatus();
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}
