#pragma once

#include "ElementSpline.h"
#include "PlaqueData.h"

#include <QPointer>
#include <opencv2/core.hpp>
#include <vector>

class CanvasManager;

// A plaque: a spline whose first and last knots lie on one of the two vessel borders (its
// reference border) and whose inner knots stay between the borders without crossing other plaques.
// Its area is enclosed by the curve and the stretch of the reference border between its ends.
// The borders are watched: a border that goes away no longer constrains the plaque.
class LMV_COMMON_EXPORT ConstrainedSpline : public ElementSpline
{
    Q_OBJECT
    Q_PROPERTY(double area MEMBER m_area)
    Q_PROPERTY(double perimeter MEMBER m_perimeter)
    Q_PROPERTY(double mean MEMBER m_mean)
    Q_PROPERTY(double stddev MEMBER m_stddev)
    Q_PROPERTY(double skewness MEMBER m_skewness)
    Q_PROPERTY(double kurtosis MEMBER m_kurtosis)
    Q_PROPERTY(double stenosi MEMBER m_stenosi)
    Q_PROPERTY(double stenosi_circ MEMBER m_stenosi_circ)
    // Why the last click while the plaque was being placed was not taken ("" when it was).
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)

public:
    explicit ConstrainedSpline(QQuickItem *parent = nullptr);
    ConstrainedSpline(GraphicalElement *border0, GraphicalElement *border1, float start, float end,
                      QQuickItem *parent);

    Q_INVOKABLE void setCanvas(CanvasManager *pCanvas);
    Q_INVOKABLE double computePerimeter() override;

    int elementType() const override { return Plaque; }
    void debugPrint() override;
    QString getInfos() override { return QString(); }
    bool isValidPosition(const QPointF &pos) override;
    virtual cv::Mat computeMask(QSize size);
    virtual void fillMask(cv::Mat &mask);

    PlaqueData plaqueData() const;
    // Positions and results only; knots and border stay.
    void setPlaqueData(const PlaqueData &data);
    bool containsPoint(const QPoint &p) const;

    // Results of the plaque computation (units there).
    void setStatistics(double area, double perimeter, double mean, double stddev, double skewness,
                       double kurtosis);
    void setStenoses(double stenosi, double stenosiCirc);
    double area() const { return m_area; }
    double perimeter() const { return m_perimeter; }
    double mean() const { return m_mean; }
    double stddev() const { return m_stddev; }
    double skewness() const { return m_skewness; }
    double kurtosis() const { return m_kurtosis; }
    double stenosi() const { return m_stenosi; }
    double stenosiCirc() const { return m_stenosi_circ; }

    // Appended by the canvas after construction, border 0 first.
    void addConstraint(GraphicalElement *border);
    // The live borders, border 0 first.
    std::vector<GraphicalElement *> constraints() const;
    ElementSpline *referenceBorder() const { return m_referenceBorder; }
    float startPosition() const { return m_startPos; }
    float endPosition() const { return m_endPos; }
    QPointF anchor() const { return m_anchor; }
    const QPolygonF &areaOutline() const { return m_areaOutline; }
    QString refusal() const { return m_refusal; }

    void paint(QPainter *painter) override;

public slots:
    void buildArea();

signals:
    void refusalChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;

private:
    // The other plaques of the canvas, in list order.
    std::vector<GraphicalElement *> otherPlaques() const;
    // Returns the squared distance from the pointer to the anchor found (the search's start value
    // when there is none).
    float findAnchor(const QPoint &pointer);
    // Whether the segments of the knots followed by pos cross another plaque's curve.
    bool crossesOtherPlaque(const QPointF &pos) const;
    void setRefusal(const QString &reason);

    double m_area = 0.0;
    double m_perimeter = 0.0;
    double m_mean = 0.0;
    double m_stddev = 0.0;
    double m_skewness = 0.0;
    double m_kurtosis = 0.0;
    double m_stenosi = 0.0;
    double m_stenosi_circ = 0.0;
    float m_startPos = 0.0f;
    float m_endPos = 0.0f;
    QPointer<CanvasManager> m_canvas;
    std::vector<QPointer<GraphicalElement>> m_constraints;
    QPointer<ElementSpline> m_referenceBorder;
    QPointF m_anchor;
    QPolygonF m_areaOutline;
    QString m_refusal;
};
