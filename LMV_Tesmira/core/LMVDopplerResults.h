#pragma once

#include "FMDTypes.h"

#include <mutex>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

// The Doppler values last published, for QML.
class LMVDopplerResults : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList contourPos READ contourPos CONSTANT)
    Q_PROPERTY(QVariantList contourNeg READ contourNeg CONSTANT)
    Q_PROPERTY(float meanVelPos READ meanVelPos CONSTANT)
    Q_PROPERTY(float meanVelNeg READ meanVelNeg CONSTANT)
    Q_PROPERTY(QVariantList zeroLine READ zeroLine CONSTANT)

public:
    explicit LMVDopplerResults(QObject* parent = nullptr);

    QVariantList contourPos() const { std::lock_guard<std::mutex> lock(m_lock); return m_contourPos; }
    QVariantList contourNeg() const { std::lock_guard<std::mutex> lock(m_lock); return m_contourNeg; }
    float meanVelPos() const { std::lock_guard<std::mutex> lock(m_lock); return m_meanVelPos; }
    float meanVelNeg() const { std::lock_guard<std::mutex> lock(m_lock); return m_meanVelNeg; }
    QVariantList zeroLine() const { std::lock_guard<std::mutex> lock(m_lock); return m_zeroLine; }

    // Empty lists, null velocities.
    void clear();
    void setResults(const std::vector<cv::Point>& contourPos, const std::vector<cv::Point>& contourNeg,
                    float meanVelPos, float meanVelNeg, const QPointF& zeroLineLeft, const QPointF& zeroLineRight);
    // The map sent with dopplerReady (without its "timestamp").
    QVariantMap toVariantMap() const;

private:
    // Written on the frame thread, read by QML on the GUI thread.
    mutable std::mutex m_lock;
    QVariantList m_contourPos;
    QVariantList m_contourNeg;
    float m_meanVelPos = kNullFloat;
    float m_meanVelNeg = kNullFloat;
    QVariantList m_zeroLine;
};
