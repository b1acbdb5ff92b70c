#include "../entities/StreamBytes.h"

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
    }
    void soundValuesReadBack()
    {
        qRegisterMetaTypeStreamOperators<RectExt>("RectExt");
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
        else
            QCOMPARE(read, value);
        QVERIFY(buffer.atEnd());
    }
};

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
