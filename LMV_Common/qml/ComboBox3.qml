import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Templates 2.2 as T
import LMVCommon 1.0

// Drop-down of the analysis screens (dark theme) with a painted arrow and a tool tip.
// itemPresenter, when set, turns a model entry into the text of its row.
ComboBox {
    id: control

    property color colorOff: "#22486f"
    property color colorOn: "#2fa0f7"
    property color borderColorOn: colorOn
    property color borderColorOff: colorOff
    property color backgroundColor: "transparent"
    property color ibg: "#20273c"
    property color focusColor: "#327fdf"
    property color textColor: "#eee"
    property color textLightColor: "white"
    property color borderPopupColor: "orange"
    property string label: "empty"
    property string tooltipText: "---"
    property bool tooltipEnabled: true
    property var itemPresenter: null
    // The label is drawn as a caption in the box's upper band, as the labelled value buttons
    // beside it show theirs; the default "empty" (or no text) draws none.
    readonly property bool labelShown: label !== "" && label !== "empty"
    readonly property real labelWidth: labelShown ? caption.implicitWidth + caption.x + 4 : 0

    signal contentTextChanged()

    // The text of one entry of the model.
    function entryText(entry) {
        if (itemPresenter)
            return itemPresenter(entry)
        if (textRole && entry !== undefined && entry !== null && entry[textRole] !== undefined)
            return entry[textRole]
        return entry
    }

    hoverEnabled: true
    topPadding: labelShown ? caption.y + caption.height : undefined
    bottomPadding: labelShown ? 2 : undefined

    GlobalStyle { id: lmvGlobalStyle }

    Text {
        id: caption
        objectName: "comboLabel"
        x: 6
        y: 3
        visible: control.labelShown
        textFormat: Text.PlainText
        text: control.label
        color: lmvGlobalStyle.colorOff
        opacity: control.enabled ? 1 : 0.3
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: 12
    }

    contentItem: T.TextField {
        leftPadding: !control.mirrored ? 12 : (control.editable && activeFocus ? 3 : 1)
        rightPadding: control.mirrored ? 12 : (control.editable && activeFocus ? 3 : 1)
        text: control.currentText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: !control.editable && control.down
        color: !control.editable && control.visualFocus ? control.focusColor : control.textColor
        selectionColor: control.focusColor
        selectedTextColor: control.textLightColor
        verticalAlignment: Text.AlignVCenter
        opacity: control.enabled ? 1 : 0.3
        font: control.font
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        onTextChanged: control.contentTextChanged()
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 30
        width: control.width
        height: control.height
        color: control.backgroundColor
        radius: 4
        border.width: 1
        border.color: control.hovered ? control.borderColorOn : control.borderColorOff
    }

    indicator: Rectangle {
        x: control.width - width
        width: 25
        height: control.height
        color: "transparent"
        Rectangle {
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: control.height - 6
            color: "#bbbbbb"
            visible: control.editable && control.hovered
        }
        Canvas {
            id: arrow
            anchors.centerIn: parent
            width: 9
            height: 6
            contextType: "2d"
            Connections {
                target: control
                function onPressedChanged() { arrow.requestPaint() }
                function onHoveredChanged() { arrow.requestPaint() }
            }
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.moveTo(0, 0)
                ctx.lineTo(width, 0)
                ctx.lineTo(width / 2, height)
                ctx.closePath()
                ctx.fillStyle = control.hovered ? control.colorOn : control.colorOff
                ctx.fill()
            }
        }
    }

    delegate: ItemDelegate {
        id: item
        width: control.width
        height: control.height + 10
        highlighted: control.highlightedIndex === index
        hoverEnabled: true
        contentItem: Text {
            leftPadding: 12
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: control.entryText(Array.isArray(control.model) || model === undefined ? modelData : model)
            color: item.hovered ? "black" : "white"
            font: control.font
        }
        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            anchors.topMargin: 1
            anchors.bottomMargin: 1
            radius: 2
            color: item.hovered ? control.colorOn : control.ibg
            Rectangle {
                x: 5
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: item.highlighted ? control.colorOn : "transparent"
            }
        }
    }

    popup: Popup {
        y: control.height
        width: control.width
        padding: 0
        implicitHeight: contentItem.implicitHeight
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            color: control.colorOff
            radius: 2
        }
    }

    ToolTip {
        visible: control.tooltipEnabled && control.hovered
        delay: lmvGlobalStyle.tooltipDelay
        timeout: lmvGlobalStyle.tooltipTimeout
        contentItem: Text {
            textFormat: Text.PlainText
            text: control.tooltipText
        }
        background: Rectangle {
            color: lmvGlobalStyle.tooltipBackgroundColor
            radius: lmvGlobalStyle.tooltipRadius
            border.width: lmvGlobalStyle.tooltipBorderWidth
            border.color: lmvGlobalStyle.tooltipBorderColor
        }
    }
}
