#pragma once

// What a real clip does to a phantom's frames on its way to the tracker: the overlays of a duplex
// screen drawn into the B-mode image (the Doppler cursor line, the two gate marks, the colour box's
// outline; they stay where they are while the vessel moves) and lossy compression as clips carry it
// (baseline JPEG with 4:2:0 chroma as in lossy DICOM and MJPEG; H.264 through libx264; MPEG-4
// through the project's encoder), decoded and converted to 32-bit words as the player layer does.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace reallook {

struct Duplex {
    bool cursor = false;
    double cursorDeg = 0.0;   // steering, from vertical (+-20)
    int cursorWidth = 1;      // pixels
    bool dotted = false;
    bool gates = false;       // two short bars across the cursor inside the lumen
    double gateSpan = 0.6;    // the gate's length in lumens (the bars 0.3 lumen above and below the axis)
    double cursorAt = 0.6;    // where the cursor crosses the axis, in region widths from its left edge
    bool box = false;         // the colour box's outline (yellow, 1 pixel)
};

struct Look {
    Duplex duplex;
    int jpegQuality = 0;      // 0: no JPEG
    int h264Crf = 0;          // 0: no H.264
    int mpeg4Quantizer = 0;   // 0: no MPEG-4
    std::string name() const; // "" for the plain phantom
    bool plain() const { return !duplex.cursor && !duplex.gates && !duplex.box && !compressed(); }
    bool compressed() const { return jpegQuality > 0 || h264Crf > 0 || mpeg4Quantizer > 0; }
};

// Where the overlays go, from the vessel of the clip's first frame (image pixels).
struct Place {
    double cursorX = 320;     // column where the cursor crosses the vessel's axis
    double axisRow = 240;     // the axis' row there
    double lumenPx = 40;      // lumen, LI to LI
    double boxLeft = 0, boxRight = 0, boxTop = 0, boxBottom = 0;
    double pxPerMm = 10;
};

// Draws the duplex overlays of `look` into the BGRA frame.
void drawOverlays(cv::Mat& bgra, const Duplex& duplex, const Place& place);

// The frames after compression and decoding as `look` says (the same frames when it compresses
// nothing). Empty when the codec is missing or fails.
std::vector<cv::Mat> compress(const std::vector<cv::Mat>& bgra, const Look& look, double fps);

} // namespace reallook
