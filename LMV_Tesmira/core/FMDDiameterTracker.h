#pragma once

#include "FMDConstants.h"
#include "FMDTypes.h"

#include <optional>
#include <vector>

// B-mode diameter tracking of the brachial artery: finds the lower edge of the near wall and the
// upper edge of the far wall in an upright ROI, measures the lumen diameter and predicts both wall
// lines for the next frame. Not thread-safe: its owner serialises the calls.
class FMDDiameterTracker
{
public:
    FMDDiameterTracker();

    // Measures one frame; writes `results` and updates buffers and lines only on success.
    AlgoDiameterError computeDiameter(const ImageARGB& image, FMDDiameterResults& results);

    // What the initial border search saw of the region, to tell walls from a region with nothing
    // to measure.
    struct BorderSearchStats
    {
        int brightest = 0;   // brightest grey level of the sampled columns
        int wallColumns = 0; // columns whose wall pair stands out of its lumen as walls do
        std::vector<cv::Point> nearWalls, farWalls; // the pairs of those columns
    };
    void computeInitialBModeBorders(const ImageARGB& image, std::vector<cv::Point>& nearPts,
                                    std::vector<cv::Point>& farPts, ROI_int roi,
                                    BorderSearchStats* stats = nullptr) const;
    bool bModeBordersFind(const std::vector<uchar>& profile, int* nearPos, int* farPos) const;
    static void bModeBordersTemplate(const std::vector<uchar>& profile, std::vector<uchar>& nearTemplate,
                                     std::vector<uchar>& farTemplate);
    static void bModeBordersPeakDetect(const std::vector<int>& curve, float delta, std::vector<pair_i>& minima);
    static bool bModeBordersCompareI(const pair_i& a, const pair_i& b) { return a.value < b.value; }
    static bool bModeBordersCompareF(const pair_f& a, const pair_f& b) { return a.score < b.score; }
    static void bModeBordersMaxMinMean(const std::vector<uchar>& profile, int& max, int& min, int& mean);

    // Edge polarity a refinement keeps: the near wall's lumen edge is bright above and dark below,
    // the far wall's the reverse. Any counts contrast of either direction.
    enum EdgePolarity { AnyEdge = 0, BrightAbove = 1, DarkAbove = -1 };
    static void computeBaricenter(const quint32* pixels, unsigned stride, cv::Point centre,
                                  const std::vector<float>& meanMask, const std::vector<float>& weightMask,
                                  unsigned short size, cv::Point2f& shift, EdgePolarity polarity = AnyEdge);
    void initBaricenterMasks();
    static void initGaussian(std::vector<float>& mask, unsigned size, float sigma);
    static void equispaceRow(std::vector<cv::Point>& points, unsigned count, cv::Point2f from, cv::Point2f to);

    static bool isValidRoi(const ROI_int& roi, const ImageARGB& image);

    AlgoDiameterError diameterAlgoClear();
    // A region from the ROI item; no value stands for a missing item.
    AlgoDiameterError setDiameterAlgoROI(const std::optional<RoiGeometry>& roi);
    // Accepts 3 ... 100 px/mm (then rebuilds the masks and restarts tracking); anything else unsets
    // the calibration and returns false.
    bool setDiameterCalibration(float calib);

    // Tracker state. Public so that the owner and the tests can inspect it.
    ROI_int diameterRoi;
    float diameterCalibration = 0.f;
    std::vector<float> maskMeanLarge, maskWeightLarge;
    std::vector<float> maskMeanSmall, maskWeightSmall;
    int kernelSizeLarge = fmd::defaultKernelSizeLarge;
    int kernelSizeSmall = fmd::defaultKernelSizeSmall;
    std::vector<float> diameterBuffer;
    std::vector<float> farY1Buffer, farY2Buffer;
    bool initBordersPending = true;
    bool autoRoiPending = false;
    // Frames of this run since its walls were last measured (0: on the last frame); -1 before
    // any, or once the run lost its lines.
    int missedFrames = -1;
    FMDLine nearLine;
    FMDLine farLine;
    FMDDiameterResults diameterRecord;

    // Why the last frame was measured or not, with the numbers the checks judged: for the tools
    // that tell a refused frame's cause.
    enum class Refusal {
        None,            // measured
        Setup,           // region, calibration or image not measurable
        SearchNoEcho,    // the border search saw no echo
        SearchNoWalls,   // its pairs stand out of their lumen as walls in too few columns
        LinesLost,       // lines no column of the image can refine
        NoEchoAtLines,   // no echo about the lines
        WallsOutside,    // the refined walls lie outside the region
        TooFewColumns,   // too few of the 20 columns show walls about the lines
        SlopesApart,     // the two lines run in directions too far apart
        CutsWall,        // the region's top or bottom edge runs through a wall
    };
    struct FrameChecks
    {
        Refusal refusal = Refusal::None;
        bool searched = false;       // lines from a border search on this frame
        bool allPairs = false;       // its lines fitted to every column's pair
        int searchPairs = 0;         // columns of that search with a wall pair
        int searchWallColumns = 0;   // of them, pairs standing out of their lumen
        int wallColumns = -1;        // columns showing walls about the refined lines
        int columnsNeeded = 0;
        float slopeDifference = 0.f;
        bool cutTop = false, cutBottom = false;
        float diameterMm = 0.f;      // what the refined lines give (0: not refined)
    };
    FrameChecks lastChecks;

private:
    // One frame; `measuredLately` when the carried lines measured walls within the short gap.
    AlgoDiameterError measureFrame(const ImageARGB& image, FMDDiameterResults& results, bool measuredLately);
    // Refines, checks and measures the walls about the start lines `nearLine` and `farLine` in the
    // visible part of the region; moves the lines on for the next frame when it measures them.
    AlgoDiameterError measureFromLines(const ImageARGB& image, const ROI_int& visible, int guard, bool carriedOver,
                                       bool measuredLately, FMDDiameterResults& results);
    struct WallFit
    {
        std::vector<cv::Point2f> points; // refined points of the last pass
        float m = 0.f;
        float b = 0.f;
        float y1 = 0.f;
        float y2 = 0.f;
    };
    void refineWall(const ImageARGB& image, const FMDLine& line, int guard, EdgePolarity polarity, WallFit& fit) const;
    bool masksReady() const;
};
