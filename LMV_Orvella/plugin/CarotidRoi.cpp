/*
 * Copies an ROI item's geometry into a plain value and decides from that copy which centres and
 * rotations keep the rotated rectangle inside the item's area, so a thread that may not touch the
 * item can still plan moves.
 */
#include "CarotidRoi.h"

#include "AbstractROI.h"

#include <cmath>

CarotidRoiState CarotidRoiState::of(const AbstractROI& item)
{
    CarotidRoiState s;
    s.centre = item.roiPosition();
    s.width = item.roiWidth();
    s.height = item.roiHeight();
    s.rotation = item.roiRotation();
    s.itemWidth = item.width();
    s.itemHeight = item.height();
    s.rotationEnabled = item.rotationEnabled();
    return s;
}

RoiValues CarotidRoiState::values() const
{
    RoiValues v;
    v.left = centre.x() - width / 2.0;
    v.top = centre.y() - height / 2.0;
    v.width = width;
    v.height = height;
    v.rotation = rotation;
    return v;
}

bool CarotidRoiState::fits(const QPointF& c, double degrees) const
{
    // The test is negated so that a NaN coordinate is refused too.
    if (!(c.x() >= 0.0 && c.y() >= 0.0 && c.x() <= itemWidth && c.y() <= itemHeight))
        return false;
    if (width < 0.001 || height < 0.001)
        return true;
    if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(degrees))
        return false;
    // Bounding box of the rotated rectangle.
    const double a = degrees * M_PI / 180.0;
    // Half extents: a 100 by 40 region turned by 90 degrees reaches 20 sideways and 50 up and
    // down. The left and top edges may touch the border, the right and bottom ones may not.
    const double ex = std::fabs(width / 2.0 * std::cos(a)) + std::fabs(height / 2.0 * std::sin(a));
    const double ey = std::fabs(width / 2.0 * std::sin(a)) + std::fabs(height / 2.0 * std::cos(a));
    return c.x() - ex >= 0.0 && c.y() - ey >= 0.0 && c.x() + ex < itemWidth && c.y() + ey < itemHeight;
}

bool CarotidRoiState::acceptsCentre(const QPointF& c) const
{
    return c != centre && fits(c, rotation);
}

bool CarotidRoiState::acceptsRotation(double degrees) const
{
    return rotationEnabled && degrees != rotation && std::fabs(degrees) <= 45.0 && fits(centre, degrees);
}
