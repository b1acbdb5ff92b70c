/*
 * Checks a per-frame number series, a per-frame list of variants and a rotated rectangle with
 * attached values, mainly through their binary streams. One half compares written bytes with
 * hand-built hex and feeds whole, altered and shortened streams back through the readers. The
 * other half drives the containers directly: time to frame conversion, statistics, extremes,
 * editing, copying and signals. Types are registered with Qt's meta type system before the first
 * test, since the variant tests depend on it. The helpers in the unnamed namespace build the
 * sample objects and streams, and each test makes its own containers from them.
 */
#include "LMVGraphValues.h"
#include "LMVStream.h"
#include "RectExt.h"
#include "TimedList.h"

#include <QBuffer>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

namespace {
// Marks a frame without a value. It is an ordinary finite number, so results can be compared with
// it by equality, which would fail with NaN; NaN itself counts as a valid value, as
// seriesComparisonAndCopy checks.
const double N = lmv::NullValue;

// Runs the writer on a stream set up by storage::prepareStream. The tests prepare their reading
// streams with the same call, because both sides must agree on byte order and number format.
QByteArray write(const std::function<void(QDataStream &)> &writer)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(out);
    writer(out);
    return bytes;
}

// Removes the spaces but leaves hex text, not binary: appending "00000000" to the result adds four
// bytes of stream. Digits must be lower case, because the text is compared with the output of
// toHex().
QByteArray hex(const char *spaced)
{
    return QByteArray(spaced).replace(' ', "");
}

// Golden pieces (big-endian, doubles).
const char *kRectBody = "075bcd15 00000001 00000000 4025000000000000 4034000000000000"
                        " 4059000000000000 4049000000000000 4029000000000000";
// Magic, version 1, type 2, then 10.5, 20, 100, 50 and 12.5 as doubles. The count of 2 is followed
// by two point variants, each with type 0000001a, a null flag and two coordinates. kRectBody stops
// before that count, so its users append a zero count themselves.
const char *kPolygonBody = "075bcd15 00000001 00000002 4025000000000000 4034000000000000"
                           " 4059000000000000 4049000000000000 4029000000000000 00000002"
                           " 0000001a 00 bfe0000000000000 bfe0000000000000"
                           " 0000001a 00 3fe0000000000000 3fe0000000000000";
// Magic, version, 25 fps, minimum 1.5, maximum 3.0, count 3, then the values. The number of values
// therefore starts at byte 4 + 4 + 8 + 8 + 8 = 32, an offset that
// truncatedStreamsLeaveTargetUnchanged overwrites.
const char *kSeriesBody = "79b10a0d 00000001 4039000000000000 3ff8000000000000 4008000000000000"
                          " 00000003 3ff8000000000000 47efffffe0000000 4008000000000000";
// QVariant of a user type: marker 1024, null flag, then the type name with its terminating 0.
const char *kRectVariantHead = "00000400 00 00000008 5265637445787400";
// The length before the name counts the terminating 0: 14 letters give 0000000f here, and the 9
// letters of TimedList give 0000000a below.
const char *kSeriesVariantHead = "00000400 00 0000000f 4c4d5647726170685661 6c75657300";
const char *kListVariantHead = "00000400 00 0000000a 54696d65644c69737400";

// Leaves type at 0 and the value list empty, which is what the golden bytes expect. Changing a
// number here means changing both body constants as well.
RectExt sampleRect()
{
    return RectExt(10.5, 20, 100, 50, 12.5);
}

// Differs from sampleRect() in type and values alone, so the two also serve as an unequal pair in
// the comparison tests.
RectExt samplePolygon()
{
    RectExt r = sampleRect();
    r.type = 2;
    r.values << QPointF(-0.5, -0.5) << QPointF(0.5, 0.5);
    return r;
}

// Empties the series first, so a series already in use can be filled again. Values go in through
// append(), which keeps the extremes and emits updated() each time; tests that count signals
// attach their spies after this call. At the default 25 fps a frame lasts 0.04 s.
void fillSeries(LMVGraphValues &g, const QVector<double> &values, double fps = 25.0)
{
    g.clear();
    g.setFps(fps);
    for (double v : values)
        g.append(v);
}
} // namespace

// Qt Test runs initTestCase first and then the private slots as tests. A slot with the suffix
// _data fills the table for the slot of the same name, which runs once for each row.
class TestValues : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As the library registers them (its registration function is covered by the items tests).
        qRegisterMetaType<LMVGraphValues>("GraphValues");
        // The second name matters for reading: a variant is restored by looking up the type name
        // found in the stream. Writing still uses the class name, as the golden rows check.
        qRegisterMetaTypeStreamOperators<LMVGraphValues>("GraphValues");
        qRegisterMetaType<TimedList>("TimedList");
        qRegisterMetaTypeStreamOperators<TimedList>("TimedList");
        qRegisterMetaType<RectExt>("RectExt");
        qRegisterMetaTypeStreamOperators<RectExt>("RectExt");
        // Without a comparator, Qt 5 treats two variants holding equal but separately stored
        // rectangles as different. The list comparison in timedListPackedReadMatchesValueByValue
        // has a row with such a rectangle.
        QMetaType::registerEqualsComparator<RectExt>();
    }

    // --- golden bytes -------------------------------------------------------------------------
    void goldenBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Holds hex text, while the column before it holds raw bytes.
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("RectExt, empty list")
            << write([](QDataStream &s) { s << sampleRect(); })
            << hex(kRectBody).append("00000000");
        QTest::newRow("RectExt, polygon of 2 points")
            << write([](QDataStream &s) { s << samplePolygon(); }) << hex(kPolygonBody);
        QTest::newRow("RectExt in a variant")
            << write([](QDataStream &s) { s << QVariant::fromValue(sampleRect()); })
            << hex(kRectVariantHead).append(hex(kRectBody)).append("00000000");

        // The gap in the middle shows that the null value is written among the values but left out
        // of the extremes: the body carries 1.5 and 3.0 as minimum and maximum.
        LMVGraphValues series;
        fillSeries(series, {1.5, N, 3.0});
        QTest::newRow("LMVGraphValues")
            << write([&](QDataStream &s) { s << series; }) << hex(kSeriesBody);
        QTest::newRow("LMVGraphValues in a variant, under its own name")
            << write([&](QDataStream &s) { s << QVariant::fromValue(series); })
            << hex(kSeriesVariantHead).append(hex(kSeriesBody));

        // No rate is set, so the header carries the default 25 fps (4039000000000000).
        TimedList list;
        list.append(QVariant::fromValue(sampleRect()));
        list.append(QPointF(1.5, 3));
        list.append(QVariant());
        // After magic, version, rate and count come the entries as variants. The invalid one takes
        // five bytes, type 0 and null flag 1, with no value behind them.
        const QByteArray listBody = hex("43bfe8fc 00000001 4039000000000000 00000003")
                                        .append(hex(kRectVariantHead))
                                        .append(hex(kRectBody))
                                        .append("00000000")
                                        .append(hex("0000001a 00 3ff8000000000000 4008000000000000"))
                                        .append(hex("00000000 01"));
        QTest::newRow("TimedList of RectExt, point, null")
            << write([&](QDataStream &s) { s << list; }) << listBody;
        QTest::newRow("TimedList in a variant")
            << write([&](QDataStream &s) { s << QVariant::fromValue(list); })
            << hex(kListVariantHead).append(listBody);

        // Recorded contours are kept packed but written as the lists of points they were given:
        // whole coordinates, and coordinates that do not fit 16 bits or are not whole (-0 too).
        TimedList contours;
        contours.append(QVariantList{QPointF(3, 4), QPointF(-2, 700)});
        // 40000 lies above 32767, the largest signed 16-bit number. -0.0 equals 0 in a comparison,
        // so a conversion to whole numbers would lose its sign unnoticed; the bytes
        // 8000000000000000 show that it is kept.
        contours.append(QVariantList{QPointF(0.5, 40000), QPointF(-0.0, 1)});
        // A list that mixes a point with the number 7 has to keep both element types, so it cannot
        // be treated as a plain row of points.
        contours.append(QVariantList{QPointF(1, 2), QVariant(7)});
        QTest::newRow("TimedList of contour points")
            << write([&](QDataStream &s) { s << contours; })
            << hex("43bfe8fc 00000001 4039000000000000 00000003"
                   " 00000009 00 00000002"
                   " 0000001a 00 4008000000000000 4010000000000000"
                   " 0000001a 00 c000000000000000 4085e00000000000"
                   " 00000009 00 00000002"
                   " 0000001a 00 3fe0000000000000 40e3880000000000"
                   " 0000001a 00 8000000000000000 3ff0000000000000"
                   " 00000009 00 00000002"
                   " 0000001a 00 3ff0000000000000 4000000000000000"
                   " 00000002 00 00000007");
    }
    void goldenBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        // Only the written side is converted, since the expected side is hex text already. A
        // failure then prints readable digits.
        QCOMPARE(bytes.toHex(), expected);
    }

    void roundTripsThroughVariants()
    {
        LMVGraphValues series;
        // The rates 30 and 50 differ from the default 25, so a reader that dropped the rate would
        // be noticed by the comparisons below.
        fillSeries(series, {1.5, N, 3.0}, 30.0);
        TimedList list;
        list.setFps(50);
        list.append(QVariant::fromValue(samplePolygon()));
        list.append(QVariant());
        const QByteArray bytes = write([&](QDataStream &s) {
            s << QVariant::fromValue(series) << QVariant::fromValue(list)
              << QVariant::fromValue(samplePolygon());
        });
        QDataStream in(bytes);
        storage::prepareStream(in);
        QVariant a, b, c;
        in >> a >> b >> c;
        QCOMPARE(in.status(), QDataStream::Ok);
        // The variant reports the class name even though the type is also registered as
        // GraphValues.
        QCOMPARE(QByteArray(a.typeName()), QByteArray("LMVGraphValues"));
        // Written as a negated != so that the types' own inequality operator is what gets tested.
        QVERIFY(!(a.value<LMVGraphValues>() != series));
        QCOMPARE(a.value<LMVGraphValues>().max(), 3.0);
        QVERIFY(!(b.value<TimedList>() != list));
        QVERIFY(!(c.value<RectExt>() != samplePolygon()));
        // Three values written back to back and nothing left over: each reader took exactly the
        // bytes its writer produced.
        QVERIFY(in.atEnd());
    }

    // Screens insert script arrays and objects (contour points, point pairs): the stored list
    // must stream and read back as plain lists and maps.
    void scriptValuesStreamAsPlainValues()
    {
        QJSEngine engine;
        TimedList list;
        // Frame 0 of an empty list is its end, so this insert appends. The next value lands in
        // frame 1, and the insert at frame 3 leaves frame 2 null, which gives the four entries
        // checked after reading.
        list.insert(QVariant::fromValue(engine.evaluate("[{x: 1, y: 2}, {x: 3.5, y: 4}]")), 0);
        list.append(QVariant::fromValue(engine.evaluate("({point0: 7, point1: [8, 9]})")));
        list.insert(QVariant::fromValue(engine.evaluate("[5]")), 3);
        // Checked before any writing: the script values are converted when they enter the list,
        // not when it is streamed.
        QCOMPARE(list.at(0).userType(), int(QMetaType::QVariantList));
        QCOMPARE(list.at(1).userType(), int(QMetaType::QVariantMap));
        // The number 42 behind the list is a marker. If the list reader took too few or too many
        // bytes, the tail would come back as something else.
        const QByteArray bytes = write([&](QDataStream &s) { s << QVariant::fromValue(list) << qint32(42); });
        QDataStream in(bytes);
        storage::prepareStream(in);
        QVariant back;
        qint32 tail = 0;
        in >> back >> tail;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(tail, 42);
        const TimedList read = back.value<TimedList>();
        QCOMPARE(read.listSize(), 4);
        QCOMPARE(read.at(0).toList().at(1).toMap().value("x").toDouble(), 3.5);
        QCOMPARE(read.at(1).toMap().value("point1").toList().at(1).toInt(), 9);
        QCOMPARE(read.at(3).toList().at(0).toInt(), 5);
    }

    // The calibration a recording kept, read in one call as the screens' rule reads it entry by
    // entry: the first value, unless a later one moved more than the tolerance; frames without a
    // line (and entries that are not lines) are passed over.
    void commonFieldFollowsTheCalibrationRule_data()
    {
        QTest::addColumn<QString>("entries"); // script values, one a frame
        QTest::addColumn<double>("expected");
        // The fallback handed to commonField(). It stands for "no line at all" as well as "the
        // value changed", so the result does not tell these two apart.
        const double none = -1;
        QTest::newRow("one line kept") << "[{value: 12.5}, {value: 12.5}, {value: 12.5}]" << 12.5;
        // The difference of 0.004 is within the tolerance of 0.005, and the result is the first
        // value, not the later one or a mean. In the next row the difference is 0.006, so no
        // common value is returned.
        QTest::newRow("within the tolerance") << "[{value: 12.5}, {value: 12.504}]" << 12.5;
        QTest::newRow("changed while recording") << "[{value: 12.5}, {value: 12.506}]" << none;
        QTest::newRow("frames without a line") << "[null, {value: 9}, null, [1, 2], {value: 9}]" << 9.0;
        QTest::newRow("no line") << "[null, null]" << none;
        // An object lacking the field is passed over like an empty frame, so the 3 of the second
        // frame becomes the first value.
        QTest::newRow("a line without its value") << "[{p0: 1}, {value: 3}]" << 3.0;
        QTest::newRow("empty") << "[]" << none;
    }
    void commonFieldFollowsTheCalibrationRule()
    {
        QFETCH(QString, entries);
        QFETCH(double, expected);
        QJSEngine engine;
        const QJSValue values = engine.evaluate(entries);
        TimedList list;
        const int n = values.property("length").toInt();
        for (int i = 0; i < n; ++i) {
            const QJSValue v = values.property(quint32(i));
            // A script null becomes an invalid variant, the list's form of a frame without an
            // entry. Other values go in as script values and are converted by the list.
            list.append(v.isNull() ? QVariant() : QVariant::fromValue(v));
        }
        QCOMPARE(list.listSize(), n);
        QCOMPARE(list.commonField("value", 0.005, -1), expected);
    }

    void aliasNameIsAcceptedWhenReading()
    {
        LMVGraphValues series;
        fillSeries(series, {2.0});
        // The name is swapped below together with its length, 0f for 14 letters plus terminator
        // and 0c for 11 plus terminator. The sizes 19 and 16 are given explicitly because the
        // pieces contain zero bytes, at which a plain C string would end.
        QByteArray bytes = write([&](QDataStream &s) { s << QVariant::fromValue(series); });
        // Same stream with the second name "GraphValues" instead of the class name.
        bytes.replace(QByteArray("\x00\x00\x00\x0fLMVGraphValues\x00", 19),
                      QByteArray("\x00\x00\x00\x0cGraphValues\x00", 16));
        QDataStream in(bytes);
        storage::prepareStream(in);
        QVariant v;
        in >> v;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(v.value<LMVGraphValues>().data()->value(0), 2.0);
    }

    void badHeadersLeaveTargetUnchanged_data()
    {
        // Selects which object reads the bytes. The rectangle has no row with a wrong version,
        // since its reader accepts other versions; see rectExtVersionIgnoredAndComparison.
        QTest::addColumn<int>("kind"); // 0 RectExt, 1 LMVGraphValues, 2 TimedList
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("RectExt wrong magic") << 0 << hex("075bcd16 00000001 00000001 4025000000000000");
        QTest::newRow("series wrong magic") << 1 << hex("79b10a0e 00000001 4039000000000000");
        QTest::newRow("series version 2") << 1 << hex("79b10a0d 00000002 4039000000000000");
        QTest::newRow("list wrong magic") << 2 << hex("43bfe8fd 00000001 4039000000000000");
        QTest::newRow("list version 2") << 2 << hex("43bfe8fc 00000002 4039000000000000");
    }
    void badHeadersLeaveTargetUnchanged()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QByteArray raw = QByteArray::fromHex(bytes);
        // Reading goes through a buffer of its own so that its position can be inspected
        // afterwards.
        QBuffer buffer(&raw);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        storage::prepareStream(in);
        // All three targets get recognisable contents before the read. The checks at the end run
        // for each row, including the two objects that the row does not touch.
        RectExt rect = samplePolygon();
        LMVGraphValues series;
        fillSeries(series, {4.0, 5.0}, 30.0);
        TimedList list;
        list.append(7);
        switch (kind) {
        case 0: in >> rect; break;
        case 1: in >> series; break;
        default: in >> list; break;
        }
        QCOMPARE(in.status(), QDataStream::ReadCorruptData);
        // Magic and version take four bytes each. The rate that follows in the rows must still be
        // unread.
        QCOMPARE(buffer.pos(), qint64(8)); // nothing after the version is consumed
        QVERIFY(!(rect != samplePolygon()));
        QCOMPARE(series.fps(), 30.0);
        QCOMPARE(series.data()->size(), 2);
        QCOMPARE(list.listSize(), 1);
        QCOMPARE(list.fps(), 25.0);
    }

    void truncatedStreamsLeaveTargetUnchanged()
    {
        QByteArray rectBytes = write([](QDataStream &s) { s << samplePolygon(); });
        // Cuts into the last coordinate of the last point, so everything before it reads well and
        // the failure comes at the very end. The target must not have taken over the earlier
        // fields by then.
        rectBytes.chop(3);
        QDataStream in(rectBytes);
        storage::prepareStream(in);
        RectExt rect(1, 2, 3, 4, 5);
        in >> rect;
        QVERIFY(in.status() != QDataStream::Ok);
        QVERIFY(!(rect != RectExt(1, 2, 3, 4, 5)));

        LMVGraphValues series;
        fillSeries(series, {1.0, 2.0, 3.0});
        // Valid bytes for three values at 25 fps; the count at offset 32 is then replaced by
        // ffffffff.
        QByteArray seriesBytes = write([&](QDataStream &s) { s << series; });
        // A count that claims far more values than the stream holds.
        seriesBytes.replace(32, 4, QByteArray::fromHex("ffffffff"));
        QDataStream in2(seriesBytes);
        storage::prepareStream(in2);
        LMVGraphValues target;
        // Rate and value both differ from those in the stream, so a partly applied read would show
        // in either check.
        fillSeries(target, {9.0}, 10.0);
        in2 >> target;
        QVERIFY(in2.status() != QDataStream::Ok);
        QCOMPARE(target.fps(), 10.0);
        QCOMPARE(*target.data(), QVector<double>{9.0});
    }

    void rectExtVersionIgnoredAndComparison()
    {
        QByteArray bytes = write([](QDataStream &s) { s << samplePolygon(); });
        // The version is a big-endian number in bytes 4 to 7, so byte 7 is its lowest byte.
        bytes[7] = 2; // version 2
        QDataStream in(bytes);
        storage::prepareStream(in);
        RectExt r;
        in >> r;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(!(r != samplePolygon()));

        RectExt a = sampleRect(), b = sampleRect();
        // Rotation is compared with a tolerance: a difference of 0.000001 still counts as equal,
        // about 0.0001 does not. Position has no such slack at this scale, as the last check finds
        // a shift of 1e-9.
        b.rotation += 1e-6;
        QVERIFY(!(a != b));
        b.rotation += 1e-4;
        QVERIFY(a != b);
        // Resetting b before each change makes sure that a single field is responsible for the
        // inequality.
        b = a;
        b.values << 1;
        QVERIFY(a != b);
        b = a;
        b.type = 1;
        QVERIFY(a != b);
        b = a;
        b.position.rx() += 1e-9;
        QVERIFY(a != b);
    }

    // --- LMVGraphValues numerics --------------------------------------------------------------
    void frameTime_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("secs");
        QTest::addColumn<int>("frame");
        // 0.02 s times 25 fps is 0.5, which goes to frame 1; the mirrored -0.02 s goes to frame
        // -1. At 0.0199 s the product is 0.4975 and stays at frame 0.
        QTest::newRow("half rounds up") << 25.0 << 0.02 << 1;
        QTest::newRow("negative half rounds away") << 25.0 << -0.02 << -1;
        QTest::newRow("just below half") << 25.0 << 0.0199 << 0;
        QTest::newRow("one second") << 25.0 << 1.0 << 25;
        QTest::newRow("30 fps") << 30.0 << 2.5 << 75;
        // NaN has no frame and gives -1, an index for which insert() does nothing.
        QTest::newRow("not a number") << 25.0 << qQNaN() << -1;
    }
    void frameTime()
    {
        QFETCH(double, fps);
        QFETCH(double, secs);
        QFETCH(int, frame);
        LMVGraphValues g;
        g.setFps(fps);
        TimedList t;
        t.setFps(fps);
        QCOMPARE(g.frameFromTime(secs), frame);
        // Both containers must convert alike, since a time is turned into a frame by the same rule
        // in either of them.
        QCOMPARE(t.frameFromTime(secs), frame);
        // The way back is a plain division, so it yields the start of the frame and not the time
        // given: 0.02 s becomes frame 1 and then 0.04 s.
        QCOMPARE(g.timeFromFrame(frame), frame / fps);
    }

    void newSeries()
    {
        LMVGraphValues g;
        QCOMPARE(g.length(), 0.0);
        QCOMPARE(g.actual_length(), 0.0);
        QCOMPARE(g.getFirstValidValue(), N);
        QCOMPARE(g.computeAverage(0, 10), N);
        QCOMPARE(g.computeStd(0, 10), N);
        QCOMPARE(g.computeMin(0, 10), N);
        QCOMPARE(g.computeMax(0, 10), N);
        QCOMPARE(g.computeArea(0, 10), 0.0);
        // Without a valid value the time of the maximum is the start of the range, here 0. The
        // "empty range" row of statistics_data shows the same with 2.0.
        QCOMPARE(g.computeMaxTime(0, 10), 0.0);
        QCOMPARE(g.countValidData(0, 10), 0);
        QCOMPARE(g.valueAt(0), N);
        // Without a valid value the minimum lies above the maximum; callers can recognise an empty
        // series by that.
        QVERIFY(g.min() > g.max());
    }

    void statistics_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("includeLast");
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("stddev");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("maxTime");
        QTest::addColumn<int>("count");
        // The deviation divides by the number of values, not by one less: 2 and 4 around a mean of
        // 3 give sqrt((1 + 1) / 2) = 1.
        QTest::newRow("two values") << QVector<double>{2, 4} << 1.0 << 0.0 << 1.0 << true
                                    << 3.0 << 1.0 << 2.0 << 4.0 << 1.0 << 2;
        // The valid values 1, 3 and 8 have mean 4 and squared distances 9 + 1 + 16 = 26, divided
        // by the 3 valid values and not by the 5 frames.
        QTest::newRow("nulls skipped") << QVector<double>{1, N, 3, N, 8} << 1.0 << 0.0 << 4.0 << true
                                       << 4.0 << std::sqrt(26.0 / 3.0) << 1.0 << 8.0 << 4.0 << 3;
        // Leaving out frame 4 changes average, deviation and count to those of 1 and 3. Minimum,
        // maximum and time of the maximum take no such flag and still see the 8.
        QTest::newRow("last excluded") << QVector<double>{1, N, 3, N, 8} << 1.0 << 0.0 << 4.0 << false
                                       << 2.0 << 1.0 << 1.0 << 8.0 << 4.0 << 2;
        // The range is limited to frames 0 to 2. At 2 fps the maximum in frame 2 lies at 1.0 s.
        QTest::newRow("range past the end") << QVector<double>{5, 6, 7} << 2.0 << -3.0 << 100.0 << true
                                            << 6.0 << std::sqrt(2.0 / 3.0) << 5.0 << 7.0 << 1.0 << 3;
        // At 4 fps, 0.5 s is frame 2 and 1.25 s is frame 5, both included: 2, 3, 4, 5 with mean
        // 3.5 and variance (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25.
        QTest::newRow("sub-range in seconds") << QVector<double>{0, 1, 2, 3, 4, 5, 6, 7} << 4.0 << 0.5
                                              << 1.25 << true << 3.5 << std::sqrt(1.25) << 2.0 << 5.0
                                              << 1.25 << 4;
        QTest::newRow("ties keep earliest, negatives never max time")
            << QVector<double>{-5, 3, 3, -1} << 1.0 << 0.0 << 3.0 << true << 0.0 << std::sqrt(11.0)
            << -5.0 << 3.0 << 1.0 << 4;
        QTest::newRow("all null") << QVector<double>{N, N} << 1.0 << 0.0 << 1.0 << true << N << N << N
                                  << N << 0.0 << 0;
        // The start lies behind the end, so no frame is selected even though the series has valid
        // values.
        QTest::newRow("empty range") << QVector<double>{1, 2, 3} << 1.0 << 2.0 << 1.0 << true << N << N
                                     << N << N << 2.0 << 0;
    }
    void statistics()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, fps);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, includeLast);
        LMVGraphValues g;
        fillSeries(g, values, fps);
        QTEST(g.computeAverage(from, to, includeLast), "average");
        QFETCH(double, stddev);
        // The comparison is relative, so it suits the square roots in the table; a row expecting a
        // deviation of 0 would need an exact result.
        QVERIFY(qFuzzyCompare(g.computeStd(from, to, includeLast), stddev));
        QTEST(g.computeMin(from, to), "min");
        QTEST(g.computeMax(from, to), "max");
        QTEST(g.computeMaxTime(from, to), "maxTime");
        QTEST(g.countValidData(from, to, includeLast), "count");
    }

    void area_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<double>("zero");
        QTest::addColumn<double>("area");
        // Each frame adds its height times the frame duration. At 1 fps the gap repeats the 1
        // before it, so the sum is 1 + 1 + 3 = 5.
        QTest::newRow("gap holds last level") << QVector<double>{1, N, 3} << 0.0 << 5.0;
        QTest::newRow("leading null adds nothing") << QVector<double>{N, 2} << 0.0 << 2.0;
        // Only the height above the zero level counts: 1 lies below 2 and adds 0, 5 adds 3, 2 adds
        // 0.
        QTest::newRow("below zero level clipped") << QVector<double>{1, 5, 2} << 2.0 << 3.0;
        QTest::newRow("all null") << QVector<double>{N, N} << 0.0 << 0.0;
    }
    void area()
    {
        QFETCH(QVector<double>, values);
        QFETCH(double, zero);
        LMVGraphValues g;
        fillSeries(g, values, 1.0);
        QTEST(g.computeArea(0, 10, zero), "area");
        // At 2 fps the longest row lasts 1.5 s, so ranges of 10 s and 20 s both reach past the
        // end.
        g.setFps(2.0);
        QCOMPARE(g.computeArea(0, 10, zero), g.computeArea(0, 20, zero)); // range limited to the data
    }

    void appendAndInsertKeepExtremes()
    {
        LMVGraphValues g;
        QSignalSpy first(&g, &LMVGraphValues::firstValueInserted);
        QSignalSpy updated(&g, &LMVGraphValues::updated);
        // A null value still emits updated(), but firstValueInserted() waits for the first valid
        // one and passes it along.
        g.append(N);
        g.append(N);
        QCOMPARE(first.count(), 0);
        QCOMPARE(updated.count(), 2);
        g.append(4.0);
        g.append(6.0);
        QCOMPARE(first.count(), 1);
        QCOMPARE(first.at(0).at(0).toDouble(), 4.0);
        QCOMPARE(g.min(), 4.0);
        QCOMPARE(g.max(), 6.0);
        QCOMPARE(g.getFirstValidValue(), 4.0);
        // Replacing a non-extreme value by one above max raises max.
        g.append(5.0);
        // The whole number 4 selects the overload that takes a frame; a double would be read as
        // seconds. Frame 4 holds the 5.0 just appended.
        g.insert(9.0, 4);
        QCOMPARE(g.max(), 9.0);
        // Replacing the extreme recomputes.
        g.insert(5.0, 4);
        QCOMPARE(g.max(), 6.0);
        // Overwriting the maximum 6 in frame 3 with null leaves 4 and 5, so the maximum has to be
        // searched again and drops to 5.
        g.insert(N, 3);
        QCOMPARE(g.max(), 5.0);
        QCOMPARE(first.count(), 1);
    }

    void insertGrowsAndIgnoresNegativeFrames()
    {
        LMVGraphValues g;
        QSignalSpy first(&g, &LMVGraphValues::firstValueInserted);
        // Frame 10 of an empty series: frames 0 to 9 are filled with null. They affect neither the
        // extremes nor the single firstValueInserted().
        g.insert(5.0, 10);
        QCOMPARE(g.data()->size(), 11);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(g.data()->at(i), N);
        QCOMPARE(g.data()->at(10), 5.0);
        QCOMPARE(g.min(), 5.0);
        QCOMPARE(g.max(), 5.0);
        QCOMPARE(first.count(), 1);
        // Frame equal to the size appends; time overload converts.
        g.insert(6.0, 0.44); // frame 11
        QCOMPARE(g.data()->size(), 12);
        QCOMPARE(g.valueAt(0.44), 6.0);
        QSignalSpy updated(&g, &LMVGraphValues::updated);
        g.insert(7.0, -1);
        // As a time, -0.5 s also falls on a negative frame and is dropped without a signal.
        g.insert(7.0, -0.5);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(g.data()->size(), 12);
        // Reading outside the data, before the start or past the end, gives the null value and
        // does not change the size.
        QCOMPARE(g.valueAt(-0.04), N);
        QCOMPARE(g.valueAt(100.0), N);
    }

    void deleteAndRestoreIntervals()
    {
        LMVGraphValues g;
        // Frame i holds i + 1 over 3 seconds at 25 fps, so one second starts at frame 25 with
        // value 26.
        QVector<double> values;
        for (int i = 0; i < 75; ++i)
            values << i + 1.0;
        fillSeries(g, values);
        // Equal start and end delete nothing, although the closed interval of the next call
        // includes its end frame.
        QVERIFY(!g.deleteInterval(1.0, 1.0));
        QCOMPARE(g.data()->at(25), 26.0);

        // Takes out frames 25 to 50 and remembers their values for a later restore.
        QVERIFY(g.deleteInterval(1.0, 2.0));
        QCOMPARE(g.data()->at(24), 25.0);
        for (int f = 25; f <= 50; ++f)
            QCOMPARE(g.data()->at(f), N);
        QCOMPARE(g.data()->at(51), 52.0);
        QCOMPARE(g.max(), 75.0); // extremes untouched

        // The end is open here, so frames 25 to 49 come back and frame 50, removed by the closed
        // deletion, stays null.
        QVERIFY(g.restoreIntervalOpenRight(1.0, 2.0));
        for (int f = 25; f < 50; ++f)
            QCOMPARE(g.data()->at(f), f + 1.0);
        QCOMPARE(g.data()->at(50), N);
        QVERIFY(!g.restoreIntervalOpenRight(1.0, 2.0)); // nothing changes a second time

        LMVGraphValues h;
        fillSeries(h, values);
        QVERIFY(h.deleteIntervalOpenRight(1.0, 2.0));
        QCOMPARE(h.data()->at(49), N);
        QCOMPARE(h.data()->at(50), 51.0);
        // Deleting the same frames again records the null value.
        QVERIFY(!h.deleteIntervalOpenRight(1.0, 2.0));
        // The second deletion replaced the remembered values with nulls. Restoring now writes null
        // over null, reports no change, and the original numbers are gone.
        QVERIFY(!h.restoreIntervalOpenRight(1.0, 2.0));
        QCOMPARE(h.data()->at(30), N);
    }

    void resizeAndTrim()
    {
        LMVGraphValues g;
        fillSeries(g, {1, 2, 3, 4, 5});
        // Keeps the last frames and returns the change in size, negative when the front was cut
        // off. The minimum is worked out again, as the 1 is gone.
        QCOMPARE(g.trimToEnd(3), -2);
        QCOMPARE(*g.data(), (QVector<double>{3, 4, 5}));
        QCOMPARE(g.min(), 3.0);
        // Growing pads with nulls at the front, so existing values stay aligned to the end.
        // resize() pads and cuts at the back instead.
        QCOMPARE(g.trimToEnd(5), 2);
        QCOMPARE(*g.data(), (QVector<double>{N, N, 3, 4, 5}));
        QSignalSpy updated(&g, &LMVGraphValues::updated);
        QCOMPARE(g.trimToEnd(5), 0);
        QCOMPARE(updated.count(), 0);
        g.resize(7);
        QCOMPARE(*g.data(), (QVector<double>{N, N, 3, 4, 5, N, N}));
        g.resize(3);
        QCOMPARE(*g.data(), (QVector<double>{N, N, 3}));
        QCOMPARE(g.max(), 3.0);
        g.resizeWithDuration(0.2); // 5 frames at 25 fps
        QCOMPARE(g.data()->size(), 5);
        // 0.08 s is 2 frames; of the 5 present, 3 are dropped from the front.
        QCOMPARE(g.trimToEndWithDuration(0.08), -3);
        QCOMPARE(g.length(), 2 / 25.0);
        // The time of the last frame, one frame less than length(). For an empty series it is 0,
        // as newSeries checks.
        QCOMPARE(g.actual_length(), 1 / 25.0);
        g.resize(-4);
        QCOMPARE(g.data()->size(), 0);
    }

    // A cleared series holds no storage, whether its values were shared with a copy or not
    // (a document giving back its data clears its series).
    void clearGivesBackStorage_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("own values") << false;
        QTest::newRow("values shared with a copy") << true;
    }

    void clearGivesBackStorage()
    {
        QFETCH(bool, shared);
        LMVGraphValues g;
        fillSeries(g, QVector<double>(100000, 1.5));
        // Leaves a deletion record behind, which clear() has to drop together with the values; the
        // failed restore below depends on that.
        QVERIFY(g.deleteInterval(0, 1));
        // The copy shares its storage with the series until one of them changes. Detaching it
        // gives the row in which the series is the sole holder.
        QVector<double> copy = *g.data();
        if (!shared)
            copy.detach();
        QSignalSpy updated(&g, &LMVGraphValues::updated);
        g.clear();
        QCOMPARE(g.data()->size(), 0);
        // A size of 0 alone would not prove it, because a vector can be empty and still hold its
        // memory.
        QCOMPARE(g.data()->capacity(), 0);
        QCOMPARE(updated.count(), 1);
        QVERIFY(!g.restoreIntervalOpenRight(0, 1));
        QCOMPARE(copy.size(), 100000);
        fillSeries(g, {2, 4});
        QCOMPARE(*g.data(), (QVector<double>{2, 4}));
        QCOMPARE(g.max(), 4.0);
    }

    void copiesAreParentless()
    {
        QObject owner;
        // Owned by the QObject on the stack and deleted with it, as is the TimedList further down.
        auto *g = new LMVGraphValues(&owner);
        fillSeries(*g, {1, 2}, 30);
        QVERIFY(g->deleteInterval(0, 1));
        const LMVGraphValues copy(*g);
        // A copy that kept the parent would be deleted by it as well, which must not happen to
        // objects held by value or inside a variant.
        QCOMPARE(copy.parent(), nullptr);
        QVERIFY(!(copy != *g));
        QVariant v = QVariant::fromValue(*g);
        QCOMPARE(v.value<LMVGraphValues>().parent(), nullptr);
        QScopedPointer<LMVGraphValues> cloned(g->clone());
        // Unlike the copy constructor, clone() hands on the parent. The test then detaches the
        // clone, leaving the scoped pointer as its sole owner.
        QCOMPARE(cloned->parent(), &owner);
        cloned->setParent(nullptr);
        QVERIFY(!(*cloned != *g));
        // The copy carries no deletion record.
        LMVGraphValues c2(*g);
        // The copy equals the original in values and rate, yet has nothing to restore: the record
        // is not part of the comparison.
        QVERIFY(!c2.restoreIntervalOpenRight(0, 1));
        QVERIFY(g->restoreIntervalOpenRight(0, 1));

        auto *t = new TimedList(&owner);
        t->append(1);
        const TimedList tcopy(*t);
        QCOMPARE(tcopy.parent(), nullptr);
        QCOMPARE(QVariant::fromValue(*t).value<TimedList>().parent(), nullptr);
        QCOMPARE(tcopy.listSize(), 1);
    }

    void seriesComparisonAndCopy()
    {
        LMVGraphValues a, b;
        fillSeries(a, {1, qQNaN()});
        fillSeries(b, {1, qQNaN()});
        QVERIFY(a != b); // NaN differs
        fillSeries(b, {1, 2});
        fillSeries(a, {1, 2});
        QVERIFY(!(a != b));
        b.setFps(30);
        QVERIFY(a != b);
        QSignalSpy fps(&a, &LMVGraphValues::fpsChanged);
        QSignalSpy updated(&a, &LMVGraphValues::updated);
        // Takes over the rate of 30 without emitting fpsChanged(); whoever listens for the rate
        // has to go by updated() here.
        a.copyFrom(&b);
        QCOMPARE(fps.count(), 0);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(a.fps(), 30.0);
        // Copying from null or from itself does nothing, which the unchanged signal count
        // confirms.
        a.copyFrom(nullptr);
        a.copyFrom(&a);
        QCOMPARE(updated.count(), 1);
        QVERIFY(LMVGraphValues::isValid(qQNaN()));
        QVERIFY(!LMVGraphValues::isValid(N));
    }

    // --- TimedList ---------------------------------------------------------------------------
    void timedListEditing()
    {
        TimedList t;
        // Frame 3 of an empty list: frames 0 to 2 become null entries, giving four in all.
        t.insert(QVariant(QStringLiteral("v")), 3);
        QCOMPARE(t.listSize(), 4);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!TimedList::isValid(t.at(i)));
        QCOMPARE(t.at(3).toString(), QStringLiteral("v"));
        // Out-of-range indices: null value, ignored insert.
        QVERIFY(!t.at(4).isValid());
        QVERIFY(!t.at(-1).isValid());
        t.insert(QVariant(1), -2);
        // The first of these two calls names a frame, the second a time in seconds; both fall
        // before the start and leave the list as it is.
        t.insert(QVariant(1), -0.5);
        QCOMPARE(t.listSize(), 4);
        t.insert(QVariant(9), 0.16); // frame 4 appends
        QCOMPARE(t.listSize(), 5);
        t.resize(2);
        QCOMPARE(t.listSize(), 2);
        t.resize(5);
        QCOMPARE(t.listSize(), 5);
        QVERIFY(!t.at(4).isValid());
        QCOMPARE(t.length(), 5 / 25.0);
        // Five frames last 5 / 25 s, while the last one starts at 4 / 25 s. For the emptied list
        // below the result is 0 and not a negative time.
        QCOMPARE(t.actual_length(), 4 / 25.0);
        t.resizeWithDuration(0.12);
        QCOMPARE(t.listSize(), 3);
        t.clear();
        QCOMPARE(t.listSize(), 0);
        QCOMPARE(t.actual_length(), 0.0);
    }

    // Contours read back from a document are packed like recorded ones: the list reads, compares
    // and writes as it was.
    void timedListPointsReadBack()
    {
        TimedList list;
        list.setFps(30);
        const QVariantList near{QPointF(10, 20), QPointF(11, 21)};
        // A fraction and a coordinate beyond 16 bits, so these points cannot be kept as small
        // whole numbers like those of the list above.
        const QVariantList odd{QPointF(0.25, -3), QPointF(1e6, 2)};
        list.insert(near, 0);
        list.insert(odd, 2);
        QCOMPARE(list.at(0).toList(), near);
        // Whatever form the list uses inside, callers must get back real points.
        QCOMPARE(list.at(0).toList().at(1).userType(), int(QMetaType::QPointF));
        QCOMPARE(list.at(2).toList(), odd);
        QVERIFY(!list.at(1).isValid());
        QCOMPARE(list.list(), (QVariantList{near, QVariant(), odd}));

        const QByteArray bytes = write([&](QDataStream &s) { s << list; });
        QDataStream in(bytes);
        storage::prepareStream(in);
        TimedList read;
        in >> read;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY(read == list);
        QCOMPARE(read.at(2).toList(), odd);
        // Writing again gives identical bytes, so a document is not altered by loading and saving
        // this list.
        QCOMPARE(write([&](QDataStream &s) { s << read; }), bytes);

        TimedList other(list);
        // Changes one coordinate by 1 in the copy. The lists must differ afterwards, and the
        // original is not affected by the edit.
        other.insert(QVariantList{QPointF(10, 20), QPointF(11, 22)}, 0);
        QVERIFY(other != list);
    }

    // Frames of points are read straight into their packed form: the list holds what reading it
    // value by value holds, from memory and from a file alike, and writes the same bytes again.
    void timedListPackedReadMatchesValueByValue_data()
    {
        QTest::addColumn<QVariantList>("frames");
        const QVariant nullPoint(QVariant::PointF); // a point written with its null flag set
        // -32768 and 32767 are the two ends of the signed 16-bit range.
        QTest::newRow("whole coordinates") << QVariantList{QVariantList{QPointF(3, 4), QPointF(-2, 700)},
                                                           QVariantList{QPointF(-32768, 32767)}};
        QTest::newRow("fractional, large, negative zero")
            << QVariantList{QVariantList{QPointF(0.5, 40000), QPointF(-0.0, 1)},
                            QVariantList{QPointF(1e9, 2), QPointF(1, 2)}};
        // A point may come before or after another value, or sit in a nested list. A reader that
        // expects points has to fall back whichever element breaks the pattern.
        QTest::newRow("points beside other values")
            << QVariantList{QVariantList{QPointF(1, 2), QVariant(7)}, QVariantList{QVariant(7), QPointF(1, 2)},
                            QVariantList{QVariantList{QPointF(1, 2)}}};
        QTest::newRow("empty, null and other frames")
            << QVariantList{QVariantList{}, QVariant(), QVariantMap{{"x", 1}}, QVariant(2.5),
                            QVariantList{QPointF(5, 6)}, QVariant::fromValue(sampleRect())};
        // The flag is part of the stored bytes and must be written again, though the coordinates
        // alone look like an ordinary point.
        QTest::newRow("a point with its null flag") << QVariantList{QVariantList{nullPoint, QPointF(1, 1)}};
        QVariantList many;
        for (int f = 0; f < 300; ++f) {
            QVariantList contour;
            for (int i = 0; i < 200; ++i)
                contour << QPointF(100 + i, 200 + (f + i) % 50);
            // Every seventh frame, starting with frame 3, is null, so runs of contours are
            // interrupted as the list is read.
            many << (f % 7 == 3 ? QVariant() : QVariant(contour));
        }
        QTest::newRow("a recording") << many;
    }
    void timedListPackedReadMatchesValueByValue()
    {
        QFETCH(QVariantList, frames);
        TimedList list;
        list.setFps(30);
        for (const QVariant &frame : frames)
            list.append(frame);
        const QByteArray bytes = write([&](QDataStream &s) { s << list; });

        // Value by value: each frame read as a variant, kept as the list keeps what it is given.
        QDataStream byValue(bytes);
        storage::prepareStream(byValue);
        qint32 magic = 0, version = 0;
        double fps = 0;
        quint32 count = 0;
        // The 20 bytes of the header must be taken in this order before the first entry can be
        // read as a variant.
        byValue >> magic >> version >> fps >> count;
        QCOMPARE(int(count), frames.size());
        TimedList expected;
        expected.setFps(fps);
        for (quint32 i = 0; i < count; ++i) {
            QVariant frame;
            QVERIFY(storage::readVariant(byValue, frame));
            expected.append(frame);
        }

        QTemporaryFile file; // a device the reader cannot look into: the general path
        QVERIFY(file.open());
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        // Writing left the position at the end of the file, so it has to go back to the start
        // before reading.
        QVERIFY(file.seek(0));
        QDataStream fromFile(&file);
        QDataStream fromMemory(bytes);
        for (QDataStream *in : {&fromMemory, &fromFile}) {
            storage::prepareStream(*in);
            TimedList read;
            *in >> read;
            QCOMPARE(in->status(), QDataStream::Ok);
            QVERIFY(in->atEnd());
            QVERIFY(read == expected);
            // Compares the unpacked entries too, not just the lists by their own operator.
            QCOMPARE(read.list(), expected.list());
            QCOMPARE(write([&](QDataStream &s) { s << read; }).toHex(), bytes.toHex());
        }
    }

    // Cut inside a frame of points, or with a count of points past the end: an error, and the
    // list keeps what it held.
    void timedListPackedReadRefusesDamage_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("countAt"); // where to put a count of 0x7fffffff points (-1: none)
        // Of 122 bytes 92 remain. The second frame starts at byte 71 and its first point at byte
        // 80, so the stream ends 12 bytes into that point.
        QTest::newRow("cut in a point") << 30 << -1;
        // Removes exactly the second frame of 51 bytes, so the first reads completely while the
        // header still promises two.
        QTest::newRow("cut between frames") << 51 << -1;
        // Byte 25 follows the header of 20 bytes, the type of 4 and the flag of 1, which makes it
        // the point count of the first frame.
        QTest::newRow("points past the end") << 0 << 25;
    }
    void timedListPackedReadRefusesDamage()
    {
        QFETCH(int, cut);
        QFETCH(int, countAt);
        TimedList list;
        list.append(QVariantList{QPointF(1, 2), QPointF(3, 4)});
        list.append(QVariantList{QPointF(5, 6), QPointF(7, 8)});
        QByteArray bytes = write([&](QDataStream &s) { s << list; });
        // Header 20 bytes, then per frame: type 4, flag 1, count 4, two points of 21 bytes.
        QCOMPARE(bytes.size(), 20 + 2 * (9 + 2 * 21));
        if (cut > 0)
            bytes.chop(cut);
        if (countAt >= 0)
            bytes.replace(countAt, 4, QByteArray::fromHex("7fffffff"));
        TimedList target;
        // 12 fps differs from both the default and the rate in the stream, so taking over the
        // header too early would be noticed.
        target.setFps(12);
        target.append(QVariantList{QPointF(9, 9)});
        QDataStream in(bytes);
        storage::prepareStream(in);
        in >> target;
        QVERIFY(in.status() != QDataStream::Ok);
        QCOMPARE(target.fps(), 12.0);
        QCOMPARE(target.list(), (QVariantList{QVariantList{QPointF(9, 9)}}));
    }

    void timedListComparisonAndCopy()
    {
        TimedList a, b;
        a.append(QVariant::fromValue(sampleRect()));
        b.append(QVariant::fromValue(sampleRect()));
        QVERIFY(!(a != b));
        b.setFps(30);
        QVERIFY(a != b);
        // With the rate equal again, the next inequality can come from the contents alone.
        b.setFps(25);
        b.insert(QVariant::fromValue(samplePolygon()), 0);
        QVERIFY(a != b);
        QSignalSpy fps(&a, &TimedList::fpsChanged);
        a.copyFrom(nullptr);
        a.copyFrom(&a);
        QCOMPARE(a.listSize(), 1);
        a.setFps(30);
        a.copyFrom(&b);
        // The one signal comes from setFps(30). copyFrom() then changes the rate back to 25
        // without announcing it.
        QCOMPARE(fps.count(), 1);
        QVERIFY(!(a != b));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_measure_values.moc"
