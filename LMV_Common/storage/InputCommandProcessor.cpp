/*
 * Turns a two-line text file into a map of trimmed strings, and hands a command out only after its
 * file has been deleted. processInputCommand finds and reads the file, pairs keys with values by
 * position, has checkNumbers vet the numeric fields, then calls removeCommandFile. Every refusal
 * goes through refused, which marks the map as an error. Nothing is kept between calls, so a file
 * that was refused is read afresh next time.
 */
#include "InputCommandProcessor.h"

#include "LMVFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>
#include <QtDebug>

namespace {
const QString kCommand = QStringLiteral("Command");
const QString kError = QStringLiteral("ERROR");
const QString kErrorString = QStringLiteral("ErrorString");
const QString kFolder = QStringLiteral("UI_SHARE");
const QString kFile = QStringLiteral("input_command.txt");

// Serves checkNumbers, which belongs to no class. Inside the member functions the tr that Q_OBJECT
// declares hides this one, and its context is the class name.
QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// Works on a copy and replaces only two entries, so a refusal after parsing still carries the
// other fields of the file.
QVariantMap refused(QVariantMap result, const QString &message)
{
    result.insert(kCommand, kError);
    result.insert(kErrorString, message);
    return result;
}

// The numbers the dashboard acts on: a document row id (from 1) and a capture-device index (from
// 0). Each must be a whole number in range where its command needs it, and wherever it is given.
QString checkNumbers(const QVariantMap &command)
{
    const QString name = command.value(kCommand).toString();
    const struct {
        QString key;
        int minimum;
        bool required;
    } numbers[] = {
        {QStringLiteral("DocumentID"), 1, name == QLatin1String("REVIEW")},
        {QStringLiteral("GrabberNumber"), 0,
         name == QLatin1String("ANALYSIS")
             && command.value(QStringLiteral("SourceType")).toString() == QLatin1String("GRABBER")},
    };
    for (const auto &n : numbers) {
        if (!command.contains(n.key)) {
            if (n.required)
                return tr("missing key") + QLatin1Char(' ') + n.key;
            continue;
        }
        const QString text = command.value(n.key).toString();
        // An optional field left blank counts as not given. A required one goes on to toInt, which
        // fails on empty text.
        if (text.isEmpty() && !n.required)
            continue;
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        // toInt also fails on overflow and on text such as "1.5". DocumentID "0" is refused (0 <
        // 1), while GrabberNumber "0" passes.
        if (!ok || value < n.minimum)
            return tr("invalid number for") + QLatin1Char(' ') + n.key + QLatin1String(": \"") + text
                + QLatin1Char('"');
    }
    return QString();
}
} // namespace

InputCommandProcessor::InputCommandProcessor(QObject *parent) : QObject(parent)
{
}

// Returning false makes the caller refuse an otherwise valid command.
bool InputCommandProcessor::removeCommandFile(QFile &file)
{
    return file.remove();
}

QVariantMap InputCommandProcessor::processInputCommand()
{
    QVariantMap result{{kCommand, kError}};

    QDir dir(storage::appDataLocation());
    // A missing data folder skips this refusal and ends as "cannot open file" below.
    if (dir.exists() && !dir.cd(kFolder)) {
        qWarning().noquote() << "input command: no folder" << kFolder << "in" << dir.absolutePath();
        return refused(result, tr("cannot locate folder") + QLatin1Char(' ') + kFolder);
    }
    const QString path = dir.filePath(kFile);

    // Only a regular file: opening a pipe of that name would wait for its writer.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qInfo().noquote() << "input command: cannot open" << path;
        return refused(result, tr("cannot open file") + QLatin1Char(' ') + kFile);
    }
    // The extra byte reveals an oversized file without reading it all: 65536 bytes pass, 65537 do
    // not.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize) {
        qWarning().noquote() << "input command: file larger than" << MaxFileSize << "bytes, left in place:" << path;
        return refused(result, tr("input file too large") + QLatin1Char(' ') + kFile);
    }

    QTextStream stream(bytes);
    stream.setCodec(QTextCodec::codecForLocale()); // unless a byte-order mark says otherwise
    // There is no quoting: a comma inside a value splits it and upsets the count compared below.
    const QStringList keys = stream.readLine().split(QLatin1Char(','));
    const QStringList values = stream.readLine().split(QLatin1Char(','));
    if (keys.size() != values.size()) {
        // Typically a file still being written: left for a later attempt.
        qWarning().noquote() << "input command:" << keys.size() << "keys over" << values.size() << "values in" << path;
        return refused(result, tr("input file error, values do not match headers"));
    }
    // A repeated key keeps its last value, and the file's Command replaces the initial ERROR.
    for (int i = 0; i < keys.size(); ++i)
        result.insert(keys.at(i).trimmed(), values.at(i).trimmed());

    // Checked before the removal, so a command with a bad number stays on disk.
    const QString invalid = checkNumbers(result);
    if (!invalid.isEmpty()) {
        qWarning().noquote() << "input command refused:" << invalid;
        return refused(result, invalid);
    }

    file.close();
    if (!removeCommandFile(file)) {
        // Left in place it would run again at the next request without anyone noticing.
        qWarning().noquote() << "input command: cannot remove" << path << "-" << file.errorString()
                             << "- the command is not run";
        return refused(result, tr("cannot remove file") + QLatin1Char(' ') + kFile);
    }
    qInfo().noquote() << "input command read:" << result.value(kCommand).toString();
    return result;
}
