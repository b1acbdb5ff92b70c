import QtQuick 2.3

// Corner marks around an area (inside it, or outside it in cut mode), and a full frame while
// editing.
Rectangle {
    id: root

    property int dim: 20
    property bool colorTrigger: false
    property bool editingTrigger: false
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property color lineColor: colorTrigger ? colorOn : colorOff
    property color editingLineColor: colorOn
    property bool cutMode: false

    width: 2 * dim
    height: 2 * dim
    color: "transparent"

    // Normal mode: L marks along the edges at each corner.
    Item {
        anchors.fill: parent
        visible: !root.cutMode
        Rectangle { x: 0; y: 0; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: 0; y: 0; width: 1; height: root.dim; color: root.lineColor }
        Rectangle { x: root.width - root.dim; y: 0; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: root.width - 1; y: 0; width: 1; height: root.dim; color: root.lineColor }
        Rectangle { x: 0; y: root.height - 1; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: 0; y: root.height - root.dim; width: 1; height: root.dim; color: root.lineColor }
        Rectangle { x: root.width - root.dim; y: root.height - 1; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: root.width - 1; y: root.height - root.dim; width: 1; height: root.dim; color: root.lineColor }
    }

    // Cut mode: the edges continued beyond each corner, starting 5 pixels away from it.
    Item {
        anchors.fill: parent
        visible: root.cutMode
        Rectangle { x: -5 - root.dim; y: 0; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: 0; y: -5 - root.dim; width: 1; height: root.dim; color: root.lineColor }
        Rectangle { x: root.width + 5; y: 0; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: root.width - 1; y: -5 - root.dim; width: 1; height: root.dim; color: root.lineColor }
        Rectangle { x: -5 - root.dim; y: root.height - 1; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: 0; y: root.height + 5; width: 1; height: root.dim; color: root.lineColor }
        Rectangle { x: root.width + 5; y: root.height - 1; width: root.dim; height: 1; color: root.lineColor }
        Rectangle { x: root.width - 1; y: root.height + 5; width: 1; height: root.dim; color: root.lineColor }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.editingTrigger
        color: "transparent"
        border.width: 1
        border.color: root.editingLineColor
    }
}
