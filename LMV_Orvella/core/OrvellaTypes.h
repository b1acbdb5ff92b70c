#pragma once

// Value types of the carotid wall detection. Plain data only: the measuring code is shared by
// the plug-in and the tests and must not depend on QML.

#include "lmvglobal.h"

#include <opencv2/core/types.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

// The null measurement value in the single precision the measurements are made in.
constexpr float OrvellaNull = static_cast<float>(lmv::NullValue);

// A 32-bit image seen without copying. The grey level of a pixel is bits 8 to 15 of its word.
// `width` is the true width: rows may be padded, so `stride` can be larger.
struct ImageARGB {
    const uint32_t* pixels = nullptr;
    int stride = 0; // pixels per row in memory
    int height = 0;
    int width = 0;

    int grey(int column, int row) const { return (pixels[row * stride + column] >> 8) & 0xFF; }
    bool isNull() const { return !pixels || width <= 0 || height <= 0 || stride < width; }
};

struct ROI_int {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The region of interest as plain values (see RoiAdapter.h for the item side).
struct RoiValues {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double rotation = 0; // degrees
};

enum AlgoImtError {
    AlgoImtSuccess = 0,
    AlgoImtNoRoi = 1,
    AlgoImtRoiTooSmall = 2,
    AlgoImtRoiTooLarge = 3,
    AlgoImtCalibrationNotSet = 4,
    AlgoImtCalibrationTooLow = 5,
    AlgoImtCalibrationTooHigh = 6,
    // The region's bottom edge runs through the far wall: it is found on the border. (A near
    // wall on the top border costs the frame its diameter only: see lastNearWall.)
    AlgoImtRoiCutsWall = 7,
    // Both walls found, but most of what lies beyond one of them is darker than nearly all of the
    // space between them; or the far wall found alone, with tissue in front of it: that space is
    // no lumen, the region holds no vessel.
    AlgoImtNoLumen = 8
};

enum AlgoWallError {
    AlgoWallFound = 0,
    AlgoWallOnlyMA = 1,
    AlgoWallNotFound = 2,
    AlgoWallOutOfRange = 3,
    // The wall lies on the half-region's outer border: the region cuts it.
    AlgoWallOnBorder = 4
};

struct IMTWallParams {
    float gradientThreshold = 0.f;
    float firstEdgeRatio = 0.f;
    float secondEdgeRatio = 0.f;
    float bandWidth = 1.f;
    float maxLineAngle = 5.f;
    int scanStep = 1;
    bool trimOutliers = true;
    bool readdPoints = true;
    bool requireRisingEdge = true;
    bool checkAgainstFarWall = false;
    bool checkMinimumImt = false;
    int fitDistanceType = 1; // cv::DIST_L1
    int kernelHalf = 0;
    int kernelSize = 1;
    std::vector<float> meanKernel;
    std::vector<float> momentKernel;
    float trimBand = 0.f;
    float readdBandLI = 0.f;
    float readdBandMA = 0.f;
    ROI_int roi;
};

struct IMTOutParams {
    float imt = OrvellaNull;
    std::vector<cv::Point> pointsLI;
    std::vector<cv::Point> pointsMA;
    float lineLIIntercept = NAN;
    float lineLISlope = NAN;
    float lineMAIntercept = NAN;
    float lineMASlope = NAN;
    float imtMin = OrvellaNull;
    float imtMax = OrvellaNull;
    float imtStd = OrvellaNull;
};

struct CAR_ProcessedResults {
    std::vector<cv::Point> contourLI;
    std::vector<cv::Point> contourMA;
    float diameter = OrvellaNull;
    float imt = OrvellaNull;
    float imtMax = OrvellaNull;
    float imtMin = OrvellaNull;
    float imtStd = OrvellaNull;
    double angle = NAN;
    cv::Point2f nwCentral{NAN, NAN};
    cv::Point2f fwCentral{NAN, NAN};

    void clear()
    {
        contourLI.clear();
        contourMA.clear();
        diameter = imt = imtMax = imtMin = imtStd = OrvellaNull;
        angle = NAN;
        nwCentral = cv::Point2f(NAN, NAN);
        fwCentral = cv::Point2f(NAN, NAN);
    }
};
