#pragma once

#include "GraphicalElement.h"
#include "PlaqueData.h"

#include <QImage>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QVariantList>
#include <vector>

// The drawing surface laid over the still image of the plaque screens: keeps the graphical
// elements in order, creates the free and the plaque splines, routes the pointer and key events to
// them, tracks the selection and the modified flag, paints them and then an overlay image at 40 %
// opacity, and exchanges the plaque records with the documents.
//
// The canvas owns its elements: those it creates and those added to it are deleted by the two
// remove operations or with the canvas. An element that is destroyed elsewhere leaves the list.
class LMV_COMMON_EXPORT CanvasManager : public QQuickPaintedItem
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(GraphicalElement *selectedElement READ selectedElement WRITE setSelectedElement NOTIFY selectedElementChanged)
    Q_PROPERTY(int numElements READ numElements NOTIFY numElementsChanged)
    Q_PROPERTY(bool editable READ editable WRITE setEditable)
    Q_PROPERTY(bool modified READ modified WRITE setModified NOTIFY modifiedChanged)
    Q_PROPERTY(bool inEditing READ inEditing NOTIFY inEditingChanged)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit CanvasManager(QQuickItem *parent = nullptr);
    ~CanvasManager() override;

    GraphicalElement *selectedElement() const { return m_selectedElement; }
    void setSelectedElement(GraphicalElement *element);
    bool editable() const { return m_editable; }
    void setEditable(bool e) { m_editable = e; }
    bool modified() const { return m_modified; }
    void setModified(bool m);
    bool inEditing() const { return m_inEditing; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    Q_INVOKABLE void addElement(GraphicalElement *pElement);
    Q_INVOKABLE GraphicalElement *createSpline();
    Q_INVOKABLE GraphicalElement *addConstrainedSpline(GraphicalElement *pConstrain0,
                                                       GraphicalElement *pConstrain1);
    Q_INVOKABLE GraphicalElement *loadConstrainedSpline(GraphicalElement *pConstrain0,
                                                        GraphicalElement *pConstrain1, PlaqueData data);
    Q_INVOKABLE void removeElement(GraphicalElement *pElement);
    Q_INVOKABLE void removeElementByName(QString name);
    Q_INVOKABLE bool renameElementByName(QString oldName, QString newName);
    // The list as a variant of std::vector<GraphicalElement*>, for DataProcessor::startComputation.
    Q_INVOKABLE QVariant elements() const;
    Q_INVOKABLE int numElements() const { return int(m_elements.size()); }
    Q_INVOKABLE QVariantList plaquesData() const;
    Q_INVOKABLE void setPlaquesData(QVariantList data);
    // Empties the list without deleting the elements.
    Q_INVOKABLE void clear();

    // The live elements in list order, and the plaques among them.
    std::vector<GraphicalElement *> elementList() const;
    std::vector<GraphicalElement *> plaques() const;
    GraphicalElement *elementByName(const QString &name) const;

    void paint(QPainter *painter) override;

    // The metatype of elements() and its sequence converter; done once per process.
    static void registerElementListType();

public slots:
    void deselectAll();
    void _setModified();
    void stateChanged();

signals:
    void selectedElementChanged();
    void numElementsChanged();
    void modifiedChanged();
    void inEditingChanged();
    void imageChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void elementDestroyed(QObject *object);

private:
    // Takes an element out of the list (disconnected from the canvas); false when absent.
    bool takeElement(GraphicalElement *element);
    // Deleted on return to the event loop: the element may be inside its own event handler or signal.
    void discard(GraphicalElement *element);
    GraphicalElement *adopt(GraphicalElement *element);
    GraphicalElement *firstBusyElement() const;

    QImage m_image;
    bool m_editable = true;
    bool m_modified = false;
    bool m_inEditing = false;
    std::vector<QPointer<GraphicalElement>> m_elements;
    QPointer<GraphicalElement> m_selectedElement;
};
