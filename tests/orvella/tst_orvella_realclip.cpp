// The carotid wall search on a real B-mode recording (data/brachial_bmode.mov, RealClipSweep.h):
// its near wall a double line with a layer as dark as the lumen beyond it, its far wall one bright
// band whose intima-media cannot be read, so that no far IMT is ever found. Regions holding both
// walls, level and turned with the vessel, give a diameter on every frame the wall search before
// any wall check gives one on, within 1 %; the region of the clip's description on at least 445 of
// its 450 frames. So do regions of the clip as other scanners would give it (ClipVariants.h): under
// a gamma of 0.6 the near wall's faint intima and the far wall's layers show, a far IMT is found
// and the near wall is judged against it; under noise, or mirrored, more of the tissue below the far
// band reads darker than its echo up to the region's lower border.

#include "CarotidWallDetection.h"
#include "ClipVariants.h"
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
    void faceAloneLeftOffTheOuterLine_data();
    void faceAloneLeftOffTheOuterLine();
    void tallRegionReadsTheFarWallFromItsLumen();

private:
    // The regions measured (each on the clip's frames or on those of a variant), and each one's
    // frames with a diameter: the plug-in's wall search and the one before any wall check.
    std::vector<real_clip::Region> m_regions;
    std::vector<const clip_variants::Variant*> m_variants;
    std::vector<int> m_measured, m_measuredBefore;
    // Each region's diameter on each frame, in mm (NaN: none).
    std::vector<std::vector<float>> m_diameters;
    int m_frames = 0;
    struct FramesOff {
        int both = 0, off = 0;
        QByteArray text() const
        {
            return QByteArray::number(off) + " of " + QByteArray::number(both) + " frames more than 0.4 mm off";
        }
    };
    FramesOff offTheDescribed(size_t region) const;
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
        // Further left, turned 8 degrees: the far band's face 2 to 3 mm above the lower border,
        // tissue darker than the band's echo between.
        real_clip::region(260, 185, 160, 145, 8),
    };
    m_variants.assign(m_regions.size(), nullptr);
    // Under a gamma of 0.6, the near wall's intima-media as bright as its echo: its pairs, thicker
    // than the far IMT found, stand for the wall's two interfaces in front of a dark layer.
    const clip_variants::Variant* gamma = clip_variants::find("gamma");
    QVERIFY(gamma);
    for (const real_clip::Region& r : {real_clip::region(300, 195, 160, 135, 8), real_clip::region(260, 195, 160, 135, 4),
                                       real_clip::region(340, 195, 160, 145, 4)}) {
        m_regions.push_back(r);
        m_variants.push_back(gamma);
    }
    // Noisier, or mirrored: more of the tissue below the far band reads darker than its echo, up to
    // the lower border 2 to 3 mm beyond its face.
    for (const char* name : {"noise", "noise", "mirror"}) {
        m_variants.push_back(clip_variants::find(name));
        QVERIFY(m_variants.back());
    }
    m_regions.push_back(real_clip::region(340, 195, 160, 135, 8));
    m_regions.push_back(real_clip::region(340, 185, 160, 145, 8));
    m_regions.push_back(real_clip::region(340, 195, 160, 135, 8));
    // Level regions beside the described one, 1.5 to 2.5 mm beyond the far band's face: the far
    // band shows both its lines on some columns and its face alone on others.
    for (const real_clip::Region& r : {real_clip::region(300, 196, 160, 154, 0), real_clip::region(300, 189, 160, 161, 0),
                                       real_clip::region(236, 182, 160, 147, 0)}) {
        m_regions.push_back(r);
        m_variants.push_back(nullptr);
    }
    // The described region with 5 mm beyond the far band: its halves meet in the far band.
    m_regions.push_back(real_clip::region(300, 196, 160, 188, 0));
    m_variants.push_back(nullptr);
    std::vector<CarotidWallDetection> cores(m_regions.size());
    std::vector<walls_before_checks::CarotidWallDetection> before(m_regions.size());
    for (size_t i = 0; i < m_regions.size(); ++i) {
        const float pxPerMm = clip_variants::pxPerMm(m_variants[i]);
        const RoiValues roi = clip_variants::region(m_variants[i], m_regions[i].roi, 640);
        QCOMPARE(int(cores[i].algoSetCal(pxPerMm)), int(AlgoImtSuccess));
        QCOMPARE(int(cores[i].algoSetROI(roi)), int(AlgoImtSuccess));
        QCOMPARE(int(before[i].algoSetCal(pxPerMm)), int(AlgoImtSuccess));
        QCOMPARE(int(before[i].algoSetROI(roi)), int(AlgoImtSuccess));
    }
    m_measured.assign(m_regions.size(), 0);
    m_measuredBefore.assign(m_regions.size(), 0);
    m_diameters.assign(m_regions.size(), {});
    m_frames = codecs::decodeFile(LMV_REAL_CLIP, [&](const cv::Mat& bgra) {
        QCOMPARE(bgra.cols, 640);
        std::vector<std::pair<const clip_variants::Variant*, cv::Mat>> made; // each variant's frame, once
        for (size_t i = 0; i < m_regions.size(); ++i) {
            const clip_variants::Variant* v = m_variants[i];
            auto it = std::find_if(made.begin(), made.end(), [v](const auto& m) { return m.first == v; });
            if (it == made.end())
                it = made.emplace(made.end(), v, v ? clip_variants::apply(*v, bgra, m_frames) : bgra);
            const ImageARGB image = CarotidWallDetection::cvMatToImageARGB(it->second);
            const bool measured = measuresDiameter(cores[i], image);
            m_measured[i] += measured;
            m_diameters[i].push_back(measured ? cores[i].diameterMm : NAN);
            m_measuredBefore[i] += measuresDiameter(before[i], image);
        }
        ++m_frames;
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
    QTest::newRow("left, turned 8 degrees, tissue below the far band") << 11 << 0;
    QTest::newRow("gamma 0.6, turned 8 degrees") << 12 << 0;
    QTest::newRow("gamma 0.6, left, turned 4 degrees") << 13 << 0;
    QTest::newRow("gamma 0.6, right, taller, turned 4 degrees") << 14 << 0;
    QTest::newRow("noise, right, turned 8 degrees") << 15 << 0;
    QTest::newRow("noise, right, taller, turned 8 degrees") << 16 << 0;
    QTest::newRow("mirrored, right, turned 8 degrees") << 17 << 0;
}

void TestOrvellaRealClip::regionHoldingBothWalls()
{
    QFETCH(int, region);
    QFETCH(int, atLeast);
    const size_t i = size_t(region);
    const QByteArray what = QByteArray::fromStdString((m_variants[i] ? m_variants[i]->name + " " : std::string()) + m_regions[i].name) + ": "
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

// A region's frames with a diameter where the described region gives one too, and how many of
// them lie more than 0.4 mm from the described region's.
TestOrvellaRealClip::FramesOff TestOrvellaRealClip::offTheDescribed(size_t region) const
{
    const std::vector<float>& placed = m_diameters[region];
    const std::vector<float>& described = m_diameters.front();
    FramesOff o;
    for (int f = 0; f < m_frames; ++f)
        if (!std::isnan(placed[size_t(f)]) && !std::isnan(described[size_t(f)])) {
            ++o.both;
            o.off += std::fabs(placed[size_t(f)] - described[size_t(f)]) > 0.4f;
        }
    return o;
}

void TestOrvellaRealClip::faceAloneLeftOffTheOuterLine_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("atMost"); // frames more than 0.4 mm from the described region's
    QTest::newRow("(300, 196, 160, 154)") << 18 << 22;
    QTest::newRow("(300, 189, 160, 161)") << 19 << 22;
    QTest::newRow("(236, 182, 160, 147), further left") << 20 << 40;
}

// Where the far band's second line shows on some columns and its face alone on the columns beside
// them, the lone edges are its face: searched again within the wall, they drew the outer line
// towards the face (a diameter up to 0.8 mm short on stretches of frames: 32, 33 and 87 frames
// more than 0.4 mm off the described region's on these regions). They are left off the outer line,
// and the region reads what the described region reads on all but a few frames (17, 17 and 28).
void TestOrvellaRealClip::faceAloneLeftOffTheOuterLine()
{
    QFETCH(int, region);
    QFETCH(int, atMost);
    const FramesOff o = offTheDescribed(size_t(region));
    const QByteArray seen = QByteArray::fromStdString(m_regions[size_t(region)].name) + ": " + o.text();
    QVERIFY2(o.both >= 400, seen.constData());
    QVERIFY2(o.off <= atMost, seen.constData());
}

// The described region with 5 mm beyond the far band reads the far wall from the lumen: its halves
// meet in the far band, and searched from there the wall showed no contrast or was read on the
// tissue echo 2 mm below it (6.5 to 6.9 mm against 5.5 to 5.8 for the described region: 166 of
// 194 frames more than 0.4 mm off). Parted in its lumen, it gives a diameter on nearly every frame,
// within 0.4 mm of the described region's on all but a few (25 of 448).
void TestOrvellaRealClip::tallRegionReadsTheFarWallFromItsLumen()
{
    const FramesOff o = offTheDescribed(m_regions.size() - 1);
    QVERIFY2(o.both >= 440, o.text().constData());
    QVERIFY2(o.off <= 30, o.text().constData());
}

QTEST_GUILESS_MAIN(TestOrvellaRealClip)
#include "tst_orvella_realclip.moc"
