/*
 * Exposes one region to both QML and C++: Qt properties carry its geometry, state and colours,
 * invokable methods drive creation, editing and measurement, and Qt's event overrides feed pointer
 * and key input in. Position, width, height and rotation are held in plain fields that the handle
 * areas, mask and shape queries describe in different forms. Derived shapes plug in through the
 * virtual methods, while the non-virtual ones stay common to them. The six geometry properties
 * share a single notify signal, so a change to one makes QML re-read bindings on all six.
 */
#pragma once

#include "RectExt.h"
#include "lmvglobal.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QPolygonF>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QRect>
#include <QTransform>
#include <QVariant>
#include <opencv2/core.hpp>
#include <vector>

// An interactive region of interest over an image or video, in item pixels: created by dragging,
// moved, resized by its edges and corners, rotated by a ring around it. The region stays inside the
// item; the geometry is exchanged as a RectExt, and grey-level statistics are taken under its mask.
// The item itself draws only the handles; the shapes derive from it.
class LMV_COMMON_EXPORT AbstractROI : public QQuickPaintedItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QColor defaultColor READ defaultColor WRITE setDefaultColor NOTIFY defaultColorChanged)
    Q_PROPERTY(QColor modificationColor READ modificationColor WRITE setModificationColor NOTIFY modificationColorChanged)
    Q_PROPERTY(QPointF roiPosition READ roiPosition WRITE setRoiPosition NOTIFY roiChanged)
    Q_PROPERTY(double roiRotation READ roiRotation WRITE setRoiRotation NOTIFY roiChanged)
    Q_PROPERTY(double roiWidth READ roiWidth WRITE setRoiWidth NOTIFY roiChanged)
    Q_PROPERTY(double roiHeight READ roiHeight WRITE setRoiHeight NOTIFY roiChanged)
    Q_PROPERTY(QPointF topLeft READ topLeft WRITE setTopLeft NOTIFY roiChanged)
    Q_PROPERTY(QPointF roiSize READ roiSize WRITE setRoiSize NOTIFY roiChanged)
    Q_PROPERTY(ROI_State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validStateChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoverStateChanged)
    Q_PROPERTY(bool inEditing READ inEditing NOTIFY inEditingChanged)
    Q_PROPERTY(bool modified READ modified WRITE setModified NOTIFY modifiedChanged)
    Q_PROPERTY(bool initialized MEMBER m_initialized)
    Q_PROPERTY(bool rotationEnabled READ rotationEnabled WRITE setRotationEnabled NOTIFY rotationEnabledChanged)
    Q_PROPERTY(double scaleFactor MEMBER m_scaleFactor)
    Q_PROPERTY(double minWidth MEMBER m_minWidth)
    Q_PROPERTY(double minHeight MEMBER m_minHeight)
    Q_PROPERTY(double maxWidth MEMBER m_maxWidth)
    Q_PROPERTY(double maxHeight MEMBER m_maxHeight)

public:
    // Registered with the meta-object system so that QML can name the values and use them in the
    // state property. The numbers are explicit because QML also sees enumerators as plain
    // integers; renumbering changes what such comparisons match.
    enum ROI_State { VISIBLE_ONLY = 0, NORMAL = 1, CREATION = 2, EDITING = 3 };
    Q_ENUM(ROI_State)
    enum ROI_Type { RectangleROI = 0, EllipseROI = 1, PolygonROI = 2 };
    Q_ENUM(ROI_Type)

    // What the pressed pointer does.
    enum Action {
        // Numbered from 0 without gaps: edges take 0 to 3, corners 4 to 7, then Move is 8, Rotate
        // 9 and NoAction 10. Zero therefore means TopEdge, not idle, so a cleared action must be
        // written as NoAction.
        TopEdge = 0, BottomEdge, LeftEdge, RightEdge,
        TopLeftCorner, TopRightCorner, BottomLeftCorner, BottomRightCorner,
        Move, Rotate, NoAction
    };

    explicit AbstractROI(QQuickItem *parent = nullptr);
    AbstractROI(const ROI_Type &type, QQuickItem *parent);
    // QObject forbids copying, so the compiler cannot generate this constructor or the assignment
    // below. Both have to be written by hand, and a field added to the class is carried over only
    // if they handle it.
    AbstractROI(const AbstractROI &other);
    AbstractROI &operator=(const AbstractROI &other);
    ~AbstractROI() override;

    QColor defaultColor() const { return m_defaultColor; }
    void setDefaultColor(const QColor &c);
    QColor modificationColor() const { return m_modificationColor; }
    void setModificationColor(const QColor &c);
    QPointF roiPosition() const { return m_roiPosition; }
    void setRoiPosition(const QPointF &p);
    double roiRotation() const { return m_roiRotation; }
    void setRoiRotation(double a);
    double roiWidth() const { return m_roiWidth; }
    void setRoiWidth(double w);
    double roiHeight() const { return m_roiHeight; }
    void setRoiHeight(double h);
    // Returned by a method rather than read from a field: no top-left is stored, so it cannot
    // drift apart from the position and size.
    QPointF topLeft() const;
    void setTopLeft(const QPointF &p);
    // Packs a size into a point because the property type is QPointF: x is the width and y the
    // height, so a region 120 wide and 80 high reads as (120, 80).
    QPointF roiSize() const { return QPointF(m_roiWidth, m_roiHeight); }
    void setRoiSize(const QPointF &s);
    ROI_State state() const { return m_state; }
    void setState(ROI_State s);
    bool valid() const { return m_valid; }
    bool hovered() const { return m_hovered; }
    void setHovered(bool h);
    bool inEditing() const { return m_inEditing; }
    bool modified() const { return m_modified; }
    void setModified(bool m);
    bool rotationEnabled() const { return m_rotationEnabled; }
    void setRotationEnabled(bool e);

    // This flag, the scale factor and the four limits are MEMBER properties: QML writes the fields
    // directly, with no setter to check the value and no signal. Code that depends on them should
    // read them when needed rather than wait for a notification.
    bool initialized() const { return m_initialized; }
    double scaleFactor() const { return m_scaleFactor; }
    double minWidth() const { return m_minWidth; }
    double minHeight() const { return m_minHeight; }
    double maxWidth() const { return m_maxWidth; }
    double maxHeight() const { return m_maxHeight; }
    void setSizeLimits(double minW, double minH, double maxW, double maxH);
    QColor drawingColor() const { return m_drawingColor; }
    // Returned as int because Action, unlike the two enums above, is not registered with Q_ENUM.
    // Compare it with the Action enumerators.
    int currentAction() const { return m_action; }

    Q_INVOKABLE void setData(QPointF newCenterPos, QPointF size, double roiRotation);
    Q_INVOKABLE void startCreation();
    Q_INVOKABLE void abortCreation();
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void exitEditing();
    Q_INVOKABLE void reset();
    Q_INVOKABLE bool funcOnHover(QPoint pos);
    Q_INVOKABLE bool isValidPosition(QPointF posTL, double scalew, double scaleh, double theta);
    Q_INVOKABLE int getVariantType(QVariant variant);
    // Returned by value, so the caller gets its own RectExt, and editing that object leaves the
    // region unchanged until it is passed to setRectExt.
    Q_INVOKABLE virtual RectExt getRectExt();
    Q_INVOKABLE virtual void setRectExt(const QVariant &rect);
    Q_INVOKABLE virtual double computeArea();
    Q_INVOKABLE virtual double computePerimeter();
    Q_INVOKABLE virtual double computeCircularity();
    Q_INVOKABLE virtual double computeAR(const QImage &qimage, const QRect &imageRect);
    Q_INVOKABLE virtual double computeDNLR();
    Q_INVOKABLE virtual double computeRoughness();
    Q_INVOKABLE virtual double computeOR();
    Q_INVOKABLE virtual double computeNRV();
    Q_INVOKABLE virtual double computeMeanValue(const QImage &qimage, const QRect &imageRect);
    Q_INVOKABLE virtual double computeMedianValue(const QImage &qimage, const QRect &imageRect);
    Q_INVOKABLE virtual double computeStdDeviation(const QImage &qimage, const QRect &imageRect);
    Q_INVOKABLE virtual void copyFrom(const AbstractROI *other);
    Q_INVOKABLE bool testValidity();
    // Gives QML a way to obtain an invalid QVariant, which it sees as undefined.
    Q_INVOKABLE QVariant nullValue() const { return QVariant(); }
    Q_INVOKABLE int getRoiType() const { return m_type; }
    // Derived from the region's rectangle, not from the item's: a rectangle from (10, 20) with
    // size 100 by 60 gives (60, 50).
    Q_INVOKABLE QPointF center() const { return getRoiRect().center(); }
    // Forwards to the virtual isPointInside, so a shape that overrides that test changes this
    // answer too. It exists because isPointInside itself is not invokable from QML.
    Q_INVOKABLE bool containsPoint(QPoint pos) { return isPointInside(pos); }

    void paint(QPainter *painter) override;
    // The scene graph can call this on the render thread while the GUI thread is blocked. Reading
    // the fields is fine at that moment, but emitting signals or changing the region belongs
    // elsewhere.
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    virtual QRectF getXformedBB(const QPointF &center, double w, double h, double angle);
    // Shares its name with the virtual overload above. A derived class that overrides the
    // four-argument form hides this one unless it adds a using declaration.
    QRectF getXformedBB();
    virtual bool operator!=(const AbstractROI &other) const;
    virtual bool isPointInside(const QPoint &pos);
    // Mask of the region in image pixels: size is the image size, imageRect where the image is
    // displayed in the item.
    virtual cv::Mat computeMask(const QSize &size, const QRect &imageRect);
    // Works on the caller's matrix in place, with separate x and y scales so that an image
    // stretched unevenly in the item can still be matched.
    virtual void fillMask(cv::Mat &mask, int offsetX, int offsetY, float scaleX, float scaleY);
    virtual QPolygonF getCenteredPolygonRepresentation();

    QPolygonF getXformedPolygonRepresentation();
    QTransform getCurrentTransform() const;
    QRectF getRoiRect() const;

    // Handle areas in item coordinates.
    QPolygonF topLeftArea() const;
    QPolygonF topRightArea() const;
    QPolygonF bottomLeftArea() const;
    QPolygonF bottomRightArea() const;
    QPolygonF topArea() const;
    QPolygonF bottomArea() const;
    QPolygonF leftArea() const;
    QPolygonF rightArea() const;
    QPainterPath rotationArea() const;

public slots:
    // A slot without arguments can be connected to any signal, whatever its parameters, which
    // setModified(bool) cannot.
    void _setModified();

signals:
    void defaultColorChanged();
    void modificationColorChanged();
    void roiChanged();
    void roiCreated(bool nullRoi);
    void leftClicked();
    void doubleClicked();
    void endDrag();
    void stateChanged();
    void validStateChanged();
    void rotationEnabledChanged();
    void hoverStateChanged();
    void inEditingChanged();
    void modifiedChanged();

protected:
    // Qt calls this once the QML properties have received their initial values; in the constructor
    // those values are not there yet.
    void componentComplete() override;
    void keyPressEvent(QKeyEvent *event) override;
    // Qt delivers presses only for buttons enabled with setAcceptedMouseButtons, and the move and
    // release handlers follow only if the press was accepted. Hover events need
    // setAcceptHoverEvents, and key events need active focus.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The first click's press and release have already been handled when this arrives, so their
    // effects are in place.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;

    virtual void _clear();
    virtual void _startCreation();
    virtual void _duringCreation(const QPoint &p);
    virtual void _exitCreation();
    virtual void _startEditing();
    virtual void _exitEditing();

    // Results go into the caller's vector, which must outlive the call; nothing is returned.
    void _computeNRLs(const QImage &image, const QRect &imageRect, std::vector<float> &out);
    void drag(const QPoint &p);
    void _resizeH(float sign, const QPoint &d);
    void _resizeW(float sign, const QPoint &d);
    void _resizeWH(float signX, float signY, const QPoint &d);
    bool _isValidPosition(const QPointF &c, double w, double h, double angle);
    void _initAction();

    // Stores the state with its notifications (repaint, stateChanged, inEditing).
    void changeState(ROI_State s);
    void setInEditing(bool e);
    // Stores the colour only: it neither repaints nor emits a signal, so a visible change needs an
    // update() from the caller.
    void setDrawingColor(const QColor &c) { m_drawingColor = c; }
    // Returns a polygon because a turned rectangle no longer fits a QRectF. A 40 by 40 square at
    // 45 degrees has a bounding box about 56.6 wide, and hit-testing that box would accept points
    // outside the handle.
    QPolygonF mappedArea(const QRectF &unrotated) const;
    void rotationStep(const QPoint &p);
    // Geometry change epilogue: repaint, roiChanged, marking modified.
    void geometryChanged_();

    QColor m_defaultColor{QStringLiteral("#00AAFF")};
    QColor m_drawingColor;
    QColor m_modificationColor{QStringLiteral("#00FFFF")};
    int m_action = NoAction;
    QPoint m_lastPointer;
    QPoint m_pressPoint;
    QPointF m_grabOffset;
    QPointF m_startCenter;
    QPointF m_creationPointer;
    QPointF m_startSize;
    double m_previousAngle = 0.0;
    ROI_State m_state = VISIBLE_ONLY;
    bool m_hovered = false;
    bool m_inRotationRing = false;
    // Kept beside m_state because it has its own property and signal. Assigning m_state directly
    // would leave the two out of step; changeState covers both.
    bool m_inEditing = false;
    bool m_modified = false;
    bool m_initialized = false;
    double m_scaleFactor = 1.0;
    // Default limits allow widths from 40 to 300 and heights from 40 to 200.
    double m_minWidth = 40.0;
    double m_minHeight = 40.0;
    double m_maxWidth = 300.0;
    double m_maxHeight = 200.0;
    QPointF m_roiPosition{-1.0, -1.0};
    // The starting size of 1 by 1 lies below the default minimum of 40, so these initial values do
    // not describe a region within the limits; m_valid starts false to match.
    double m_roiWidth = 1.0;
    double m_roiHeight = 1.0;
    double m_roiRotation = 0.0;
    bool m_valid = false;
    bool m_rotationEnabled = true;
    ROI_Type m_type = RectangleROI;
};

