import QtQuick 2.12
import QtQuick.Controls 2.12

// One number of a date (day, month or year) with a small caption in the corner and drawn arrows;
// red while the three numbers of its block do not form a date.
SpinBox {
    id: control

    property alias label: cornerLabel.text
    property alias color: boxBackground.color
    property bool valid: true
    property int arrowGap: 2
    property color arrowColor: valid ? (hovered ? "black" : "gray") : (hovered ? "white" : "black")
    // Duration of the colour change (the block's timeColor).
    property int colorDuration: 0

    width: 46
    height: 48
    editable: true
    focusPolicy: Qt.ClickFocus
    // The number sits below the corner caption, so that both read in a low box.
    topPadding: 10
    bottomPadding: 2
    // Both arrows sit on the right: the number takes the rest.
    leftPadding: 2
    rightPadding: 20
    font.family: lmvGlobalStyle.textNormalFontFamily
    font.pixelSize: lmvGlobalStyle.textNormalSize

    contentItem: TextInput {
        z: 2
        text: control.textFromValue(control.value, control.locale)
        font: control.font
        color: "black"
        selectionColor: "#21be2b"
        selectedTextColor: "#ffffff"
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onTextChanged: {
            var v = parseInt(text, 10)
            if (!isNaN(v))
                control.value = v
        }
        onActiveFocusChanged: {
            if (activeFocus)
                selectAll()
        }
    }

    up.indicator: Rectangle {
        x: control.mirrored ? 0 : control.width - width
        y: 0
        width: 18
        height: control.height / 2
        color: "transparent"
        Canvas {
            id: upArrow
            width: 7
            height: 5
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: control.arrowGap
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.moveTo(0, height)
                ctx.lineTo(width / 2, 0)
                ctx.lineTo(width, height)
                ctx.closePath()
                ctx.fillStyle = control.arrowColor
                ctx.fill()
            }
        }
    }

    down.indicator: Rectangle {
        x: control.mirrored ? 0 : control.width - width
        y: control.height / 2
        width: 18
        height: control.height / 2
        color: "transparent"
        Canvas {
            id: downArrow
            width: 7
            height: 5
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: control.arrowGap
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.moveTo(0, 0)
                ctx.lineTo(width / 2, height)
                ctx.lineTo(width, 0)
                ctx.closePath()
                ctx.fillStyle = control.arrowColor
                ctx.fill()
            }
        }
    }

    onHoveredChanged: { upArrow.requestPaint(); downArrow.requestPaint() }
    onValidChanged: { upArrow.requestPaint(); downArrow.requestPaint() }

    background: Rectangle {
        id: boxBackground
        implicitWidth: control.width
        implicitHeight: control.height
        radius: 4
        color: control.valid ? "white" : "red"
        border.color: "darkgray"
        border.width: 1
        Behavior on color { ColorAnimation { duration: control.colorDuration } }

        Text {
            id: cornerLabel
            x: 4
            y: 1
            text: "NOT SET"
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: control.valid ? "gray" : "white"
        }
    }
}
