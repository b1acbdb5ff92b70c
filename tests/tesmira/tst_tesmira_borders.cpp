// Border search on column profiles, masks, error codes and the uniform-image fallback.
#include "FMDDiameterTracker.h"

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numeric>

namespace {

using Runs = QVector<QPair<int, int>>; // (sample count, grey)

// Expands the runs in order into single samples: {{2, 200}, {3, 20}} becomes 200, 200, 20, 20, 20.
// A wall's step therefore sits at the sum of the counts before it.
std::vector<uchar> profileOf(const Runs& runs)
{
    std::vector<uchar> p;
    for (const auto& run : runs)
        p.insert(p.end(), size_t(run.first), uchar(run.second));
    return p;
}

cv::Mat greyFrame(int width, int height, int grey)
{
    return cv::Mat(height, width, CV_8UC4, cv::Scalar(grey, grey, grey, 255));
}

// Derives the centre from the corner and size, so the two always agree.
RoiGeometry geometry(double x, double y, double w, double h)
{
    RoiGeometry g;
    g.topLeft = QPointF(x, y);
    g.centre = QPointF(x + w / 2, y + h / 2);
    g.width = w;
    g.height = h;
    return g;
}


// The barycentre shift as defined: one running sum per quantity, pixel by pixel in row order.
cv::Point2f plainBaricenter(const ImageARGB& image, cv::Point centre, const std::vector<float>& meanMask,
                            const std::vector<float>& weightMask, int size, int polarity)
{
    // The size must be odd for the window to have a centre pixel: 23 gives a radius of 11. Nothing
    // is clipped here, so the centre must lie at least r pixels inside the image.
    const int r = (size - 1) / 2;
    double mu = 0.0;
    size_t idx = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx, ++idx)
            mu += double(float(image.grey(centre.x + dx, centre.y + dy))) * double(meanMask[idx]);
    // The mean is cut to float before the differences are taken. The comparison with the tracker
    // is exact, so where a value is rounded matters as much as the formula.
    const float muF = float(mu);
    double W = 0.0, Sx = 0.0, Sy = 0.0;
    idx = 0;
    for (int dy = -r; dy <= r; ++dy) {
        // Each row is summed on its own and then added to the totals. Floating-point sums depend
        // on their grouping, so merging these into one loop could change the last bits.
        double rowW = 0.0, rowSx = 0.0;
        // Tells which sign of contrast counts in this row. With polarity 1 the rows above the
        // centre count only pixels brighter than the mean and the rows below only darker ones; -1
        // swaps them. The centre row takes both.
        const float side = polarity == 0 || dy == 0 ? 0.f : (dy < 0 ? 1.f : -1.f) * float(polarity);
        for (int dx = -r; dx <= r; ++dx, ++idx) {
            const float d = float(image.grey(centre.x + dx, centre.y + dy)) - muF;
            // For a pixel 30 levels below the mean, d is -30: a side of 1 gives 0, a side of -1
            // gives 30, and a side of 0 gives 30 whatever the direction.
            const float contrast = side == 0.f ? std::fabs(d) : std::max(0.f, side * d);
            const float w = contrast * weightMask[idx];
            rowW += w;
            rowSx += double(dx) * w;
        }
        W += rowW;
        Sx += rowSx;
        Sy += double(dy) * rowW;
    }
    // Without any counted contrast W is 0, and the division would give no number; the point then
    // stays where it is.
    return W > 0.0 ? cv::Point2f(float(Sx / W), float(Sy / W)) : cv::Point2f(0.f, 0.f);
}

} // namespace

// QtTest keeps table cells as QVariant, so the type must be declared to the meta-type system
// before a column of it is added or fetched.
Q_DECLARE_METATYPE(Runs)

class TestTesmiraBorders : public QObject
{
    Q_OBJECT
private slots:
    void bordersFind_data()
    {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<float>("calibration");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("nearPos");
        QTest::addColumn<int>("farPos");

        // Bright wall, dark lumen, bright wall: near = step + 4, far = step - 5.
        QTest::newRow("30/200 60/20 30/200") << Runs{{30, 200}, {60, 20}, {30, 200}} << 10.f << true << 34 << 85;
        // The matched windows start lumen - 9 apart; the gap must be strictly between 1 and 6 mm.
        QTest::newRow("gap 10 = 1 mm rejected") << Runs{{30, 200}, {19, 20}, {30, 200}} << 10.f << false << 0 << 0;
        // The walls step at 30 and 50, which gives 34 and 45. Their gap of 11 is the smallest
        // whole number above 1 mm at 10 px/mm.
        QTest::newRow("gap 11 accepted") << Runs{{30, 200}, {20, 20}, {30, 200}} << 10.f << true << 34 << 45;
        // The other end of the range: steps at 30 and 98 give 34 and 93, a gap of 59, just under 6
        // mm.
        QTest::newRow("gap 59 accepted") << Runs{{30, 200}, {68, 20}, {30, 200}} << 10.f << true << 34 << 93;
        QTest::newRow("gap 60 = 6 mm rejected") << Runs{{30, 200}, {69, 20}, {30, 200}} << 10.f << false << 0 << 0;
        // Bounds are rounded halves away from zero: 10.5 px/mm gives 11 and 63.
        QTest::newRow("10.5 px/mm gap 11 rejected") << Runs{{30, 200}, {20, 20}, {30, 200}} << 10.5f << false << 0 << 0;
        // Steps at 30 and 51 give 34 and 46. The gap of 12 passes the rounded bound of 11, while
        // the row before it stops exactly on the bound.
        QTest::newRow("10.5 px/mm gap 12 accepted") << Runs{{30, 200}, {21, 20}, {30, 200}} << 10.5f << true << 34 << 46;
        QTest::newRow("10.5 px/mm gap 63 rejected") << Runs{{30, 200}, {72, 20}, {30, 200}} << 10.5f << false << 0 << 0;
        // Two equal candidates per wall: the earliest wins.
        QTest::newRow("equal minima, earliest wins")
            << Runs{{30, 200}, {20, 20}, {10, 200}, {40, 20}, {30, 200}} << 10.f << true << 34 << 45;
        // Profiles that cannot hold a wall pair: 15 samples are just the length of one template, a
        // constant has no edge, and a single falling step has a near wall but no rising edge to
        // pair with it.
        QTest::newRow("15 samples") << Runs{{15, 200}} << 10.f << false << 0 << 0;
        QTest::newRow("16 samples") << Runs{{5, 200}, {11, 20}} << 10.f << false << 0 << 0;
        QTest::newRow("constant") << Runs{{120, 128}} << 10.f << false << 0 << 0;
        QTest::newRow("single step") << Runs{{40, 200}, {80, 20}} << 10.f << false << 0 << 0;
    }

    void bordersFind()
    {
        QFETCH(Runs, runs);
        QFETCH(float, calibration);
        FMDDiameterTracker tracker;
        // Set directly rather than through the setter, because the search needs only the scale for
        // its gap limits and not the masks.
        tracker.diameterCalibration = calibration;
        // Starting from -1 makes the expected zeros meaningful: a search that finds nothing must
        // write 0 to both positions.
        int nearPos = -1, farPos = -1;
        QTEST(tracker.bModeBordersFind(profileOf(runs), &nearPos, &farPos), "found");
        QTEST(nearPos, "nearPos");
        QTEST(farPos, "farPos");
    }

    void templates()
    {
        std::vector<uchar> nearT(15), farT(15);
        FMDDiameterTracker::bModeBordersTemplate(profileOf({{10, 201}, {10, 20}, {3, 90}}), nearT, farT);
        // s = 36.2; values are cut toward zero.
        const std::vector<uchar> expectNear{201, 164, 128, 92, 56, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
        // The ramp falls from the maximum 201 to the minimum 20 in five steps of 181 / 5 = 36.2:
        // 201, 164.8, 128.6, 92.4, 56.2, 20. The samples of 90 leave no trace, as only the
        // extremes enter.
        QCOMPARE(nearT, expectNear);
        // The far wall's template is the near one reversed, dark first and then bright.
        QCOMPARE(farT, std::vector<uchar>(expectNear.rbegin(), expectNear.rend()));
    }

    void peakDetect_data()
    {
        QTest::addColumn<QVector<int>>("curve");
        QTest::addColumn<QVector<int>>("expected"); // value, position, value, position ...
        QTest::newRow("two minima, first of equal values") << QVector<int>{5, 3, 1, 2, 4, 2, 0, 0, 3} << QVector<int>{1, 2, 0, 6};
        // A minimum is reported only once the curve has risen again after it, so a curve still
        // falling at its last sample yields none.
        QTest::newRow("open minimum at the end") << QVector<int>{3, 2, 1} << QVector<int>{};
        QTest::newRow("falls at once") << QVector<int>{5, 4, 5} << QVector<int>{4, 1};
        // The low first sample has no fall before it and is skipped; the 2 at position 3 has a
        // fall before and a rise after.
        QTest::newRow("rising start is no minimum") << QVector<int>{1, 2, 3, 2, 3} << QVector<int>{2, 3};
        QTest::newRow("flat") << QVector<int>{7, 7, 7} << QVector<int>{};
    }

    void peakDetect()
    {
        QFETCH(QVector<int>, curve);
        QFETCH(QVector<int>, expected);
        std::vector<pair_i> minima;
        // The curve holds whole numbers, so a delta of 0.1 lets a rise of a single unit confirm a
        // minimum.
        FMDDiameterTracker::bModeBordersPeakDetect(std::vector<int>(curve.begin(), curve.end()), 0.1f, minima);
        QVector<int> flat;
        for (const pair_i& m : minima)
            flat << m.value << m.position;
        QCOMPARE(flat, expected);
    }

    void maskSizes_data()
    {
        QTest::addColumn<float>("calibration");
        QTest::addColumn<int>("large");
        QTest::addColumn<int>("small");
        // The sizes are odd so that each mask has a centre pixel. 3 px/mm gets the same sizes as
        // 10, and above that they grow with the scale, the large one from 23 to 221.
        QTest::newRow("3") << 3.f << 23 << 13;
        QTest::newRow("10") << 10.f << 23 << 13;
        QTest::newRow("10.5") << 10.5f << 25 << 13;
        QTest::newRow("20") << 20.f << 45 << 25;
        QTest::newRow("30") << 30.f << 67 << 37;
        QTest::newRow("100") << 100.f << 221 << 121;
    }

    void maskSizes()
    {
        QFETCH(float, calibration);
        QFETCH(int, large);
        QFETCH(int, small);
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(calibration));
        QCOMPARE(tracker.kernelSizeLarge, large);
        QCOMPARE(tracker.kernelSizeSmall, small);
        for (const std::vector<float>* mask : {&tracker.maskMeanLarge, &tracker.maskWeightLarge}) {
            QCOMPARE(int(mask->size()), large * large);
            // Both masks must sum to 1, so that the mean mask gives a true weighted grey level at
            // each size. The tolerance covers the rounding of the float entries.
            QVERIFY(qAbs(std::accumulate(mask->begin(), mask->end(), 0.0) - 1.0) < 1e-4);
            QCOMPARE(mask->front(), 0.f); // corners lie outside the circle
            // For an odd size this index is the centre: 23 * 23 / 2 = 264 = 11 * 23 + 11.
            QVERIFY(mask->at(size_t(large * large / 2)) > 0.f);
        }
        for (const std::vector<float>* mask : {&tracker.maskMeanSmall, &tracker.maskWeightSmall}) {
            QCOMPARE(int(mask->size()), small * small);
            QVERIFY(qAbs(std::accumulate(mask->begin(), mask->end(), 0.0) - 1.0) < 1e-4);
        }
    }

    void calibrationSetter()
    {
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(20.f));
        // A refused value does not leave the former calibration in force: it drops to 0, which a
        // later measurement reports as not set.
        QVERIFY(!tracker.setDiameterCalibration(2.5f));
        QCOMPARE(tracker.diameterCalibration, 0.f);
        QCOMPARE(tracker.kernelSizeLarge, 45); // masks keep their contents
        QVERIFY(!tracker.setDiameterCalibration(100.5f));
        // Comparisons with NaN are false, so a check that asks only whether the value is too low
        // or too high would let it through.
        QVERIFY(!tracker.setDiameterCalibration(std::numeric_limits<float>::quiet_NaN()));
        QCOMPARE(tracker.diameterCalibration, 0.f);
    }

    void errorCodes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<float>("calibration");
        QTest::addColumn<int>("code");
        // Checked in this order: size, then calibration.
        QTest::newRow("39 wide, no calibration") << 39 << 100 << 0.f << 2;
        QTest::newRow("29 high") << 100 << 29 << 10.f << 2;
        QTest::newRow("401 wide, no calibration") << 401 << 100 << 0.f << 3;
        QTest::newRow("401 high") << 100 << 401 << 10.f << 3;
        QTest::newRow("calibration 0") << 100 << 100 << 0.f << 4;
        QTest::newRow("calibration 100.01") << 100 << 100 << 100.01f << 5;
        QTest::newRow("calibration 2.99") << 100 << 100 << 2.99f << 6;
        // The lower limit itself is accepted, as the row of 100 px/mm shows for the upper one:
        // that row gets past the calibration check and fails later, on the number of rows.
        QTest::newRow("calibration 3") << 100 << 100 << 3.f << 0;
        // Accepted sizes and calibrations; then the region must hold two walls and a lumen.
        QTest::newRow("calibration 100") << 100 << 100 << 100.f << 9;
        QTest::newRow("40 x 30") << 40 << 30 << 10.f << 9;
        QTest::newRow("40 x 46") << 40 << 46 << 10.f << 0;
        QTest::newRow("400 x 400") << 400 << 400 << 10.f << 0;
    }

    void errorCodes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(float, calibration);
        QFETCH(int, code);
        // Large enough for the largest region of the table: 10 + 401 = 411 fits both ways, so no
        // row can fail for leaving the image.
        const cv::Mat frame = greyFrame(640, 480, 90);
        FMDDiameterTracker tracker;
        tracker.diameterRoi = {10, 10, width, height};
        tracker.diameterCalibration = calibration;
        FMDDiameterResults results;
        // No measurement gives a negative diameter, so a -7 still in place afterwards proves that
        // a failed call did not write the record.
        results.diameterMm = -7.f;
        QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), results)), code);
        // A failure leaves the record and the tracking untouched.
        if (code != 0) {
            QCOMPARE(results.diameterMm, -7.f);
            QVERIFY(tracker.initBordersPending);
            QVERIFY(tracker.diameterBuffer.empty());
        } else {
            QCOMPARE(int(tracker.diameterBuffer.size()), 1);
        }
    }

    void errorCodeValuesAndTexts()
    {
        const QVector<QPair<int, QString>> diameter{
            {DiameterSuccess, "success"}, {DiameterNoRoi, "no ROI"}, {DiameterRoiTooSmall, "ROI too small"},
            {DiameterRoiTooLarge, "ROI too large"}, {DiameterCalibrationNotSet, "calibration not set"},
            {DiameterCalibrationTooHigh, "calibration above 100 px/mm"},
            {DiameterCalibrationTooLow, "calibration below 3 px/mm"}, {DiameterNoWalls, "no walls inside the image"},
            {DiameterNoContrast, "no wall edges in the ROI"},
            {DiameterTooFewRows, "ROI too thin for two walls and a lumen"},
            {DiameterRoiOutsideImage, "ROI across the image's side edge"}};
        // The position in the list is the expected number, which pins the values of the codes as
        // well as their texts; inserting a code in the middle fails here.
        for (int i = 0; i < diameter.size(); ++i) {
            QCOMPARE(diameter[i].first, i);
            QCOMPARE(algoDiameterErrorText(i), diameter[i].second);
        }
        QCOMPARE(int(DopplerSuccess), 0);
        QCOMPARE(int(DopplerRoiTooSmall), 1);
        QCOMPARE(int(DopplerRoiTooLarge), 2);
        QCOMPARE(int(DopplerZeroLineOutside), 3);
        QCOMPARE(algoDopplerErrorText(DopplerZeroLineOutside), QString("zero line outside the ROI"));
    }

    void setAlgoRoi_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("code");
        QTest::newRow("no item") << false << 100.0 << 100.0 << 1;
        QTest::newRow("39.9 wide") << true << 39.9 << 100.0 << 2;
        // The limits apply to the size before it is cut to whole pixels: 400.5 would pass as 400.
        // Nor is it rounded first, since 39.9 would then pass as 40.
        QTest::newRow("29 high") << true << 100.0 << 29.0 << 2;
        QTest::newRow("400.5 wide") << true << 400.5 << 100.0 << 3;
        QTest::newRow("401 high") << true << 100.0 << 401.0 << 3;
        QTest::newRow("accepted") << true << 120.7 << 80.9 << 0;
    }

    void setAlgoRoi()
    {
        QFETCH(bool, present);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, code);
        FMDDiameterTracker tracker;
        // Both members start with values that neither outcome leaves as a pair: success replaces
        // the region and asks for a new border search, failure empties the region and leaves the
        // flag alone.
        tracker.diameterRoi = {1, 2, 3, 4};
        tracker.initBordersPending = false;
        std::optional<RoiGeometry> roi;
        if (present)
            roi = geometry(50.6, 60.2, width, height);
        QCOMPARE(int(tracker.setDiameterAlgoROI(roi)), code);
        if (code == 0) {
            // Fractions are cut, not rounded: the corner (50.6, 60.2) becomes (50, 60) and 120.7 x
            // 80.9 becomes 120 x 80.
            QCOMPARE(tracker.diameterRoi, (ROI_int{50, 60, 120, 80}));
            QVERIFY(tracker.initBordersPending);
        } else {
            QCOMPARE(tracker.diameterRoi, ROI_int{});
            QVERIFY(!tracker.initBordersPending);
        }
    }

    void uniformImageUsesDefaultLines()
    {
        const cv::Mat frame = greyFrame(640, 480, 90);
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        tracker.diameterRoi = {100, 80, 200, 120};
        FMDDiameterResults results;
        // With no edges to follow, the lines lie 10 rows inside the region: 80 + 10 = 90 and 200 -
        // 10 = 190. Repeating the frame shows that tracking from these lines does not make them
        // drift.
        for (int frameNo = 0; frameNo < 3; ++frameNo) {
            QCOMPARE(int(tracker.computeDiameter(cvMatToImageARGB(frame), results)), 0);
            QCOMPARE(results.diameterMm * 10.f, 100.f); // height - 20 px
            QCOMPARE(results.meanDiameterMm * 10.f, 100.f);
            QCOMPARE(int(results.nearContour.size()), 20);
            QCOMPARE(int(results.farContour.size()), 20);
            for (const cv::Point& p : results.nearContour)
                QCOMPARE(p.y, 90);
            for (const cv::Point& p : results.farContour)
                QCOMPARE(p.y, 190);
            QCOMPARE(results.nearContour.front().x, 100);
            QCOMPARE(results.nearContour.back().x, 300);
            QCOMPARE(results.nearCentre, cv::Point2f(200.f, 90.f));
            // Horizontal far wall: the foot lies straight below the near midpoint.
            QCOMPARE(results.farCentre, cv::Point2f(200.f, 190.f));
        }
    }

    void initialBordersOnColumns()
    {
        // Horizontal walls: lumen rows 130 ... 169 between bright bands.
        cv::Mat frame = greyFrame(400, 300, 60);
        frame.rowRange(110, 130).setTo(cv::Scalar(200, 200, 200, 255));
        frame.rowRange(130, 170).setTo(cv::Scalar(20, 20, 20, 255));
        frame.rowRange(170, 190).setTo(cv::Scalar(200, 200, 200, 255));
        FMDDiameterTracker tracker;
        tracker.diameterCalibration = 10.f;
        std::vector<cv::Point> nearPts, farPts;
        // The region starts at row 100, so the walls step at 30 and 70 of each column's profile.
        // That gives 34 and 65, or rows 134 and 165 of the image.
        tracker.computeInitialBModeBorders(cvMatToImageARGB(frame), nearPts, farPts, {50, 100, 190, 100});
        QCOMPARE(int(nearPts.size()), 20);
        QCOMPARE(int(farPts.size()), 20);
        for (int i = 0; i < 20; ++i) {
            // Columns from x to x + width inclusive, rounded.
            QCOMPARE(nearPts[size_t(i)].x, int(std::roundf(190.f * float(i) / 19.f + 50.f)));
            QCOMPARE(nearPts[size_t(i)].y, 134);
            QCOMPARE(farPts[size_t(i)].y, 165);
        }
        QCOMPARE(nearPts.back().x, 240);
    }

    void equispaceRow()
    {
        // The point already in the list must be gone afterwards: the call replaces the contents
        // and does not append.
        std::vector<cv::Point> pts{{9, 9}};
        FMDDiameterTracker::equispaceRow(pts, 20, {0.f, 0.f}, {19.f, 9.5f});
        QCOMPARE(int(pts.size()), 20);
        // The row advances by 9.5 / 19 = 0.5 per point, and halves round up: 0.5 gives 1, 1.0
        // stays 1, 1.5 gives 2.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(pts[size_t(i)], cv::Point(i, int(float(i) * 0.5f + 0.5f)));
    }

    void baricenterMovesTowardEdge()
    {
        // Bright above row 50, dark from row 50: a point two rows above the edge moves down.
        cv::Mat frame = greyFrame(60, 100, 200);
        frame.rowRange(50, 100).setTo(cv::Scalar(20, 20, 20, 255));
        FMDDiameterTracker tracker;
        QVERIFY(tracker.setDiameterCalibration(10.f));
        const ImageARGB image = cvMatToImageARGB(frame);
        cv::Point2f shift;
        // The window spans rows 36 to 58, of which only 50 to 58 are dark. The mean therefore lies
        // nearer the bright level, the dark rows differ more from it and pull the point down. Left
        // and right are alike, so x stays 0.
        FMDDiameterTracker::computeBaricenter(image.pixels, unsigned(image.stride), {30, 47}, tracker.maskMeanLarge,
                                              tracker.maskWeightLarge, 23, shift);
        QCOMPARE(shift.x, 0.f);
        QVERIFY(shift.y > 0.5f && shift.y < 3.f);
        // No contrast, no shift.
        const cv::Mat flat = greyFrame(60, 100, 77);
        const ImageARGB flatImage = cvMatToImageARGB(flat);
        // shift still holds the result of the call before, so this also shows that a window
        // without contrast overwrites it with zero.
        FMDDiameterTracker::computeBaricenter(flatImage.pixels, unsigned(flatImage.stride), {30, 47},
                                              tracker.maskMeanLarge, tracker.maskWeightLarge, 23, shift);
        QCOMPARE(shift, cv::Point2f(0.f, 0.f));
    }


    // The barycentre sums the mean over the window in any order: bit for bit the plain running
    // sums over noisy windows, both masks, all polarities, across the calibration range. That
    // holds because every mask value is at least 2^-21 (products with grey levels up to 255 then
    // sum exactly in double).
    void baricenterMatchesPlainSums()
    {
        cv::Mat frame(480, 640, CV_8UC4);
        // The upper bound of randu is exclusive, so 256 gives levels from 0 to 255.
        cv::randu(frame, cv::Scalar::all(0), cv::Scalar::all(256));
        cv::GaussianBlur(frame, frame, cv::Size(9, 9), 3.0); // edges of all strengths
        const ImageARGB image = cvMatToImageARGB(frame);
        int compared = 0;
        for (float calibration : {3.f, 7.7f, 10.f, 10.83f, 14.2f, 30.f, 47.5f, 63.f, 100.f}) {
            FMDDiameterTracker tracker;
            QVERIFY(tracker.setDiameterCalibration(calibration));
            // A float of at least 2^-21 is a multiple of 2^-44, and so is its product with a whole
            // grey level. The sums stay below 2^8, so they need at most 8 + 44 = 52 bits and fit
            // the 53 of a double.
            for (const std::vector<float>* mask : {&tracker.maskMeanLarge, &tracker.maskWeightLarge,
                                                   &tracker.maskMeanSmall, &tracker.maskWeightSmall})
                for (float v : *mask)
                    QVERIFY2(v == 0.f || v >= std::ldexp(1.f, -21), qPrintable(QString::number(double(calibration))));
            for (bool large : {true, false}) {
                const int size = large ? tracker.kernelSizeLarge : tracker.kernelSizeSmall;
                const auto& meanMask = large ? tracker.maskMeanLarge : tracker.maskMeanSmall;
                const auto& weightMask = large ? tracker.maskWeightLarge : tracker.maskWeightSmall;
                const int r = (size - 1) / 2;
                for (int i = 0; i < 6; ++i) {
                    // The remainder keeps the window inside the frame for each mask size. At 100
                    // px/mm r is 110, so rows run from 110 to at most 110 + 259 = 369, and 369 +
                    // 110 = 479 is the last row.
                    const cv::Point centre(r + (i * 97) % (640 - 2 * r), r + (i * 61 + 150) % (480 - 2 * r));
                    for (auto polarity : {FMDDiameterTracker::AnyEdge, FMDDiameterTracker::BrightAbove,
                                          FMDDiameterTracker::DarkAbove}) {
                        cv::Point2f shift;
                        FMDDiameterTracker::computeBaricenter(image.pixels, unsigned(image.stride), centre, meanMask,
                                                              weightMask, static_cast<unsigned short>(size), shift,
                                                              polarity);
                        const cv::Point2f plain = plainBaricenter(image, centre, meanMask, weightMask, size, polarity);
                        // The comparison is exact, without a tolerance. Nine significant digits in
                        // the message are enough to tell any two different floats apart.
                        QVERIFY2(shift.x == plain.x && shift.y == plain.y,
                                 qPrintable(QString("%1 px/mm at (%2, %3): %4 %5 instead of %6 %7")
                                                .arg(double(calibration)).arg(centre.x).arg(centre.y)
                                                .arg(double(shift.x), 0, 'g', 9).arg(double(shift.y), 0, 'g', 9)
                                                .arg(double(plain.x), 0, 'g', 9).arg(double(plain.y), 0, 'g', 9)));
                        ++compared;
                    }
                }
            }
        }
        // Nine calibrations, two mask sizes, six centres and three polarities make 324
        // comparisons; the count shows that no loop was skipped.
        QCOMPARE(compared, 9 * 2 * 6 * 3);
    }

    void staticHelpers()
    {
        int mx = -1, mn = -1, mean = -1;
        // An empty profile gives a maximum of 0 and a minimum of 255, an inverted pair that no
        // real sample can produce.
        FMDDiameterTracker::bModeBordersMaxMinMean({}, mx, mn, mean);
        QCOMPARE(mx, 0);
        QCOMPARE(mn, 255);
        FMDDiameterTracker::bModeBordersMaxMinMean({10, 20, 31}, mx, mn, mean);
        QCOMPARE(mx, 31);
        QCOMPARE(mn, 10);
        // 61 / 3 = 20.33, given as a whole number.
        QCOMPARE(mean, 20);

        const cv::Mat frame = greyFrame(200, 100, 0);
        const ImageARGB image = cvMatToImageARGB(frame);
        QVERIFY(FMDDiameterTracker::isValidRoi({0, 0, 200, 100}, image));
        // The region may fill the image exactly, but one column further right it would end at 201
        // of 200.
        QVERIFY(!FMDDiameterTracker::isValidRoi({1, 0, 200, 100}, image));
        QVERIFY(!FMDDiameterTracker::isValidRoi({0, 0, 39, 100}, image));
        QVERIFY(!FMDDiameterTracker::isValidRoi({-1, 0, 50, 50}, image));
        QCOMPARE(rectFromRoi({1, 2, 3, 4}), QRect(1, 2, 3, 4));
        QCOMPARE(roiFromRect(QRect(5, 6, 7, 8)), (ROI_int{5, 6, 7, 8}));

        // Grey level is bits 8-15 of the word; matrices that are not 32-bit pixels give no view.
        cv::Mat bgra(1, 1, CV_8UC4, cv::Scalar(11, 22, 33, 44));
        // The bytes lie in the order blue, green, red, alpha, so bits 8-15 hold the green value,
        // 22.
        QCOMPARE(cvMatToImageARGB(bgra).grey(0, 0), 22);
        QVERIFY(cvMatToImageARGB(cv::Mat(10, 10, CV_8UC3)).isNull());
        QVERIFY(cvMatToImageARGB(cv::Mat()).isNull());
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestTesmiraBorders)
#include "tst_tesmira_borders.moc"
