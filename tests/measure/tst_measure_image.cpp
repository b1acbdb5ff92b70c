/*
 * Checks masked pixel statistics, the conversions between QImage and cv::Mat, aspect-preserving
 * fitting and the zoom mapping. Images are built in memory with so few grey levels that medians
 * and moments can be counted by hand; one larger random sample checks the moments against a normal
 * distribution. row() creates an image with a matching mask, and allPixels() the point list that
 * the skewness and kurtosis functions take instead of a mask.
 */
#include "GeometryUtils.h"
#include "ImageStatistics.h"
#include "ZoomTransform.h"

#include <QtTest>
#include <cmath>

namespace {
// One-row image with the given grey values and a full mask.
void row(const std::vector<uchar> &values, cv::Mat &image, cv::Mat &mask)
{
    image = cv::Mat(1, int(values.size()), CV_8UC1);
    for (size_t i = 0; i < values.size(); ++i)
        image.at<uchar>(0, int(i)) = values[i];
    // The mask takes its size from the image, so it has to be built after it.
    mask = cv::Mat(image.size(), CV_8UC1, cv::Scalar(255));
}

// cv::Point is (x, y), that is column first, while at() takes the row first.
std::vector<cv::Point> allPixels(const cv::Mat &image)
{
    std::vector<cv::Point> pts;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            pts.emplace_back(x, y);
    return pts;
}
} // namespace

class TestImage : public QObject
{
    Q_OBJECT
private slots:
    void median_data()
    {
        QTest::addColumn<std::vector<uchar>>("values");
        QTest::addColumn<double>("median");
        QTest::newRow("all 100") << std::vector<uchar>{100, 100, 100} << 100.0;
        QTest::newRow("all 255") << std::vector<uchar>{255, 255} << 255.0;
        QTest::newRow("10 20 30") << std::vector<uchar>{30, 10, 20} << 20.0;
        // With an even count the lower of the two middle values is returned, 2 here, not the mean
        // 2.5.
        QTest::newRow("even count takes the lower") << std::vector<uchar>{1, 2, 3, 4} << 2.0;
    }
    void median()
    {
        QFETCH(std::vector<uchar>, values);
        cv::Mat image, mask;
        row(values, image, mask);
        QTEST(GeometryUtils::medianMat(image, 256, mask), "median");
        // Only the masked pixels count: a 3-channel image with extra pixels outside the mask.
        cv::Mat wide(2, int(values.size()), CV_8UC3, cv::Scalar(0, 77, 77));
        cv::Mat wideMask = cv::Mat::zeros(wide.size(), CV_8UC1);
        for (size_t i = 0; i < values.size(); ++i) {
            // The values go into channel 0 of the lower row. Channels 1 and 2 keep 77 and the
            // upper row is outside the mask, so reading either would bring foreign values into the
            // median.
            wide.at<cv::Vec3b>(1, int(i))[0] = values[i];
            wideMask.at<uchar>(1, int(i)) = 255;
        }
        QTEST(GeometryUtils::medianMat(wide, 256, wideMask), "median");
    }

    void medianOfEmptyOrMismatchedMask()
    {
        cv::Mat image(4, 4, CV_8UC1, cv::Scalar(50));
        // An empty mask and a mask of another size both give 0, which a caller can't tell from the
        // median of a black region.
        QCOMPARE(GeometryUtils::medianMat(image, 256, cv::Mat::zeros(4, 4, CV_8UC1)), 0.0);
        QCOMPARE(GeometryUtils::medianMat(image, 256, cv::Mat(3, 3, CV_8UC1, cv::Scalar(255))), 0.0);
    }

    void largeSyntheticStatistics()
    {
        // A 200 x 100 image: left half 40, right half 200; the mask covers the middle 100 columns.
        cv::Mat image(100, 200, CV_8UC1, cv::Scalar(40));
        image(cv::Rect(100, 0, 100, 100)).setTo(200);
        cv::Mat mask = cv::Mat::zeros(image.size(), CV_8UC1);
        mask(cv::Rect(50, 0, 100, 100)).setTo(255);
        // Columns 50 to 149 over 100 rows make 10000 pixels, half of them from each side of the
        // image.
        QCOMPARE(nonZeroPixelCount(mask), 10000.0f);
        float mean = 0, sd = 0;
        maskedMeanStdDev(image, mask, mean, sd);
        // With 5000 pixels at 40 and 5000 at 200 the mean is 120, and each pixel is 80 away from
        // it, so the standard deviation is 80.
        QCOMPARE(mean, 120.0f);
        QCOMPARE(sd, 80.0f);
        QCOMPARE(GeometryUtils::medianMat(image, 256, mask), 40.0);
        // Dropping ten columns of the dark half leaves 4000 pixels at 40 against 5000 at 200,
        // which moves the median from the lower value to the upper one.
        mask(cv::Rect(50, 0, 10, 100)).setTo(0);
        QCOMPARE(GeometryUtils::medianMat(image, 256, mask), 200.0);
        QCOMPARE(nonZeroPixelCount(cv::Mat()), 0.0f);
    }

    void skewnessAndKurtosis()
    {
        cv::Mat image, mask;
        row({0, 0, 0, 10}, image, mask);
        const auto pixels = allPixels(image);
        // The mean is 10 / 4 = 2.5 and the variance (3 * 6.25 + 56.25) / 4 = 18.75, dividing by N
        // and not N - 1.
        const double mean = 2.5, sd = std::sqrt(18.75);
        QVERIFY(std::fabs(pixelSkewness(mean, sd, image, pixels, false) - 2 / std::sqrt(3.0)) < 1e-5);
        QVERIFY(std::fabs(pixelSkewness(mean, sd, image, pixels, true)
                          - 2 / std::sqrt(3.0) * std::sqrt(15.0) / 2.0) < 1e-5);
        // Kurtosis: sum (v - m)^4 / (sd^4 N) = (3 * 39.0625 + 3164.0625) / (351.5625 * 4).
        QVERIFY(std::fabs(pixelKurtosis(mean, sd, image, pixels) - 3281.25 / 1406.25) < 1e-5);

        row({10, 20, 30, 40, 50}, image, mask);
        // Values symmetric about the mean cancel in the third power, so the skewness is 0. The
        // variance is (400 + 100 + 0 + 100 + 400) / 5 = 200.
        QVERIFY(std::fabs(pixelSkewness(30, std::sqrt(200.0), image, allPixels(image), false)) < 1e-9);

        // A normal sample (fixed seed): kurtosis about 3, skewness about 0.
        cv::Mat normal(200, 200, CV_32F);
        cv::RNG rng(1234);
        rng.fill(normal, cv::RNG::NORMAL, 128, 20);
        cv::Mat grey;
        // The conversion rounds and limits to 0..255. Both limits are more than six deviations
        // from 128, so the shape of the distribution is hardly affected.
        normal.convertTo(grey, CV_8U);
        cv::Scalar m, s;
        // The moments are taken from the rounded image, because those are the pixels the two
        // functions read.
        cv::meanStdDev(grey, m, s);
        const auto all = allPixels(grey);
        // A result near 3 also shows that the plain kurtosis is returned, without subtracting 3.
        QVERIFY(std::fabs(pixelKurtosis(m[0], s[0], grey, all) - 3.0) < 0.1);
        QVERIFY(std::fabs(pixelSkewness(m[0], s[0], grey, all, true)) < 0.05);
    }

    void skewnessOfTooFewPixels()
    {
        cv::Mat image(2, 2, CV_8UC1, cv::Scalar(9));
        QVERIFY(std::isnan(pixelSkewness(9, 0, image, {}, true)));
        QVERIFY(std::isnan(pixelSkewness(9, 1, image, {cv::Point(0, 0)}, true)));
        // Pixels outside the image are skipped rather than read.
        QVERIFY(std::isnan(pixelSkewness(9, 1, image, {cv::Point(5, 5), cv::Point(-1, 0)}, true)));
        // The point (9,9) is outside the 2 x 2 image and must not count in N either: one pixel
        // gives (9 - 8)^3 / 1 = 1, where N = 2 would give 0.5.
        QCOMPARE(pixelSkewness(8, 1, image, {cv::Point(0, 0), cv::Point(9, 9)}, false), 1.0);
    }

    void conversions()
    {
        QImage img(2, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, qRgb(0x11, 0x22, 0x33));
        img.setPixel(1, 0, qRgb(0xaa, 0xbb, 0xcc));
        const cv::Mat bgr = GeometryUtils::fromQImage2CvMat(img);
        QCOMPARE(bgr.type(), CV_8UC3);
        QCOMPARE(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(0x33, 0x22, 0x11));
        // Other formats (here 8-bit grey) come out as grey BGR.
        QImage grey(3, 2, QImage::Format_Grayscale8);
        grey.fill(77);
        const cv::Mat g = GeometryUtils::fromQImage2CvMat(grey);
        QCOMPARE(g.rows, 2);
        QCOMPARE(g.cols, 3);
        // The last pixel of the second row also checks the line stride: three grey bytes are
        // padded to four in a QImage, so copying without regard to the padding would shift this
        // row.
        QCOMPARE(g.at<cv::Vec3b>(1, 2), cv::Vec3b(77, 77, 77));
        QVERIFY(GeometryUtils::fromQImage2CvMat(QImage()).empty());

        // Back to an image; the caller's matrix keeps its channel order.
        const cv::Mat before = bgr.clone();
        const QImage back = GeometryUtils::fromCvMat2QImage(bgr);
        QCOMPARE(back.format(), QImage::Format_RGB888);
        QCOMPARE(back.pixel(0, 0), qRgb(0x11, 0x22, 0x33));
        QCOMPARE(back.pixel(1, 0), qRgb(0xaa, 0xbb, 0xcc));
        // A const cv::Mat does not protect its pixels, so swapping the channels in place would go
        // unnoticed by the compiler. The deep copy taken before the call reveals it.
        QCOMPARE(cv::norm(before, bgr, cv::NORM_INF), 0.0);
        QVERIFY(GeometryUtils::fromCvMat2QImage(cv::Mat(2, 2, CV_8UC1)).isNull());
    }

    void fitSize_data()
    {
        QTest::addColumn<QSize>("src");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fit");
        // The tighter side decides: 800 / 1920 is smaller than 800 / 1080, so the height becomes
        // 1080 * 800 / 1920 = 450. A source with a zero side has no aspect ratio and gives 0 x 0.
        QTest::newRow("landscape") << QSize(1920, 1080) << QSize(800, 800) << QSize(800, 450);
        QTest::newRow("portrait") << QSize(1080, 1920) << QSize(800, 800) << QSize(450, 800);
        QTest::newRow("same aspect") << QSize(640, 480) << QSize(320, 240) << QSize(320, 240);
        QTest::newRow("zero width") << QSize(0, 480) << QSize(320, 240) << QSize(0, 0);
        QTest::newRow("zero height") << QSize(640, 0) << QSize(320, 240) << QSize(0, 0);
    }
    void fitSize()
    {
        QFETCH(QSize, src);
        QFETCH(QSize, box);
        int w = -1, h = -1;
        fitSizeKeepingAspect(src.width(), src.height(), box.width(), box.height(), w, h);
        QTEST(QSize(w, h), "fit");
    }

    void zoomTransform_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("margins"); // left, top, right, bottom packed as x, y, w, h
        QTest::newRow("letter-box") << 1.0 << QPointF(500, 250) << QRectF(0, 0, 1000, 500)
                                    << QRectF(0, 125, 0, 125);
        // The view shows 500 / (0.5 * 2) = 500 source pixels each way, centred on x = 500, hence
        // 250 to 750. In the row before it shows 1000, so 250 source rows are missing above and
        // below, or 125 view pixels at scale 0.5.
        QTest::newRow("zoom 2") << 2.0 << QPointF(500, 250) << QRectF(250, 0, 500, 500)
                                << QRectF(0, 0, 0, 0);
        QTest::newRow("zoom 2 at the corner") << 2.0 << QPointF(0, 0) << QRectF(0, 0, 250, 250)
                                              << QRectF(250, 250, 0, 0);
    }
    void zoomTransform()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, center);
        QFETCH(QRectF, margins);
        ZoomTransform z;
        z.center = center;
        z.zoomFactor = zoom;
        z.scaleFactor = 0.5;
        double l = -1, r = -1, t = -1, b = -1;
        // The call returns the margins as left, right, top, bottom, whereas the table packs them
        // as left, top, right, bottom. Keep the two orders apart when adding rows.
        QTEST(z.visibleSourceRect(500, 500, 1000, 500, l, r, t, b), "source");
        QCOMPARE(QRectF(l, t, r, b), margins);
        // A view without width gives an empty rectangle and resets the margins left by the
        // previous call to 0.
        QVERIFY(z.visibleSourceRect(0, 500, 1000, 500, l, r, t, b).isEmpty());
        QCOMPARE(l + r + t + b, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestImage)
#include "tst_measure_image.moc"
