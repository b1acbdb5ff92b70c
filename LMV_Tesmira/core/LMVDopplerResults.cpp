/*
 * Keeps the last Doppler contours, mean velocities and zero line behind a mutex, as Qt types for
 * QML. clear and setResults change the whole set under one lock and toVariantMap copies it under
 * the same lock, so a map does not mix two updates.
 */
#include "LMVDopplerResults.h"

namespace {
// The order of the points is kept, since readers draw the contour from the list alone.
QVariantList toList(const std::vector<cv::Point>& points)
{
    QVariantList list;
    list.reserve(int(points.size()));
    for (const cv::Point& p : points)
        list.append(QPointF(p.x, p.y));
    return list;
}
} // namespace

LMVDopplerResults::LMVDopplerResults(QObject* parent)
    : QObject(parent)
{
}

void LMVDopplerResults::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_contourPos.clear();
    m_contourNeg.clear();
    m_zeroLine.clear();
    m_meanVelPos = kNullFloat;
    m_meanVelNeg = kNullFloat;
}

void LMVDopplerResults::setResults(const std::vector<cv::Point>& contourPos, const std::vector<cv::Point>& contourNeg,
                                   float meanVelPos, float meanVelNeg, const QPointF& zeroLineLeft,
                                   const QPointF& zeroLineRight)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_contourPos = toList(contourPos);
    m_contourNeg = toList(contourNeg);
    m_meanVelPos = meanVelPos;
    m_meanVelNeg = meanVelNeg;
    // Two points, left end first; after clear() the list is empty, so a reader must check its
    // length before indexing.
    m_zeroLine = QVariantList{zeroLineLeft, zeroLineRight};
}

QVariantMap LMVDopplerResults::toVariantMap() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    QVariantMap map;
    map.insert(QStringLiteral("contourPos"), m_contourPos);
    map.insert(QStringLiteral("contourNeg"), m_contourNeg);
    map.insert(QStringLiteral("meanVelPos"), m_meanVelPos);
    map.insert(QStringLiteral("meanVelNeg"), m_meanVelNeg);
    map.insert(QStringLiteral("zeroLine"), m_zeroLine);
    return map;
}
