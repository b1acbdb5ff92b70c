/*
 * Holds the latest measurement behind one mutex and hands out copies of it. fill() converts the
 * integer contour points to QPointF as it stores a result; the readers turn them into fresh
 * QVariantLists. The mutex is not recursive, so code that holds it must use the members directly
 * and never call a locking method of this class. Two getters called in turn may see different
 * measurements; toVariantMap() takes a single lock and returns one consistent set.
 */
#include "LMVCarotidResults.h"

#include <mutex>

#include <cmath>

namespace {
std::vector<QPointF> pointList(const std::vector<cv::Point>& points)
{
    std::vector<QPointF> list;
    list.reserve(points.size());
    for (const cv::Point& p : points)
        list.emplace_back(p.x, p.y);
    return list;
}

QVariantList variantList(const std::vector<QPointF>& points)
{
    QVariantList list;
    list.reserve(int(points.size()));
    for (const QPointF& p : points)
        list.append(p);
    return list;
}
} // namespace

LMVCarotidResults::LMVCarotidResults(QObject* parent)
    : QObject(parent)
{
    clear();
}

void LMVCarotidResults::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_contourLI.clear();
    m_contourMA.clear();
    m_diameter = m_imt = m_imtMax = m_imtMin = m_imtStd = OrvellaNull;
    m_fwCentral = m_nwCentral = QPointF(0.0, 0.0);
    m_distensibilityAvailable = false;
}

// Changes the flag alone: after setValidFrame(false) the contours and values of the last fill()
// can still be read, so readers must check the flag first.
void LMVCarotidResults::setValidFrame(bool valid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_isValidFrame = valid;
}

// The lock spans the whole update, so no reader sees new contours beside an old diameter.
void LMVCarotidResults::fill(const CAR_ProcessedResults& r, const DistensionPeak& peak)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_isValidFrame = true;
    m_contourLI = pointList(r.contourLI);
    m_contourMA = pointList(r.contourMA);
    // The centres are kept as a pair: one NaN coordinate voids both. With nwCentral (120, 40) and
    // fwCentral (NaN, NaN), both are stored as (NaN, NaN), which differs from the (0, 0) that
    // clear() leaves.
    if (std::isnan(r.nwCentral.x) || std::isnan(r.nwCentral.y) || std::isnan(r.fwCentral.x)
        || std::isnan(r.fwCentral.y)) {
        m_nwCentral = m_fwCentral = QPointF(NAN, NAN);
    } else {
        m_nwCentral = QPointF(r.nwCentral.x, r.nwCentral.y);
        m_fwCentral = QPointF(r.fwCentral.x, r.fwCentral.y);
    }
    m_diameter = r.diameter;
    m_imt = r.imt;
    m_imtMax = r.imtMax;
    m_imtMin = r.imtMin;
    m_imtStd = r.imtStd;
    m_angle = r.angle;
    m_distensibilityAvailable = peak.available;
    // Without a peak the four values keep their previous contents: a localMax of 7.5 still reads
    // 7.5 while distensibilityAvailable is false.
    if (peak.available) {
        m_timeLocalMin = peak.timeLocalMin;
        m_localMin = peak.localMin;
        m_timeLocalMax = peak.timeLocalMax;
        m_localMax = peak.localMax;
    }
}

QVariantMap LMVCarotidResults::toVariantMap() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {{QStringLiteral("isValidFrame"), m_isValidFrame},
            {QStringLiteral("contourLI"), variantList(m_contourLI)},
            {QStringLiteral("contourMA"), variantList(m_contourMA)},
            {QStringLiteral("fwCentral"), m_fwCentral},
            {QStringLiteral("nwCentral"), m_nwCentral},
            {QStringLiteral("diameter"), m_diameter},
            {QStringLiteral("imt"), m_imt},
            {QStringLiteral("imtMax"), m_imtMax},
            {QStringLiteral("imtMin"), m_imtMin},
            {QStringLiteral("imtStd"), m_imtStd},
            {QStringLiteral("angle"), m_angle},
            {QStringLiteral("distensibilityAvailable"), m_distensibilityAvailable},
            {QStringLiteral("timeLocalMin"), m_timeLocalMin},
            {QStringLiteral("localMin"), m_localMin},
            {QStringLiteral("timeLocalMax"), m_timeLocalMax},
            {QStringLiteral("localMax"), m_localMax}};
}

// The third argument is an expression, evaluated while the lock is held: the returned copy or list
// is complete before the guard releases the mutex.
#define LMV_RESULT_GETTER(type, name, member)                                                      \
    type LMVCarotidResults::name() const                                                           \
    {                                                                                              \
        std::lock_guard<std::mutex> lock(m_mutex);                                                               \
        return member;                                                                             \
    }

LMV_RESULT_GETTER(bool, isValidFrame, m_isValidFrame)
LMV_RESULT_GETTER(QVariantList, contourLI, variantList(m_contourLI))
LMV_RESULT_GETTER(QVariantList, contourMA, variantList(m_contourMA))
LMV_RESULT_GETTER(QPointF, fwCentral, m_fwCentral)
LMV_RESULT_GETTER(QPointF, nwCentral, m_nwCentral)
LMV_RESULT_GETTER(float, diameter, m_diameter)
LMV_RESULT_GETTER(float, imt, m_imt)
LMV_RESULT_GETTER(float, imtMax, m_imtMax)
LMV_RESULT_GETTER(float, imtMin, m_imtMin)
LMV_RESULT_GETTER(float, imtStd, m_imtStd)
LMV_RESULT_GETTER(double, angle, m_angle)
LMV_RESULT_GETTER(bool, distensibilityAvailable, m_distensibilityAvailable)
LMV_RESULT_GETTER(double, timeLocalMin, m_timeLocalMin)
LMV_RESULT_GETTER(double, localMin, m_localMin)
LMV_RESULT_GETTER(double, timeLocalMax, m_timeLocalMax)
LMV_RESULT_GETTER(double, localMax, m_localMax)

#undef LMV_RESULT_GETTER
