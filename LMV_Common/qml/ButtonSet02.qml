import QtQuick 2.3
import QtQuick.Controls 2.2
import QtGraphicalEffects 1.0
import LMVCommon 1.0

// Icon button: the icon is a silhouette tinted by state (on, hovered, invalid, disarmed,
// disabled), with an optional badge and a tool tip. A disarmed button still reports clicks, as
// disarmedClicked.
Rectangle {
    id: root

    property int minDim: Math.min(width, height)
    // Taken from the size when the button is made, unless given (then kept as given).
    property int margin: -1
    property bool valid: true
    property bool disarmed: false
    property bool borderOn: true
    property bool backgroundOn: false
    property bool invertMask: false
    property bool darkBackground: true
    property string imageSource: "qrc:/LMV_Common/images/settings-64.png"
    property real imageScale: 1
    property color colorOn: lmvGlobalStyle.menuItemColorOn
    property color colorOff: lmvGlobalStyle.menuItemColorOff
    property color colorHovered: "white"
    property color borderEnabledColor: borderOn ? (standardHovered ? colorOn : colorOff) : "transparent"
    property color borderDisabledColor: colorOff
    property color backLightDisabledColor: "#262626"
    property color colorDisarmed: colorOff
    property color backLight: enabled ? colorEnabled : backLightDisabledColor
    property color colorEnabled: disarmed ? colorDisarmed : colorArmed
    property color colorArmed: hovered ? colorHovered : colorNormal
    property color colorNormal: valid ? colorOn : "red"
    property bool standardHovered: mouseArea.containsMouse && !disarmed
    property bool disarmedHovered: mouseArea.containsMouse && disarmed
    property bool hovered: standardHovered || disarmedHovered
    property bool cto: false
    property bool disarmed_cto: false
    property bool viewBadge: false
    property string badgeValue: "999"
    property color badgeColor: "gray"
    property int badgeTextSize: 11
    property string tooltipText: "---"
    property bool tooltipEnabled: true

    readonly property int iconSize: minDim - 2 * Math.max(0, margin)

    signal clicked()
    signal clickedEnd()
    signal entered()
    signal exited()
    signal disarmedClicked()
    signal disarmedEntered()
    signal disarmedExited()

    // The margin follows the button's size once, when it is made.
    function setMargin() {
        switch (minDim) {
        case 18: margin = borderOn ? 2 : 0; break
        case 20: margin = 0; break
        case 25: margin = 2; break
        case 28: margin = 3; break
        case 40: margin = 5; break
        case 50: margin = 6; break
        case 55: margin = 12; break
        default: margin = 3
        }
    }

    width: 50
    height: 50
    radius: 0
    border.width: 1
    border.color: enabled ? borderEnabledColor : borderDisabledColor
    color: backgroundOn && hovered ? "#c6c6c6" : "transparent"

    Component.onCompleted: {
        if (margin < 0)
            setMargin()
    }

    GlobalStyle { id: lmvGlobalStyle }

    Item {
        id: iconArea
        anchors.centerIn: parent
        readonly property real side: Math.max(0, root.iconSize) * (mouseArea.pressed && mouseArea.containsMouse && !root.disarmed ? 0.8 : 1)
        width: side
        height: side

        Image {
            id: icon
            anchors.fill: parent
            source: root.imageSource
            sourceSize.width: 2 * Math.max(1, root.iconSize)
            sourceSize.height: 2 * Math.max(1, root.iconSize)
            smooth: true
            visible: false
        }
        Rectangle {
            id: tint
            anchors.fill: parent
            color: root.backLight
            // A round button keeps its tint round, so that an inverted mask shows a disc.
            radius: root.radius * width / Math.max(1, root.minDim)
            visible: false
        }
        OpacityMask {
            anchors.fill: parent
            source: tint
            maskSource: icon
            invert: root.invertMask
        }
    }

    Rectangle {
        id: pressOverlay
        anchors.fill: parent
        radius: root.radius
        color: root.darkBackground ? "#40FFFFFF" : "#40000000"
        visible: mouseArea.pressed && mouseArea.containsMouse && !root.disarmed
    }

    Rectangle {
        id: badge
        visible: root.viewBadge
        anchors.top: parent.top
        anchors.topMargin: -5
        anchors.right: parent.right
        anchors.rightMargin: -5
        radius: 6
        height: 13
        width: Math.max(13, badgeText.width + 8)
        color: root.badgeColor
        Text {
            id: badgeText
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: root.badgeValue
            color: "white"
            font.pixelSize: root.badgeTextSize
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onEntered: {
            tip.visible = root.tooltipEnabled
            if (root.disarmed)
                root.disarmedEntered()
            else
                root.entered()
        }
        onExited: {
            root.cto = false
            root.disarmed_cto = false
            tip.visible = false
            if (root.disarmed)
                root.disarmedExited()
            else
                root.exited()
        }
        onClicked: {
            root.cto = true
            // Also cancels a tool tip still waiting for its delay.
            tip.visible = false
            if (root.disarmed) {
                root.disarmed_cto = true
                root.disarmedClicked()
            } else {
                root.clicked()
            }
            root.clickedEnd()
        }
    }

    ToolTip {
        id: tip
        delay: lmvGlobalStyle.tooltipDelay
        timeout: lmvGlobalStyle.tooltipTimeout
        contentItem: Text {
            textFormat: Text.PlainText
            text: root.tooltipText
        }
        background: Rectangle {
            color: lmvGlobalStyle.tooltipBackgroundColor
            radius: lmvGlobalStyle.tooltipRadius
            border.width: lmvGlobalStyle.tooltipBorderWidth
            border.color: lmvGlobalStyle.tooltipBorderColor
        }
    }
}
