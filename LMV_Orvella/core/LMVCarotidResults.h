#pragma once

// The results of the last carotid measurement, for the screens: readable as properties and as
// the map that the plug-in publishes with each frame. Written by the measuring thread and read
// by QML on the GUI thread, so every access goes through one small lock.

#include "CarotidDistension.h"
#include "OrvellaTypes.h"

#include <mutex>
#include <vector>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVariantMap>

class LMVCarotidResults : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isValidFrame READ isValidFrame CONSTANT)
    Q_PROPERTY(QVariantList contourLI READ contourLI CONSTANT)
    Q_PROPERTY(QVariantList contourMA READ contourMA CONSTANT)
    Q_PROPERTY(QPointF fwCentral READ fwCentral CONSTANT)
    Q_PROPERTY(QPointF nwCentral READ nwCentral CONSTANT)
    Q_PROPERTY(float diameter READ diameter CONSTANT)
    Q_PROPERTY(float imt READ imt CONSTANT)
    Q_PROPERTY(float imtMax READ imtMax CONSTANT)
    Q_PROPERTY(float imtMin READ imtMin CONSTANT)
    Q_PROPERTY(float imtStd READ imtStd CONSTANT)
    Q_PROPERTY(double angle READ angle CONSTANT)
    Q_PROPERTY(bool distensibilityAvailable READ distensibilityAvailable CONSTANT)
    Q_PROPERTY(double timeLocalMin READ timeLocalMin CONSTANT)
    Q_PROPERTY(double localMin READ localMin CONSTANT)
    Q_PROPERTY(double timeLocalMax READ timeLocalMax CONSTANT)
    Q_PROPERTY(double localMax READ localMax CONSTANT)

public:
    explicit LMVCarotidResults(QObject* parent = nullptr);

    // Empty contours, null millimetre values, centres at (0, 0), no distension pair; the angle,
    // the frame validity and the last distension values stay.
    void clear();
    void setValidFrame(bool valid);
    // From one measurement and the distension state of the same frame.
    void fill(const CAR_ProcessedResults& results, const DistensionPeak& peak);
    // The sixteen properties by name.
    QVariantMap toVariantMap() const;

    bool isValidFrame() const;
    QVariantList contourLI() const;
    QVariantList contourMA() const;
    QPointF fwCentral() const;
    QPointF nwCentral() const;
    float diameter() const;
    float imt() const;
    float imtMax() const;
    float imtMin() const;
    float imtStd() const;
    double angle() const;
    bool distensibilityAvailable() const;
    double timeLocalMin() const;
    double localMin() const;
    double timeLocalMax() const;
    double localMax() const;

private:
    mutable std::mutex m_mutex;
    bool m_isValidFrame = false;
    // Plain values: every list handed out is built fresh, so no implicitly shared data crosses
    // from the measuring thread to a reader.
    std::vector<QPointF> m_contourLI;
    std::vector<QPointF> m_contourMA;
    QPointF m_fwCentral;
    QPointF m_nwCentral;
    float m_diameter = OrvellaNull;
    float m_imt = OrvellaNull;
    float m_imtMax = OrvellaNull;
    float m_imtMin = OrvellaNull;
    float m_imtStd = OrvellaNull;
    double m_angle = 0.0;
    bool m_distensibilityAvailable = false;
    double m_timeLocalMin = 0.0;
    double m_localMin = 0.0;
    double m_timeLocalMax = 0.0;
    double m_localMax = 0.0;
};

Q_DECLARE_METATYPE(LMVCarotidResults*)
