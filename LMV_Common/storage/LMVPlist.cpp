/*
 * Reads a property list as a stream and flattens it into one hash of names and values. readPlist
 * opens the file and hands it to parsePlist, which works on an open device. There the text of a
 * key element is held until the next text arrives, which is stored under it if its element is a
 * string, real or integer. Nesting is not tracked, so keys from inner levels land in the same
 * hash.
 */
#include "LMVPlist.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

namespace LMVPLIST {

QHash<QString, QVariant> readPlist(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().noquote() << QStringLiteral("Unable to open %1: %2").arg(file.fileName()).arg(file.error());
        // A file that cannot be opened gives the same empty hash as one without values.
        return {};
    }
    return parsePlist(file);
}

QHash<QString, QVariant> parsePlist(QIODevice &device)
{
    QHash<QString, QVariant> values;
    QXmlStreamReader reader(&device);
    QString pendingKey;
    QString element;
    bool inKey = false;
    // atEnd() also turns true on malformed XML, so the values read before the error are still
    // returned.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            element = reader.name().toString();
            if (element == QLatin1String("key"))
                inKey = true;
            break;
        case QXmlStreamReader::EndElement:
            if (reader.name() == QLatin1String("key"))
                inKey = false;
            element.clear();
            break;
        case QXmlStreamReader::Characters: {
            const QString text = reader.text().toString();
            if (inKey) {
                pendingKey = text;
                inKey = false;
                break;
            }
            if (element == QLatin1String("string")) {
                values.insert(pendingKey, text);
            } else if (element == QLatin1String("real")) {
                bool ok = false;
                const double value = text.toDouble(&ok);
                if (ok)
                    values.insert(pendingKey, value);
                else
                    qDebug().noquote() << QStringLiteral("Invalid real value: ") + text;
            } else if (element == QLatin1String("integer")) {
                bool ok = false;
                // "3000000000" does not fit an int, so it is logged and gets no entry.
                const int value = text.toInt(&ok, 10);
                if (ok)
                    values.insert(pendingKey, value);
                else
                    qDebug().noquote() << QStringLiteral("Invalid integer value: ") + text;
            } else {
                qDebug().noquote() << QStringLiteral("Unknown element ") + element;
            }
            pendingKey.clear();
            break;
        }
        default:
            break;
        }
    }
    return values;
}

} // namespace LMVPLIST
