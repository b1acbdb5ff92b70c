#pragma once

#include "FMDTypes.h"

#include <mutex>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVariantMap>

// The diameter values last published, for QML.
class LMVDiameterResults : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList contour1 READ contour1 CONSTANT)
    Q_PROPERTY(QVariantList contour2 READ contour2 CONSTANT)
    Q_PROPERTY(float meanDiameter READ meanDiameter CONSTANT)
    Q_PROPERTY(float currDiameter READ currDiameter CONSTANT)
    Q_PROPERTY(QPointF fwCentral READ fwCentral CONSTANT)
    Q_PROPERTY(QPointF nwCentral READ nwCentral CONSTANT)

public:
    explicit LMVDiameterResults(QObject* parent = nullptr);

    QVariantList contour1() const { std::lock_guard<std::mutex> lock(m_lock); return m_contour1; }
    QVariantList contour2() const { std::lock_guard<std::mutex> lock(m_lock); return m_contour2; }
    float meanDiameter() const { std::lock_guard<std::mutex> lock(m_lock); return m_meanDiameter; }
    float currDiameter() const { std::lock_guard<std::mutex> lock(m_lock); return m_currDiameter; }
    QPointF fwCentral() const { std::lock_guard<std::mutex> lock(m_lock); return m_fwCentral; }
    QPointF nwCentral() const { std::lock_guard<std::mutex> lock(m_lock); return m_nwCentral; }

    // Empty contours, points (0, 0), null diameters.
    void clear();
    void setResults(const FMDDiameterResults& record);
    // The map sent with diameterReady (without its "timestamp").
    QVariantMap toVariantMap() const;

private:
    // Written on the frame thread, read by QML on the GUI thread.
    mutable std::mutex m_lock;
    QVariantList m_contour1;
    QVariantList m_contour2;
    float m_meanDiameter = kNullFloat;
    float m_currDiameter = kNullFloat;
    QPointF m_fwCentral;
    QPointF m_nwCentral;
};
