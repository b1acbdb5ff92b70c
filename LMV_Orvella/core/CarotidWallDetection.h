#pragma once

// Carotid wall detection in one B-mode frame: near and far walls inside a (possibly rotated)
// region of interest, found with the FOAM edge operator on scan lines across the artery, cleaned
// by robust line fits; gives the far-wall IMT, the wall angle, the wall centres and the lumen
// diameter, and smooths the diameter of video frames.
//
// The carotid plug-in derives from this class; the state below is its measuring state. Nothing
// here is thread-safe: the plug-in calls it under its frame mutex.

#include "FoamOperator.h"
#include "OrvellaTypes.h"

#include <QImage>
#include <QRect>

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

class CarotidWallDetection {
public:
    CarotidWallDetection();
    virtual ~CarotidWallDetection() = default;

    // Default parameters of both walls, calibration 10 px/mm, nothing measured yet.
    void orvellaInit();

    // Any calibration, in range or not, forgets what was measured at the last one.
    AlgoImtError algoSetCal(float calibration);
    // Forgets what frames measured before: the far IMT the near-wall checks compare with, the held
    // diameter and the smoothing buffer. A value measured in another region, at another calibration
    // or threshold, or before a recording started is not one of this measurement's.
    void algoForgetMeasured();
    static void algoSetWallPar(IMTWallParams& params, float calibration);
    static void algoInitGauss(std::vector<float>& kernel, unsigned size, float sigma);
    static float algoComputeFOAM(const ImageARGB& image, int x, int y,
                                 const std::vector<float>& meanKernel,
                                 const std::vector<float>& momentKernel, int kernelSize);

    // No value stands for no region item.
    AlgoImtError algoSetROI(const std::optional<RoiValues>& roi);

    AlgoWallError algoImtProcessFar(const ImageARGB& image, IMTOutParams& out);
    AlgoWallError algoImtProcessNear(const ImageARGB& image, IMTOutParams& out);
    AlgoImtError algoImtProcess(const ImageARGB& image, CAR_ProcessedResults& results);

    // The greys of the space between the two walls found and of the tissue beyond each of them,
    // read on scan lines across the whole region; samples within the edge operator's reach of a
    // wall's line are left out. The walls' results (0: both lines, 1: the MA line only) say which
    // line faces the lumen; with no near wall (2 and up) the space between runs from the region's
    // near border, and its part in the far half is read apart. The far wall's echo is read over the
    // edge operator's reach beyond its MA line.
    struct LumenReading {
        struct Zone {
            int samples = 0;
            int columns = 0;    // scan columns holding samples of the zone
            float low = NAN;    // the darkest twentieth of the zone's greys lies below this
            float median = NAN;
        };
        Zone between, beyondNear, beyondFar, farEcho, farHalfFront;
        int columns = 0;
        // Beyond a wall, enough columns of the zone to tell what lies there.
        bool read(const Zone& beyond) const { return beyond.columns > 0 && 3 * beyond.columns >= columns; }
    };
    LumenReading readLumen(const ImageARGB& image, const IMTOutParams& nearOut, AlgoWallError nearWall,
                           const IMTOutParams& farOut, AlgoWallError farWall) const;
    // What the image shows about each of the far wall's MA points, read in one pass, three image
    // columns wide; each needs half the wall's points and three at least.
    struct FarWallLayers {
        // The wall's layers lie the near wall's way round on a share of its points: the echo over
        // one band in front of the MA point brighter than the echo over one band beyond it by a
        // ratio, as the near wall's adventitia stands over its intima.
        bool reversed = false;
        // On half its points the band just past the MA point (from half a band beyond it, over one
        // band, read on the image whether or not the region holds it) is as dark as a lumen against
        // the echo in front of the point: where the region ends just past the echo, what lies
        // beyond the wall is read all the same.
        bool lumenPast = false;
    };
    FarWallLayers readFarWallLayers(const ImageARGB& image, const IMTOutParams& farOut) const;
    // False where the reading shows the lumen beyond a wall rather than between the walls (beyond
    // the far wall, as dark as the darkest of the space between, or darker than most of it with
    // tissue beyond the near wall), or tissue between them. Unread zones tell nothing.
    static bool lumenBetweenWalls(const LumenReading& reading);
    // What lies beyond the far wall as dark as the darkest of the space in front of it: the lumen.
    static bool lumenBeyondFarWall(const LumenReading& reading);
    // The zone `front`, in front of the far wall, is tissue: no darker than a share of the tissue
    // beyond the wall and of the wall's echo. False where any of them is not read.
    static bool tissueInFront(const LumenReading& reading, const LumenReading::Zone& front);
    // A far wall found with no near wall: false where the space in front of it, up to the region's
    // near border and over the far half alike, is tissue, no darker than a share of the wall's
    // echo and of the tissue beyond it, or where what lies beyond it is as dark as the darkest in
    // front. Unread zones tell nothing.
    static bool lumenInFrontOfFarWall(const LumenReading& reading);

    // First-edge ratios of both walls from the screens' threshold (1 to 100).
    void algoSetEdgeRatios(int imtThreshold);
    // The first-edge ratios of a fresh start: those of the screens' default threshold, so that the
    // threshold they show detects the same whether it was moved or not.
    void algoRestoreEdgeRatios();
    static constexpr int DefaultImtThreshold = 50;
    static constexpr float StartNearRatio = 0.95f;
    static constexpr float StartFarRatio = 0.4f;

    // Single images: the far-wall thickness sampled from every LI point to the curve through the
    // MA points (imtMin, imtMax, imtStd of `out`, millimetres).
    static void thicknessAlongSpline(IMTOutParams& out, float calibration);

    // Smoothed diameter of seven buffered values, oldest first.
    static float diameterFir(const std::vector<float>& buffer);

    static bool isValidRoi(const ROI_int& roi, const ImageARGB& image);
    static QRect rectFromRoi(const ROI_int& roi);
    static ROI_int roiFromRect(const QRect& rect);
    static ImageARGB cvMatToImageARGB(const cv::Mat& mat);
    static ImageARGB qImageToImageARGB(const QImage& image);
    // Plane 0 of a player frame already converted to 32-bit ARGB.
    template <class VideoFrame>
    static ImageARGB frameToImage(const VideoFrame& frame);

    // Degrees from radians, in single precision as the results have always been given.
    static constexpr float RadToDeg = 57.295826f;
    static constexpr int DiameterTaps = 7;

    IMTWallParams nearWallParams;
    IMTWallParams farWallParams;
    ROI_int roiRect;
    double roiAngle = 0.0;
    float calibration = 0.f;
    float farImt = 0.f;
    bool farImtValid = false;
    // Null until a diameter has been measured since the last calibration: a held 0 mm would
    // reach the smoothing and the screens as a real diameter.
    float diameterMm = OrvellaNull;
    bool diameterValid = false;
    std::vector<float> diameterBuffer;
    bool singleImageMode = false;
    // The wall searches of the last frame algoImtProcess measured; the near wall is
    // AlgoWallNotFound when it was not searched.
    AlgoWallError lastFarWall = AlgoWallNotFound;
    AlgoWallError lastNearWall = AlgoWallNotFound;
    // The rule that gave each wall up on that frame: none where the wall was kept, had too few
    // points for a line, or was not searched.
    enum class WallRule {
        None,
        NoContrast,               // edges that do not stand out of a lumen
        MediaUpToTheBorder,       // nothing of a wall beyond, a cut wall's media up to the border
        LumenOnBothSides,         // an echo in the lumen
        LoneEdgesCutInTheirMedia, // lone edges on the border over their media
        BorderThroughTheEcho,     // the region's border runs through the wall's echo
        AcrossTheFarWall,         // a near line crossing the far wall's: an echo across the lumen
    };
    WallRule lastFarRule = WallRule::None;
    WallRule lastNearRule = WallRule::None;

private:
    void setDefaultParameters();
    // The near and far parts of the region, parted `nearHeight` rows below its top edge (along its
    // turn); the two reach over the rows of the region's two halves.
    void partRegion(int nearHeight);
    // Where the region is parted on this frame: its near part's height, or -1 for its halves.
    int partingRow(const ImageARGB& image) const;
    // The scan lines the wall searches run, from the near part's top across the whole region: the
    // samples along each, the shift across per sample, the rows a line starts lower per pixel
    // across (the turn), and the width the lines span.
    struct RegionScan {
        int length = 0;
        double drift = 0.0, tanTheta = 0.0, cos = 1.0, width = 0.0;
    };
    RegionScan regionScan() const;
    // How much of a wall's outer line rests on points beyond the wall: its points kept, and those
    // beyond their column's wall.
    struct OuterLine {
        int kept = 0, beyondWall = 0;
    };
    // `beyond`: each column's edges searched over the whole column, and the outer line's points
    // beyond their wall counted into it; else (null) only within the first echo past the lumen
    // and its layers, on the samples of the whole-column search just run on the same frame.
    AlgoWallError searchWall(const ImageARGB& image, const IMTWallParams& params,
                             IMTOutParams& out, bool farWall, OuterLine* beyond);
    // The frame's samples along the region's scan lines, whether each is read, and the edge
    // operator's value at each.
    void sampleFoam(const ImageARGB& image, const IMTWallParams& params, int columns, int length, double tanTheta,
                    double drift);
    AlgoWallError searchBoundedWall(const ImageARGB& image, const IMTWallParams& params,
                                    IMTOutParams& out, bool farWall);

    // Per-frame work buffers, kept to avoid reallocating on every frame.
    orvella::FoamSampler m_sampler;
    std::vector<cv::Point> m_samples;
    std::vector<unsigned char> m_valid;
    std::vector<cv::Point> m_validSamples;
    std::vector<float> m_validFoam;
    std::vector<float> m_foam;
    std::vector<int> m_greys;                  // the samples' grey levels
    std::vector<int> m_rises;                  // and their rise into the wall (0: not valid)
    std::vector<std::pair<int, int>> m_edges;  // each column's LI and MA sample (-1: none)
    std::vector<unsigned char> m_faceAlone;    // and whether it shows a far wall's face alone
    std::vector<int> m_wallLimits;             // and how far from the lumen its wall reaches
    // The lumen reading's: each scan column's first row and the zones it holds.
    mutable std::vector<int> m_columnZones, m_columnRows;
    struct ColumnLines {
        int x = INT_MIN;
        double nearBeyond = 0, nearIn = 0, farIn = 0, farBeyond = 0;
    };
    mutable std::vector<ColumnLines> m_columnLines;
    // Where the region is parted: one scan line's greys, smoothed, and on how many lines each row
    // is lumen.
    mutable std::vector<float> m_partGreys, m_partSmooth;
    mutable std::vector<int> m_partLumenRows;
};

template <class VideoFrame>
ImageARGB CarotidWallDetection::frameToImage(const VideoFrame& frame)
{
    ImageARGB image;
    const int bytesPerLine = frame.bytesPerLine(0);
    if (!frame.constBits(0) || bytesPerLine % 4 != 0)
        return image;
    image.pixels = reinterpret_cast<const uint32_t*>(frame.constBits(0));
    image.stride = bytesPerLine / 4;
    image.height = frame.height();
    image.width = std::min(frame.width(), image.stride);
    return image;
}
