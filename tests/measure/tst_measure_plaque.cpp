/*
 * Checks how a plaque record is stored and compared, and the geometry and grey-value helpers used
 * around vessel borders. The storage cases start from one sample record and its exact byte dump:
 * it is written, read back, wrapped in a variant, and damaged at known offsets. Writers and
 * readers alike pass their stream through storage::prepareStream() first, so that both use the
 * same settings. The geometry cases use straight borders made by line(), whose centre, order and
 * band can be computed by hand.
 */
#include "LMVRegistration.h"
#include "LMVStream.h"
#include "PlaqueData.h"
#include "StenosisGeometry.h"

#include <QtTest>

namespace {
QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// 12.5 .. 80.25, two knots, "border_0", results 1.5 2.25 3 4 5 6 -1 -1.
const char *kPlaqueBytes =
    "075bce41 00000001 4029000000000000 4054100000000000 00000002 4024000000000000 4034000000000000"
    " 403e800000000000 4044000000000000 00000010 0062006f0072006400650072005f0030 3ff8000000000000"
    " 4002000000000000 4008000000000000 4010000000000000 4014000000000000 4018000000000000"
    " bff0000000000000 bff0000000000000";

PlaqueData samplePlaque()
{
    // These values correspond one by one to the byte dump above, so a change here needs the same
    // change there. The two positions and the knots are exact in binary, which keeps the dump free
    // of rounding.
    PlaqueData p;
    p.startPos = 12.5f;
    p.endPos = 80.25f;
    p.knots << QPointF(10, 20) << QPointF(30.5, 40);
    p.borderName = QStringLiteral("border_0");
    p.area = 1.5;
    p.perimeter = 2.25;
    p.mean = 3;
    p.stddev = 4;
    p.skewness = 5;
    p.kurtosis = 6;
    p.stenosi = -1;
    p.stenosi_circ = -1;
    return p;
}

// Gives the bytes that operator<< produces under the common stream settings. A stream that reads
// them back needs the same preparation before its first >>.
template <typename T>
QByteArray written(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(out);
    out << value;
    return bytes;
}

// Both end points are included, so there are points - 1 equal steps and points must be at least 2;
// with 1 the division would be 0 / 0. For example, 51 points from x = 40 to 600 are 11.2 apart.
QVector<QPointF> line(QPointF from, QPointF to, int points)
{
    QVector<QPointF> out;
    for (int i = 0; i < points; ++i)
        out << from + (to - from) * (double(i) / (points - 1));
    return out;
}
} // namespace

class TestMeasurePlaque : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the registration is in place when the variant case
    // streams a PlaqueData by its type name.
    void initTestCase() { LMVCommon::registerTypes(nullptr); }

    void goldenBytes()
    {
        const QByteArray bytes = written(samplePlaque());
        // Comparing spaced hex text instead of raw bytes makes a mismatch readable in the test
        // log.
        QCOMPARE(bytes.toHex(' '), hex(kPlaqueBytes).toHex(' '));
        // 8 + 16 + 4 + 16 n + 4 + 2 m + 64
        QCOMPARE(bytes.size(), 8 + 16 + 4 + 16 * 2 + 4 + 2 * 8 + 64);
    }

    void roundTrip_data()
    {
        QTest::addColumn<PlaqueData>("plaque");
        QTest::newRow("sample") << samplePlaque();
        PlaqueData empty;
        QTest::newRow("default") << empty;
        PlaqueData odd = samplePlaque();
        odd.startPos = 0.1f; // not exact as a double: must come back as the same float
        odd.borderName = QStringLiteral("border_1");
        odd.knots.clear();
        QTest::newRow("no knots") << odd;
    }

    void roundTrip()
    {
        QFETCH(PlaqueData, plaque);
        QDataStream in(written(plaque));
        storage::prepareStream(in);
        PlaqueData back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        // The reader must consume exactly what the writer produced, otherwise data following the
        // record in a larger stream would be misread.
        QVERIFY(in.atEnd());
        QVERIFY(back == plaque);
        // operator== accepts small differences in the positions and ignores the results, so the
        // positions are compared again more strictly and the results through their bytes.
        QCOMPARE(back.startPos, plaque.startPos);
        QCOMPARE(back.endPos, plaque.endPos);
        QCOMPARE(written(back), written(plaque)); // the results too
    }

    // Inside a variant (as plaque documents store it) the stream carries the type name.
    void variantCarriesTypeName()
    {
        const QByteArray bytes = written(QVariant::fromValue(samplePlaque()));
        // The length 11 covers the ten letters and the terminating zero stored with the name.
        // Without it the byte array would end before that zero.
        QVERIFY(bytes.contains(QByteArray("PlaqueData\0", 11)));
        QVERIFY(bytes.endsWith(hex(kPlaqueBytes)));
        QDataStream in(bytes);
        storage::prepareStream(in);
        QVariant back;
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(back.userType(), qMetaTypeId<PlaqueData>());
        QVERIFY(back.value<PlaqueData>() == samplePlaque());
    }

    // Damaged input: a clear status, and the value keeps what it held.
    void damagedStreams_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QByteArray wrongMagic = hex(kPlaqueBytes);
        // Index 3 is the last byte of the leading four-byte magic number, changed from 41 to 42.
        wrongMagic[3] = char(0x42);
        QTest::newRow("wrong magic") << wrongMagic << int(QDataStream::ReadCorruptData);
        // The results begin at byte 80 of 144, so after 100 bytes the positions, knots and name
        // have been read and the third result is cut. None of it may reach the target.
        QTest::newRow("truncated") << hex(kPlaqueBytes).left(100) << int(QDataStream::ReadPastEnd);
        QByteArray hugeCount = hex(kPlaqueBytes);
        // The knot count sits at offset 24, after 8 header bytes and two 8-byte positions.
        // Claiming 2147483647 knots must end as a read past the end, with the target's knots still
        // empty.
        hugeCount.replace(24, 4, QByteArray::fromHex("7fffffff"));
        QTest::newRow("huge knot count") << hugeCount << int(QDataStream::ReadPastEnd);
        QByteArray otherVersion = hex(kPlaqueBytes);
        // Index 7 is the last byte of the version number, which becomes 2. The reader is expected
        // to accept it and decode the rest as usual.
        otherVersion[7] = char(2);
        QTest::newRow("other version is read") << otherVersion << int(QDataStream::Ok);
    }

    void damagedStreams()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QDataStream in(bytes);
        storage::prepareStream(in);
        PlaqueData value;
        // Marks the target so that a partly applied read would show: after a failure both values
        // must be unchanged and the knots still empty.
        value.borderName = QStringLiteral("kept");
        value.area = 42;
        in >> value;
        QCOMPARE(int(in.status()), status);
        if (status == QDataStream::Ok) {
            QVERIFY(value == samplePlaque());
        } else {
            QCOMPARE(value.borderName, QStringLiteral("kept"));
            QCOMPARE(value.area, 42.0);
            QVERIFY(value.knots.isEmpty());
        }
    }

    void equalityIgnoresResults()
    {
        PlaqueData a = samplePlaque(), b = samplePlaque();
        b.area = 99;
        // A shift of 0.0005 still counts as equal and 0.01 below does not, so the tolerance lies
        // between them.
        b.startPos += 0.0005f;
        QVERIFY(a == b);
        b.borderName = QStringLiteral("border_1");
        QVERIFY(a != b);
        b = samplePlaque();
        b.endPos += 0.01f;
        QVERIFY(a != b);
    }

    // Two straight borders, in either direction and orientation: the centre line runs midway with
    // evenly spaced knots from the end the two borders share.
    void centerLine_data()
    {
        QTest::addColumn<QVector<QPointF>>("a");
        QTest::addColumn<QVector<QPointF>>("b");
        QTest::addColumn<QPolygonF>("expected");
        // Midway between y = 140 and y = 340 is 240, and five knots over a length of 560 are 140
        // apart.
        const QPolygonF horizontal(QVector<QPointF>{{40, 240}, {180, 240}, {320, 240}, {460, 240}, {600, 240}});
        QTest::newRow("horizontal") << line({40, 140}, {600, 140}, 51) << line({40, 340}, {600, 340}, 51)
                                    << horizontal;
        QTest::newRow("opposite directions") << line({40, 140}, {600, 140}, 51)
                                             << line({600, 340}, {40, 340}, 51) << horizontal;
        // The shorter border fixes the ends.
        QTest::newRow("shorter border")
            << line({100, 140}, {500, 140}, 51) << line({40, 340}, {600, 340}, 51)
            << QPolygonF(QVector<QPointF>{{100, 240}, {200, 240}, {300, 240}, {400, 240}, {500, 240}});
        // For vertical borders at x = 100 and x = 200 the centre is x = 150, with the knots 400 /
        // 4 = 100 apart.
        QTest::newRow("vertical") << line({100, 20}, {100, 420}, 51) << line({200, 20}, {200, 420}, 51)
                                  << QPolygonF(QVector<QPointF>{{150, 20}, {150, 120}, {150, 220}, {150, 320}, {150, 420}});
    }

    void centerLine()
    {
        QFETCH(QVector<QPointF>, a);
        QFETCH(QVector<QPointF>, b);
        QFETCH(QPolygonF, expected);
        QPolygonF knots = StenosisGeometry::centerLineKnots(a, b);
        // Five knots are expected in each row, and the loop below indexes both polygons by that
        // number.
        QCOMPARE(knots.size(), 5);
        // Either end may come first.
        if (QLineF(knots.first(), expected.first()).length() > QLineF(knots.first(), expected.last()).length())
            std::reverse(knots.begin(), knots.end());
        for (int i = 0; i < 5; ++i)
            QVERIFY2(QLineF(knots[i], expected[i]).length() < 0.01,
                     qPrintable(QStringLiteral("knot %1 at %2,%3").arg(i).arg(knots[i].x()).arg(knots[i].y())));
    }

    void centerLineNeedsTwoCurves()
    {
        // Without points, with one point, or with curves of zero length there is no line to run
        // between, and the result is empty rather than a set of coinciding knots.
        QVERIFY(StenosisGeometry::centerLineKnots({}, line({0, 0}, {10, 0}, 5)).isEmpty());
        QVERIFY(StenosisGeometry::centerLineKnots({QPointF(1, 1)}, line({0, 0}, {10, 0}, 5)).isEmpty());
        QVERIFY(StenosisGeometry::centerLineKnots({{3, 3}, {3, 3}}, {{3, 3}, {3, 3}}).isEmpty());
    }

    // The upper border is the one with the smaller mean y, however many points each has.
    void upperBorder_data()
    {
        QTest::addColumn<QVector<QPointF>>("a");
        QTest::addColumn<QVector<QPointF>>("b");
        // The index of the upper border, 0 for a and 1 for b. In the row with 204 points at y =
        // 100 against 51 at y = 150 the sums are 20400 and 7650, which would favour b, while the
        // means 100 and 150 give a.
        QTest::addColumn<int>("upper");
        QTest::newRow("a above") << line({0, 100}, {500, 100}, 51) << line({0, 300}, {500, 300}, 51) << 0;
        QTest::newRow("b above") << line({0, 300}, {500, 300}, 51) << line({0, 100}, {500, 100}, 51) << 1;
        // A sum of y values would pick the border with fewer points.
        QTest::newRow("a above, more points") << line({0, 100}, {500, 100}, 204)
                                              << line({0, 150}, {500, 150}, 51) << 0;
        // Equal means give 0, so the first border wins whatever the point counts.
        QTest::newRow("tie") << line({0, 100}, {500, 100}, 51) << line({0, 100}, {500, 100}, 102) << 0;
    }

    void upperBorder()
    {
        QFETCH(QVector<QPointF>, a);
        QFETCH(QVector<QPointF>, b);
        QFETCH(int, upper);
        QCOMPARE(StenosisGeometry::upperBorder(a, b), upper);
    }

    void normalizeGrey_data()
    {
        QTest::addColumn<int>("black");
        QTest::addColumn<int>("white");
        QTest::addColumn<QVector<int>>("in");
        QTest::addColumn<QVector<int>>("out");
        // Maps 20..220 onto 0..255 and drops the fraction: 80 gives 60 * 255 / 200 = 76.5, stored
        // as 76, and 219 gives 253.7, stored as 253. Values outside the range end at 0 or 255.
        QTest::newRow("stretch") << 20 << 220 << QVector<int>{0, 20, 21, 80, 160, 219, 220, 255}
                                 << QVector<int>{0, 0, 1, 76, 178, 253, 255, 255};
        // With black above white there is no range to stretch. The result is a threshold at black:
        // 200 still becomes 0 and 201 becomes 255.
        QTest::newRow("black above white") << 200 << 100 << QVector<int>{0, 150, 200, 201, 255}
                                           << QVector<int>{0, 0, 0, 255, 255};
    }

    void normalizeGrey()
    {
        QFETCH(int, black);
        QFETCH(int, white);
        QFETCH(QVector<int>, in);
        QFETCH(QVector<int>, out);
        cv::Mat grey(1, in.size(), CV_8UC1);
        for (int i = 0; i < in.size(); ++i)
            grey.at<uchar>(0, i) = uchar(in[i]);
        // Works in place, so the matrix read below is the one passed in.
        StenosisGeometry::normalizeGrey(grey, black, white);
        for (int i = 0; i < in.size(); ++i)
            QCOMPARE(int(grey.at<uchar>(0, i)), out[i]);
    }

    // The band reaches "above" up the image and "below" down it, whichever way the curve runs.
    void bandPolygon()
    {
        for (const QVector<QPointF> &curve : {line({10, 100}, {210, 100}, 51), line({210, 100}, {10, 100}, 51)}) {
            const QPolygonF band = StenosisGeometry::bandPolygon(curve, 200, 20, 10);
            const QRectF box = band.boundingRect();
            // Image y grows downwards, so the band's top is 100 - 20 = 80 and its bottom 100 + 10
            // = 110. Running the curve from right to left must not swap the two.
            QCOMPARE(box.top(), 80.0);
            QCOMPARE(box.bottom(), 110.0);
            cv::Mat grey(200, 300, CV_8UC1, cv::Scalar(50));
            grey.at<uchar>(85, 100) = 7;
            grey.at<uchar>(105, 100) = 250;
            // Row 120 is below the band. If it were included, the minimum would be 0 instead of 7.
            grey.at<uchar>(120, 100) = 0; // outside
            // The flag selects the minimum when false and the maximum when true. The last argument
            // is returned when the band holds no pixels, so -5 can't be mistaken for a grey value.
            QCOMPARE(StenosisGeometry::bandExtreme(grey, band, false, -5), 7);
            QCOMPARE(StenosisGeometry::bandExtreme(grey, band, true, -5), 250);
        }
        cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(50));
        // An empty polygon covers nothing, so the fallback 255 comes back although the image is 50
        // throughout.
        QCOMPARE(StenosisGeometry::bandExtreme(grey, QPolygonF(), true, 255), 255);
    }
};

QTEST_MAIN(TestMeasurePlaque)
#include "tst_measure_plaque.moc"
