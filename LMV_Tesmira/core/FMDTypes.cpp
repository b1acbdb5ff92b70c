/*
 * Puts result codes into words, lays pixel views over OpenCV matrices and raw frame memory, and
 * converts regions to and from QRect. The views own nothing, so the caller must keep the buffer
 * alive as long as a view is in use. Unusable input gives a default view, whose isNull() is true,
 * instead of an error.
 */
#include "FMDTypes.h"

// The code is a plain int, so values outside the enum can arrive; they fall past the switch, and
// 42 gives "unknown error 42".
QString algoDiameterErrorText(int code)
{
    switch (code) {
    case DiameterSuccess: return QStringLiteral("success");
    case DiameterNoRoi: return QStringLiteral("no ROI");
    case DiameterRoiTooSmall: return QStringLiteral("ROI too small");
    case DiameterRoiTooLarge: return QStringLiteral("ROI too large");
    case DiameterCalibrationNotSet: return QStringLiteral("calibration not set");
    case DiameterCalibrationTooHigh: return QStringLiteral("calibration above 100 px/mm");
    case DiameterCalibrationTooLow: return QStringLiteral("calibration below 3 px/mm");
    case DiameterNoWalls: return QStringLiteral("no walls inside the image");
    case DiameterNoContrast: return QStringLiteral("no wall edges in the ROI");
    case DiameterTooFewRows: return QStringLiteral("ROI too thin for two walls and a lumen");
    case DiameterRoiOutsideImage: return QStringLiteral("ROI across the image's side edge");
    case DiameterRoiCutsWall: return QStringLiteral("ROI edge through a wall");
    }
    return QStringLiteral("unknown error %1").arg(code);
}

QString algoDopplerErrorText(int code)
{
    switch (code) {
    case DopplerSuccess: return QStringLiteral("success");
    case DopplerRoiTooSmall: return QStringLiteral("ROI too small");
    case DopplerRoiTooLarge: return QStringLiteral("ROI too large");
    case DopplerZeroLineOutside: return QStringLiteral("zero line outside the ROI");
    case DopplerNoSpectrum: return QStringLiteral("no spectrum in the ROI");
    }
    return QStringLiteral("unknown error %1").arg(code);
}

ImageARGB cvMatToImageARGB(const cv::Mat& mat)
{
    ImageARGB image;
    // Only 8-bit four-channel matrices hold 32-bit pixel words; anything else stays a null view.
    if (mat.empty() || mat.type() != CV_8UC4 || mat.dims != 2 || mat.step[0] % 4 != 0)
        return image;
    image.pixels = reinterpret_cast<const quint32*>(mat.data);
    // A 100-column cut-out of a 640-column matrix has a step of 2560 bytes: the stride becomes 640
    // and the width 100, so rows advance through the whole buffer.
    image.stride = int(mat.step[0] / 4);
    image.height = mat.rows;
    image.width = mat.cols;
    return image;
}

// No separate width is passed, so padding at a line's end counts as readable columns: 2560 bytes
// give 640 for both stride and width. Fewer than 4 bytes hold no whole pixel and give a null view.
ImageARGB imageFromBits(const uchar* bits, int bytesPerLine, int height)
{
    ImageARGB image;
    if (!bits || bytesPerLine < 4 || height <= 0)
        return image;
    image.pixels = reinterpret_cast<const quint32*>(bits);
    image.stride = bytesPerLine / 4;
    image.height = height;
    image.width = image.stride;
    return image;
}

// Built from position and size, so roiFromRect returns the same four numbers; QRect's own right()
// is x + width - 1.
QRect rectFromRoi(const ROI_int& roi)
{
    return QRect(roi.x, roi.y, roi.width, roi.height);
}

void rectFromRoi(const ROI_int& roi, QRect& rect)
{
    rect = rectFromRoi(roi);
}

ROI_int roiFromRect(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

void roiFromRect(const QRect& rect, ROI_int& roi)
{
    roi = roiFromRect(rect);
}
