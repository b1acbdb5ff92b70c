#include "../entities/StreamBytes.h"

#include "LMVGraphValues.h"
#include "LMVStream.h"
#include "Patient.h"
#include "RectExt.h"
#include "TimedList.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QtEndian>
#include <QTimeZone>
#include <QtTest>
#include <cstring>

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims another size (its pixel data is that of a 1x1 image).
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    png.replace(16, 8, Bytes().u32(width).u32(height).data);
    png.replace(29, 4, Bytes().u32(crc32(png.mid(12, 17))).data);
    return png;
}

QByteArray nestedLists(int depth)
{
    Bytes b;
    for (int i = 0; i < depth; ++i)
        b.header(QMetaType::QVariantList).u32(1);
    b.header(QMetaType::Int).u32(5);
    return b.data;
}

QDataStream *readerOn(QBuffer &buffer, const QByteArray &bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    auto *stream = new QDataStream(&buffer);
    storage::prepareStream(*stream);
    return stream;
}

QByteArray written(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(out);
    out << value;
    return bytes;
}

// Reads, or passes over, one variant of `bytes`; the position it ended at, -1 on failure.
qint64 endOf(const QByteArray &bytes, bool skip)
{
    QDataStream stream(bytes); // in memory, as data files are read
    storage::prepareStream(stream);
    QVariant read;
    const bool ok = skip ? storage::skipVariant(stream) : storage::readVariant(stream, read);
    if (ok != (stream.status() == QDataStream::Ok))
        return -2; // a result that disagrees with the stream's status
    return ok ? stream.device()->pos() : -1;
}

void registerValueTypes()
{
    qRegisterMetaTypeStreamOperators<RectExt>("RectExt");
    qRegisterMetaTypeStreamOperators<LMVGraphValues>("GraphValues");
    qRegisterMetaTypeStreamOperators<TimedList>("TimedList");
}

// A value of every layout a data file holds: numbers, texts, lists, maps, geometry, date-times
// and the series and timed lists of the value types.
QVariant everyLayout()
{
    RectExt region;
    region.type = 1;
    region.position = QPointF(10, 20);
    region.size = QPointF(30, 40);
    region.values = {1.5, QString("v")};
    TimedList regions;
    regions.setFps(25);
    for (int i = 0; i < 3; ++i)
        regions.append(QVariant::fromValue(region));
    LMVGraphValues series;
    series.setFps(25);
    for (int i = 0; i < 5; ++i)
        series.append(0.5 + i);
    return QVariantList{
        0.25, 7, qint64(-9), true, QString("Rossi"), QString(), QByteArray("ab\0c", 4), QUrl("file:///tmp/x"),
        QStringList{"a", "bc"}, QVariantMap{{"k", 1.0}, {"l", QVariantList{2, 3}}},
        QVariantHash{{"h", QString("v")}},
        QPointF(1, 2), QLineF(1, 2, 3, 4), QRectF(1, 2, 3, 4), QPoint(1, 2), QSize(3, 4), QRect(1, 2, 3, 4),
        QVariant::fromValue(QPolygonF(QVector<QPointF>{QPointF(1, 2), QPointF(3, 4)})),
        QVariant::fromValue(QPolygon(QVector<QPoint>{QPoint(1, 2)})),
        QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC), QDate(2024, 5, 1), QVariant(),
        QVariant::fromValue(series), QVariant::fromValue(regions), QVariant::fromValue(region)};
}

} // namespace

class TestStream : public QObject
{
    Q_OBJECT
private slots:
    void writesQt512BigEndianDoubles()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        storage::prepareStream(out);
        QCOMPARE(out.version(), 18);
        out << float(1.5f) << qint32(1);
        // A float is written as an 8-byte big-endian double.
        QCOMPARE(bytes.toHex(), QByteArray("3ff800000000000000000001"));
    }

    // Damaged or hostile streams (entity imports, document data files, value types) end in a
    // read error, promptly and without large allocations; the object keeps its values.
    void hostileValuesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("value"); // one streamed variant
        const quint32 huge = 0x7FFFFFFF;
        QTest::newRow("variant list of 0x7FFFFFFF") << Bytes().header(QMetaType::QVariantList).u32(huge).data;
        QTest::newRow("string list of 0x7FFFFFFF") << Bytes().header(QMetaType::QStringList).u32(huge).data;
        QTest::newRow("byte array list of 0x7FFFFFFF") << Bytes().header(QMetaType::QByteArrayList).u32(huge).data;
        QTest::newRow("map of 0x7FFFFFFF") << Bytes().header(QMetaType::QVariantMap).u32(huge).data;
        QTest::newRow("polygonF (0x56) of 0x7FFFFFFF") << Bytes().header(0x56).u32(huge).data;
        QTest::newRow("polygon (0x47) of 0x7FFFFFFF") << Bytes().header(0x47).u32(huge).data;
        QTest::newRow("bit array") << Bytes().header(QMetaType::QBitArray).u32(0xFFFFFFFF).data;
        QTest::newRow("region") << Bytes().header(QMetaType::QRegion).u32(huge).data;
        QTest::newRow("pixmap") << Bytes().header(QMetaType::QPixmap).u32(1).data;
        QTest::newRow("unknown type id") << Bytes().header(999).data;
        QTest::newRow("unknown user type") << Bytes().header(QMetaType::User).u32(11).bytes(QByteArray("NoSuchType", 11)).data;
        QTest::newRow("user type id without a name") << Bytes().header(QMetaType::User + 5).data;
        QTest::newRow("image claiming 20000x20000")
            << Bytes().header(QMetaType::QImage).u32(1).bytes(pngClaiming(20000, 20000)).data;
        QTest::newRow("lists nested 1000 deep") << nestedLists(1000);
        QTest::newRow("date-time in an unknown zone")
            << Bytes().header(QMetaType::QDateTime).i64(2459000).u32(3600000).u8(3).str("X").data;
        QTest::newRow("cut short") << Bytes().header(QMetaType::QString).u32(200).u32(0x00410042).data;
    }
    void hostileValuesAreRefused()
    {
        QFETCH(QByteArray, value);
        QElapsedTimer timer;
        timer.start();

        // Export form of an entity: magic, version, then the first stored property.
        {
            Patient patient;
            patient.set_last_name("kept");
            QBuffer buffer;
            QScopedPointer<QDataStream> stream(
                readerOn(buffer, Bytes().u32(patient.getClassMagic()).u32(patient.getClassVersion()).bytes(value).data));
            unsigned int magic = 0, version = 0;
            QVERIFY(!LMVModel::importObject(*stream, &patient, magic, version));
            QVERIFY(stream->status() != QDataStream::Ok);
            QCOMPARE(patient.last_name(), QString("kept"));
        }
        // Data-file form (document data files).
        {
            Patient patient;
            QBuffer buffer;
            QScopedPointer<QDataStream> stream(
                readerOn(buffer, Bytes().u32(patient.getClassMagic()).u32(patient.getClassVersion()).bytes(value).data));
            *stream >> patient;
            QVERIFY(stream->status() != QDataStream::Ok);
            QVERIFY(!patient.hasValidData());
        }
        // A timed list (values of any kind) and a region value.
        {
            TimedList list;
            QBuffer buffer;
            QScopedPointer<QDataStream> stream(readerOn(
                buffer, Bytes().u32(quint32(TimedList::StreamMagic)).u32(quint32(TimedList::StreamVersion)).f64(25).u32(1).bytes(value).data));
            *stream >> list;
            QVERIFY(stream->status() != QDataStream::Ok);
            QCOMPARE(list.listSize(), 0);
        }
        {
            QBuffer buffer;
            QScopedPointer<QDataStream> stream(readerOn(buffer, value));
            QVariant read(42);
            QVERIFY(!storage::readVariant(*stream, read));
            QCOMPARE(read, QVariant(42));
        }
        // Passing over it (a merge's load of the values it does not need) refuses it as well, in
        // memory and on a device.
        QCOMPARE(endOf(value, true), qint64(-1));
        {
            QBuffer buffer;
            QScopedPointer<QDataStream> stream(readerOn(buffer, value));
            QVERIFY(!storage::skipVariant(*stream));
        }
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    // What the program writes still reads back whole, with null flags as written.
    void soundValuesReadBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null string") << QVariant(QVariant::String);
        QTest::newRow("text") << QVariant(QString("Rossi"));
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("date-time in a known zone")
            << QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 30), QTimeZone("UTC+01:00")));
        QTest::newRow("utc date-time") << QVariant(QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
        QTest::newRow("nested list") << QVariant(QVariantList{1, QVariantList{2.5, "x"}, QVariantMap{{"k", true}}});
        QTest::newRow("string list") << QVariant(QStringList{"a", "b"});
        QTest::newRow("polygon") << QVariant::fromValue(QPolygonF(QVector<QPointF>{QPointF(1, 2), QPointF(3, 4)}));
        RectExt region;
        region.type = 2;
        region.position = QPointF(1, 2);
        region.size = QPointF(3, 4);
        region.values = {1.5, QString("v")};
        QTest::newRow("region value type") << QVariant::fromValue(region);
        QTest::newRow("every layout") << everyLayout();
        QTest::newRow("null double") << QVariant(QVariant::Double);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QTest::newRow("picture") << QVariant(picture);
        QTest::newRow("no picture") << QVariant(QImage());
    }
    void soundValuesReadBack()
    {
        registerValueTypes();
        QFETCH(QVariant, value);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            storage::prepareStream(out);
            out << value;
        }
        QBuffer buffer;
        QScopedPointer<QDataStream> stream(readerOn(buffer, bytes));
        QVariant read;
        QVERIFY(storage::readVariant(*stream, read));
        QCOMPARE(stream->status(), QDataStream::Ok);
        QCOMPARE(read.userType(), value.userType());
        QCOMPARE(read.isNull(), value.isNull());
        if (value.userType() == qMetaTypeId<RectExt>())
            QVERIFY(read.value<RectExt>() == value.value<RectExt>());
        else if (value.userType() == QMetaType::QVariantList)
            QCOMPARE(written(read), bytes);
        else
            QCOMPARE(read, value);
        QVERIFY(buffer.atEnd());
        // Passing over it ends where reading ends: in memory, and on a device that reads it.
        QCOMPARE(endOf(bytes, true), qint64(bytes.size()));
        QBuffer device;
        QScopedPointer<QDataStream> other(readerOn(device, bytes + QByteArray("tail")));
        QVERIFY(storage::skipVariant(*other));
        QCOMPARE(device.pos(), qint64(bytes.size()));
    }

    // A damaged data file: passing over a value fails exactly when reading it fails, and ends
    // where reading ends, for every cut and for every byte changed (the merge falls back to the
    // whole load on any failure, so the two must never disagree on success).
    void skipAgreesWithReadOnDamage()
    {
        registerValueTypes();
        const QByteArray bytes = written(everyLayout());
        QCOMPARE(endOf(bytes, true), endOf(bytes, false));
        for (int cut = 0; cut < bytes.size(); ++cut) {
            const QByteArray shorter = bytes.left(cut);
            QCOMPARE(endOf(shorter, true), qint64(-1));
            QCOMPARE(endOf(shorter, false), qint64(-1));
        }
        for (int at = 0; at < bytes.size(); ++at) {
            for (const quint8 change : {0x01, 0x80, 0xFF}) {
                QByteArray damaged = bytes;
                damaged[at] = char(quint8(damaged.at(at)) ^ change);
                const qint64 read = endOf(damaged, false);
                const qint64 skipped = endOf(damaged, true);
                if (read != skipped)
                    QFAIL(qPrintable(QString("byte %1 ^ %2: read %3, skip %4").arg(at).arg(change).arg(read).arg(skipped)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
