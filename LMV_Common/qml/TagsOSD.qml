import QtQuick 2.3
import QtQuick.Controls 2.5
import QtQuick.Layouts 1.1
import LMVCommon 1.0

// The selected tags shown over the image. The right button (or Shift with the left one) drags it
// within its bounds; Alt with a click opens the menu of display switches when allowed; the tag
// icon in the middle (while the mouse is over it) asks for the tag pop-up.
Rectangle {
    id: root

    property var model: []
    property var listModel: []
    property int numTag: model ? model.length : 0
    property bool tagLimit: false
    property int tagMaxWidth: tagList.width
    property int myHeight: Math.max(40, numTag * (18 + 5) - 5 + 20)
    property int xMinLimit: 0
    property int yMinLimit: 0
    property int xMaxLimit: verticalMode ? (parent ? parent.width : 0) : 0
    property int yMaxLimit: verticalMode ? (parent ? parent.height : 0) : 500
    property bool pressedShift: false
    property bool pressedCtrl: false
    property bool pressedAlt: false
    property bool pressedZ: false
    property bool locked: false
    property bool moveEnable: false
    property bool hovered: mouseArea.containsMouse
    property bool hoveringEnable: true
    property bool hoveringRule: hoveringEnable && (hovered || mouseArea.pressed)
    property bool actionHint: false
    property bool contextMenuEnable: false
    property bool verticalMode: true
    property bool bgVisible: true
    property color bgColor: "#66000000"
    property bool borderVisible: false
    property color borderOnColor: screenColorOff
    property color borderOffColor: screenColorOff
    property bool anchorsMoveVisible: false
    property bool halfRight: parent ? x + width / 2 > parent.width / 2 : false

    readonly property color screenColorOn: typeof colorOn !== "undefined" ? colorOn : gs.colorOn
    readonly property color screenColorOff: typeof colorOff !== "undefined" ? colorOff : gs.colorOff

    property real pressX: 0
    property real pressY: 0

    signal clicked()

    function refreshList() {
        if (tagLimit && model && model.length > 4)
            listModel = model.slice(0, 4).concat([{ name: "...", id: "" }])
        else
            listModel = model ? model : []
    }

    onModelChanged: refreshList()
    onTagLimitChanged: refreshList()
    Component.onCompleted: refreshList()

    x: 0
    y: 100
    width: verticalMode ? 150 : Math.max(60, tagList.contentWidth + 20)
    height: verticalMode ? myHeight : 50
    color: bgVisible ? bgColor : "transparent"
    border.width: 1
    border.color: hoveringRule ? borderOnColor : (borderVisible ? borderOffColor : "transparent")
    focus: hovered

    GlobalStyle { id: gs }

    Keys.onPressed: setKey(event.key, true)
    Keys.onReleased: setKey(event.key, false)
    function setKey(key, down) {
        if (key === Qt.Key_Shift)
            pressedShift = down
        else if (key === Qt.Key_Control)
            pressedCtrl = down
        else if (key === Qt.Key_Alt)
            pressedAlt = down
        else if (key === Qt.Key_Z)
            pressedZ = down
    }

    ListView {
        id: tagList
        objectName: "tagList"
        anchors.fill: parent
        anchors.margins: 10
        opacity: root.hoveringRule ? 0.2 : 1
        orientation: root.verticalMode ? ListView.Vertical : ListView.Horizontal
        spacing: 5
        snapMode: ListView.SnapToItem
        interactive: false
        model: root.listModel
        delegate: Item {
            width: root.verticalMode ? tagList.width : tag.width
            height: 18
            CustomListElement {
                id: tag
                anchors.right: root.verticalMode && root.halfRight ? parent.right : undefined
                anchors.left: root.verticalMode && !root.halfRight ? parent.left : undefined
                viewAsTag: true
                maxControlWidth: root.tagMaxWidth
                horizontalList: !root.verticalMode
                b1Visible: false
                b2Visible: false
                idTag: modelData.id === "" ? 0 : modelData.id
                text: modelData.name
            }
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onEntered: root.forceActiveFocus()
        onPressed: {
            if (root.locked)
                return
            root.pressX = mouse.x
            root.pressY = mouse.y
            if (mouse.button === Qt.RightButton || (mouse.button === Qt.LeftButton && root.pressedShift))
                root.moveEnable = true
        }
        onReleased: root.moveEnable = false
        onPositionChanged: {
            if (!root.moveEnable || root.locked)
                return
            var nx = root.x + mouse.x - root.pressX
            root.x = Math.max(root.xMinLimit, Math.min(root.xMaxLimit - root.width, nx))
            var ny = root.y + mouse.y - root.pressY
            root.y = Math.max(root.yMinLimit, Math.min(root.yMaxLimit - root.height, ny))
        }
        onClicked: {
            if (mouse.button === Qt.LeftButton && (mouse.modifiers & Qt.AltModifier) && root.contextMenuEnable)
                menu.open()
        }
    }

    ButtonSet02 {
        objectName: "tagButton"
        anchors.centerIn: parent
        width: 28
        height: 28
        visible: root.hoveringRule
        imageSource: "qrc:/LMV_Common/images/tag.png"
        imageScale: 0.8
        borderOn: true
        tooltipEnabled: false
        onClicked: root.clicked()
    }

    Repeater {
        model: root.anchorsMoveVisible && root.hoveringRule && !root.moveEnable ? 4 : 0
        Rectangle {
            width: 6
            height: 6
            radius: 3
            color: "white"
            x: (index % 2) ? root.width - 3 : -3
            y: index > 1 ? root.height - 3 : -3
        }
    }

    Column {
        visible: root.actionHint
        anchors.left: parent.right
        anchors.leftMargin: 10
        anchors.top: parent.top
        Repeater {
            model: [["SHIFT", root.pressedShift], ["CTRL", root.pressedCtrl], ["ALT", root.pressedAlt],
                    ["Z", root.pressedZ], ["moveEnable", root.moveEnable]]
            Text {
                text: modelData[0]
                textFormat: Text.PlainText
                font.family: gs.textNormalFontFamily
                font.pixelSize: 20
                color: modelData[1] ? root.screenColorOn : "#88444444"
            }
        }
    }

    Popup {
        id: menu
        objectName: "menu"
        modal: true
        parent: Overlay.overlay
        width: 150
        height: 200
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        background: Rectangle { color: "black"; border.color: root.screenColorOn }

        Column {
            anchors.centerIn: parent
            spacing: 8
            Repeater {
                model: [["ACTION HINT", "actionHint"], ["OSD BORDER-OFF", "borderVisible"], ["BACKGROUND", "bgVisible"],
                        ["ICON ANCHORS", "anchorsMoveVisible"], ["VERTICAL", "verticalMode"]]
                TextButton {
                    width: 140
                    text: modelData[0]
                    textColorEnabled: root[modelData[1]] ? root.screenColorOn : root.screenColorOff
                    onClicked: {
                        root[modelData[1]] = !root[modelData[1]]
                        if (modelData[1] === "verticalMode")
                            root.refreshList()
                    }
                }
            }
        }
    }
}
