/*
 * Checks how PictureProvider turns a request such as "institutes/8" into an image, using rows in
 * one archive shared by the whole class, and how fitted() scales a picture into a requested size.
 * Stored pictures are made in memory, so the expected sizes and colours are known exactly.
 */
#include "ArchiveFixture.h"

#include "PictureProvider.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest>

namespace {
// QBuffer writes directly into the byte array, so the bytes are complete when save() returns,
// before the buffer is closed.
QByteArray png(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// 200 x 100, opaque red.
QImage wide()
{
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0));
    return img;
}
} // namespace

class TestPictureProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(fixture::freshArchive()); }
    void cleanupTestCase() { storage::closeDatabase(); }

    void singleInstance() { QCOMPARE(PictureProvider::pictureProvider(), PictureProvider::pictureProvider()); }

    void defaultsAndStoredPictures()
    {
        QVERIFY(fixture::exec("INSERT INTO institutes (id, id_lmv, name, creation_date, modification_date) "
                              "VALUES (7, 'X7', 'no picture', '', '')"));
        QVERIFY(fixture::exec("INSERT INTO institutes (id, id_lmv, name, picture, creation_date, modification_date) "
                              "VALUES (8, 'X8', 'picture', :p, '', '')",
                              {{":p", png(wide())}}));
        PictureProvider provider;
        QSize size;
        const QImage expectedDefault(":/images/default_institute.png");
        // If the resource were missing, a null image would be compared with null answers and the
        // checks below would prove nothing.
        QVERIFY(!expectedDefault.isNull());
        // Three ways lead to the default picture: a row without a picture, an id without a row,
        // and a request without an id.
        QCOMPARE(provider.requestImage("institutes/7", &size, QSize()), expectedDefault);
        QCOMPARE(provider.requestImage("institutes/99", &size, QSize()), expectedDefault);
        QCOMPARE(provider.requestImage("institutes", &size, QSize()), expectedDefault);
        QCOMPARE(size, QSize()); // left untouched

        // A requested size of 0 x 0 asks for no scaling.
        const QImage stored = provider.requestImage("institutes/8", &size, QSize(0, 0));
        QCOMPARE(stored.size(), QSize(200, 100));

        for (const char *table : {"operators", "protocols", "tags"})
            QVERIFY(!provider.requestImage(QString(table) + "/1", &size, QSize()).isNull());
        // A name that is not one of the known tables gives a null image, not a default. That also
        // keeps text from the request out of the SQL.
        QVERIFY(provider.requestImage("patients/1", &size, QSize()).isNull());
        QVERIFY(provider.requestImage("tags; DROP TABLE tags/1", &size, QSize()).isNull());
        QVERIFY(provider.requestImage("", &size, QSize()).isNull());
    }

    void fitting()
    {
        // 200 x 100 into 50 x 50: scaled to 50 x 25, centred, transparent bands above and below.
        const QImage boxed = PictureProvider::fitted(wide(), QSize(50, 50));
        // The picture takes 25 of the 50 rows and leaves 12.5 on each side. Rows 11 and 13 are
        // tested and row 12 is not, since it depends on the rounding.
        QCOMPARE(boxed.size(), QSize(50, 50));
        QCOMPARE(qAlpha(boxed.pixel(25, 2)), 0);
        QCOMPARE(qAlpha(boxed.pixel(25, 47)), 0);
        QCOMPARE(boxed.pixelColor(25, 25), QColor(255, 0, 0));
        QCOMPARE(boxed.pixelColor(0, 13), QColor(255, 0, 0));
        QCOMPARE(qAlpha(boxed.pixel(25, 11)), 0);
        QCOMPARE(boxed.pixelColor(25, 13).alpha(), 255);

        // A side of 0 is free and follows from the other: height 80 gives width 160, and width 50
        // gives height 25.
        QCOMPARE(PictureProvider::fitted(wide(), QSize(0, 80)).size(), QSize(160, 80));
        QCOMPARE(PictureProvider::fitted(wide(), QSize(50, 0)).size(), QSize(50, 25));
        QCOMPARE(PictureProvider::fitted(wide(), QSize(100, 50)).size(), QSize(100, 50));
        QCOMPARE(PictureProvider::fitted(wide(), QSize(-1, -1)).size(), QSize(200, 100));
        QCOMPARE(PictureProvider::fitted(wide(), QSize(0, 0)).size(), QSize(200, 100));
        QVERIFY(PictureProvider::fitted(QImage(), QSize(10, 10)).isNull());
    }
};

QTEST_MAIN(TestPictureProvider)
#include "tst_pictureprovider.moc"
