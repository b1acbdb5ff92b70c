/*
 * Fills a document through its meta-object, so a property added later is covered without a change
 * here as long as its type is known. fill() walks the properties and asks sampleValue() for a
 * value made from the type and the property's index; a type without a sample fails the test by
 * name. Everything is in an unnamed namespace, so each source that includes the header gets its
 * own copy.
 */
#pragma once

// Documents of the analysis modules with every stored value filled: distinct numbers per
// property, so that a value read into the wrong property shows; series of 30 s at 25 frames/s.
#include "LMVGraphValues.h"
#include "PlaqueData.h"
#include "RectExt.h"
#include "StudyDocument.h"
#include "TimedList.h"

#include <QImage>
#include <QMetaProperty>
#include <QtTest>

namespace {

constexpr int kFrames = 750; // 30 s at 25 frames/s

// A value for every stored property of a document, by its type.
QVariant sampleValue(const QMetaProperty &p, int index)
{
    const QByteArray name = p.name();
    const int type = p.userType();
    // The index separates properties of one type: index 10 gives 2.23 and index 11 gives 2.403.
    if (type == QMetaType::Double)
        return 0.5 + 0.173 * index;
    if (type == QMetaType::Int)
        return 60 + index;
    if (type == QMetaType::Bool)
        return true;
    if (type == QMetaType::QString)
        return QStringLiteral("text of %1").arg(QString::fromLatin1(name));
    if (type == QMetaType::QLineF)
        return QLineF(1, 2, 3 + index, 4);
    if (type == QMetaType::QPointF)
        return QPointF(index, 2);
    if (type == QMetaType::QPolygonF)
        return QVariant::fromValue(QPolygonF(QVector<QPointF>{QPointF(1, 2), QPointF(3, index)}));
    if (type == QMetaType::QVariant) { // the picture
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(10, 20 + index, 30));
        return QVariant(picture);
    }
    if (type == qMetaTypeId<RectExt>())
        return QVariant::fromValue(RectExt(10, 20, 30 + index, 40, 0));
    if (type == qMetaTypeId<LMVGraphValues>()) {
        LMVGraphValues series;
        series.setFps(25);
        // Every 97th value is null, beginning with the first, so 8 of the 750 are gaps that must
        // survive storing.
        for (int i = 0; i < kFrames; ++i)
            series.append(i % 97 == 0 ? lmv::NullValue : 6.0 + 0.001 * (i + index));
        return QVariant::fromValue(series);
    }
    if (type == qMetaTypeId<TimedList>()) {
        TimedList list;
        list.setFps(25);
        for (int i = 0; i < kFrames; ++i)
            list.append(QVariant::fromValue(RectExt(10 + i % 5, 20, 30, 40, 0)));
        return QVariant::fromValue(list);
    }
    if (type == QMetaType::QVariantList) {
        // A QVariantList does not tell the type of its elements, so this property is recognised by
        // its name.
        if (name == "plaques") {
            QVariantList plaques;
            for (int i = 0; i < 2; ++i) {
                PlaqueData plaque;
                plaque.knots = QPolygonF(QVector<QPointF>{QPointF(1, 2), QPointF(3, 4)});
                plaque.borderName = QStringLiteral("border_%1").arg(i);
                plaque.area = 12.25 + i;
                plaque.perimeter = 20.5 + i;
                plaque.mean = 40.75;
                plaque.stddev = 3.5;
                plaque.skewness = 0.125;
                plaque.kurtosis = 2.5;
                plaques << QVariant::fromValue(plaque);
            }
            return plaques;
        }
        return QVariantList{QVariantList{1.0, 2.0 + index}, QVariantList{5.0, 6.0}};
    }
    // An invalid value tells fill() that the type has no sample yet.
    return QVariant();
}

void fill(StudyDocument *document)
{
    const QMetaObject *mo = document->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // Computed, final and read-only properties are left out, as is the objectName of QObject.
        // They still use up an index, so the samples of the others do not shift.
        if (!p.isStored(document) || p.isFinal() || !p.isWritable() || qstrcmp(p.name(), "objectName") == 0)
            continue;
        const QVariant value = sampleValue(p, i);
        // A failed check returns from fill() only: the calling test is marked as failed but goes
        // on with a partly filled document.
        QVERIFY2(value.isValid(), p.name());
        QVERIFY2(p.write(document, value), p.name());
    }
}

} // namespace
