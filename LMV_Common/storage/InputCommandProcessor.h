#pragma once

#include "lmvglobal.h"

#include <QObject>
#include <QVariantMap>

class QFile;

// Reads the command an outside program leaves in "UI_SHARE/input_command.txt" of the data folder
// (a line of keys over a line of values, comma-separated) into a map of texts, and consumes the
// file. "Command" is "ERROR" with an "ErrorString" when the command cannot be read or is refused.
class LMV_COMMON_EXPORT InputCommandProcessor : public QObject
{
    Q_OBJECT

public:
    // A command is two short lines; anything larger is not one.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    explicit InputCommandProcessor(QObject *parent = nullptr);

    // One attempt; never waits for the file and never retries.
    Q_INVOKABLE QVariantMap processInputCommand();

protected:
    // Deletes the consumed command file.
    virtual bool removeCommandFile(QFile &file);
};
