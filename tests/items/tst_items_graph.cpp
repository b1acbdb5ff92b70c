/*
 * Checks the graph item from the outside: its time and value conversions, its bands and labels,
 * who owns its series, and the pixels it paints. Tests fill a series, set the item up, render it
 * to an image and then probe single pixels or compare whole images. Two comparisons carry the
 * curve drawing: one against a plain drawing of the same frames made here, one between an item
 * painted while its data changed and a new item given the final state. Expected positions follow
 * from one layout: the top of the value scale lies at 0.15 of the height and the bottom at 0.85.
 */
#include "LMVGraphItem.h"
#include "LMVGraphValues.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {
const QColor kCurve(0, 0, 223);

// Appends to what the series already holds, without clearing it. A constant series is drawn at
// half the height, y = 50 on 100 px, because its computed range lies evenly round the value.
void fill(LMVGraphValues &series, int n, double value)
{
    for (int i = 0; i < n; ++i)
        series.append(value);
}

// The curve colour dominates the pixel (antialiased edges blend it with the background).
bool isCurve(const QImage &image, int x, int y)
{
    // pixelColor() undoes the premultiplication, so a half-covered pixel on a transparent image
    // keeps its full blue and is judged by alpha. On opaque white the red channel decides: 255 *
    // (1 - coverage) falls below 80 from about 69 % coverage.
    const QColor c = image.pixelColor(x, y);
    return c.alpha() > 128 && c.blue() > 150 && c.red() < 80 && c.green() < 80;
}

bool hasCurveNear(const QImage &image, int x, int y)
{
    // Two rows of tolerance on either side of the expected one. The row is clamped to the image,
    // the column is not, so x must lie inside the width.
    for (int dy = -2; dy <= 2; ++dy) {
        if (isCurve(image, x, qBound(0, y + dy, image.height() - 1)))
            return true;
    }
    return false;
}

bool columnHasCurve(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (isCurve(image, x, y))
            return true;
    }
    return false;
}

// A pulse-like signal with noise, spikes and gaps: frame i of n.
double denseValue(int i)
{
    // Frames 990 to 996 of each run of 997 are gaps, seven in a row.
    if (i % 997 >= 990)
        return LMVGraphValues::nullValue();
    // Stays between 5.5 and 6.5; with the spike below, no value goes above 8.0. The test that
    // appends 9.0 as a new highest value relies on that bound.
    double v = 6.0 + 0.4 * std::sin(i * 0.21) + 0.1 * std::sin(i * 1.7 + 0.3);
    if (i % 613 == 0)
        v += 1.5; // a one-frame spike must stay visible
    return v;
}

// Only the curve, on a transparent image.
void curveOnly(LMVGraphItem &item)
{
    item.setValueLabels(false);
    item.setDrawIntervals(false);
    // The drawings are compared by alpha alone, so any opaque colour would serve there.
    item.setColor(Qt::white);
}

// How two drawings of one curve differ: pixels inked in one (alpha >= 160) and all but empty in
// the other (alpha < 40), and the mean alpha difference over the pixels either inks. A line's
// polylines end in square caps: where they end differs, so a few pixels at the curve's turns do.
struct InkDifference {
    int missing = 0;
    double meanAlpha = 0;
};

// Both images must have the same size: b is read at the coordinates of a.
InkDifference inkDifference(const QImage &a, const QImage &b)
{
    InkDifference d;
    double sum = 0;
    int inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int pa = qAlpha(a.pixel(x, y));
            const int pb = qAlpha(b.pixel(x, y));
            // The distance between 40 and 160 leaves room for antialiased edges: alphas of 170 and
            // 60 are not counted as missing, but still add 110 to the sum.
            if ((pa >= 160 && pb < 40) || (pb >= 160 && pa < 40))
                ++d.missing;
            // Pixels empty in both stay out of the mean; a thin curve on a large blank image would
            // otherwise bring it close to 0 whatever the difference.
            if (pa > 0 || pb > 0) {
                sum += std::abs(pa - pb);
                ++inked;
            }
        }
    }
    // Two blank images have no inked pixel; the mean is then 0 instead of a division by zero.
    d.meanAlpha = inked ? sum / inked : 0;
    return d;
}

// The curve as a plain drawing of every frame (one polyline per stretch without gaps), with the
// item's mapping of the fixed and scrolling displays: what the graph showed before it reduced
// the points to what each pixel column can show.
QImage everyFrameDrawn(const LMVGraphItem &item, int first, int last, double min, double max)
{
    const double W = item.width(), H = item.height();
    // Frames per window, kept as a double: 25 fps and 120 s give 3000.
    const double F = item.fps() * item.getCurrentInterval();
    const QVector<double> &data = *item.values()->data();
    QImage image(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(item.color(), item.thickness(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QPolygonF line;
    // Ends the current stretch. A single valid frame between two gaps makes no line and leaves no
    // ink.
    const auto flush = [&] {
        if (line.size() >= 2)
            painter.drawPolyline(line);
        line.clear();
    };
    for (int i = first; i <= last; ++i) {
        // A gap ends the polyline, so that no line is drawn across the missing frames.
        if (!LMVGraphValues::isValid(data.at(i))) {
            flush();
            continue;
        }
        // Fixed puts the first frame at x = 0; scrolling puts the last one at the right edge. With
        // W = 400 and F = 3000, the frame 300 before the last lies at 400 * (1 - 0.1) = 360. An
        // inverted direction is not applied, so the item must use the normal one.
        const double x = item.visualize() == LMVGraphItem::FixedVisualize ? W * (i - first) / F
                                                                          : W * (1.0 - (last - i) / F);
        // The largest value lies at 0.15 H and the smallest at 0.85 H: y = 18 and y = 102 on 120
        // px. max must be greater than min.
        line << QPointF(x, H * ((1.0 - (data.at(i) - min) / (max - min)) * 0.7 + 0.15));
    }
    // The last stretch has no gap behind it to end it; without this call it would not be drawn.
    flush();
    return image;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. Where a slot has a companion
// ending in _data, that one fills the table first and the slot runs once per row.
class TestGraphItem : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void timeConversions_data();
    void timeConversions();
    void valueConversions_data();
    void valueConversions();
    void flatSeriesScale();
    void seriesOfZerosGetsUnitRange();
    void noSeriesAttached();
    void seriesOwnership();
    void intervalBands();
    void timedIntervals();
    void textsAboveCurveWithoutLayer();
    void wrappedSweep();
    void paintModes_data();
    void paintModes();
    void unknownModeSkipsCurve();
    void parentlessItemPaintsWithoutWindow();
    void denseCurveLooksAsEveryFrameDrawn_data();
    void denseCurveLooksAsEveryFrameDrawn();
    void drawnCurveFollowsChanges_data();
    void drawnCurveFollowsChanges();
};

void TestGraphItem::defaults()
{
    LMVGraphItem item;
    QVERIFY(item.values());
    // The item creates a first series itself and is its parent; seriesOwnership() shows what
    // becomes of it when another is attached.
    QCOMPARE(item.values()->parent(), &item);
    QCOMPARE(item.fps(), 25.0);
    // isCurve() looks for this default, so tests that use it must leave the curve colour alone.
    QCOMPARE(item.color(), QColor(0, 0, 223));
    QCOMPARE(item.visualize(), LMVGraphItem::FixedVisualize);
    QCOMPARE(item.scaling(), LMVGraphItem::ComputedScaling);
    QCOMPARE(item.property("FullRange").toInt(), 0);
    // interval 0 on an empty series: the shortest window
    QCOMPARE(item.getCurrentInterval(), 1.0 / 30.0);
}

void TestGraphItem::timeConversions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("px");

    // 251 frames at 25 fps: the last frame is at 10 s; a 4 s window on 400 px.
    const int N = LMVGraphItem::NormalDirection;
    const int I = LMVGraphItem::InvertedDirection;
    // 400 px for 4 s are 100 px per second, so 1 s lies at 100. Inverted rows mirror the position:
    // 400 - 100 = 300.
    QTest::newRow("fixed") << int(LMVGraphItem::FixedVisualize) << N << 1.0 << 100.0;
    QTest::newRow("fixed inverted") << int(LMVGraphItem::FixedVisualize) << I << 1.0 << 300.0;
    // Sweeps start at multiples of 4 s. The newest frame, at 10 s, is 2 s into the sweep that
    // began at 8 s, so 9 s lies at 100.
    QTest::newRow("wrapped current sweep") << int(LMVGraphItem::WrappedVisualize) << N << 9.0 << 100.0;
    // The head stands at 200 px, and right of it the sweep from 4 s to 8 s is still shown: 7 s
    // lies at 300, and 300 px must read back as 7 s, not 11 s.
    QTest::newRow("wrapped previous sweep") << int(LMVGraphItem::WrappedVisualize) << N << 7.0 << 300.0;
    QTest::newRow("wrapped inverted") << int(LMVGraphItem::WrappedVisualize) << I << 9.0 << 300.0;
    QTest::newRow("wrapped-clear") << int(LMVGraphItem::WrappedClearVisualize) << N << 9.5 << 150.0;
    QTest::newRow("wrapped-clear inverted") << int(LMVGraphItem::WrappedClearVisualize) << I << 9.5 << 250.0;
    // The window ends at the newest frame and covers 6 s to 10 s, so 8 s lies in the middle.
    QTest::newRow("scrolling") << int(LMVGraphItem::ScrollingVisualize) << N << 8.0 << 200.0;
    QTest::newRow("scrolling newest") << int(LMVGraphItem::ScrollingVisualize) << N << 10.0 << 400.0;
    QTest::newRow("scrolling inverted") << int(LMVGraphItem::ScrollingVisualize) << I << 7.0 << 300.0;
}

void TestGraphItem::timeConversions()
{
    QFETCH(int, mode);
    QFETCH(int, direction);
    QFETCH(double, seconds);
    QFETCH(double, px);

    LMVGraphItem item;
    item.setSize(QSizeF(400, 100));
    fill(*item.values(), 251, 1.0);
    item.setInterval(4.0);
    // The tables carry enum values as int, a type QTest::addColumn knows without registration; the
    // cast turns them back.
    item.setVisualize(LMVGraphItem::Visualize(mode));
    item.setDirection(LMVGraphItem::Direction(direction));

    QCOMPARE(item.timeToPx(seconds), px);
    QCOMPARE(item.timeToPx(seconds, 400.0), px);
    QCOMPARE(item.pxToTime(item.timeToPx(seconds)), seconds);
    // another width keeps the two conversions inverse of each other
    QCOMPARE(item.pxToTime(item.timeToPx(seconds, 800.0), 800.0), seconds);
}

void TestGraphItem::valueConversions_data()
{
    QTest::addColumn<int>("scaling");
    QTest::addColumn<double>("bottom"); // value at 0.85 h
    QTest::addColumn<double>("top");    // value at 0.15 h

    // Fixed 0..10 shifted by 5; the series spans 1..20; its visible part (scrolling 1 s) 10..20.
    QTest::newRow("fixed") << int(LMVGraphItem::FixedScaling) << 5.0 << 15.0;
    QTest::newRow("computed") << int(LMVGraphItem::ComputedScaling) << 1.0 << 20.0;
    QTest::newRow("computed on visible") << int(LMVGraphItem::ComputedOnVisibleScaling) << 10.0 << 20.0;
}

void TestGraphItem::valueConversions()
{
    QFETCH(int, scaling);
    QFETCH(double, bottom);
    QFETCH(double, top);

    LMVGraphItem item;
    item.setSize(QSizeF(200, 200));
    // 32 values at 10 fps: frame 0 is 1.0, frames 1 to 20 are 5.0, frames 21 to 30 run through 18,
    // 10 and 14, and frame 31 is 20.0. The lowest value thus lies outside the visible second.
    LMVGraphValues *s = item.values();
    s->setFps(10);
    s->append(1.0);
    for (int i = 0; i < 30; ++i)
        s->append(i < 20 ? 5.0 : 10.0 + i % 3 * 4); // frames 21..30 span 10..18, then 20
    s->append(20.0);
    item.setVisualize(LMVGraphItem::ScrollingVisualize);
    item.setInterval(1.0);
    // Range and translation are set for the computed rows too, whose expected values show that
    // neither has a part in a computed scale.
    item.setMin(0);
    item.setMax(10);
    item.setTranslation(5);
    item.setScaling(LMVGraphItem::Scaling(scaling));
    int first = -1, last = -1;
    item.computeVisibleFrames(first, last);
    // A window of 1 s is 10 frames wide, and both ends count: 31 - 10 = 21, eleven frames in all.
    QCOMPARE(first, 21);
    QCOMPARE(last, 31);

    QCOMPARE(item.valueToPx(top), 0.15 * 200);
    QCOMPARE(item.valueToPx(bottom, 100), 0.85 * 100);
    QCOMPARE(item.pxToValue(0.15 * 200), top);
    QVERIFY(qAbs(item.pxToValue(0.85 * 200) - bottom) < 1e-9);
    // The last value lies above the scale, and the conversions must stay linear there. In the
    // fixed row it is 18.5, at 200 * (0.15 - 0.7 * 0.35) = -19 px; clamping it to the item would
    // lose the value on the way back.
    for (double v : {bottom, (top + bottom) / 2, top, top + 3.5}) {
        QVERIFY2(qAbs(item.pxToValue(item.valueToPx(v)) - v) < 1e-9, qPrintable(QString::number(v)));
        QVERIFY(qAbs(item.pxToValue(item.valueToPx(v, 37.0), 37.0) - v) < 1e-9);
    }
}

void TestGraphItem::flatSeriesScale()
{
    LMVGraphItem item;
    item.setSize(QSizeF(300, 300));
    fill(*item.values(), 40, 5.0);
    double min = 0, max = 0;
    // A flat series has no range of its own; the scale takes a tenth of the value on either side,
    // 5.0 - 0.5 and 5.0 + 0.5.
    item.computeScaling(min, max, 0, 39);
    QCOMPARE(min, 4.5);
    QCOMPARE(max, 5.5);
    QCOMPARE(item.pxToValue(0.15 * 300), 5.5);

    // The value texts: compared with the same texts drawn alone where the scale puts them.
    const QImage painted = item.renderToImage();
    // QImage's comparison also looks at the format, so the expected image takes both size and
    // format to match the rendering.
    QImage expected(painted.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        p.setPen(QPen(QColor(192, 0, 0), 1));
        p.setFont(QFont());
        // The baselines stand at the ends of the scale: 0.15 * 300 = 45 and 0.85 * 300 = 255.
        p.drawText(QPointF(10, 45), QStringLiteral("5.50"));
        p.drawText(QPointF(10, 255), QStringLiteral("4.50"));
    }
    const QRect topText(12, 20, 100, 40);     // right of the tick, above the curve at 150
    const QRect bottomText(12, 230, 100, 40); // below the curve
    QCOMPARE(painted.copy(topText), expected.copy(topText));
    QCOMPARE(painted.copy(bottomText), expected.copy(bottomText));
    // Two empty areas would compare equal as well; the check against a blank image proves that a
    // text was drawn.
    QImage blank(topText.size(), painted.format());
    blank.fill(Qt::transparent);
    QVERIFY(painted.copy(topText) != blank);
}

void TestGraphItem::seriesOfZerosGetsUnitRange()
{
    LMVGraphItem item;
    item.setSize(QSizeF(100, 100));
    fill(*item.values(), 10, 0.0);
    // A tenth of zero would leave an empty range, so a series of zeros gets -1 to 1: 1.0 at y =
    // 15, 0.0 at 50 and -1.0 at 85.
    QCOMPARE(item.pxToValue(15), 1.0);
    QCOMPARE(item.valueToPx(0.0), 50.0);
    QVERIFY(qAbs(item.pxToValue(85) + 1.0) < 1e-9);
    // a flat negative series keeps larger values on top
    LMVGraphItem negative;
    fill(*negative.values(), 10, -5.0);
    double min = 0, max = 0;
    negative.computeScaling(min, max, 0, 9);
    // The margin is a tenth of the magnitude. Multiplying by 0.9 and 1.1 would give -4.5 as the
    // minimum and -5.5 as the maximum, an upside-down scale.
    QCOMPARE(min, -5.5);
    QCOMPARE(max, -4.5);
    // fixed scaling with an empty range
    negative.setScaling(LMVGraphItem::FixedScaling);
    negative.setMin(3);
    negative.setMax(3);
    negative.computeScaling(min, max, 0, 0);
    // Conversions divide by max - min, so an empty fixed range must be widened too. This item has
    // no size, hence the explicit height in the next check.
    QVERIFY(min < max);
    QVERIFY(std::isfinite(negative.valueToPx(3, 100)));
}

void TestGraphItem::noSeriesAttached()
{
    LMVGraphItem item;
    item.setSize(QSizeF(100, 100));
    QSignalSpy changed(&item, &LMVGraphItem::valuesChanged);
    item.setValues(nullptr);
    QCOMPARE(changed.count(), 1);
    // Without a series, the frame rate and the pixel positions answer -1, while times and values
    // read from pixels answer 0.
    QCOMPARE(item.fps(), -1.0);
    QCOMPARE(item.timeToPx(1.0), -1.0);
    QCOMPARE(item.pxToTime(50.0), 0.0);
    QCOMPARE(item.valueToPx(1.0), -1.0);
    QCOMPARE(item.pxToValue(50.0), 0.0);
    // Arbitrary start values: a call without a series must leave both arguments as they were.
    int first = 7, last = 9;
    item.computeVisibleFrames(first, last);
    QCOMPARE(first, 7);
    QCOMPARE(last, 9);
    // a fixed window and fixed scale need no series
    item.setInterval(10);
    item.setScaling(LMVGraphItem::FixedScaling);
    // The window is 10 s on 100 px, so 5 s lies at 50.
    QCOMPARE(item.timeToPx(5.0), 50.0);
    QCOMPARE(item.valueToPx(1.0), 15.0);
    const QImage image = item.renderToImage();
    QCOMPARE(image, [] {
        QImage blank(100, 100, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());
}

void TestGraphItem::seriesOwnership()
{
    LMVGraphItem item;
    // A QPointer turns null when its object is destroyed, so the check further down reads no
    // dangling pointer.
    QPointer<LMVGraphValues> own = item.values();
    auto *mine = new LMVGraphValues;
    QSignalSpy changed(&item, &LMVGraphItem::valuesChanged);

    item.setValues(item.values()); // re-attaching the same series keeps it
    QVERIFY(own);
    item.setValues(mine);
    // One signal for two calls: attaching the series that is already there reports no change.
    QCOMPARE(changed.count(), 1);
    // A deferred delete takes effect when its event is delivered. This delivers such events at
    // once, without a return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(own.isNull());
    QCOMPARE(mine->parent(), nullptr);

    mine->append(2.0); // the series' changes reach the item
    QCOMPARE(changed.count(), 2);

    auto *other = new LMVGraphValues;
    item.setValues(other);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mine->append(3.0); // detached: no longer heard, and not deleted by the item
    // The three signals are mine attached, mine appended to, and other attached; the append after
    // the exchange adds none.
    QCOMPARE(changed.count(), 3);
    delete mine;

    delete other; // a series deleted by its owner leaves the item without one
    QCOMPARE(item.values(), nullptr);
    QCOMPARE(item.fps(), -1.0);
}

// Texts end above bands and curve, and are drawn without changing the font of the caller's
// painter (a report paints several graphs with one painter).
void TestGraphItem::textsAboveCurveWithoutLayer()
{
    // Declared before the item and so destroyed after it; the item does not own a series handed to
    // it.
    LMVGraphValues series;
    series.setFps(10);
    for (int i = 0; i < 100; ++i)
        series.append(0.0); // a flat line at the bottom of the scale, through the band labels
    series.append(1.0);
    LMVGraphItem item;
    item.setValues(&series);
    item.setSize(QSizeF(500, 200));
    item.setInterval(10);
    item.setIntervals({5, 5});
    item.setScaling(LMVGraphItem::FixedScaling);
    item.setMin(0.0);
    item.setMax(1.2);
    item.setColor(QColor(255, 0, 0));
    // On 200 px the value 0.0 lies at y = 170, and a pen 40 wide covers rows 150 to 190, where the
    // band labels stand.
    item.setThickness(40);
    item.setTimeLabelsColor(QColor(0, 255, 0));
    item.setTimeLabelsSize(14);
    item.setValueLabels(false);

    QImage image(500, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QFont font = painter.font();
    item.paint(&painter);
    QCOMPARE(painter.font(), font);
    painter.end();

    // The curve covers the bottom rows of both bands; the labels "5s" show on it.
    QCOMPARE(image.pixelColor(20, 185), QColor(255, 0, 0));
    // The first band is 250 px wide and its label is centred near x = 125. The red curve has no
    // green and the grey band has 64, so a green above 200 can come only from the label.
    int labelPixels = 0;
    for (int y = 170; y < 200; ++y)
        for (int x = 100; x < 150; ++x)
            labelPixels += image.pixelColor(x, y).green() > 200 ? 1 : 0;
    QVERIFY(labelPixels > 5);
}

void TestGraphItem::intervalBands()
{
    LMVGraphItem item;
    item.setSize(QSizeF(500, 200));
    item.setInterval(10);
    // At 50 px per second the bands cover 0 to 100 and 100 to 250. The entry of length 0 takes no
    // turn in the alternation: the 3 s band gets the second grey although it is third in the list.
    item.setIntervals({2, 0, 3});
    item.setTimeLabelsSize(12);
    const QImage image = item.renderToImage();

    QCOMPARE(image.pixelColor(50, 100), QColor(64, 64, 64));
    QCOMPARE(image.pixelColor(99, 100), QColor(64, 64, 64));
    QCOMPARE(image.pixelColor(100, 100), QColor(32, 32, 32));
    QCOMPARE(image.pixelColor(249, 100), QColor(32, 32, 32));
    QCOMPARE(image.pixelColor(250, 100).alpha(), 0);
    QCOMPARE(image.pixelColor(400, 100).alpha(), 0);

    // the labels "2s" and "3s": white, at the bottom of their bands
    auto whiteIn = [&image](const QRect &r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y).lightness() > 200)
                    return true;
        return false;
    };
    QVERIFY(whiteIn(QRect(30, 180, 40, 20)));
    QVERIFY(whiteIn(QRect(155, 180, 40, 20)));
    QVERIFY(!whiteIn(QRect(0, 0, 250, 150)));

    item.setIntervalsLabels(false);
    item.setDrawIntervalsBoundaries(true);
    item.setIntervalBoundaryColor(QColor(0, 255, 0));
    const QImage bounded = item.renderToImage();
    // x = 250 is where the last band ends, a transparent pixel in the rendering before. Half
    // strength is enough, as an antialiased line may share its colour with the neighbouring
    // column.
    QCOMPARE(bounded.pixelColor(250, 100).green() > 100, true);
    QCOMPARE(bounded.pixelColor(50, 100), QColor(64, 64, 64));

    item.setDrawIntervals(false);
    QCOMPARE(item.renderToImage().pixelColor(50, 100).alpha(), 0);
}

void TestGraphItem::timedIntervals()
{
    LMVGraphItem item;
    item.setSize(QSizeF(500, 200));
    item.setInterval(10);
    item.setIntervalsLabels(true);
    item.setTimeLabelsSize(12);
    // [5, 3]: filled from 3 s to 5 s without a label; strings: not filled.
    item.setTimedIntervals({QVariantList{5, 3.0}, QVariantList{QStringLiteral("6"), QStringLiteral("8")}});
    // Added behind the two entries set before, as the third interval: 8 s to 9.5 s covers x = 400
    // to 475.
    item.addIntervals({8.0, 9.5});
    // One index for three intervals: the first gets its shade from the list, the others have none.
    item.setIntervalIndices({0});
    QImage image = item.renderToImage();
    QCOMPARE(image.pixelColor(200, 100), QColor(64, 64, 64)); // index 0: even
    QCOMPARE(image.pixelColor(149, 100).alpha(), 0);
    QCOMPARE(image.pixelColor(350, 100).alpha(), 0);          // strings are not filled
    QCOMPARE(image.pixelColor(450, 100), QColor(32, 32, 32)); // no index: odd
    bool label = false;
    for (int x = 150; x < 250; ++x)
        for (int y = 180; y < 200; ++y)
            label = label || image.pixelColor(x, y).lightness() > 200;
    QVERIFY(!label);
    // the string entry still gets its label "2s"
    label = false;
    for (int x = 300; x < 400; ++x)
        for (int y = 180; y < 200; ++y)
            label = label || image.pixelColor(x, y).lightness() > 200;
    QVERIFY(label);

    // Counts from 0 over set and added intervals alike, so 2 is the one from 8 s to 9.5 s.
    item.setHoverInterval(2);
    QCOMPARE(item.renderToImage().pixelColor(450, 100), QColor(200, 200, 200));
}

void TestGraphItem::wrappedSweep()
{
    // F = 100 frames per window, 250 values: frames 149..249, head at 0.49 W.
    LMVGraphItem item;
    item.setSize(QSizeF(500, 100));
    LMVGraphValues *s = item.values();
    for (int i = 0; i < 250; ++i)
        s->append(i < 200 ? 10.0 : 0.0);
    item.setInterval(4.0);
    item.setVisualize(LMVGraphItem::WrappedVisualize);
    item.setThickness(3);
    item.setValueLabels(false);
    item.setMarker(true);
    item.setMarkerColor(QColor(0, 255, 0));

    int first = 0, last = 0;
    item.computeVisibleFrames(first, last);
    QCOMPARE(first, 149);
    QCOMPARE(last, 249);
    // 249 / 25 = 9.96 s, which is 1.96 s into the sweep: 1.96 / 4 * 500 = 245.
    QCOMPARE(item.timeToPx(249 / 25.0), 245.0);

    const QImage image = item.renderToImage();
    // previous sweep (value 10, y = 15) right of the head, current sweep (value 0, y = 85) left
    QVERIFY(hasCurveNear(image, 300, 15));
    QVERIFY(hasCurveNear(image, 480, 15));
    QVERIFY(hasCurveNear(image, 50, 85));
    QVERIFY(hasCurveNear(image, 200, 85));
    // The crossed checks: neither sweep may run on into the other's side of the head.
    QVERIFY(!hasCurveNear(image, 200, 15));
    QVERIFY(!hasCurveNear(image, 300, 85));
    // the marker at the head
    QVERIFY(image.pixelColor(245, 50).green() > 200);
    // the previous sweep runs on to the right edge, down to frame 200
    QVERIFY(columnHasCurve(image, 498));
}

void TestGraphItem::paintModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("drawnX");
    QTest::addColumn<int>("emptyX");

    const int N = LMVGraphItem::NormalDirection;
    const int I = LMVGraphItem::InvertedDirection;
    // 100 frames per window on 500 px
    QTest::newRow("fixed grows from the left") << int(LMVGraphItem::FixedVisualize) << N << 50 << 100 << 400;
    QTest::newRow("fixed inverted") << int(LMVGraphItem::FixedVisualize) << I << 50 << 400 << 100;
    QTest::newRow("scrolling keeps the newest right") << int(LMVGraphItem::ScrollingVisualize) << N << 50 << 400 << 100;
    // The curve fills the width, so there is no empty column to test; -1 skips that check.
    QTest::newRow("scrolling full") << int(LMVGraphItem::ScrollingVisualize) << N << 250 << 10 << -1;
    // The head is at frame 249, 245 px into the sweep that began at frame 200. Unlike the wrapped
    // mode, nothing of the previous sweep remains right of it.
    QTest::newRow("wrapped-clear shows the current sweep") << int(LMVGraphItem::WrappedClearVisualize) << N << 250 << 100 << 400;
    QTest::newRow("wrapped-clear inverted") << int(LMVGraphItem::WrappedClearVisualize) << I << 250 << 400 << 100;
}

void TestGraphItem::paintModes()
{
    QFETCH(int, mode);
    QFETCH(int, direction);
    QFETCH(int, count);
    QFETCH(int, drawnX);
    QFETCH(int, emptyX);

    LMVGraphItem item;
    item.setSize(QSizeF(500, 100));
    fill(*item.values(), count, 10.0);
    item.setInterval(4.0);
    item.setVisualize(LMVGraphItem::Visualize(mode));
    item.setDirection(LMVGraphItem::Direction(direction));
    item.setThickness(3);
    item.setValueLabels(false);
    const QImage image = item.renderToImage();
    QVERIFY(hasCurveNear(image, drawnX, 50));
    if (emptyX >= 0)
        QVERIFY(!columnHasCurve(image, emptyX));
}

void TestGraphItem::unknownModeSkipsCurve()
{
    LMVGraphItem item;
    item.setSize(QSizeF(200, 100));
    fill(*item.values(), 20, 3.0);
    // 7 stands for a mode the item does not know. Conversions then answer -1 in both directions,
    // and rendering logs a critical message and leaves the curve out.
    item.setVisualize(LMVGraphItem::Visualize(7));
    QCOMPARE(item.timeToPx(0.1), -1.0);
    QCOMPARE(item.pxToTime(10), -1.0);
    // Must precede the rendering: the message is matched when it arrives, and the test fails if it
    // does not come.
    QTest::ignoreMessage(QtCriticalMsg, "Invalid value for LMVGraphItem visualize");
    const QImage image = item.renderToImage();
    for (int x = 20; x < 200; x += 10)
        QVERIFY(!columnHasCurve(image, x));
}

void TestGraphItem::parentlessItemPaintsWithoutWindow()
{
    LMVGraphItem item;
    QVERIFY(!item.parentItem());
    QVERIFY(!item.window());
    item.setWidth(320);
    item.setHeight(120);
    for (int i = 0; i < 100; ++i)
        item.values()->append(std::sin(i / 10.0));
    item.setThickness(2);

    // the way reports draw: their own painter on their own image
    QImage image(320, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    item.paint(&painter);
    painter.end();
    // 80 columns are sampled. A few may fail on the strict colour test where the thin line is
    // blended with white, so more than 70 is enough.
    int curveColumns = 0;
    for (int x = 0; x < 320; x += 4)
        curveColumns += columnHasCurve(image, x) ? 1 : 0;
    QVERIFY2(curveColumns > 70, qPrintable(QString::number(curveColumns)));
    QCOMPARE(item.renderToImage(Qt::white).size(), QSize(320, 120));
}

void TestGraphItem::denseCurveLooksAsEveryFrameDrawn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("thickness");

    // 25 fps on 400 px: from one frame per column to about fifteen
    QTest::newRow("fixed, whole examination") << int(LMVGraphItem::FixedVisualize) << 6000 << 0.0 << 1.5;
    QTest::newRow("fixed, thin pen") << int(LMVGraphItem::FixedVisualize) << 3000 << 0.0 << 1.0;
    QTest::newRow("fixed, fewer frames than columns") << int(LMVGraphItem::FixedVisualize) << 300 << 0.0 << 1.5;
    // 120 s are 3000 frames, 7.5 per column; the first 1000 of the 4000 frames have scrolled out
    // of view.
    QTest::newRow("scrolling, long window") << int(LMVGraphItem::ScrollingVisualize) << 4000 << 120.0 << 1.5;
}

void TestGraphItem::denseCurveLooksAsEveryFrameDrawn()
{
    QFETCH(int, mode);
    QFETCH(int, frames);
    QFETCH(double, interval);
    QFETCH(double, thickness);

    LMVGraphItem item;
    item.setSize(QSizeF(400, 120));
    curveOnly(item);
    item.setVisualize(LMVGraphItem::Visualize(mode));
    item.setInterval(interval);
    item.setThickness(thickness);
    for (int i = 0; i < frames; ++i)
        item.values()->append(denseValue(i));
    // Visible frames and scale are asked of the item, after series, mode and interval are set, so
    // both drawings share one mapping and can differ only in how the line is drawn.
    int first = 0, last = 0;
    item.computeVisibleFrames(first, last);
    double min = 0, max = 0;
    item.computeScaling(min, max, first, last);

    const QImage drawn = item.renderToImage();
    const QImage reference = everyFrameDrawn(item, first, last, min, max);
    const InkDifference d = inkDifference(drawn, reference);
    // one frame per column or fewer: the very same drawing
    const bool sparse = frames < 400;
    // Dense curves may differ in up to 12 pixels and by a mean alpha below 6; a sparse one may not
    // have a single missing pixel.
    QVERIFY2(d.missing <= (sparse ? 0 : 12) && d.meanAlpha < (sparse ? 1 : 6),
             qPrintable(QStringLiteral("%1 pixels inked in one only, mean alpha difference %2").arg(d.missing).arg(d.meanAlpha)));
}

namespace {
// Stored as int in the table and turned back for the switch in drawnCurveFollowsChanges(). That
// switch has no default: a new entry needs a case there as well as a row, or the test runs without
// changing anything.
enum Change {
    Appended,
    AppendedWithExtreme,
    StretchDeleted,
    ValueOverwritten,
    RangeChanged,
    Resized,
    SeriesReplaced,
    ClearedAndRefilled,
    Recoloured,
    Inverted,
};
} // namespace

void TestGraphItem::drawnCurveFollowsChanges_data()
{
    QTest::addColumn<int>("scaling");
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("slow"); // a slow curve of one frame per column, else 16 noisy frames

    const int fixed = LMVGraphItem::FixedScaling;
    const int visible = LMVGraphItem::ComputedOnVisibleScaling;
    const int whole = LMVGraphItem::ComputedScaling;
    QTest::newRow("frames appended, range of the visible frames") << visible << int(Appended) << false;
    QTest::newRow("frames appended, fixed range") << fixed << int(Appended) << false;
    QTest::newRow("frames appended to a slow curve") << fixed << int(Appended) << true;
    // 9.0 lies above the rest of the series, so one new frame moves the scale, and the part
    // already painted must be redrawn at other heights.
    QTest::newRow("a new highest value, range of the series") << whole << int(AppendedWithExtreme) << false;
    QTest::newRow("a new highest value, range of the visible frames") << visible << int(AppendedWithExtreme) << false;
    QTest::newRow("the stretch with the highest value deleted") << visible << int(StretchDeleted) << false;
    QTest::newRow("a drawn value overwritten") << fixed << int(ValueOverwritten) << false;
    QTest::newRow("fixed range moved") << fixed << int(RangeChanged) << true;
    QTest::newRow("resized") << visible << int(Resized) << false;
    QTest::newRow("another series") << visible << int(SeriesReplaced) << true;
    QTest::newRow("cleared and refilled") << visible << int(ClearedAndRefilled) << false;
    QTest::newRow("colour changed") << fixed << int(Recoloured) << true;
    QTest::newRow("direction inverted") << fixed << int(Inverted) << false;
}

void TestGraphItem::drawnCurveFollowsChanges()
{
    QFETCH(int, scaling);
    QFETCH(int, change);
    QFETCH(bool, slow);

    // A whole-examination graph painted as the frames come, then changed: it must look as a
    // graph that draws the changed series at once.
    const auto setUp = [scaling, slow](LMVGraphItem &item) {
        item.setSize(QSizeF(300, 100));
        curveOnly(item);
        item.setThickness(1.5);
        item.setVisualize(LMVGraphItem::FixedVisualize);
        item.setInterval(slow ? 12.0 : 200.0); // 300 or 5000 frames
        item.setScaling(LMVGraphItem::Scaling(scaling));
        item.setMin(5.2);
        item.setMax(6.8);
    };
    const auto value = [slow](int i) { return slow ? 6.0 + 0.6 * std::sin(i * 0.03) : denseValue(i); };
    // Leaves room in the window: with the frames appended later the series reaches 280 of 300 or
    // 3500 of 5000, so the fixed display keeps its first frame.
    const int before = slow ? 180 : 3000;
    LMVGraphItem item;
    setUp(item);
    // Destroyed before the item, possibly while still attached to it; seriesOwnership() checks
    // that the item then drops the series.
    LMVGraphValues other;
    for (int i = 0; i < before; ++i) {
        item.values()->append(value(i));
        // Twelve paintings on the way, every 15 or 250 frames, so that the item has a painted
        // history before the change. Painting only at the end would not show whether an earlier
        // state lingers.
        if (i % (before / 12) == 0)
            item.renderToImage();
    }
    item.renderToImage();

    switch (Change(change)) {
    case Appended:
        // one by one, painted after each, as a recording shows them
        for (int i = before; i < before + (slow ? 100 : 500); ++i) {
            item.values()->append(value(i));
            item.renderToImage();
        }
        break;
    case AppendedWithExtreme:
        item.values()->append(9.0);
        break;
    case StretchDeleted:
        QVERIFY(item.values()->deleteInterval(0.0, 1.0)); // frame 0 holds the spike
        break;
    case ValueOverwritten:
        // Frames 100 to 399 lie at about x = 6 to 24, well inside the part painted before.
        for (int i = 100; i < 400; ++i)
            item.values()->insert(5.5, i);
        break;
    case RangeChanged:
        // The span stays 1.6 and moves up by 0.4, so the curve sinks by 0.4 / 1.6 * 70 = 17.5 px:
        // the value 6.0 goes from y = 50 to 67.5.
        item.setMin(5.6);
        item.setMax(7.2);
        break;
    case Resized:
        item.setSize(QSizeF(350, 90));
        break;
    case SeriesReplaced:
        for (int i = 0; i < 2000; ++i)
            other.append(7.0 - 0.5 * std::cos(i * 0.05));
        item.setValues(&other);
        break;
    case ClearedAndRefilled:
        item.values()->clear();
        for (int i = 0; i < 1000; ++i)
            item.values()->append(denseValue(i + 50));
        break;
    case Recoloured:
        item.setColor(QColor(255, 128, 0));
        break;
    case Inverted:
        item.setDirection(LMVGraphItem::InvertedDirection);
        break;
    }
    const QImage changed = item.renderToImage();

    LMVGraphItem fresh;
    setUp(fresh);
    // Carries over the properties that the cases above can change; setUp() supplies the rest. A
    // new case that changes another property must copy it here, or the two items differ for the
    // wrong reason.
    fresh.setColor(item.color());
    fresh.setDirection(item.direction());
    fresh.setMin(item.min());
    fresh.setMax(item.max());
    fresh.setSize(item.size());
    fresh.values()->copyFrom(item.values());
    // Checked before the pixels are compared, since inkDifference() reads the second image at the
    // coordinates of the first.
    QCOMPARE(changed.size(), QSize(int(fresh.width()), int(fresh.height())));
    // The mapping from pixels to values is linear, so agreement at two heights means the same
    // scale.
    QCOMPARE(item.pxToValue(15.0), fresh.pxToValue(15.0));
    QCOMPARE(item.pxToValue(85.0), fresh.pxToValue(85.0));
    const QImage expected = fresh.renderToImage();
    const InkDifference d = inkDifference(changed, expected);
    QVERIFY2(d.missing <= (slow ? 0 : 8) && d.meanAlpha < 2,
             qPrintable(QStringLiteral("%1 pixels inked in one only, mean alpha difference %2").arg(d.missing).arg(d.meanAlpha)));
    // and in the same colour
    int both = 0, same = 0;
    // Alpha says nothing about colour, so pixels at least half opaque in both images are compared
    // by channel. A total of 24 allows for rounding; white against the new orange would differ by
    // 127 + 255 = 382.
    for (int y = 0; y < changed.height(); ++y) {
        for (int x = 0; x < changed.width(); ++x) {
            const QColor a = changed.pixelColor(x, y), b = expected.pixelColor(x, y);
            if (a.alpha() < 128 || b.alpha() < 128)
                continue;
            ++both;
            same += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
        }
    }
    // More than 50 shared pixels rule out a pass on nearly empty images; nine in ten must then
    // agree.
    QVERIFY2(both > 50 && same >= both * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(same).arg(both)));
}

// Creates the application object before the slots run; the fonts and texts drawn in these tests
// need one.
QTEST_MAIN(TestGraphItem)
#include "tst_items_graph.moc"
