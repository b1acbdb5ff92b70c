import QtQuick 2.3

// A slider of one value between minValue and maxValue. The bar runs from the zero reference to the
// value, in the positive or the negative colour; a double-click restores the reference value.
Rectangle {
    id: root

    property bool testMode: false
    property bool enabled: true
    property real minValue: 0
    property real maxValue: 100
    property real value: 50
    property real resetValue: 0
    property int decimals: 2
    property string label: "Slider"
    property bool handCursor: true
    property bool positive: value >= 0
    property bool containerOn: false
    property bool sliderOn: mouseArea.containsMouse || mouseArea.pressed
    property int testSize: 10
    property color testColor: "white"
    property string sliderModel: "standard"

    // Colour sets: [standard, light]
    property var backColors: ["#FF333333", "#FFcccccc"]
    property var barDisabledColors: ["#FF666666", "#FF999999"]
    property var barPosColors: ["#FF3366cc", "#FF74b9fb"]
    property var barNegColors: ["#FF6b9abd", "#FF6b9abd"]
    property var gripPosColors: ["#FF3686ea", "#FF3686ea"]
    property var gripNegColors: ["#FF86c5f3", "#FF86c5f3"]
    property var textOnColors: ["white", "black"]
    property var textOffColors: ["gray", "#FF444444"]
    property var textDisabledColors: ["gray", "#FF999999"]
    property var gridColors: ["gray", "#FF555555"]

    property color backColor: backColors[stringToModel()]
    property color barColorDisabled: barDisabledColors[stringToModel()]
    property color barColorOnPos: barPosColors[stringToModel()]
    property color barColorOnNeg: barNegColors[stringToModel()]
    property color barColorOn: positive ? barColorOnPos : barColorOnNeg
    property color barColorOff: positive ? barColorOnPos : barColorOnNeg
    property color gripColorDisabled: barColorDisabled
    property color gripColorOnPos: gripPosColors[stringToModel()]
    property color gripColorOnNeg: gripNegColors[stringToModel()]
    property color gripColorOn: positive ? gripColorOnPos : gripColorOnNeg
    property color gripColorOff: barColorOff
    property color textColorOn: textOnColors[stringToModel()]
    property color textColorOff: textOffColors[stringToModel()]
    property color textColorDisabled: textDisabledColors[stringToModel()]
    property color gridColorOn: gridColors[stringToModel()]

    readonly property real zeroColumn: setZero()

    function stringToModel() {
        return sliderModel === "light" ? 1 : 0
    }

    function trimX() {
        return Math.max(0, Math.min(width, mouseArea.mouseX))
    }

    // Pixel column of the zero reference; also sets the value a double-click restores.
    function setZero() {
        if (minValue > 0 && maxValue > 0) {
            resetValue = minValue
            return 0
        }
        if (minValue < 0 && maxValue < 0) {
            resetValue = maxValue
            return width
        }
        resetValue = 0
        return maxValue === minValue ? 0 : (-minValue) * (width - 1) / (maxValue - minValue)
    }

    function valueText() {
        return Number(value).toLocaleString(Qt.locale("en_EN"), "f", decimals)
    }

    width: 200
    height: 24
    radius: 3
    color: backColor

    Component.onCompleted: value = Math.max(minValue, Math.min(maxValue, value))

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        enabled: root.enabled
        hoverEnabled: root.enabled
        cursorShape: root.handCursor && root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onMouseXChanged: {
            if (pressed)
                root.value = root.minValue + root.trimX() * (root.maxValue - root.minValue) / root.width
            else
                root.value = root.value
        }
        onPressed: root.value = root.minValue + root.trimX() * (root.maxValue - root.minValue) / root.width
        onDoubleClicked: root.value = root.resetValue
    }

    Rectangle {
        id: grip
        width: 3
        y: 3
        height: root.sliderOn ? root.height - 3 : 3
        x: mouseArea.pressed ? root.trimX() * (1 - 3 / root.width)
                             : (root.maxValue === root.minValue ? 0
                                : (root.value - root.minValue) * (root.width - 3) / (root.maxValue - root.minValue))
        color: !root.enabled ? root.gripColorDisabled
                             : (root.sliderOn || root.containerOn ? root.gripColorOn : root.gripColorOff)
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Rectangle {
        id: bar
        y: 3
        height: grip.height
        x: root.positive ? root.zeroColumn : grip.x
        width: Math.max(0, root.positive ? grip.x + grip.width - root.zeroColumn : root.zeroColumn + 1 - grip.x)
        color: !root.enabled ? root.barColorDisabled : (root.sliderOn ? root.barColorOn : root.barColorOff)
        Behavior on height { NumberAnimation { duration: 100 } }
        Behavior on color { ColorAnimation { duration: 100 } }
    }

    Item {
        id: grid
        anchors.fill: parent
        opacity: root.sliderOn ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Rectangle { x: root.zeroColumn; y: 0; width: 1; height: 3; color: root.gridColorOn }
        Repeater {
            model: Math.max(0, Math.floor(root.zeroColumn / 5 - 1))
            Rectangle { x: root.zeroColumn - (5 * index + 4); y: 0; width: 1; height: 3; color: root.gridColorOn }
        }
        Repeater {
            model: Math.max(0, Math.floor((root.width - root.zeroColumn) / 5 - 1))
            Rectangle { x: root.zeroColumn + 5 * index + 4; y: 0; width: 1; height: 3; color: root.gridColorOn }
        }
    }

    Rectangle {
        id: zeroMark
        x: root.zeroColumn
        y: 2
        width: 1
        height: 5
        color: root.gridColorOn
    }

    Text {
        id: labelText
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        textFormat: Text.PlainText
        text: root.label
        font.pixelSize: lmvGlobalStyle.textSliderSize
        color: !root.enabled ? root.textColorDisabled : (root.sliderOn ? root.textColorOn : root.textColorOff)
    }
    Text {
        id: valueLabel
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        textFormat: Text.PlainText
        text: root.valueText()
        font.pixelSize: lmvGlobalStyle.textSliderSize
        color: labelText.color
    }

    // Test texts
    Text {
        visible: root.testMode
        anchors.left: parent.right
        anchors.top: parent.top
        text: qsTr("MIN: ") + root.minValue
        font.pixelSize: root.testSize
        color: root.testColor
    }
    Text {
        visible: root.testMode
        anchors.left: parent.right
        anchors.bottom: parent.bottom
        text: qsTr("MAX: ") + root.maxValue
        font.pixelSize: root.testSize
        color: root.testColor
    }
    Text {
        visible: root.testMode
        x: root.trimX()
        anchors.bottom: parent.top
        text: root.trimX() > root.zeroColumn ? "pos" : "neg"
        font.pixelSize: root.testSize
        color: root.testColor
    }
}
