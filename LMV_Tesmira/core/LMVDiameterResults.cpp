/*
 * Holds one diameter record at a time behind a mutex and hands it out as Qt types that QML can
 * read. setResults replaces the values in one locked step, so toVariantMap, which takes the same
 * lock, returns contours, centres and diameters that belong to a single record.
 */
#include "LMVDiameterResults.h"

namespace {
// Turns integer points into QPointF values in the same order; an empty contour gives an empty
// list.
QVariantList toList(const std::vector<cv::Point>& points)
{
    QVariantList list;
    list.reserve(int(points.size()));
    for (const cv::Point& p : points)
        list.append(QPointF(p.x, p.y));
    return list;
}
} // namespace

LMVDiameterResults::LMVDiameterResults(QObject* parent)
    : QObject(parent)
{
}

void LMVDiameterResults::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_contour1.clear();
    m_contour2.clear();
    m_meanDiameter = kNullFloat;
    m_currDiameter = kNullFloat;
    m_fwCentral = QPointF(0, 0);
    m_nwCentral = QPointF(0, 0);
}

void LMVDiameterResults::setResults(const FMDDiameterResults& record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Near goes to contour1 and nwCentral, far to contour2 and fwCentral; the two pairings must
    // stay in step.
    m_contour1 = toList(record.nearContour);
    m_contour2 = toList(record.farContour);
    m_nwCentral = QPointF(record.nearCentre.x, record.nearCentre.y);
    m_fwCentral = QPointF(record.farCentre.x, record.farCentre.y);
    m_currDiameter = record.diameterMm;
    m_meanDiameter = record.meanDiameterMm;
}

QVariantMap LMVDiameterResults::toVariantMap() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    QVariantMap map;
    map.insert(QStringLiteral("contour1"), m_contour1);
    map.insert(QStringLiteral("contour2"), m_contour2);
    map.insert(QStringLiteral("fwCentral"), m_fwCentral);
    map.insert(QStringLiteral("nwCentral"), m_nwCentral);
    map.insert(QStringLiteral("meanDiameter"), m_meanDiameter);
    map.insert(QStringLiteral("currDiameter"), m_currDiameter);
    return map;
}
