#pragma once

#include "LMVGraphValues.h"
#include "lmvglobal.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QVector>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QVariantList>

#include <memory>

// Draws one per-frame series as a curve over a time window, with interval bands, their labels and
// boundaries, a sweep marker and a value scale. Screens place it in QML; reports construct it
// without a window, give it a size and paint it into an image (renderToImage).
class LMV_COMMON_EXPORT LMVGraphItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(LMVGraphValues *values READ values WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(double fps READ fps NOTIFY valuesChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(double thickness READ thickness WRITE setThickness)
    Q_PROPERTY(QColor markerColor READ markerColor WRITE setMarkerColor)
    Q_PROPERTY(QColor valueLabelsColor READ valueLabelsColor WRITE setValueLabelsColor)
    Q_PROPERTY(int valueLabelsSize READ valueLabelsSize WRITE setValueLabelsSize)
    Q_PROPERTY(QString valueLabelsFont READ valueLabelsFont WRITE setValueLabelsFont)
    Q_PROPERTY(QColor timeLabelsColor READ timeLabelsColor WRITE setTimeLabelsColor)
    Q_PROPERTY(int timeLabelsSize READ timeLabelsSize WRITE setTimeLabelsSize)
    Q_PROPERTY(QString timeLabelsFont READ timeLabelsFont WRITE setTimeLabelsFont)
    Q_PROPERTY(QColor intervalEvenColor READ intervalEvenColor WRITE setIntervalEvenColor)
    Q_PROPERTY(QColor intervalOddColor READ intervalOddColor WRITE setIntervalOddColor)
    Q_PROPERTY(QColor intervalHoverColor READ intervalHoverColor WRITE setIntervalHoverColor)
    Q_PROPERTY(QColor intervalBoundaryColor READ intervalBoundaryColor WRITE setIntervalBoundaryColor)
    Q_PROPERTY(int FullRange READ fullRange CONSTANT)
    Q_PROPERTY(double interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(double min READ min WRITE setMin NOTIFY minChanged)
    Q_PROPERTY(double max READ max WRITE setMax NOTIFY maxChanged)
    Q_PROPERTY(double translation READ translation WRITE setTranslation NOTIFY translationChanged)
    Q_PROPERTY(bool marker READ marker WRITE setMarker)
    Q_PROPERTY(bool valueLabels READ valueLabels WRITE setValueLabels)
    Q_PROPERTY(bool timeLabels READ timeLabels WRITE setTimeLabels)
    Q_PROPERTY(QList<double> intervals READ intervals WRITE setIntervals)
    Q_PROPERTY(QVariantList timedIntervals READ timedIntervals WRITE setTimedIntervals)
    Q_PROPERTY(QList<int> intervalIndices READ intervalIndices WRITE setIntervalIndices)
    Q_PROPERTY(bool intervalsLabels READ intervalsLabels WRITE setIntervalsLabels)
    Q_PROPERTY(bool drawIntervals READ drawIntervals WRITE setDrawIntervals)
    Q_PROPERTY(bool drawIntervalsBoundaries READ drawIntervalsBoundaries WRITE setDrawIntervalsBoundaries)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)
    Q_PROPERTY(Visualize visualize READ visualize WRITE setVisualize)
    Q_PROPERTY(Scaling scaling READ scaling WRITE setScaling)
    Q_PROPERTY(int hoverInterval READ hoverInterval WRITE setHoverInterval)

public:
    // A fixed underlying type: a screen may hand over any number, which painting must survive.
    enum Direction : int { NormalDirection = 0, InvertedDirection = 1 };
    Q_ENUM(Direction)
    enum Visualize : int { FixedVisualize = 0, WrappedVisualize = 1, WrappedClearVisualize = 2, ScrollingVisualize = 3 };
    Q_ENUM(Visualize)
    enum Scaling : int { FixedScaling = 0, ComputedScaling = 1, ComputedOnVisibleScaling = 2 };
    Q_ENUM(Scaling)

    explicit LMVGraphItem(QQuickItem *parent = nullptr);
    ~LMVGraphItem() override;

    void paint(QPainter *painter) override;
    // Paints the graph at the item's size (width x height, truncated) into a new image; needs no
    // window, so reports can draw graphs offscreen. Labels in the painter's own font, or in one of
    // `fontPointSize` points when given (the reports' 24).
    QImage renderToImage(const QColor &background = Qt::transparent, int fontPointSize = 0,
                         QImage::Format format = QImage::Format_ARGB32_Premultiplied);

    LMVGraphValues *values() const { return m_values.data(); }
    // Attaches a series (null allowed); the caller keeps ownership of it.
    void setValues(LMVGraphValues *values);

    virtual double fps() const;
    virtual QColor color() const { return m_color; }
    virtual void setColor(const QColor &color);
    virtual double thickness() const { return m_thickness; }
    virtual void setThickness(double thickness);
    virtual QColor markerColor() const { return m_markerColor; }
    virtual void setMarkerColor(const QColor &color);
    virtual QColor valueLabelsColor() const { return m_valueLabelsColor; }
    virtual void setValueLabelsColor(const QColor &color);
    virtual int valueLabelsSize() const { return m_valueLabelsFont.pixelSize(); }
    virtual void setValueLabelsSize(int pixelSize);
    virtual QString valueLabelsFont() const { return m_valueLabelsFont.family(); }
    virtual void setValueLabelsFont(const QString &family);
    virtual QColor timeLabelsColor() const { return m_timeLabelsColor; }
    virtual void setTimeLabelsColor(const QColor &color);
    virtual int timeLabelsSize() const { return m_timeLabelsFont.pixelSize(); }
    virtual void setTimeLabelsSize(int pixelSize);
    virtual QString timeLabelsFont() const { return m_timeLabelsFont.family(); }
    virtual void setTimeLabelsFont(const QString &family);
    virtual QColor intervalEvenColor() const { return m_intervalEvenColor; }
    virtual void setIntervalEvenColor(const QColor &color);
    virtual QColor intervalOddColor() const { return m_intervalOddColor; }
    virtual void setIntervalOddColor(const QColor &color);
    virtual QColor intervalHoverColor() const { return m_intervalHoverColor; }
    virtual void setIntervalHoverColor(const QColor &color);
    virtual Direction direction() const { return m_direction; }
    virtual void setDirection(const Direction &direction);
    virtual Visualize visualize() const { return m_visualize; }
    virtual void setVisualize(Visualize visualize);
    virtual Scaling scaling() const { return m_scaling; }
    virtual void setScaling(Scaling scaling);

    QColor intervalBoundaryColor() const { return m_intervalBoundaryColor; }
    void setIntervalBoundaryColor(const QColor &color); // no repaint
    int fullRange() const { return 0; }
    double interval() const { return m_interval; }
    void setInterval(double interval);
    double min() const { return m_min; }
    void setMin(double min);
    double max() const { return m_max; }
    void setMax(double max);
    double translation() const { return m_translation; }
    void setTranslation(double translation);
    bool marker() const { return m_marker; }
    void setMarker(const bool &marker);
    bool valueLabels() const { return m_valueLabels; }
    void setValueLabels(const bool &valueLabels);
    // Kept for the screens; painting does not read it.
    bool timeLabels() const { return m_timeLabels; }
    void setTimeLabels(const bool &timeLabels);
    QList<double> intervals() const { return m_intervals; }
    void setIntervals(const QList<double> &intervals);
    QVariantList timedIntervals() const { return m_timedIntervals; }
    void setTimedIntervals(const QVariantList &timedIntervals);
    QList<int> intervalIndices() const { return m_intervalIndices; }
    void setIntervalIndices(const QList<int> &indices);
    bool intervalsLabels() const { return m_intervalsLabels; }
    void setIntervalsLabels(bool on);
    bool drawIntervals() const { return m_drawIntervals; }
    void setDrawIntervals(bool on);
    bool drawIntervalsBoundaries() const { return m_drawIntervalsBoundaries; }
    void setDrawIntervalsBoundaries(bool on);
    int hoverInterval() const { return m_hoverInterval; }
    void setHoverInterval(int index); // no repaint: shown at the next one

    Q_INVOKABLE void addIntervals(QVariantList interval);

    // Pixels <-> seconds and values. The one-argument forms use the item's width or height.
    // A conversion that needs the series while none is attached gives -1 (pixels) or 0 (time,
    // value) instead of a position on the graph.
    Q_INVOKABLE double timeToPx(double seconds) const { return timeToPx(seconds, width()); }
    Q_INVOKABLE double timeToPx(double seconds, double w) const;
    Q_INVOKABLE double pxToTime(double x) const { return pxToTime(x, width()); }
    Q_INVOKABLE double pxToTime(double x, double w) const;
    Q_INVOKABLE double valueToPx(double value) const { return valueToPx(value, height()); }
    Q_INVOKABLE double valueToPx(double value, double h) const;
    Q_INVOKABLE double pxToValue(double y) const { return pxToValue(y, height()); }
    Q_INVOKABLE double pxToValue(double y, double h) const;

    // Value range drawn between the 15 % margins, over frames first..last.
    void computeScaling(double &min, double &max, int first, int last) const;
    // Frames the current mode shows; untouched without a series.
    void computeVisibleFrames(int &first, int &last) const;
    // Seconds covered by the width: interval, or the series' length (at least 1/30 s) for FullRange.
    double getCurrentInterval() const;

    void classBegin() override;
    void componentComplete() override;

signals:
    void valuesChanged();
    void intervalChanged();
    void minChanged();
    void maxChanged();
    void translationChanged();

private:
    void connectValues();
    bool needsSeries() const;
    struct TimeLabel {
        QRectF rect;
        QString text;
    };
    // Fills the bands and draws their boundaries; their labels are handed back to be drawn last.
    void paintIntervals(QPainter *painter, QVector<TimeLabel> &labels, double W, double H);
    bool paintCurve(QPainter *painter, int first, int last, double min, double max, double F,
                    double W, double H);
    // Hands the curve's points over frames from..last to `add` (point, starts a new line), with
    // `newSubPath` telling whether the line before `from` is broken, and leaving it so for the
    // frame after `last`.
    template <typename Add>
    void walkCurve(int from, int first, int last, double min, double max, double F, double W, double H,
                   bool &newSubPath, Add add) const;
    // The fixed display grows only to the right: what is drawn stays in a layer and only the
    // frames that arrived since are added to it. False when the painter cannot take the layer.
    bool paintCurveLayer(QPainter *painter, int first, int last, double min, double max, double F,
                         double W, double H);
    QPen curvePen() const;

    struct CurveLayer;
    std::unique_ptr<CurveLayer> m_curveLayer;
    // The value range found over the visible frames, extended as frames are added.
    struct VisibleRange {
        const LMVGraphValues *series = nullptr;
        quint64 seriesStamp = 0;
        int first = 0, last = -1;
        double min = 0, max = 0;
    };
    mutable VisibleRange m_visibleRange;

    QPointer<LMVGraphValues> m_values;
    QColor m_color{0, 0, 223};
    double m_thickness = 1.0;
    QColor m_markerColor{192, 0, 0};
    QColor m_valueLabelsColor{192, 0, 0};
    QFont m_valueLabelsFont;
    QColor m_timeLabelsColor{255, 255, 255};
    QFont m_timeLabelsFont;
    QColor m_intervalEvenColor{64, 64, 64};
    QColor m_intervalOddColor{32, 32, 32};
    QColor m_intervalHoverColor{200, 200, 200};
    QColor m_intervalBoundaryColor{Qt::darkGreen};
    int m_hoverInterval = -1;
    QList<double> m_intervals;
    QVariantList m_timedIntervals;
    QList<int> m_intervalIndices;
    bool m_intervalsLabels = true;
    bool m_drawIntervals = true;
    bool m_drawIntervalsBoundaries = false;
    double m_interval = 0.0;
    double m_min = 0.0;
    double m_max = 1.0;
    double m_translation = 0.0;
    bool m_marker = false;
    bool m_valueLabels = true;
    bool m_timeLabels = false;
    Direction m_direction = NormalDirection;
    Visualize m_visualize = FixedVisualize;
    Scaling m_scaling = ComputedScaling;
};
