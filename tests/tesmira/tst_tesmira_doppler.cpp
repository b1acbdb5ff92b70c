// Doppler zero line, envelope, mean velocities and their buffers, settings and regions outside
// the frame.
#include "FMDProcessor.h"
#include "FMDSynthetic.h"
#include "lmvglobal.h"

#include <QColor>
#include <QHash>
#include <QVector3D>
#include <QSignalSpy>
#include <QtTest>

using namespace fmdtest;

namespace {

// Fill grey of the frames drawn here. It lies below the lowest threshold at which a test sets and
// measures a frame (10) and below the dimmest spectrumGrey (40), so pixels left at it count as no
// spectrum.
constexpr int kBackground = 5;

RoiGeometry centred(const QRect& r)
{
    RoiGeometry g;
    // The centre is worked out in halves rather than with QRect::center(), which uses the last
    // column and row and cuts to whole numbers: QRect(50, 100, 400, 200) gives (250, 200) here,
    // but (249, 199) there.
    g.centre = QPointF(r.x() + r.width() / 2.0, r.y() + r.height() / 2.0);
    g.topLeft = QPointF(r.x(), r.y());
    g.width = r.width();
    g.height = r.height();
    return g;
}

// Spectrum grey levels spread over many values, as real spectra are: no spectrum row looks like
// a uniform line.
int spectrumGrey(int column, int row)
{
    // Levels run from 40 to 239 for arguments of 0 or more, so the spectrum stays above the
    // background and below the 255 of the zero line. Neighbouring columns are 13 levels apart
    // before the wrap: column 50, row 1 gives 40 + 679 % 200 = 119. Callers pass the distance from
    // the zero line as the row, not a frame row.
    return 40 + (column * 13 + row * 29) % 200;
}

// Row and column are frame coordinates, so a caller adds the region's origin itself. Nothing is
// clipped here: the whole run must lie inside the image.
void drawLine(cv::Mat& img, int row, int fromColumn, int count, int grey)
{
    for (int c = fromColumn; c < fromColumn + count; ++c)
        setGrey(img, c, row, grey);
}

// A drawn frame together with the result a correct measurement of it must give. The tests compare
// the published contours and velocities with these values.
struct Envelope
{
    cv::Mat frame;
    // Outermost spectrum pixel of each column, in frame coordinates and in rising column order.
    // The order matters because the tests compare whole lists.
    std::vector<cv::Point> pos, neg;
    // Summed heights, in rows from the zero line, of the columns given to each side. velocity()
    // takes them as its H.
    long long Hp = 0, Hn = 0;
};

// A known envelope in ROI (x, y, w, h) with the zero line at ROI row z: per column offset i the
// spectrum reaches up[i] rows above and down[i] rows below; a column takes the side the
// measurement's rule gives.
Envelope knownEnvelope(const QRect& roi, int z, int frameNo = 0)
{
    Envelope e;
    e.frame = uniformFrame(640, 480, kBackground);
    // The line crosses the whole frame, not just the region, and at 255 it is brighter than any
    // spectrum level.
    drawLine(e.frame, roi.y() + z, 0, 640, 255);
    for (int i = 0; i < roi.width(); ++i) {
        int up = 0, down = 0;
        // The columns cycle through four kinds: above only (5 to 64 rows), below only (3 to 42),
        // both sides (4 to 33 each) and empty. Offset 2 gets 6 up and 10 down and goes below;
        // offset 10 gets 14 up and 4 down and goes above. frameNo shifts the one-sided heights
        // only.
        switch (i % 4) {
        case 0: up = 5 + (i * 7 + frameNo) % 60; break;
        case 1: down = 3 + (i * 5 + frameNo) % 40; break;
        case 2: up = 4 + i % 30; down = 4 + (i * 3) % 30; break;
        default: break;
        }
        const int c = roi.x() + i;
        for (int k = 1; k <= up; ++k)
            setGrey(e.frame, c, roi.y() + z - k, spectrumGrey(c, k));
        for (int k = 1; k <= down; ++k)
            setGrey(e.frame, c, roi.y() + z + k, spectrumGrey(c, k + 7));
        // A height of 1 would not count, as the row next to the zero line is left out of the
        // measurement.
        const bool hasPos = up >= 2, hasNeg = down >= 2;
        bool takePos = hasPos, takeNeg = hasNeg;
        if (hasPos && hasNeg) {
            // Below wins only when strictly higher, so equal heights go above, except 2 and 2,
            // which goes to neither side. The heights drawn here start at 3, so that last case
            // does not arise; sideChoice covers it.
            takeNeg = up < down;
            takePos = !takeNeg && !(up == 2 && down == 2);
        }
        if (takePos) {
            e.pos.emplace_back(c, roi.y() + z - up);
            e.Hp += up;
        }
        if (takeNeg) {
            e.neg.emplace_back(c, roi.y() + z + down);
            e.Hn += down;
        }
    }
    return e;
}

// Expected mean velocity for summed heights H, with cx pixels per second and cy pixels per cm/s.
// cx cancels apart from rounding, leaving the mean height divided by cy: H = 12000, cx = 100, cy =
// 1 and width = 600 give 120 / 6 = 20. With every second column traced, H is 6000 and step 2
// restores the 20. The result is positive; callers negate it for the side below.
float velocity(long long H, double cx, double cy, int width, int step)
{
    // The duration is rounded to float on purpose. buffersHoldLast25 compares vectors of these
    // values with ==, without tolerance, so a change in the order or precision of this arithmetic
    // can break that test.
    const float duration = float(width / cx);
    return float(double(H) / (cx * cy) / double(duration) * step);
}

// Gives the points the form the result map has, a list of QPointF, so that one comparison checks
// count, order and position.
QVariantList toList(const std::vector<cv::Point>& pts)
{
    QVariantList l;
    for (const cv::Point& p : pts)
        l << QPointF(p.x, p.y);
    return l;
}

// A spectrum as scanners draw it: solid from the zero line up to a pulsing envelope, with a
// little reverse flow below it, and a stretch of columns (offsets 260 ... 319) where the flow
// reverses and the envelope lies below the line. Grey levels spread as in knownEnvelope.
int solidUp(int i)
{
    // 30 to 64 rows, or 3 in the reversed stretch. tintedMaps relies on the minimum of 30 to place
    // marks wholly inside the spectrum.
    return i >= 260 && i < 320 ? 3 : 30 + int(35 * std::fabs(std::sin(i * 0.025)));
}
int solidDown(int i)
{
    // 12 to 26 rows in the reversed stretch, 4 elsewhere.
    return i >= 260 && i < 320 ? 12 + int(15 * std::fabs(std::sin(i * 0.05))) : 4;
}

Envelope solidSpectrum(const QRect& roi, int z)
{
    Envelope e;
    e.frame = uniformFrame(640, 480, kBackground);
    drawLine(e.frame, roi.y() + z, 0, 640, 255);
    for (int i = 0; i < roi.width(); ++i) {
        const int c = roi.x() + i, up = solidUp(i), down = solidDown(i);
        for (int k = 1; k <= up; ++k)
            setGrey(e.frame, c, roi.y() + z - k, spectrumGrey(c, k));
        for (int k = 1; k <= down; ++k)
            setGrey(e.frame, c, roi.y() + z + k, spectrumGrey(c, k + 7));
        // No tie rule is needed: the heights are at least 30 against 4, or 3 against at least 12.
        // Each column therefore has exactly one point, which for a region 400 wide makes 340 above
        // and 60 below.
        if (up < down) {
            e.neg.emplace_back(c, roi.y() + z + down);
            e.Hn += down;
        } else {
            e.pos.emplace_back(c, roi.y() + z - up);
            e.Hp += up;
        }
    }
    return e;
}

// The frame drawn in a colour map: each grey g becomes (R, G, B) = g times the map's shares; with
// a `cast`, the dim levels of the spectrum (40 ... 63) lean to blue by that many levels, as some
// scanners draw a grey spectrum's edges.
void tint(cv::Mat& frame, const QVector3D& shares, int cast = 0)
{
    for (int r = 0; r < frame.rows; ++r)
        for (int c = 0; c < frame.cols; ++c) {
            cv::Vec4b& px = frame.at<cv::Vec4b>(r, c);
            // The green channel stands for the grey level, which holds only while the three
            // channels are equal. The frame must therefore be tinted once, and before coloured
            // marks are painted.
            const double g = px[1];
            // Pixels are stored blue, green, red, alpha, hence the shares in the order z, y, x.
            // Shares (0.5, 0.7, 1) turn grey 200 into red 100, green 140, blue 200.
            px = cv::Vec4b(uchar(std::lround(g * double(shares.z()))), uchar(std::lround(g * double(shares.y()))),
                           uchar(std::lround(g * double(shares.x()))), 255);
            // The test uses the grey from before the tint, so background and zero line stay as
            // they are. With a cast of 15 and equal shares, grey 40 becomes blue 55, green 35, red
            // 30. Smaller shares or a larger cast could take a channel out of the uchar range,
            // where it would wrap.
            if (cast > 0 && g >= 40 && g < 64)
                px = cv::Vec4b(uchar(px[0] + cast), uchar(px[1] - cast / 3), uchar(px[2] - cast * 2 / 3), 255);
        }
}

// A "+" 15 pixels wide with arms 2 pixels thick, centred on (cx, cy), in `colour`; with a valid
// `fringe`, ringed one pixel around in it (as a compressed video blurs a mark's edge).
void paintPlus(cv::Mat& frame, int cx, int cy, const QColor& colour, const QColor& fringe = QColor())
{
    // Offsets are from the centre. An arm covers offsets 0 and 1 across its thickness and -7 to 7
    // along its length.
    const auto inPlus = [](int dc, int dr) {
        return (std::abs(dc) <= 7 && (dr == 0 || dr == 1)) || (std::abs(dr) <= 7 && (dc == 0 || dc == 1));
    };
    const auto paint = [&frame](int c, int r, const QColor& q) {
        frame.at<cv::Vec4b>(r, c) = cv::Vec4b(uchar(q.blue()), uchar(q.green()), uchar(q.red()), 255);
    };
    // The fringe takes the pixels that touch an arm sideways or vertically, not just by a corner,
    // and reaches 8 pixels from the centre. Nothing is clipped, so the centre must be at least
    // that far inside the frame.
    for (int dr = -8; dr <= 9; ++dr)
        for (int dc = -8; dc <= 9; ++dc) {
            if (inPlus(dc, dr))
                paint(cx + dc, cy + dr, colour);
            else if (fringe.isValid()
                     && (inPlus(dc - 1, dr) || inPlus(dc + 1, dr) || inPlus(dc, dr - 1) || inPlus(dc, dr + 1)))
                paint(cx + dc, cy + dr, fringe);
        }
}

// Mean distance in rows between the traced points and the drawn ones of the same columns; a
// drawn column traced on no point counts its whole height.
double envelopeError(const QVariantList& traced, const std::vector<cv::Point>& drawn, int zeroRow)
{
    // Traced rows by column; if a column were traced twice, the later point would replace the
    // earlier one.
    QHash<int, double> rows;
    for (const QVariant& p : traced)
        rows.insert(int(p.toPointF().x()), p.toPointF().y());
    double sum = 0;
    // A column missing from the trace falls back to the zero line's row, so a drawn height of 40
    // adds 40. Traced columns that were not drawn are not noticed here, so a caller must also
    // compare the counts.
    for (const cv::Point& d : drawn)
        sum += std::fabs(rows.value(d.x, double(zeroRow)) - double(d.y));
    // A side with nothing drawn has error 0 instead of a division by zero.
    return drawn.empty() ? 0.0 : sum / double(drawn.size());
}

// QVariantMap::keys() returns the keys sorted, so this list must be kept in alphabetical order.
const QStringList kDopplerKeys{"contourNeg", "contourPos", "meanVelNeg", "meanVelPos", "timestamp", "zeroLine"};

// Checks the form of a result without a measurement: the full set of keys, empty lists and null
// velocities. The timestamp is left to the caller. A failing check returns from this helper only;
// the calling test runs on and is still reported as failed.
void verifyCleared(const QVariantMap& map)
{
    QCOMPARE(map.keys(), kDopplerKeys);
    QVERIFY(map.value("contourPos").toList().isEmpty());
    QVERIFY(map.value("contourNeg").toList().isEmpty());
    QVERIFY(map.value("zeroLine").toList().isEmpty());
    QCOMPARE(map.value("meanVelPos").toDouble(), lmv::NullValue);
    QCOMPARE(map.value("meanVelNeg").toDouble(), lmv::NullValue);
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name and the
// suffix _data if there is one. Each test builds its own processor or tracker, so none depends on
// another having run.
class TestTesmiraDoppler : public QObject
{
    Q_OBJECT
private slots:
    void knownEnvelopeThroughProcessor()
    {
        const QRect roi(50, 100, 400, 200);
        Envelope e = knownEnvelope(roi, 100);
        // The scan below the zero line starts one row under the ROI.
        setGrey(e.frame, roi.x() + 3, roi.y() + roi.height(), 150);
        // Column offset 3 is one of the empty columns of knownEnvelope, so this pixel at frame row
        // 300 becomes that column's only point.
        const cv::Point extra(roi.x() + 3, roi.y() + roi.height());
        // Inserted before the first point further right, which keeps the expected list in column
        // order.
        e.neg.insert(std::find_if(e.neg.begin(), e.neg.end(), [&](const cv::Point& p) { return p.x > extra.x; }), extra);
        // The height is counted from the zero line at frame row 200 to row 300.
        e.Hn += 100;

        FMDProcessor processor;
        // The spy must be connected before the frame is sent: the result is emitted during
        // onFrameReceived, and ready.last() is read right after it.
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(e.frame, 0.5, true);
        const QVariantMap map = ready.last().at(0).toMap();
        QCOMPARE(map.keys(), kDopplerKeys);
        // The zero line's row counts from the top of the region, while the published zeroLine is
        // in frame coordinates: row 100 of a region starting at 100 is y = 200.
        QCOMPARE(processor.dopplerState().zeroLineRow, 100.f);
        QCOMPARE(map.value("contourPos").toList(), toList(e.pos));
        QCOMPARE(map.value("contourNeg").toList(), toList(e.neg));
        QCOMPARE(map.value("meanVelPos").toFloat(), velocity(e.Hp, 100, 2, 400, 1));
        // Flow below the line is published with a minus sign, although its heights are summed as
        // positive numbers.
        QCOMPARE(map.value("meanVelNeg").toFloat(), -velocity(e.Hn, 100, 2, 400, 1));
        QCOMPARE(map.value("zeroLine").toList(), (QVariantList{QPointF(50, 200), QPointF(450, 200)}));
        QCOMPARE(map.value("timestamp").toDouble(), 0.5);
        // The results object must agree with the map of the signal, since both present the same
        // measurement.
        QCOMPARE(processor.dopplerResults()->contourPos(), map.value("contourPos").toList());
        QCOMPARE(processor.dopplerResults()->meanVelNeg(), map.value("meanVelNeg").toFloat());
    }

    // The scanner's coloured marks over the spectrum (its yellow "+" at the sample volume, a
    // green line) are no envelope: the envelope is the one of the grey spectrum around them, and a
    // slightly tinted spectrum is still traced. Marks above and below the spectrum, where each
    // scan would meet them first.
    void overlayMarksAreNotTheEnvelope_data()
    {
        QTest::addColumn<QColor>("mark");
        QTest::addColumn<QColor>("fringe"); // an invalid colour: none
        QTest::addColumn<bool>("tinted");
        QTest::newRow("yellow +") << QColor(255, 255, 0) << QColor() << false;
        QTest::newRow("yellow + with its compressed fringe") << QColor(240, 235, 40) << QColor(70, 70, 25) << false;
        QTest::newRow("yellow + ringed in grey (a compressed video)") << QColor(255, 255, 0) << QColor(40, 40, 40) << false;
        QTest::newRow("green +") << QColor(0, 200, 0) << QColor() << false;
        QTest::newRow("yellow + over a tinted spectrum") << QColor(255, 255, 0) << QColor() << true;
    }
    void overlayMarksAreNotTheEnvelope()
    {
        QFETCH(QColor, mark);
        QFETCH(QColor, fringe);
        QFETCH(bool, tinted);
        const QRect roi(50, 100, 400, 200);
        const int z = 100;
        Envelope e = knownEnvelope(roi, z);
        // The tint comes before the marks so that they keep their own colours.
        if (tinted) {
            // A warm tint, as some scanners show their spectra in.
            for (int r = 0; r < e.frame.rows; ++r)
                for (int c = 0; c < e.frame.cols; ++c) {
                    cv::Vec4b& px = e.frame.at<cv::Vec4b>(r, c);
                    // The level is read before the pixel is overwritten. Grey 200 becomes red 200,
                    // green 180, blue 150.
                    const int g = px[1];
                    px = cv::Vec4b(uchar(g * 3 / 4), uchar(g * 9 / 10), uchar(g), 255);
                }
        }
        // Marks 15 pixels wide with arms 2 pixels thick, each with its fringe if any.
        paintPlus(e.frame, roi.x() + 40, roi.y() + z - 80, mark, fringe);
        // The marks stay clear of the spectrum even with their fringe. It reaches at most 64 rows
        // up and 42 down, while the upper marks end 67 rows above the zero line and this one
        // begins 62 rows below it. The expected envelope is therefore that of the frame without
        // marks.
        paintPlus(e.frame, roi.x() + 200, roi.y() + z + 70, mark, fringe);
        paintPlus(e.frame, roi.x() + 330, roi.y() + z - 75, mark, fringe);

        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(e.frame, 0.5, true);
        const QVariantMap map = ready.last().at(0).toMap();
        QCOMPARE(processor.dopplerState().zeroLineRow, float(z));
        QCOMPARE(map.value("contourPos").toList(), toList(e.pos));
        QCOMPARE(map.value("contourNeg").toList(), toList(e.neg));
        QCOMPARE(map.value("meanVelPos").toFloat(), velocity(e.Hp, 100, 2, 400, 1));
        QCOMPARE(map.value("meanVelNeg").toFloat(), -velocity(e.Hn, 100, 2, 400, 1));
    }

    // The same spectrum in the colour maps scanners draw it in (grey, sepias, blues, a gold, a
    // green), bare and with the scanner's yellow "+" beyond the envelope (above the spectrum and
    // below the reverse flow) or inside the spectrum: the drawn envelope and its mean velocities.
    void tintedMaps_data()
    {
        QTest::addColumn<QVector3D>("shares");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("cast");
        // Shares of red, green and blue, each map having one channel at full strength.
        const QList<QPair<const char*, QVector3D>> maps{
            {"grey", QVector3D(1, 1, 1)},           {"light warm", QVector3D(1, 0.9f, 0.75f)},
            {"sepia", QVector3D(1, 0.8f, 0.6f)},    {"deep sepia", QVector3D(1, 0.75f, 0.5f)},
            {"blue", QVector3D(0.6f, 0.8f, 1)},     {"deep blue", QVector3D(0.5f, 0.7f, 1)},
            {"gold", QVector3D(1, 0.85f, 0.4f)},    {"green", QVector3D(0.55f, 1, 0.6f)},
        };
        // Eight maps with three placings of the marks give 24 cases; the bluish cast below adds
        // three.
        for (const auto& m : maps)
            for (const char* marks : {"none", "beyond", "inside"})
                QTest::newRow(qPrintable(QStringLiteral("%1, marks %2").arg(m.first, marks))) << m.second << QString(marks) << 0;
        for (const char* marks : {"none", "beyond", "inside"})
            QTest::newRow(qPrintable(QStringLiteral("grey with bluish dim levels, marks %1").arg(marks)))
                << QVector3D(1, 1, 1) << QString(marks) << 15;
    }
    void tintedMaps()
    {
        QFETCH(QVector3D, shares);
        QFETCH(QString, marks);
        QFETCH(int, cast);
        const QRect roi(50, 100, 400, 200);
        const int z = 100;
        Envelope e = solidSpectrum(roi, z);
        tint(e.frame, shares, cast);
        const QColor yellow(255, 255, 0);
        if (marks == QLatin1String("beyond")) {
            // Rows 78 to 92 above the zero line, beyond the highest spectrum row at 64.
            paintPlus(e.frame, roi.x() + 60, roi.y() + z - 85, yellow);
            // Within the reversed stretch, 63 to 77 rows below the line, where the flow reaches at
            // most 26.
            paintPlus(e.frame, roi.x() + 290, roi.y() + z + 70, yellow);
        } else if (marks == QLatin1String("inside")) {
            // This mark lies 7 to 21 rows above the zero line and the next 9 to 23, under the
            // spectrum's lowest height of 30. The outline is untouched, so the expected envelope
            // stays the same.
            paintPlus(e.frame, roi.x() + 150, roi.y() + z - 14, yellow);
            paintPlus(e.frame, roi.x() + 20, roi.y() + z - 16, yellow);
        }

        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(e.frame, 0.5, true);
        const QVariantMap map = ready.last().at(0).toMap();
        const QVariantList pos = map.value("contourPos").toList(), neg = map.value("contourNeg").toList();
        // Each side's mean is weighted by its number of drawn columns, which gives the mean over
        // all 400. With 0.2 rows above and 0.8 below this is (68 + 48) / 400 = 0.29, within the
        // limit.
        const double error = (envelopeError(pos, e.pos, roi.y() + z) * double(e.pos.size())
                              + envelopeError(neg, e.neg, roi.y() + z) * double(e.neg.size()))
            / double(e.pos.size() + e.neg.size());
        const double vp = map.value("meanVelPos").toDouble(), vn = map.value("meanVelNeg").toDouble();
        const double wantPos = velocity(e.Hp, 100, 2, 400, 1), wantNeg = -velocity(e.Hn, 100, 2, 400, 1);
        // Percentage for the log line only; the checks below compute their own ratio.
        auto off = [](double v, double want) { return v == lmv::NullValue ? -1.0 : std::fabs(v / want - 1.0) * 100.0; };
        qInfo("traced %d of %d, envelope error %.2f rows, velocity error %.2f %% / %.2f %% (-1: null)",
              int(pos.size() + neg.size()), int(e.pos.size() + e.neg.size()), error, off(vp, wantPos), off(vn, wantNeg));
        // The counts must match exactly, because envelopeError does not see points in columns that
        // were not drawn.
        QCOMPARE(pos.size(), int(e.pos.size()));
        QCOMPARE(neg.size(), int(e.neg.size()));
        QVERIFY2(error <= 1.0 / 3.0, qPrintable(QString::number(error)));
        // Null is ruled out first, as its ratio would say nothing. The ratio also catches a wrong
        // sign: a velocity of the right size but opposite sign gives -1, which is 2 away from 1.
        QVERIFY2(vp != lmv::NullValue && std::fabs(vp / wantPos - 1.0) <= 0.01, qPrintable(QString::number(vp)));
        QVERIFY2(vn != lmv::NullValue && std::fabs(vn / wantNeg - 1.0) <= 0.01, qPrintable(QString::number(vn)));
    }

    // A region that holds no spectrum (nothing above the threshold but the zero line) has no
    // velocity: the null value, never 0, with the zero line still shown, and the reason told once
    // while it lasts; the buffers keep the frames measured.
    void noSpectrumIsNoVelocity()
    {
        const QRect roi(50, 100, 400, 200);
        const int z = 100;
        Envelope e = solidSpectrum(roi, z);
        cv::Mat empty = uniformFrame(640, 480, kBackground);
        drawLine(empty, roi.y() + z, 0, 640, 255);
        tint(e.frame, QVector3D(0.5f, 0.7f, 1));
        // The empty frame gets the same tint as the measured one, so the two differ only in the
        // spectrum.
        tint(empty, QVector3D(0.5f, 0.7f, 1));

        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        QSignalSpy reason(&processor, &FMDProcessor::dopplerMissingReasonChanged);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(e.frame, 0.0, true);
        // A measured first frame emits no reason.
        QCOMPARE(reason.count(), 0);
        processor.onFrameReceived(empty, 0.04, true);
        processor.onFrameReceived(empty, 0.08, true);
        QVariantMap map = ready.last().at(0).toMap();
        QCOMPARE(map.keys(), kDopplerKeys);
        QCOMPARE(map.value("meanVelPos").toDouble(), lmv::NullValue);
        QCOMPARE(map.value("meanVelNeg").toDouble(), lmv::NullValue);
        QVERIFY(map.value("contourPos").toList().isEmpty() && map.value("contourNeg").toList().isEmpty());
        QCOMPARE(map.value("zeroLine").toList(), (QVariantList{QPointF(50, 200), QPointF(450, 200)}));
        QCOMPARE(processor.dopplerResults()->meanVelPos(), kNullFloat);
        // Two empty frames in a row give one signal, since the reason did not change between them.
        QCOMPARE(reason.count(), 1);
        QCOMPARE(reason.last().at(0).toString(), missingReasonText(MissingReason::NoSpectrum));
        QVERIFY(!reason.last().at(0).toString().isEmpty());
        // The frames without spectrum add no entry, not even a 0 that would pull the mean down
        // later.
        QCOMPARE(int(processor.dopplerState().posVelocityBuffer.size()), 1);

        // The spectrum back: measured again, the reason withdrawn.
        processor.onFrameReceived(e.frame, 0.12, true);
        map = ready.last().at(0).toMap();
        // The buffer now holds two velocities of the same drawing, so their mean equals the
        // velocity of one frame.
        QCOMPARE(map.value("meanVelPos").toFloat(), velocity(e.Hp, 100, 2, 400, 1));
        QCOMPARE(reason.count(), 2);
        QVERIFY(reason.last().at(0).toString().isEmpty());
        QCOMPARE(int(processor.dopplerState().posVelocityBuffer.size()), 2);

        // The tracker itself says why.
        FMDDopplerTracker tracker;
        tracker.setDopplerAlgoROI({50, 100, 400, 200});
        tracker.setDopplerCalibration(QPointF(100, 2));
        // The line is set by hand in region rows, so no search is needed before measuring.
        tracker.zeroLineRow = float(z);
        std::vector<cv::Point> pos, neg;
        // Starting from 0 rather than null shows that the call itself writes the null values.
        float vp = 0, vn = 0;
        QCOMPARE(int(tracker.computeDoppler(cvMatToImageARGB(empty), pos, neg, vp, vn)), int(DopplerNoSpectrum));
        QCOMPARE(vp, kNullFloat);
        QCOMPARE(vn, kNullFloat);
        QVERIFY(tracker.posVelocityBuffer.empty());
    }

    // A mark is small or thin (a sign, a glyph, a line): a cyan line across the region above the
    // spectrum is left out, while a patch of the spectrum drawn in another colour, large both
    // ways, is spectrum and traced.
    void onlySmallOrThinPatchesAreMarks()
    {
        const QRect roi(50, 100, 400, 200);
        const int z = 100;
        Envelope e = solidSpectrum(roi, z);
        // Columns 100 ... 159 of the spectrum, 50 rows down from its top, in orange.
        for (int i = 100; i < 160; ++i) {
            const int c = roi.x() + i, top = roi.y() + z - solidUp(i);
            // The patch stops two rows above the zero line, leaving that line and the row next to
            // it untouched. Where the spectrum is lowest in this stretch, at 30 rows, the patch is
            // still 29 rows high and 60 columns wide.
            for (int r = top; r < top + 50 && r < roi.y() + z - 1; ++r) {
                cv::Vec4b& px = e.frame.at<cv::Vec4b>(r, c);
                // Grey 200 becomes red 200, green 110, blue 40, a strong colour, so the patch can
                // be told from a mark by its size but not by being grey.
                const int g = px[1];
                px = cv::Vec4b(uchar(g / 5), uchar(g * 11 / 20), uchar(g), 255);
            }
        }
        // A cyan line 2 rows thick over 300 columns, 10 rows above the highest spectrum.
        for (int c = roi.x() + 20; c < roi.x() + 320; ++c)
            for (int r = roi.y() + z - 78; r < roi.y() + z - 76; ++r)
                e.frame.at<cv::Vec4b>(r, c) = cv::Vec4b(255, 255, 0, 255);

        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(e.frame, 0.5, true);
        const QVariantMap map = ready.last().at(0).toMap();
        QCOMPARE(map.value("contourPos").toList(), toList(e.pos));
        QCOMPARE(map.value("contourNeg").toList(), toList(e.neg));
        QCOMPARE(map.value("meanVelPos").toFloat(), velocity(e.Hp, 100, 2, 400, 1));
    }

    void zeroLineSearch_data()
    {
        QTest::addColumn<int>("roiHeight");
        QTest::addColumn<QVector<QVector<int>>>("lines"); // row, columns, grey
        QTest::addColumn<float>("expected");
        using L = QVector<QVector<int>>;
        QTest::newRow("single bright row") << 300 << L{{40, 400, 255}} << 40.f;
        // A neighbouring row bright over 300 of the 400 columns moves the result half a row
        // towards it, here down and in the next case up.
        QTest::newRow("strong row below") << 300 << L{{40, 400, 255}, {41, 300, 255}} << 40.5f;
        QTest::newRow("strong row above") << 300 << L{{40, 400, 255}, {39, 300, 255}} << 39.5f;
        // The same pair as before, but the row after it holds 100 columns of grey 100, and the
        // half-row shift is not made.
        QTest::newRow("neighbour not weak") << 300 << L{{40, 400, 255}, {41, 300, 255}, {42, 100, 100}} << 40.f;
        QTest::newRow("half-bright row scores nothing") << 300 << L{{40, 400, 255}, {41, 200, 255}} << 40.f;
        // The same pattern as the strong row below at 40 and 41, which is shifted there; at row
        // 260 the result stays whole.
        QTest::newRow("row 260 not refined") << 300 << L{{260, 400, 255}, {261, 300, 255}} << 260.f;
        QTest::newRow("mid-grey line") << 300 << L{{70, 400, 120}} << 70.f;
        // Row 70 is wider but at grey 40 does not count, so 60 columns of grey 60 are enough to
        // win.
        QTest::newRow("grey below 50 not counted") << 300 << L{{70, 400, 40}, {20, 60, 60}} << 20.f;
        QTest::newRow("equal rows, lowest wins") << 300 << L{{30, 400, 255}, {60, 400, 255}} << 60.f;
        // Rows 1 to 298 are all plain background, and the result of 298 agrees with the lowest row
        // winning among equals.
        QTest::newRow("first and last rows are not candidates") << 300 << L{{0, 400, 255}, {299, 400, 255}} << 298.f;
    }

    void zeroLineSearch()
    {
        QFETCH(int, roiHeight);
        QFETCH(QVector<QVector<int>>, lines);
        QFETCH(float, expected);
        cv::Mat frame = uniformFrame(640, 480, kBackground);
        const ROI_int roi{100, 50, 400, roiHeight};
        // Rows are given within the region and moved into the frame here, so the expected value
        // needs no offset.
        for (const QVector<int>& l : lines)
            drawLine(frame, roi.y + l[0], roi.x, l[1], l[2]);
        FMDDopplerTracker tracker;
        QCOMPARE(int(tracker.dopplerZeroLineFind(cvMatToImageARGB(frame), roi)), 0);
        QCOMPARE(tracker.zeroLineRow, expected);
    }

    void roiCodes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("code");
        // The cases sit on both sides of the limits: 40 to 1100 columns and 30 to 500 rows give
        // code 0, smaller gives 1 and larger gives 2.
        QTest::newRow("39 x 30") << 39 << 30 << 1;
        QTest::newRow("40 x 29") << 40 << 29 << 1;
        QTest::newRow("40 x 30") << 40 << 30 << 0;
        QTest::newRow("1101 x 100") << 1101 << 100 << 2;
        QTest::newRow("100 x 501") << 100 << 501 << 2;
        QTest::newRow("1100 x 500") << 1100 << 500 << 0;
    }

    void roiCodes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, code);
        // The frame is larger than each region tried, so a code other than 0 comes from the
        // region's size and not from the frame's edge.
        const cv::Mat frame = uniformFrame(1200, 600, kBackground);
        FMDDopplerTracker tracker;
        // These values differ from the expected ones, so the checks can tell what was replaced
        // from what was left alone.
        tracker.zeroLineRow = 7.f;
        tracker.dopplerAlgoRoi = {1, 1, 100, 100};
        tracker.posVelocityBuffer = {1.f};
        QCOMPARE(int(tracker.setDopplerAlgoROI({0, 0, width, height})), code);
        QCOMPARE(int(tracker.dopplerZeroLineFind(cvMatToImageARGB(frame), {0, 0, width, height})), code);
        if (code == 0) {
            QCOMPARE(tracker.dopplerAlgoRoi, (ROI_int{0, 0, width, height}));
            QVERIFY(tracker.posVelocityBuffer.empty());
        } else {
            // A refused size clears the region instead of keeping the former one, and the refused
            // search leaves the zero line's row as it was.
            QCOMPARE(tracker.dopplerAlgoRoi, ROI_int{});
            QCOMPARE(tracker.zeroLineRow, 7.f);
        }
    }

    void rejectedRoiPublishesCleared()
    {
        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        // A width of 39 is one column under the minimum. The frame itself holds a full spectrum,
        // so the cleared result is due to the region alone.
        processor.setDopplerRoi(centred(QRect(50, 100, 39, 200)));
        processor.onFrameReceived(knownEnvelope(QRect(50, 100, 400, 200), 100).frame, 1.0, true);
        verifyCleared(ready.last().at(0).toMap());
        QCOMPARE(ready.last().at(0).toMap().value("timestamp").toDouble(), 1.0);
        QCOMPARE(processor.dopplerState().zeroLineRow, -1.f);
    }

    void columnStep_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("step");
        // The two areas lie on either side of the point where the tracker goes over to tracing
        // every second column.
        QTest::newRow("600 x 460 = 276000") << 460 << 2;
        QTest::newRow("600 x 458 = 274800") << 458 << 1;
    }

    void columnStep()
    {
        QFETCH(int, height);
        QFETCH(int, step);
        cv::Mat frame = uniformFrame(1280, 720, kBackground);
        const ROI_int roi{10, 10, 600, height};
        drawLine(frame, roi.y + 200, 0, 1280, 255);
        for (int i = 0; i < roi.width; ++i)
            for (int k = 1; k <= 20; ++k)
                setGrey(frame, roi.x + i, roi.y + 200 - k, spectrumGrey(i, k));
        FMDDopplerTracker tracker;
        tracker.setDopplerAlgoROI(roi);
        tracker.setDopplerCalibration(QPointF(100, 1));
        QCOMPARE(int(tracker.dopplerZeroLineFind(cvMatToImageARGB(frame), roi)), 0);
        QCOMPARE(tracker.zeroLineRow, 200.f);
        std::vector<cv::Point> pos, neg;
        float vp = 0, vn = 0;
        tracker.computeDoppler(cvMatToImageARGB(frame), pos, neg, vp, vn);
        // 600 points at step 1 and 300 at step 2.
        QCOMPARE(int(pos.size()), 600 / step);
        QVERIFY(neg.empty());
        // The traced columns start at the region's left edge and are `step` apart; the points lie
        // 20 rows above the line at row 200.
        for (size_t j = 0; j < pos.size(); ++j)
            QCOMPARE(pos[j], cv::Point(roi.x + int(j) * step, roi.y + 180));
        // The heights of the traced columns count `step` times: the same velocity either way.
        QCOMPARE(vp, velocity(20LL * 600 / step, 100, 1, 600, step));
        QVERIFY(std::fabs(vp - 20.f) < 1e-4f); // 20 px at 1 px per cm/s over the whole ROI
        // A side without flow is 0, not null, as long as the other side holds spectrum; null is
        // for a frame with none at all.
        QCOMPARE(vn, 0.f);
    }

    void sideChoice()
    {
        cv::Mat frame = uniformFrame(640, 480, kBackground);
        const ROI_int roi{50, 100, 400, 200};
        const int z = 100;
        // Distances in rows of one pixel above and one below the line, column by column. The rows
        // between are left dark, so the outermost bright pixel alone decides the height.
        const int ups[] = {2, 2, 3, 5, 0, 1};
        const int downs[] = {2, 3, 2, 5, 1, 0};
        for (int i = 0; i < 6; ++i) {
            setGrey(frame, roi.x + i, roi.y + z - ups[i], 150);
            setGrey(frame, roi.x + i, roi.y + z + downs[i], 150);
        }
        FMDDopplerTracker tracker;
        tracker.setDopplerAlgoROI(roi);
        // No zero line is drawn in this frame; the row is set directly, which also allows the half
        // row used below.
        tracker.zeroLineRow = float(z);
        std::vector<cv::Point> pos, neg;
        float vp = 0, vn = 0;
        tracker.computeDoppler(cvMatToImageARGB(frame), pos, neg, vp, vn);
        // 2 and 2: neither; 2 and 3: below; 3 and 2: above; 5 and 5: above; within a row of the
        // zero line: nothing.
        QCOMPARE(pos, (std::vector<cv::Point>{{roi.x + 2, roi.y + 97}, {roi.x + 3, roi.y + 95}}));
        QCOMPARE(neg, (std::vector<cv::Point>{{roi.x + 1, roi.y + 103}}));
        // Half-row zero line at 100.5: rows 98.5 and above, 102.5 and below are scanned and the
        // heights are cut toward zero (2.5 -> 2, 3.5 -> 3, 4.5 -> 4).
        tracker.zeroLineRow = 100.5f;
        tracker.computeDoppler(cvMatToImageARGB(frame), pos, neg, vp, vn);
        // The bright pixels have not moved. Column 0 has 2 above, and its pixel at row 102 is no
        // longer scanned, so it goes above. Column 1 has 2 and 2 and goes to neither. Column 2 has
        // 3 above alone, and column 3 has 5 against 4.
        QCOMPARE(pos, (std::vector<cv::Point>{{roi.x, roi.y + 98}, {roi.x + 2, roi.y + 97}, {roi.x + 3, roi.y + 95}}));
        QVERIFY(neg.empty());
    }

    void threshold()
    {
        FMDProcessor processor;
        QSignalSpy changed(&processor, &FMDProcessor::dopplerThresholdChanged);
        processor.setDopplerThreshold(0);
        // Values outside 1 to 100 are brought to the nearer limit instead of being refused.
        QCOMPARE(processor.dopplerThreshold(), 1);
        processor.setDopplerThreshold(250);
        QCOMPARE(processor.dopplerThreshold(), 100);
        QCOMPARE(changed.count(), 2);
        processor.setDopplerThreshold(100);
        processor.setDopplerThreshold(1000);
        // Neither call changes the stored value, the second because 1000 is cut to the 100 already
        // set, so no signal follows.
        QCOMPARE(changed.count(), 2);

        // A faint spectrum (grey 20) is traced at threshold 10, not at 30.
        cv::Mat frame = uniformFrame(640, 480, kBackground);
        const QRect roi(50, 100, 400, 200);
        drawLine(frame, 200, 0, 640, 255);
        for (int i = 0; i < 400; ++i)
            setGrey(frame, 50 + i, 190, 20);
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setDopplerThreshold(10);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(frame, 0, true);
        QCOMPARE(ready.last().at(0).toMap().value("contourPos").toList().size(), 400);
        // Changing the threshold measures the last frame again and publishes the result, with no
        // new frame sent.
        processor.setDopplerThreshold(30);
        QVERIFY(ready.last().at(0).toMap().value("contourPos").toList().isEmpty());
        // Nothing of the spectrum left: no velocity, not a velocity of 0.
        QCOMPARE(ready.last().at(0).toMap().value("meanVelPos").toDouble(), lmv::NullValue);
        QCOMPARE(ready.last().at(0).toMap().value("meanVelNeg").toDouble(), lmv::NullValue);
    }

    void buffersHoldLast25()
    {
        const QRect roi(50, 100, 400, 200);
        FMDDopplerTracker tracker;
        tracker.setDopplerAlgoROI({50, 100, 400, 200});
        tracker.setDopplerCalibration(QPointF(50, 0.5));
        tracker.zeroLineRow = 100.f;
        std::vector<float> vps, vns;
        float meanPos = 0, meanNeg = 0;
        for (int f = 0; f < 30; ++f) {
            // Passing f as frameNo varies the one-sided heights, so the frames do not all have the
            // same velocity.
            const Envelope e = knownEnvelope(roi, 100, f);
            std::vector<cv::Point> pos, neg;
            tracker.computeDoppler(cvMatToImageARGB(e.frame), pos, neg, meanPos, meanNeg);
            vps.push_back(velocity(e.Hp, 50, 0.5, 400, 1));
            vns.push_back(velocity(e.Hn, 50, 0.5, 400, 1));
            QCOMPARE(int(tracker.posVelocityBuffer.size()), qMin(f + 1, 25));
        }
        // After 30 frames the first five have dropped out, and the rest stand oldest first. The
        // vectors are compared exactly.
        QCOMPARE(tracker.posVelocityBuffer, std::vector<float>(vps.begin() + 5, vps.end()));
        // The buffer holds positive values for the side below; the minus sign is put on the mean.
        QCOMPARE(tracker.negVelocityBuffer, std::vector<float>(vns.begin() + 5, vns.end()));
        // The sum is taken in double and rounded to float once, after the division by 25.
        double sp = 0, sn = 0;
        for (int i = 5; i < 30; ++i) {
            sp += vps[size_t(i)];
            sn += vns[size_t(i)];
        }
        QCOMPARE(meanPos, float(sp / 25));
        QCOMPARE(meanNeg, -float(sn / 25));
    }

    void zeroLineOutsideTheRegionIsRefused_data()
    {
        QTest::addColumn<float>("row");
        QTest::newRow("unset") << -1.f;
        // The region is 200 rows high, so row 205 is outside it even though the frame goes on
        // below.
        QTest::newRow("below the region") << 205.f;
        // Comparisons with NaN are false, so a test such as row < 0 || row >= height would let it
        // through.
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
    }
    void zeroLineOutsideTheRegionIsRefused()
    {
        // The tracker itself gives no envelope for a zero line outside its region, and keeps the
        // velocities of the frames measured before.
        QFETCH(float, row);
        const QRect roi(50, 100, 400, 200);
        FMDDopplerTracker tracker;
        tracker.setDopplerAlgoROI({50, 100, 400, 200});
        tracker.setDopplerCalibration(QPointF(50, 0.5));
        tracker.zeroLineRow = 100.f;
        const Envelope e = knownEnvelope(roi, 100, 0);
        std::vector<cv::Point> pos, neg;
        float meanPos = 0, meanNeg = 0;
        // A good measurement first fills the points, the means and the buffer, so the checks below
        // show what the refused call empties and what it keeps.
        QCOMPARE(int(tracker.computeDoppler(cvMatToImageARGB(e.frame), pos, neg, meanPos, meanNeg)), 0);
        tracker.zeroLineRow = row;
        QCOMPARE(int(tracker.computeDoppler(cvMatToImageARGB(e.frame), pos, neg, meanPos, meanNeg)),
                 int(DopplerZeroLineOutside));
        QVERIFY(pos.empty() && neg.empty());
        QCOMPARE(meanPos, kNullFloat);
        QCOMPARE(meanNeg, kNullFloat);
        QCOMPARE(int(tracker.posVelocityBuffer.size()), 1);
    }

    void calibration()
    {
        const QRect roi(50, 100, 400, 200);
        const Envelope e = knownEnvelope(roi, 100);
        FMDProcessor processor;
        processor.setEnableDoppler(true);
        processor.setDopplerRoi(centred(roi));
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);

        // Without a calibration the envelope is traced but the velocities are null, not NaN.
        processor.onFrameReceived(e.frame, 0, true);
        QVariantMap map = ready.last().at(0).toMap();
        QCOMPARE(map.value("contourPos").toList(), toList(e.pos));
        QCOMPARE(map.value("meanVelPos").toDouble(), lmv::NullValue);
        QCOMPARE(map.value("meanVelNeg").toDouble(), lmv::NullValue);

        // (30, 0.1) and (500, 5) are the ends of the accepted range, and both are kept as given.
        processor.setDopplerCalibration(QPointF(30, 0.1));
        QCOMPARE(processor.dopplerState().dopplerCalibration, QPointF(30, 0.1));
        processor.setDopplerCalibration(QPointF(500, 5));
        QCOMPARE(processor.dopplerState().dopplerCalibration, QPointF(500, 5));
        map = ready.last().at(0).toMap();
        // The changed calibration measures the kept frame again. Velocity goes with 1 / cy, so an
        // entry left from cy = 0.1 would be 50 times as large and spoil this mean; the buffer must
        // not mix calibrations.
        QCOMPARE(map.value("meanVelPos").toFloat(), velocity(e.Hp, 500, 5, 400, 1));
        QVERIFY(!processor.dopplerState().posVelocityBuffer.empty());

        const int before = ready.count();
        // Each value breaks one limit while the other coordinate is valid. A refused calibration
        // does not leave the former one in force but resets it to (0, 0).
        for (const QPointF& bad : {QPointF(20, 1), QPointF(500.1, 1), QPointF(100, 0.09), QPointF(100, 5.1)}) {
            processor.setDopplerCalibration(bad);
            QCOMPARE(processor.dopplerState().dopplerCalibration, QPointF(0, 0));
        }
        QCOMPARE(ready.count(), before); // refused without processing
        processor.onFrameReceived(e.frame, 1, true);
        map = ready.last().at(0).toMap();
        QCOMPARE(map.value("meanVelPos").toDouble(), lmv::NullValue);
        // With (0, 0) the plain formula would divide infinity by infinity and give NaN, so the
        // missing calibration has to be handled before it.
        QVERIFY(!std::isnan(map.value("meanVelNeg").toDouble()));
    }

    void disabledOrInvalidFrame()
    {
        const QRect roi(50, 100, 400, 200);
        FMDProcessor processor;
        QSignalSpy enabled(&processor, &FMDProcessor::enableDopplerChanged);
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        // With the measurement off, a result is still published for the frame, in its cleared
        // form.
        processor.onFrameReceived(knownEnvelope(roi, 100).frame, 3, true);
        verifyCleared(ready.last().at(0).toMap());
        QCOMPARE(processor.dopplerState().zeroLineRow, -1.f); // not searched while off
        processor.setEnableDoppler(true);
        processor.setEnableDoppler(true);
        // Switching on twice emits one signal, as the second call changes nothing.
        QCOMPARE(enabled.count(), 1);
        // An empty image marked invalid must not be read; its timestamp is still passed on with
        // the cleared result.
        processor.onFrameReceived(cv::Mat(), 4, false);
        verifyCleared(ready.last().at(0).toMap());
        QCOMPARE(ready.last().at(0).toMap().value("timestamp").toDouble(), 4.0);
    }

    void zeroLineCommands()
    {
        FMDDopplerTracker tracker;
        tracker.setDopplerAlgoROI({0, 0, 400, 200});
        // A move is half a row. From 0.4 it would go below 0 and is refused, leaving the line
        // where it was; from 0.5 it ends exactly at 0.
        tracker.zeroLineRow = 0.4f;
        tracker.zeroLineMoveUp();
        QCOMPARE(tracker.zeroLineRow, 0.4f);
        tracker.zeroLineRow = 0.5f;
        tracker.zeroLineMoveUp();
        QCOMPARE(tracker.zeroLineRow, 0.f);
        tracker.zeroLineRow = 198.f;
        tracker.posVelocityBuffer = {1.f};
        tracker.zeroLineMoveDown();
        QCOMPARE(tracker.zeroLineRow, 198.5f);
        // Moving the line drops the stored velocities, which were measured from its old place.
        QVERIFY(tracker.posVelocityBuffer.empty());
        tracker.zeroLineMoveDown();
        QCOMPARE(tracker.zeroLineRow, 198.5f); // stops below height - 1.5
        // An unset line stays unset: a move does not turn -1 into -0.5.
        tracker.zeroLineRow = -1.f;
        tracker.zeroLineMoveDown();
        QCOMPARE(tracker.zeroLineRow, -1.f);

        // Through the processor: a line set outside the region gives the cleared results; a
        // negative one is searched again; reinit searches again too.
        const QRect roi(50, 100, 400, 200);
        const Envelope e = knownEnvelope(roi, 100);
        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(e.frame, 0, true);
        // 200 is the first row past a region of 200 rows; the huge and infinite values must not
        // reach a conversion to an integer row.
        for (float outside : {200.f, 1.0e9f, std::numeric_limits<float>::infinity()}) {
            processor.dopplerZeroLineYSet(outside);
            verifyCleared(ready.last().at(0).toMap());
        }
        processor.dopplerZeroLineYSet(-3.f);
        // The row set just before was infinite, so getting 100 shows that the line was searched
        // anew.
        QCOMPARE(processor.dopplerState().zeroLineRow, 100.f);
        processor.dopplerZeroLineYSet(std::numeric_limits<float>::quiet_NaN()); // not a row: unset
        QCOMPARE(processor.dopplerState().zeroLineRow, 100.f);
        processor.dopplerZeroLineYSet(60.f);
        // Region row 60 is frame row 160, and the published line follows at once without a new
        // frame.
        QCOMPARE(ready.last().at(0).toMap().value("zeroLine").toList().first().toPointF(), QPointF(50, 160));
        processor.reinitDoppler();
        QCOMPARE(processor.dopplerState().zeroLineRow, 100.f);
        processor.dopplerZeroLineMoveUp();
        QCOMPARE(processor.dopplerState().zeroLineRow, 99.5f);
        processor.dopplerZeroLineMoveDown();
        // Up and down are each half a row, so the pair returns the line to its start, and the
        // contour below is again the drawn one.
        QCOMPARE(processor.dopplerState().zeroLineRow, 100.f);
        QCOMPARE(ready.last().at(0).toMap().value("contourPos").toList(), toList(e.pos));
    }

    void regionsOutsideFrame_data()
    {
        QTest::addColumn<QRect>("roi");
        QTest::addColumn<bool>("measured");
        QTest::newRow("touching the bottom edge") << QRect(50, 280, 400, 200) << true;
        QTest::newRow("touching the right edge") << QRect(240, 100, 400, 200) << true;
        QTest::newRow("partly left") << QRect(-100, 100, 400, 200) << true;
        QTest::newRow("partly right") << QRect(400, 100, 400, 200) << true;
        QTest::newRow("partly below") << QRect(50, 380, 400, 200) << true;
        QTest::newRow("partly above") << QRect(50, -100, 400, 200) << true;
        // Only 20 columns of this region are inside the frame, fewer than the 40 a region needs.
        QTest::newRow("sliver inside") << QRect(620, 100, 400, 200) << false;
        QTest::newRow("wholly outside") << QRect(700, 600, 400, 200) << false;
        // Coordinates close to the lower end of int, where careless sums and differences would
        // overflow.
        QTest::newRow("far away") << QRect(-2000000000, -2000000000, 400, 200) << false;
    }

    void regionsOutsideFrame()
    {
        QFETCH(QRect, roi);
        QFETCH(bool, measured);
        // A view ending at its buffer's last byte (see the tracking test).
        cv::Mat buffer(480, 700, CV_8UC4, cv::Scalar(kBackground, kBackground, kBackground, 255));
        // The view skips the buffer's first 60 columns, so its rows are not contiguous: a row
        // holds 2560 bytes, but the next begins 2800 bytes on. Code that assumes packed rows would
        // read the wrong pixels.
        cv::Mat frame = buffer(cv::Rect(60, 0, 640, 480));
        // The line is kept inside the frame with at least one row on either side. The region
        // starting at 380 would put it at row 480 and gets 478; the one starting at -100 would put
        // it at 0 and gets 1.
        const int zeroRow = qBound(1, roi.y() + 100, 478);
        drawLine(frame, zeroRow, 0, 640, 255);
        for (int c = 0; c < 640; ++c) {
            for (int k = 1; k <= 20 && zeroRow - k >= 0; ++k)
                setGrey(frame, c, zeroRow - k, spectrumGrey(c, k));
            for (int k = 1; k <= 30 && zeroRow + k < 480; ++k)
                setGrey(frame, c, zeroRow + k, spectrumGrey(c, k));
        }
        FMDProcessor processor;
        QSignalSpy ready(&processor, &FMDProcessor::dopplerReady);
        processor.setEnableDoppler(true);
        processor.setDopplerCalibration(QPointF(100, 2));
        processor.setDopplerRoi(centred(roi));
        processor.onFrameReceived(frame, 0, true);
        // The move makes the checks below cover a line that was shifted after the search, and not
        // just the one found in the frame.
        processor.dopplerZeroLineMoveDown();
        const QVariantMap map = ready.last().at(0).toMap();
        if (measured) {
            QVERIFY(map.value("meanVelPos").toDouble() != lmv::NullValue);
            // One side is enough: with the line at frame row 1 or 478 there is almost no room for
            // a contour on the side facing the edge.
            QVERIFY(!map.value("contourPos").toList().isEmpty() || !map.value("contourNeg").toList().isEmpty());
            // The region may hang over the edge, but each point must be a real pixel, with columns
            // 0 to 639 and rows 0 to 479.
            for (const QVariant& p : map.value("contourPos").toList() + map.value("contourNeg").toList())
                QVERIFY(QRect(0, 0, 640, 480).contains(p.toPointF().toPoint()));
        } else {
            verifyCleared(map);
        }
    }
};

// The tests need no window system, as QColor and the cv::Mat frames work without a GUI
// application. The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestTesmiraDoppler)
#include "tst_tesmira_doppler.moc"
