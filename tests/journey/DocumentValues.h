#pragma once

// A document's stored values as JSON text, for comparing one document in two archives: every
// stored property except the archive's own row numbers and the preview picture, series frame by
// frame. Two documents with the same text hold the same values.

#include "LMVGraphValues.h"
#include "StudyDocument.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSet>

namespace journey {

inline QJsonValue jsonOf(const QVariant &value)
{
    if (auto *series = qobject_cast<LMVGraphValues *>(value.value<QObject *>())) {
        QJsonArray frames;
        const int count = int(series->length() * series->fps() + 0.5);
        for (int f = 0; f < count; ++f)
            frames.append(series->valueAt(series->timeFromFrame(f)));
        return QJsonObject{{QStringLiteral("fps"), series->fps()}, {QStringLiteral("values"), frames}};
    }
    if (QObject *object = value.value<QObject *>()) {
        QJsonObject out;
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
            out.insert(QString::fromLatin1(meta->property(i).name()),
                       QJsonValue::fromVariant(meta->property(i).read(object)));
        return out;
    }
    const QJsonValue plain = QJsonValue::fromVariant(value);
    if (!plain.isNull() || !value.isValid() || value.isNull())
        return plain;
    // Values of the project's own types (series, timed lists): their stream, as the archive stores it.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return QString::fromLatin1(QByteArray(value.typeName()) + ':' + bytes.toBase64());
}

inline QString documentValues(const StudyDocument *document)
{
    // Numbers the archive gives (rows, operators), the dates an import stamps anew and the preview
    // picture differ between archives.
    static const QSet<QByteArray> skipped{"id", "study_id", "creator_id", "last_modifier_id", "creation_date",
                                          "modification_date", "picture"};
    QJsonObject out;
    const QMetaObject *meta = document->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isStored() || skipped.contains(property.name()))
            continue;
        out.insert(QString::fromLatin1(property.name()), jsonOf(property.read(document)));
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented));
}

} // namespace journey
