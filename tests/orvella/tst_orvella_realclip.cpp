// The carotid wall search on a real B-mode recording (data/brachial_bmode.mov, RealClipSweep.h):
// its near wall a double line with a layer as dark as the lumen beyond it, its far wall one bright
// band whose intima-media cannot be read, so that no far IMT is ever found. Regions holding both
// walls, level and turned with the vessel, give a diameter on every frame the wall search before
// any wall check gives one on, within 1 %; the region of the clip's description on at least 445 of
// its 450 frames. Frames where a near line once went astray read the diameter the frames around
// them read.

#include "CarotidWallDetection.h"
#include "CodecRoundTrip.h"
#include "RealClipSweep.h"
#include "WallsBeforeChecks.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

template <class Core>
bool measuresDiameter(Core& core, const ImageARGB& image)
{
    CAR_ProcessedResults r;
    return core.algoImtProcess(image, r) == AlgoImtSuccess && core.diameterValid;
}

} // namespace

class TestOrvellaRealClip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void regionHoldingBothWalls_data();
    void regionHoldingBothWalls();
    void framesReadAsTheirNeighbours_data();
    void framesReadAsTheirNeighbours();

private:
    // The regions measured, and each one's frames with a diameter: the plug-in's wall search and
    // the one before any wall check.
    std::vector<real_clip::Region> m_regions;
    std::vector<int> m_measured, m_measuredBefore;
    // Each region's diameter on each frame, in mm (NaN: none).
    std::vector<std::vector<float>> m_diameters;
    int m_frames = 0;
};

void TestOrvellaRealClip::initTestCase()
{
    m_regions = {
        real_clip::region(300, 195, 160, 135, 0), // the clip's description's
        real_clip::region(300, 195, 160, 135, 8), // turned with the vessel
        real_clip::region(300, 195, 160, 145, 4), // taller, turned
        real_clip::region(260, 185, 160, 155, 0), // further left, where a far IMT is found now and then
        real_clip::region(340, 195, 160, 145, 4), // further right, turned
        // Taller, the top edge 1.5 to 2.5 mm beyond the near wall: pairs across the dark layer
        // there fall back to their first edge, the others stand.
        real_clip::region(300, 185, 160, 145, 0),
        real_clip::region(300, 185, 160, 145, 8),
        // Further right, where a thin far IMT is found now and then: the near wall's faint intima
        // lies deeper than it, a dark media between.
        real_clip::region(340, 185, 160, 155, 4),
        // Taller, turned further than the vessel: the lower border 2.6 mm or more beyond the far
        // band's echo, its corner through an echo of the tissue 3 mm below the band's face.
        real_clip::region(300, 185, 160, 155, 8),
        // Further right, turned 8 degrees: a few rows of lumen below the near wall's faint
        // intima, whose layer in front of the adventitia's echo is read over an intima-media band.
        real_clip::region(340, 185, 160, 145, 8),
        // Taller, turned 8 degrees: as many near columns show a layer in front of the echo as
        // not, which tells nothing.
        real_clip::region(300, 195, 160, 145, 8),
    };
    std::vector<CarotidWallDetection> cores(m_regions.size());
    std::vector<walls_before_checks::CarotidWallDetection> before(m_regions.size());
    for (size_t i = 0; i < m_regions.size(); ++i) {
        QCOMPARE(int(cores[i].algoSetCal(real_clip::PxPerMm)), int(AlgoImtSuccess));
        QCOMPARE(int(cores[i].algoSetROI(m_regions[i].roi)), int(AlgoImtSuccess));
        QCOMPARE(int(before[i].algoSetCal(real_clip::PxPerMm)), int(AlgoImtSuccess));
        QCOMPARE(int(before[i].algoSetROI(m_regions[i].roi)), int(AlgoImtSuccess));
    }
    m_measured.assign(m_regions.size(), 0);
    m_measuredBefore.assign(m_regions.size(), 0);
    m_diameters.assign(m_regions.size(), {});
    m_frames = codecs::decodeFile(LMV_REAL_CLIP, [&](const cv::Mat& bgra) {
        const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(bgra);
        for (size_t i = 0; i < m_regions.size(); ++i) {
            const bool measured = measuresDiameter(cores[i], image);
            m_measured[i] += measured;
            m_diameters[i].push_back(measured ? cores[i].diameterMm : NAN);
            m_measuredBefore[i] += measuresDiameter(before[i], image);
        }
    });
    QCOMPARE(m_frames, real_clip::Frames);
}

void TestOrvellaRealClip::regionHoldingBothWalls_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("atLeast"); // frames with a diameter, whatever the core before the checks gives
    QTest::newRow("described, (300, 195, 160, 135)") << 0 << 445;
    QTest::newRow("turned 8 degrees") << 1 << 0;
    QTest::newRow("taller, turned 4 degrees") << 2 << 0;
    QTest::newRow("left, a far IMT found now and then") << 3 << 0;
    QTest::newRow("right, turned 4 degrees") << 4 << 0;
    QTest::newRow("taller, near pairs across the layer beyond") << 5 << 0;
    QTest::newRow("taller, turned 8 degrees") << 6 << 0;
    QTest::newRow("right, a thin far IMT found now and then") << 7 << 0;
    QTest::newRow("taller, turned past the vessel, an echo on the corner") << 8 << 0;
    QTest::newRow("right, turned 8 degrees, little lumen before the intima") << 9 << 0;
    QTest::newRow("taller, turned 8 degrees, a layer on half the near columns") << 10 << 0;
}

void TestOrvellaRealClip::regionHoldingBothWalls()
{
    QFETCH(int, region);
    QFETCH(int, atLeast);
    const size_t i = size_t(region);
    const QByteArray what = QByteArray::fromStdString(m_regions[i].name) + ": "
                            + QByteArray::number(m_measured[i]) + " frames with a diameter, "
                            + QByteArray::number(m_measuredBefore[i]) + " before any wall check";
    QVERIFY2(m_measured[i] >= atLeast, what.constData());
    QVERIFY2(m_measured[i] >= 0.99 * m_measuredBefore[i], what.constData());
}

void TestOrvellaRealClip::framesReadAsTheirNeighbours_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Taller, turned 8 degrees: near pairs 2.2 mm thick, the wall's face and an edge in the tissue
    // beyond the dark layer, once took the face out of the near wall's outer line and tilted it
    // (0.3 mm too wide on these frames).
    QTest::newRow("taller, turned 8 degrees, frames 296-306") << 6 << 296 << 306;
    QTest::newRow("taller, turned 8 degrees, frames 365-367") << 6 << 365 << 367;
    QTest::newRow("taller, turned 8 degrees, frames 392-393") << 6 << 392 << 393;
    QTest::newRow("taller, turned 8 degrees, frame 400") << 6 << 400 << 400;
}

// A stretch of frames reads the diameter the frames around it read (the median of the seven
// before and the seven after, those with one): the artery does not widen by 0.3 mm for a few
// frames.
void TestOrvellaRealClip::framesReadAsTheirNeighbours()
{
    QFETCH(int, region);
    QFETCH(int, first);
    QFETCH(int, last);
    const std::vector<float>& d = m_diameters[size_t(region)];
    std::vector<float> around;
    for (int f = first - 7; f <= last + 7; ++f)
        if ((f < first || f > last) && f >= 0 && f < int(d.size()) && !std::isnan(d[size_t(f)]))
            around.push_back(d[size_t(f)]);
    QVERIFY(around.size() >= 7);
    std::nth_element(around.begin(), around.begin() + std::ptrdiff_t(around.size() / 2), around.end());
    const float median = around[around.size() / 2];
    for (int f = first; f <= last; ++f)
        QVERIFY2(std::fabs(d[size_t(f)] - median) < 0.15f,
                 qPrintable(QStringLiteral("frame %1: %2 mm, the frames around it %3 mm")
                                .arg(f).arg(double(d[size_t(f)])).arg(double(median))));
}

QTEST_GUILESS_MAIN(TestOrvellaRealClip)
#include "tst_orvella_realclip.moc"
