#pragma once

#include "FMDConstants.h"
#include "FMDTypes.h"

#include <QPointF>
#include <vector>

// The colour of the spectrum in the scanner's map: its chroma (colour less grey) per unit of
// brightness, as a unit `direction` in (red, green, blue) and a `strength`; strength 0 for grey.
struct SpectrumTint
{
    float direction[3] = {0.f, 0.f, 0.f};
    float strength = 0.f;
};

// Doppler spectrum: finds the zero line in the Doppler ROI, traces the velocity envelope above and
// below it and turns the traced heights into mean velocities. Not thread-safe: its owner
// serialises the calls.
class FMDDopplerTracker
{
public:
    FMDDopplerTracker();

    AlgoDopplerError computeDoppler(const ImageARGB& image, std::vector<cv::Point>& contourPos,
                                    std::vector<cv::Point>& contourNeg, float& meanVelPos, float& meanVelNeg);
    AlgoDopplerError dopplerZeroLineFind(const ImageARGB& image, const ROI_int& roi);
    AlgoDopplerError setDopplerAlgoROI(const ROI_int& roi);
    AlgoDopplerError dopplerBufferClear();
    AlgoDopplerError dopplerAlgoClear();

    // Score of each ROI row for the zero-line search (0 for rows outside the image).
    std::vector<int> rowScores(const ImageARGB& image, const ROI_int& roi) const;
    // Accepts 30 ... 500 px/s and 0.1 ... 5 px per cm/s (then empties the buffers); anything else
    // unsets the calibration and returns false.
    bool setDopplerCalibration(QPointF calib);
    bool calibrationSet() const { return dopplerCalibration.x() > 0.0 && dopplerCalibration.y() > 0.0; }
    // Clamps to 1 ... 100; returns true when the threshold changed (the buffers are then emptied).
    bool setDopplerThreshold(int t);
    void zeroLineMoveUp();
    void zeroLineMoveDown();
    // The zero line lies on a row of the traced region.
    bool zeroLineInsideRoi() const;

    // Doppler state. Public so that the owner and the tests can inspect it.
    ROI_int dopplerRoiRect;
    ROI_int dopplerAlgoRoi;
    QPointF dopplerCalibration{0.0, 0.0};
    float zeroLineRow = -1.f;
    std::vector<float> posVelocityBuffer;
    std::vector<float> negVelocityBuffer;
    std::vector<int> m_topHit, m_bottomHit; // per-frame scan buffers
    // A patch of colour off the spectrum's, followed once a frame: its extent, and whether it is
    // a mark (thin one way at least).
    struct MarkBlob
    {
        int x0, y0, x1, y1;
        bool mark;
    };
    // Per-frame buffers of the mark check.
    struct MarkScratch
    {
        std::vector<MarkBlob> blobs;
        std::vector<unsigned char> visited;
        std::vector<int> stack;
    };
    std::vector<float> m_tintSamples[3];
    MarkScratch m_marks;
    int dopplerThreshold = fmd::dopplerThresholdDefault;
    bool enableDoppler = false;
};
