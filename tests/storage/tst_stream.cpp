#include "LMVStream.h"
#include <QBuffer>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
