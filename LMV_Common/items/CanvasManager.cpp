/*
 * Keeps a list of guarded element pointers that serves as painting order, search order and event
 * order at once. Elements enter through addElement, which takes ownership and connects their
 * signals, and leave through takeElement or, when destroyed elsewhere, through elementDestroyed.
 * Handlers walk a snapshot of the live elements. A press goes first to an element being created or
 * edited; without one it picks a new selection by outline, then by plaque area. The inEditing flag
 * is derived from the selected element's state, so code that changes the selection or that state
 * has to let stateChanged run.
 */
#include "CanvasManager.h"

#include "ConstrainedSpline.h"
#include "ElementSpline.h"

#include <QDebug>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMetaType>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlEngine>
#include <algorithm>

CanvasManager::CanvasManager(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Done in the constructor so that the types are known before QML or a QVariant can ask this
    // canvas for its elements.
    registerElementListType();
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

CanvasManager::~CanvasManager()
{
    // The elements die with the canvas (as children); they must not call back into it meanwhile.
    for (const QPointer<GraphicalElement> &e : m_elements)
        if (e)
            disconnect(e, nullptr, this, nullptr);
}

void CanvasManager::registerElementListType()
{
    // Registering the container also registers its conversion to a sequence that QML iterates.
    static const int listType =
        qRegisterMetaType<std::vector<GraphicalElement *>>("std::vector<GraphicalElement*>");
    static const int pointerType = qRegisterMetaType<GraphicalElement *>("GraphicalElement*");
    Q_UNUSED(listType)
    Q_UNUSED(pointerType)
}

// Changes the pointer and notifies, nothing more: the old and new elements keep their own states,
// and m_inEditing is not recomputed until stateChanged runs.
void CanvasManager::setSelectedElement(GraphicalElement *element)
{
    if (m_selectedElement == element)
        return;
    m_selectedElement = element;
    emit selectedElementChanged();
}

void CanvasManager::setModified(bool m)
{
    if (m_modified == m)
        return;
    m_modified = m;
    emit modifiedChanged();
}

void CanvasManager::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
}

void CanvasManager::deselectAll()
{
    setSelectedElement(nullptr);
}

void CanvasManager::_setModified()
{
    setModified(true);
}

// Recomputes the flag from scratch, whichever element sent the signal. An element in CREATION does
// not count as editing, and no selection gives false. The signal goes out on a change of the flag,
// not on each state change.
void CanvasManager::stateChanged()
{
    const bool editing = m_selectedElement && m_selectedElement->state() == GraphicalElement::EDITING;
    if (editing == m_inEditing)
        return;
    m_inEditing = editing;
    emit inEditingChanged();
}

// Returns raw pointers by value, so a handler can loop over them while m_elements changes. They
// stay valid until an element is deleted, which is why discard() postpones deletion.
std::vector<GraphicalElement *> CanvasManager::elementList() const
{
    std::vector<GraphicalElement *> list;
    list.reserve(m_elements.size());
    for (const QPointer<GraphicalElement> &e : m_elements)
        if (e)
            list.push_back(e);
    return list;
}

// Chosen by name, not by type, so callers that need a ConstrainedSpline still have to cast and
// handle a null result.
std::vector<GraphicalElement *> CanvasManager::plaques() const
{
    std::vector<GraphicalElement *> list;
    for (GraphicalElement *e : elementList())
        if (ElementNames::isPlaque(e->name()))
            list.push_back(e);
    return list;
}

// With duplicate names the first in list order wins; null when there is no match.
GraphicalElement *CanvasManager::elementByName(const QString &name) const
{
    for (GraphicalElement *e : elementList())
        if (e->name() == name)
            return e;
    return nullptr;
}

// The two parents are separate links in Qt Quick: the parent item puts the element in this
// canvas's scene, while the QObject parent makes the canvas's destruction delete it. An element
// made elsewhere may lack either one.
GraphicalElement *CanvasManager::adopt(GraphicalElement *element)
{
    // Owned here, never by QML's garbage collector, whoever made it.
    if (element->parentItem() != this)
        element->setParentItem(this);
    if (element->parent() != this)
        element->setParent(this);
    QQmlEngine::setObjectOwnership(element, QQmlEngine::CppOwnership);
    return element;
}

// A null or an already listed element is refused before anything is touched. A second entry would
// be painted twice and have its signals connected twice.
void CanvasManager::addElement(GraphicalElement *pElement)
{
    if (!pElement) {
        qWarning() << "CanvasManager::addElement: no element";
        return;
    }
    if (std::find(m_elements.begin(), m_elements.end(), pElement) != m_elements.end()) {
        qWarning() << "CanvasManager::addElement: element" << pElement->name() << "is already on the canvas";
        return;
    }
    adopt(pElement);
    m_elements.emplace_back(pElement);
    connect(pElement, &GraphicalElement::stateChanged, this, &CanvasManager::stateChanged);
    // Covers an element deleted by other code: its null entry is then swept out of the list.
    connect(pElement, &QObject::destroyed, this, &CanvasManager::elementDestroyed);
    emit numElementsChanged();
    setModified(true);
}

GraphicalElement *CanvasManager::createSpline()
{
    auto *spline = new ElementSpline(this);
    addElement(spline);
    setSelectedElement(spline);
    // The state changes after the element is connected and selected, so that stateChanged, when it
    // runs, looks at this spline and not at the previous selection.
    spline->setState(GraphicalElement::CREATION);
    connect(spline, &ElementSpline::splineChanged, this, &CanvasManager::_setModified);
    connect(spline, &GraphicalElement::creationCompleted, this, &CanvasManager::deselectAll);
    update();
    return spline;
}

GraphicalElement *CanvasManager::addConstrainedSpline(GraphicalElement *pConstrain0,
                                                      GraphicalElement *pConstrain1)
{
    auto *plaque = new ConstrainedSpline(this);
    // The borders go in before the plaque joins the list, border 0 first, so it has them when the
    // first pointer event arrives.
    plaque->addConstraint(pConstrain0);
    plaque->addConstraint(pConstrain1);
    addElement(plaque);
    setSelectedElement(plaque);
    plaque->setState(GraphicalElement::CREATION);
    connect(plaque, &ElementSpline::splineChanged, this, &CanvasManager::_setModified);
    connect(plaque, &GraphicalElement::creationCompleted, this, &CanvasManager::deselectAll);
    update();
    return plaque;
}

GraphicalElement *CanvasManager::loadConstrainedSpline(GraphicalElement *pConstrain0,
                                                       GraphicalElement *pConstrain1, PlaqueData data)
{
    // The constructor takes its first border as the reference border, so the stored name decides
    // the argument order. A name equal to border0() puts pConstrain0 first; a different name puts
    // pConstrain1 first.
    auto *plaque = data.borderName == ElementNames::border0()
        ? new ConstrainedSpline(pConstrain0, pConstrain1, data.startPos, data.endPos, this)
        : new ConstrainedSpline(pConstrain1, pConstrain0, data.startPos, data.endPos, this);
    addElement(plaque);
    plaque->setCanvas(this);
    setSelectedElement(plaque);
    plaque->setState(GraphicalElement::CREATION);
    connect(plaque, &ElementSpline::splineChanged, this, &CanvasManager::_setModified);
    connect(plaque, &GraphicalElement::creationCompleted, this, &CanvasManager::deselectAll);
    // The knots come last: the positions were set by the constructor and the signals are
    // connected, so a change signalled from here finds the right stretch of border and reaches the
    // canvas.
    plaque->setPolygon(data.knots);
    update();
    return plaque;
}

bool CanvasManager::takeElement(GraphicalElement *element)
{
    const auto it = std::find(m_elements.begin(), m_elements.end(), element);
    // The null test is needed besides the search, because an entry whose element has died compares
    // equal to null and would be found.
    if (!element || it == m_elements.end())
        return false;
    m_elements.erase(it);
    disconnect(element, nullptr, this, nullptr);
    if (m_selectedElement == element) {
        // Later key and release events must not reach an element that is gone.
        m_selectedElement = nullptr;
        emit selectedElementChanged();
        // The element is already disconnected, so its own signals can no longer reset the editing
        // flag; it is recomputed here with the selection empty.
        stateChanged();
    }
    return true;
}

void CanvasManager::discard(GraphicalElement *element)
{
    // Hidden at once, since the item stays in the scene until the event loop deletes it.
    element->setVisible(false);
    element->deleteLater();
}

void CanvasManager::removeElement(GraphicalElement *pElement)
{
    if (takeElement(pElement))
        discard(pElement);
    else if (pElement)
        qWarning() << "CanvasManager::removeElement: element" << pElement->name() << "is not on the canvas";
    setModified(true);
    update();
}

void CanvasManager::removeElementByName(QString name)
{
    if (GraphicalElement *e = elementByName(name)) {
        takeElement(e);
        discard(e);
    }
    setModified(true);
    update();
}

bool CanvasManager::renameElementByName(QString oldName, QString newName)
{
    GraphicalElement *e = elementByName(oldName);
    if (!e)
        return false;
    // The name also steers the canvas: plaques() selects by it and paint() hides the results
    // element by it, so a rename can change how the element is treated.
    e->setName(newName);
    setModified(true);
    return true;
}

QVariant CanvasManager::elements() const
{
    // The variant holds raw pointers as of this call; it does not follow later additions or
    // deletions.
    return QVariant::fromValue(elementList());
}

QVariantList CanvasManager::plaquesData() const
{
    QVariantList list;
    for (GraphicalElement *e : plaques())
        if (auto *plaque = qobject_cast<ConstrainedSpline *>(e))
            list << QVariant::fromValue(plaque->plaqueData());
    return list;
}

// Records are matched by position, not by name. Like plaquesData(), this skips plaques that are
// not ConstrainedSpline without using up a record, so record 0 goes to the first real plaque,
// record 1 to the second, and surplus records are ignored.
void CanvasManager::setPlaquesData(QVariantList data)
{
    int i = 0;
    for (GraphicalElement *e : plaques()) {
        auto *plaque = qobject_cast<ConstrainedSpline *>(e);
        if (!plaque)
            continue;
        // A shorter list leaves the remaining plaques as they are.
        if (i >= data.size())
            break;
        const QVariant &entry = data.at(i++);
        // An entry of another type becomes a default PlaqueData, which overwrites the positions
        // and results of that plaque.
        plaque->setPlaqueData(entry.canConvert<PlaqueData>() ? entry.value<PlaqueData>() : PlaqueData());
    }
    update();
}

void CanvasManager::clear()
{
    // The elements live on as children of the canvas, so their later destruction must not be
    // reported as a change of a list they have left.
    for (const QPointer<GraphicalElement> &e : m_elements)
        if (e)
            disconnect(e, &QObject::destroyed, this, &CanvasManager::elementDestroyed);
    m_elements.clear();
    update();
}

void CanvasManager::elementDestroyed(QObject *)
{
    // The list holds guarded pointers: the destroyed element's entry is null by now.
    const auto before = m_elements.size();
    m_elements.erase(std::remove(m_elements.begin(), m_elements.end(), nullptr), m_elements.end());
    if (m_elements.size() != before)
        emit numElementsChanged();
    // A destroyed selection reads as null through its guarded pointer; without this call inEditing
    // could stay true with nothing selected.
    if (!m_selectedElement)
        stateChanged();
    update();
}

GraphicalElement *CanvasManager::firstBusyElement() const
{
    for (GraphicalElement *e : elementList())
        if (e->state() == GraphicalElement::CREATION || e->state() == GraphicalElement::EDITING)
            return e;
    return nullptr;
}

void CanvasManager::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->pos();
    if (m_editable) {
        // An element in creation or editing takes the press alone: its clicks place or move
        // points, so they must not change the selection or the other elements' states.
        if (GraphicalElement *busy = firstBusyElement()) {
            busy->mousePressEvent(event);
            update();
            return;
        }
    }

    // The states are reset before the search, so at most the one element hit below ends up
    // SELECTED.
    const std::vector<GraphicalElement *> list = elementList();
    for (GraphicalElement *e : list)
        e->setState(GraphicalElement::NORMAL);
    GraphicalElement *hit = nullptr;
    // Outlines are tested for the whole list before areas. A spline drawn inside a plaque can thus
    // be picked by its line even when the plaque comes earlier in the list.
    for (GraphicalElement *e : list) {
        if (e->isNear(p)) {
            hit = e;
            break;
        }
    }
    if (!hit) {
        // A click inside a plaque's area, away from its outline.
        for (GraphicalElement *e : list) {
            auto *plaque = qobject_cast<ConstrainedSpline *>(e);
            if (plaque && plaque->containsPoint(p)) {
                hit = e;
                break;
            }
        }
    }
    if (hit)
        hit->setState(GraphicalElement::SELECTED);
    // Also runs with null, so a click on empty space clears the selection.
    setSelectedElement(hit);

    if (m_editable) {
        // The highlight was set by the last hover, which leaves at most one element marked outside
        // creation; that one receives the press and the event is not ignored here.
        for (GraphicalElement *e : list) {
            if (e->isHighlighted()) {
                e->mousePressEvent(event);
                update();
                return;
            }
        }
    }
    // Ignoring the press lets Qt Quick offer it to the items beneath the canvas.
    event->ignore();
    update();
}

void CanvasManager::mouseMoveEvent(QMouseEvent *event)
{
    if (m_editable) {
        // Sent to the whole list, not just to the selection; what to do with the move is left to
        // each element.
        for (GraphicalElement *e : elementList())
            e->mouseMoveEvent(event);
    }
    event->ignore();
    update();
}

void CanvasManager::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_editable && m_selectedElement) {
        m_selectedElement->mouseReleaseEvent(event);
        update();
    }
    event->ignore();
}

void CanvasManager::hoverMoveEvent(QHoverEvent *event)
{
    if (!m_editable)
        return;
    const std::vector<GraphicalElement *> list = elementList();
    for (GraphicalElement *e : list)
        e->hoverMoveEvent(event);
    // While an element is being created the highlights stay as they are, so the search below does
    // not mark another one under the pointer.
    for (GraphicalElement *e : list) {
        if (e->state() == GraphicalElement::CREATION) {
            update();
            return;
        }
    }
    // Cleared first, then set on the first element near the pointer, which keeps the highlight
    // unique where outlines overlap.
    for (GraphicalElement *e : list)
        e->setHighlighted(false);
    for (GraphicalElement *e : list) {
        if (e->isNear(event->pos())) {
            e->setHighlighted(true);
            break;
        }
    }
    update();
}

void CanvasManager::keyPressEvent(QKeyEvent *event)
{
    if (!m_editable)
        return;
    qDebug() << "CanvasManager::keyPressEvent";
    if (m_selectedElement) {
        m_selectedElement->keyPressEvent(event);
        update();
    }
}

void CanvasManager::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const std::vector<GraphicalElement *> list = elementList();
    const bool busy = firstBusyElement() != nullptr;
    // List order is stacking order: later elements are drawn over earlier ones, although hit tests
    // favour the earlier.
    for (GraphicalElement *e : list) {
        if (busy && e->name() == ElementNames::results())
            continue;
        e->paint(painter);
    }
    // Set after the elements are drawn, so it fades the overlay alone. The image is drawn unscaled
    // from the top left corner, and a null image draws nothing.
    painter->setOpacity(0.4);
    painter->drawImage(QPointF(0, 0), m_image);
    painter->setOpacity(1.0);
}
