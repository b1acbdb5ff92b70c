#pragma once

#include "lmvglobal.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QQuickItem>
#include <QTransform>
#include <QVariant>
#include <QVector>

class OverlayCanvas;

// The 2D context of an OverlayCanvas: the part of the Canvas 2D API the measurement overlays draw
// with (state stack, transform, paths of lines, rectangles, arcs and ellipses, fills and strokes).
// Calls are recorded in item pixels and replayed when the item paints.
class LMV_COMMON_EXPORT OverlayContext2D : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant fillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(QVariant strokeStyle READ strokeStyle WRITE setStrokeStyle)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth)
    Q_PROPERTY(qreal globalAlpha READ globalAlpha WRITE setGlobalAlpha)
    Q_PROPERTY(QObject *canvas READ canvas CONSTANT)

public:
    explicit OverlayContext2D(OverlayCanvas *canvas);

    QVariant fillStyle() const { return m_state.fill.name(QColor::HexArgb); }
    void setFillStyle(const QVariant &style);
    QVariant strokeStyle() const { return m_state.stroke.name(QColor::HexArgb); }
    void setStrokeStyle(const QVariant &style);
    qreal lineWidth() const { return m_state.lineWidth; }
    void setLineWidth(qreal width);
    qreal globalAlpha() const { return m_state.alpha; }
    void setGlobalAlpha(qreal alpha);
    QObject *canvas() const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void translate(qreal x, qreal y);
    Q_INVOKABLE void scale(qreal x, qreal y);
    Q_INVOKABLE void rotate(qreal angle);
    Q_INVOKABLE void resetTransform();

    Q_INVOKABLE void beginPath();
    Q_INVOKABLE void closePath();
    Q_INVOKABLE void moveTo(qreal x, qreal y);
    Q_INVOKABLE void lineTo(qreal x, qreal y);
    Q_INVOKABLE void rect(qreal x, qreal y, qreal w, qreal h);
    Q_INVOKABLE void ellipse(qreal x, qreal y, qreal w, qreal h);
    // ellipse(p.x - radius, p.y - radius, 2 * radius, 2 * radius) for every point p of `points`,
    // in one call instead of one per point. False, adding nothing, when an element is not a
    // point (Qt.point or an object with numbers x and y).
    Q_INVOKABLE bool circles(const QVariantList &points, qreal radius);
    // The same with every centre at height y.
    Q_INVOKABLE bool circlesAtHeight(const QVariantList &points, qreal radius, qreal y);
    // circles() and circlesAtHeight() for the canvas's point set `set` (see setPointSet), read
    // where it is kept instead of through a script array.
    Q_INVOKABLE bool circlesOfSet(int set, qreal radius);
    Q_INVOKABLE bool circlesOfSetAtHeight(int set, qreal radius, qreal y);
    Q_INVOKABLE void arc(qreal x, qreal y, qreal radius, qreal startAngle, qreal endAngle, bool anticlockwise = false);
    Q_INVOKABLE void fill();
    Q_INVOKABLE void stroke();

    Q_INVOKABLE void clearRect(qreal x, qreal y, qreal w, qreal h);
    Q_INVOKABLE void fillRect(qreal x, qreal y, qreal w, qreal h);
    Q_INVOKABLE void strokeRect(qreal x, qreal y, qreal w, qreal h);

    // A dot: a circle in item pixels, stamped from a cached pre-rendered dot.
    struct Dot {
        QPointF centre;
        qreal radius;
    };
    struct Command {
        enum Kind { FillPath, StrokePath, FillDots, Clear } kind;
        QPainterPath path;
        QVector<Dot> dots;
        QColor color;
        qreal width = 0;
        QRectF rect;
    };
    // What was drawn since the last full clear, in item pixels.
    const QVector<Command> &commands() const { return m_commands; }

private:
    struct State {
        QTransform transform;
        QColor fill = Qt::black;
        QColor stroke = Qt::black;
        qreal lineWidth = 1;
        qreal alpha = 1;
    };
    QPainterPath pathWithDots() const;
    void addDotsTo(QPainterPath &path) const;
    static bool toColor(const QVariant &style, QColor *color);
    bool addCircles(const QVariantList &points, qreal radius, const qreal *y);

    OverlayCanvas *m_canvas;
    State m_state;
    QVector<State> m_saved;
    QPainterPath m_path; // the current path apart from its dots
    QVector<Dot> m_dots; // the current path's circles
    QVector<Command> m_commands;
};

// The surface of the measurement overlays (OverlayDrawing): paints on request like a Canvas
// (requestPaint() -> the paint signal, whose handler draws through `context` -> the item shows it).
// No frame-sized image is filled, copied and uploaded at each paint, so overlays keep up with the
// video: the software scene graph draws the recorded calls straight onto the window, small dots
// stamped from pre-rendered ones; a hardware one shows each small dot as a node sharing one cached
// texture per dot style, and the rest in images only as large as what they cover.
class LMV_COMMON_EXPORT OverlayCanvas : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QString contextType READ contextType WRITE setContextType NOTIFY contextTypeChanged)
    Q_PROPERTY(QObject *context READ context NOTIFY contextChanged)
    Q_PROPERTY(bool available READ available CONSTANT)

public:
    explicit OverlayCanvas(QQuickItem *parent = nullptr);

    QString contextType() const { return m_contextType; }
    void setContextType(const QString &type);
    QObject *context() const { return m_context; }
    bool available() const { return true; }

    Q_INVOKABLE QObject *getContext(const QString &type);
    Q_INVOKABLE void requestPaint();

    // Points given from C++ (a ResultMapRelay) for the overlay's script to draw by number; a set
    // given an empty list is dropped. Setting one asks for a paint.
    void setPointSet(int set, const QVariantList &points);
    QVariantList pointSet(int set) const { return m_pointSets.value(set); }
    Q_INVOKABLE bool hasPointSet(int set) const { return m_pointSets.contains(set); }
    Q_INVOKABLE void clearPointSet(int set);

signals:
    void contextTypeChanged();
    void contextChanged();
    // Draw now, through `context` (the Canvas's paint signal).
    void paint(const QRect &region);

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void updatePolish() override;
    void geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QString m_contextType;
    OverlayContext2D *m_context = nullptr;
    QHash<int, QVariantList> m_pointSets;
};
