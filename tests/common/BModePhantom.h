#pragma once

// A B-mode phantom of a longitudinal artery for the measurement tests: realistic enough that a wall
// check judged on it holds on real clips, with the true wall lines of every frame known.
//
// Speckle: random point scatterers convolved with a pulse (a Gaussian-modulated cosine along the
// beam, a Gaussian across it), its envelope (the quadrature pair), log compressed to 8 bits. The
// echo level of each layer (in dB below the adventitia) scales that speckle: lumen, intima (bright)
// and media (dark) forming the intima-media complex, the brighter adventitia, tissue, a bright
// fascia or muscle band beyond each wall, tissue again. Layer edges are smoothed symmetrically in
// the log image, so on average the steepest grey rise of an interface lies on its true line.
//
// Motion: the lumen pulses with a heart cycle (fast systolic rise, slow decay), both walls moving
// by half the change; the probe drifts slowly up, down and sideways. The tissue speckle moves with
// the walls, the blood's speckle flows along the vessel. Now and then (about `streakShare` of the
// time, in spells of a second) a faint bright oblique streak crosses the lumen.
//
// The scatterer field is made once per phantom; a frame only samples it, so a 300-frame clip takes
// about a second. The same parameters (seed included) give the same bytes.

#include <opencv2/core.hpp>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace phantom {

// A scanner's overlays burnt into every frame: a depth scale (short white ticks ending at
// `scaleX`, every `tickStepPx` rows), a yellow focus marker (a triangle pointing left, its tip at
// `focusX`, `focusRow`) and a line of text (white, baseline at `textRow`, from `textX`).
struct Overlays {
    int scaleX = -1;               // -1: no scale
    int tickLengthPx = 6;
    double tickStepPx = 50.0;
    int focusX = -1, focusRow = -1; // -1: no marker
    int textX = 10, textRow = -1;   // -1: no text
    bool any() const { return scaleX >= 0 || focusX >= 0 || textRow >= 0; }
};

// Degradations applied to the 8-bit frame, in this order: blur, multiplicative speckle, gain,
// contrast, additive noise; then rounded and clipped to 0-255.
struct Degradation {
    double blurSigma = 0.0;        // Gaussian blur, pixels (1.5: "blur 1.5 px")
    double speckle = 0.0;          // grey x (1 + n), n normal with this deviation (0.3)
    double gain = 1.0;             // grey x gain (0.7: "gain -30 %")
    double contrast = 1.0;         // deviations from the frame's mean grey x contrast (0.9: "contrast -10 %")
    double noise = 0.0;            // additive normal noise, deviation in grey levels (8)
    std::vector<int> blackFrames;  // frames that are all black
    std::vector<int> noiseFrames;  // frames of uniform random grey with no vessel

    // What real clips carry besides (all off by default): a receive gain that lifts every grey (the
    // lumen no longer black) and a time-gain ramp with depth, on the scanner's picture before the
    // degradations above; after them, in this order, the scanner's overlays, still over the clip;
    // output levels squeezed to 16-235 (a capture read without expanding them); lossy JPEG with
    // 4:2:0 chroma (DICOM lossy, MJPEG), the frame read back as the green channel of the decoded
    // colour picture.
    double gainOffsetGrey = 0.0;   // grey added to every pixel
    double depthRampGrey = 0.0;    // grey added at the bottom row, growing from 0 at the top
    Overlays overlays;
    bool limitedLevels = false;
    int jpegQuality = 0;           // 1-100; 0: no JPEG
};

// An echo across the lumen on every frame (a reverberation or a side lobe), drawn as the streaks
// are, at its own level (dB): a line at `angleDeg` to the vessel's axis through the point
// `offsetShare` of the lumen's half-width off the axis (positive towards the far wall) at the
// column `xShare` of the image's width; it fades out 0.3 mm short of the LIs.
struct ObliqueEcho {
    double xShare = 0.5;
    double offsetShare = 0.0;
    double angleDeg = 20.0;
    double db = -20.0;
};

struct Params {
    int width = 640;
    int height = 480;
    double pxPerMm = 12.0;
    double fps = 25.0;
    uint32_t seed = 1;

    // Vessel: the axis passes through (centreX, centreY) at frame 0 before any drift.
    double centreX = 320.0;
    double centreY = 240.0;
    double tiltDeg = 4.0;          // walls' angle to the image rows, positive: descending to the right
    double diameterMm = 4.0;       // lumen (LI to LI, perpendicular to the walls) at end-diastole
    double distensionMm = 0.25;    // added at the systolic peak
    double heartRateBpm = 66.0;
    double nearImtMm = 0.7;        // intima-media complex, LI to MA
    double farImtMm = 0.7;
    double intimaShare = 0.4;      // share of the complex that is the bright intima
    double adventitiaMm = 0.6;
    double nearFasciaGapMm = 2.0;  // tissue between the adventitia's outer edge and the band
    double farFasciaGapMm = 1.5;
    double fasciaMm = 0.6;

    // Probe drift: sinusoids of these amplitudes (mm) and periods (s).
    double driftYMm = 0.4;
    double driftYPeriodS = 17.0;
    double driftXMm = 0.5;
    double driftXPeriodS = 23.0;

    double streakShare = 0.25;     // share of one-second spells with a streak in the lumen
    std::vector<ObliqueEcho> obliqueEchoes; // on every frame (none by default)

    // The near wall's intima (dB; NaN: intimaDb), fainter in many real clips than the far one's.
    double nearIntimaDb = NAN;
    // The far wall's media (dB; NaN: mediaDb): as bright as its intima, the far wall is one band.
    double farMediaDb = NAN;
    // Beyond each wall, between the adventitia's outer edge and the fascia band: a layer of this
    // echo level (dB; NaN: tissueDb), a dark layer in many real necks and arms.
    double nearGapDb = NAN;
    double farGapDb = NAN;
    // A vein over the near wall: a band of lumen echo this thick (mm; 0: none), veinGapMm above
    // the near adventitia's outer edge. It lies in the layer before the fascia.
    double veinMm = 0.0;
    double veinGapMm = 0.0;
    // A faint echo in the lumen parallel to a wall (a reverberation): its centre this far from the
    // wall's LI (mm; 0: none), its thickness and echo level.
    double nearEchoMm = 0.0;
    double farEchoMm = 0.0;
    double echoThicknessMm = 0.15;
    double echoDb = -36.0;

    // Echo levels, dB relative to the adventitia.
    double lumenDb = -50.0;
    double intimaDb = -9.0;
    double mediaDb = -24.0;
    double tissueDb = -16.0;
    double fasciaDb = -3.0;
    double streakDb = -14.0;
    double dynamicRangeDb = 60.0;  // dB spread over the 255 grey levels
    double adventitiaGrey = 215.0; // grey of the adventitia's rms echo
    double edgeSigmaMm = 0.06;     // smoothing of the layer edges

    // Pulse.
    double pulsePeriodMm = 0.25;   // carrier period along the beam
    double axialSigmaMm = 0.1;
    double lateralSigmaMm = 0.25;
    double scatterersPerPixel = 0.3;

    Degradation degradation;
};

// A straight wall line in image pixels: row = intercept + slope x column.
struct WallLine {
    double intercept = 0.0;
    double slope = 0.0;
    double at(double column) const { return intercept + slope * column; }
};

// The truth of one frame. The lines are the layer interfaces; on a black or noise frame there is
// no vessel (`vessel` false) and the lines are those the vessel would have had.
struct FrameTruth {
    bool vessel = true;
    bool black = false;
    bool streak = false;
    WallLine nearMA, nearLI, farLI, farMA;
    double lumenMm = 0.0;     // LI to LI, perpendicular to the walls
    double maToMaMm = 0.0;    // MA to MA, perpendicular to the walls
    double nearImtMm = 0.0;
    double farImtMm = 0.0;
    double tiltDeg = 0.0;
    // Outer edges of the adventitia and the fascia bands (rows = line at a column).
    WallLine nearAdventitiaOut, farAdventitiaOut;
    WallLine nearFasciaIn, nearFasciaOut, farFasciaIn, farFasciaOut;
    // Edges of the vein over the near wall (the same line twice when there is none) and the
    // centres of the lumen echoes (on the LI lines when there are none).
    WallLine veinTop, veinBottom, nearEcho, farEcho;
};

class BModePhantom
{
public:
    explicit BModePhantom(const Params &params = Params());

    const Params &params() const { return m_params; }
    FrameTruth truth(int frame) const;

    // The frame's grey levels, 8 bits (CV_8UC1).
    cv::Mat grey(int frame) const;
    // The frame as 8-bit BGRA with B = G = R = grey, A = 255 (32-bit words 0xFFgggggg, the
    // cores' pixel format).
    cv::Mat bgra(int frame) const;
    QImage image(int frame) const;

    // `frames` frames as an MPEG-4 clip written by the project's encoder at params().fps (quantizer
    // 2); false when no complete file was written.
    bool writeMp4(const QString &file, int frames) const;

private:
    struct Geometry;
    Geometry geometry(int frame) const;
    cv::Mat clean(int frame) const;

    Params m_params;
    int m_margin = 0;
    cv::Mat m_tissueDb;  // speckle of unit echo level, dB (CV_32F), with a margin for motion
    cv::Mat m_bloodDb;   // the blood's speckle, twice as wide, flowing
};

// `count` frame indices spread evenly over `frames` (for Degradation::blackFrames).
std::vector<int> spreadFrames(int count, int frames);

} // namespace phantom
