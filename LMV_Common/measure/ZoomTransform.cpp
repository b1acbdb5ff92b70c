/*
 * Computes which part of a source image fills an item at a given zoom and centre, with the blank
 * margins around it, and the largest size of given proportions that fits a box.
 */
#include "ZoomTransform.h"

QRectF ZoomTransform::visibleSourceRect(double itemWidth, double itemHeight, double imageWidth,
                                        double imageHeight, double &left, double &right,
                                        double &top, double &bottom) const
{
    left = right = top = bottom = 0.0;
    if (!(itemWidth > 0.0 && itemHeight > 0.0 && imageWidth > 0.0 && imageHeight > 0.0
          && zoomFactor > 0.0))
        return QRectF();

    const double rx = imageWidth / itemWidth;
    const double ry = imageHeight / itemHeight;
    double w, h;
    // The rectangle takes the item's proportions, so it overshoots the image on the letter-boxed
    // axis. A 1920 x 1080 image in a 960 x 960 item has rx 2 and ry 1.125, so h becomes 1920.
    if (rx >= ry) {
        w = imageWidth;
        h = (rx / ry) * imageHeight;
    } else {
        w = (ry / rx) * imageWidth;
        h = imageHeight;
    }
    w /= zoomFactor;
    h /= zoomFactor;
    QRectF rect(center.x() - w / 2.0, center.y() - h / 2.0, w, h);

    if (rect.left() < 0.0) {
        left = -rect.left();
        rect.setLeft(0.0);
    }
    if (rect.top() < 0.0) {
        top = -rect.top();
        rect.setTop(0.0);
    }
    if (rect.right() > imageWidth) {
        right = rect.right() - imageWidth;
        rect.setRight(imageWidth);
    }
    if (rect.bottom() > imageHeight) {
        bottom = rect.bottom() - imageHeight;
        rect.setBottom(imageHeight);
    }
    // Centred at y 540, that rectangle overshoots by 420 above and below; with scaleFactor 0.5
    // each margin is 210 item pixels.
    const double toItem = zoomFactor * scaleFactor;
    left *= toItem;
    right *= toItem;
    top *= toItem;
    bottom *= toItem;
    return rect;
}

void fitSizeKeepingAspect(int srcWidth, int srcHeight, int boxWidth, int boxHeight, int &outWidth,
                          int &outHeight)
{
    outWidth = 0;
    outHeight = 0;
    if (srcWidth <= 0 || srcHeight <= 0)
        return;
    const float aspect = float(srcWidth) / float(srcHeight);
    // The axis with the smaller scale limits the size: 720 x 576 in a 640 x 360 box gives 450 x
    // 360.
    if (float(boxWidth) / float(srcWidth) > float(boxHeight) / float(srcHeight)) {
        outHeight = boxHeight;
        outWidth = int(aspect * float(boxHeight));
    } else {
        outWidth = boxWidth;
        outHeight = int(float(boxWidth) / aspect);
    }
}
