#pragma once

#include "GraphicalElement.h"

#include <QImage>
#include <QPointF>
#include <QVector2D>
#include <vector>

// The result of one plaque computation: the diameter lines measured along the centre line, drawn
// on the canvas as the element "results", and the stenosis and normalisation values. A snapshot:
// never recomputed.
class LMV_COMMON_EXPORT ResultsView : public GraphicalElement
{
    Q_OBJECT

public:
    // One sampling line across the vessel: S + t*n meets border 0 at t0 and border 1 at t1, the
    // two lumen contours at d0 and d1 (arc positions a0 and a1 along them).
    struct DiameterLine {
        QPointF point;
        QVector2D normal;
        double t0 = 0.0, t1 = 0.0;
        double d0 = 0.0, d1 = 0.0;
        double a0 = 0.0, a1 = 0.0;
    };

    explicit ResultsView(QQuickItem *parent = nullptr);

    Q_INVOKABLE double getDiameterMin() const;
    Q_INVOKABLE double getDiameterMax() const;
    Q_INVOKABLE double getStenosi() const { return m_stenosis; }
    Q_INVOKABLE double getStenosiCirc() const { return m_areaStenosis; }
    Q_INVOKABLE void setStenosi(double val) { m_stenosis = val; }
    Q_INVOKABLE void setStenosiCirc(double val) { m_areaStenosis = val; }
    Q_INVOKABLE int getBlackValue() const { return m_blackValue; }
    Q_INVOKABLE int getWhiteValue() const { return m_whiteValue; }
    Q_INVOKABLE void setBlackValue(int val) { m_blackValue = val; }
    Q_INVOKABLE void setWhiteValue(int val) { m_whiteValue = val; }
    Q_INVOKABLE QImage getImage() const { return m_image; }

    void addDiameterLine(const DiameterLine &line) { m_lines.push_back(line); }
    const std::vector<DiameterLine> &diameterLines() const { return m_lines; }
    int minIndex() const { return m_minIndex; }
    void setMinIndex(int i) { m_minIndex = i; }
    int maxIndex() const { return m_maxIndex; }
    void setMaxIndex(int i) { m_maxIndex = i; }
    double calibration() const { return m_calibration; }
    void setCalibration(double c) { m_calibration = c; }
    void setInfoText(const QString &text) { m_infoText = text; }
    // Lumen |d0 - d1| and vessel |t0| + |t1| of a record in pixels; -1 for no such record.
    double lumenDiameterAt(int i) const;
    double vesselDiameterAt(int i) const;

    int elementType() const override { return Results; }
    void debugPrint() override {}
    QString getInfos() override;
    double computePerimeter() override { return 0.0; }
    bool isNear(const QPoint &) override { return false; }

    void paint(QPainter *painter) override;

private:
    bool isRecord(int i) const { return i >= 0 && size_t(i) < m_lines.size(); }

    QImage m_image;
    int m_minIndex = -1;
    int m_maxIndex = -1;
    std::vector<DiameterLine> m_lines;
    QString m_infoText;
    double m_stenosis = -1.0;
    double m_areaStenosis = -1.0;
    int m_blackValue = -1;
    int m_whiteValue = -1;
    double m_calibration = 1.0;
};
