#pragma once

#include "lmvglobal.h"

#include <QColor>
#include <QPointF>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QString>

class CanvasManager;

// Names by which the carotid screens, the canvas and the plaque computation find the elements.
namespace ElementNames {
inline QString border0() { return QStringLiteral("border_0"); }
inline QString border1() { return QStringLiteral("border_1"); }
inline QString centerLine() { return QStringLiteral("centerLine"); }
inline QString results() { return QStringLiteral("results"); }
// Every plaque is "plaque_" followed by its number.
inline QString plaquePrefix() { return QStringLiteral("plaque_"); }
inline bool isPlaque(const QString &name) { return name.startsWith(plaquePrefix()); }
} // namespace ElementNames

// A curve drawn over a still image on the plaque canvas: a name, a state and the colours it is
// drawn with. The canvas owns the elements, forwards the pointer and key events to them and paints
// them with its own painter; the elements themselves have no size and render nothing on their own.
class LMV_COMMON_EXPORT GraphicalElement : public QQuickPaintedItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor modificationColor READ modificationColor WRITE setModificationColor NOTIFY modificationColorChanged)
    Q_PROPERTY(double scaleFactor READ scaleFactor WRITE setScaleFactor)

public:
    enum ElementState { NORMAL = 0, SELECTED = 1, CREATION = 2, EDITING = 3 };
    Q_ENUM(ElementState)

    enum ElementType { FreeSpline = 0, Plaque = 1, Results = 2 };

    explicit GraphicalElement(QQuickItem *parent = nullptr);
    ~GraphicalElement() override;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Writing a colour repaints on the next paint; the notifications exist for bindings only.
    QColor color() const { return m_color; }
    void setColor(const QColor &c) { m_color = c; }
    QColor modificationColor() const { return m_modificationColor; }
    void setModificationColor(const QColor &c) { m_modificationColor = c; }
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double f) { m_scaleFactor = f; }

    int state() const { return m_state; }
    // Stores the state and emits stateChanged() when it differs.
    void setState(int state);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h) { m_highlighted = h; }
    bool isPositionValid() const { return m_positionValid; }

    // The colour an element is drawn with now.
    QColor drawingColor() const;

    virtual int elementType() const { return FreeSpline; }
    Q_INVOKABLE virtual void debugPrint();
    Q_INVOKABLE virtual QString getInfos();
    Q_INVOKABLE virtual double computePerimeter();
    virtual bool isNear(const QPoint &pos);

    void paint(QPainter *painter) override;

signals:
    void colorChanged();
    void modificationColorChanged();
    void creationCompleted();
    void stateChanged();

protected:
    // The canvas hands its own events to its elements.
    friend class CanvasManager;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;

    // The state without stateChanged(), where creation ends quietly.
    void setStateQuietly(int state) { m_state = state; }

    bool m_highlighted = false;
    int m_state = NORMAL;
    QString m_name;
    QColor m_color{QStringLiteral("#00FFFF")};
    QColor m_highlightColor{QStringLiteral("#FFFFFF")};
    QColor m_selectionColor{QStringLiteral("#FFFF00")};
    QColor m_modificationColor{QStringLiteral("#FF9999")};
    double m_scaleFactor = 1.0;
    QPointF m_dragOrigin;
    bool m_positionValid = true;
};
