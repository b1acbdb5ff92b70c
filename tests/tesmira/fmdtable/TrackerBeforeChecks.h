#pragma once

#include "FMDConstants.h"
#include "FMDTypes.h"

#include <optional>
#include <vector>

// A frozen copy of the FMD diameter tracker as it was before any wall check (every frame of a run
// measured from the lines of the frame before, whatever the image shows), kept as the reference of
// the double-line wall table: a frame it measures right is a frame whose walls are plain.
class TrackerBeforeChecks
{
public:
    TrackerBeforeChecks();

    // Measures one frame; writes `results` and updates buffers and lines only on success.
    AlgoDiameterError computeDiameter(const ImageARGB& image, FMDDiameterResults& results);

    // What the initial border search saw of the region, to tell walls from a region with nothing
    // to measure.
    struct BorderSearchStats
    {
        int brightest = 0;   // brightest grey level of the sampled columns
        int wallColumns = 0; // columns whose wall pair stands out of its lumen as walls do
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
    FMDLine nearLine;
    FMDLine farLine;
    FMDDiameterResults diameterRecord;

private:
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
