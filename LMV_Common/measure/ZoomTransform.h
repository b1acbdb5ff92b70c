#pragma once

#include "lmvglobal.h"

#include <QPointF>
#include <QRectF>

// Which part of a source image an item shows, letter-boxed and zoomed about a centre.
class LMV_COMMON_EXPORT ZoomTransform
{
public:
    QPointF center;          // source pixel shown at the middle of the item
    double zoomFactor = 1.0; // over the letter-boxed fit
    double scaleFactor = 1.0; // item pixels per source pixel at zoom 1 (the owner's fit scale)

    // The source rectangle to draw; left/right/top/bottom receive the blank margins in item
    // pixels. Empty sizes give an empty rectangle and no margins.
    QRectF visibleSourceRect(double itemWidth, double itemHeight, double imageWidth,
                             double imageHeight, double &left, double &right, double &top,
                             double &bottom) const;
};

// Largest size of the source's aspect ratio that fits in the box; 0 x 0 for an empty source.
LMV_COMMON_EXPORT void fitSizeKeepingAspect(int srcWidth, int srcHeight, int boxWidth,
                                            int boxHeight, int &outWidth, int &outHeight);
