import QtQuick 2.3
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.1
import LMVCommon 1.0

// The modal message box of every screen: icon, text, optional details, and the standard buttons
// Discard, Add new, No (cancel icon), Yes (OK icon, also when no button is asked for) and Save. The
// main window cannot close while it shows. Texts are shown as written (plain text, "<br>" as a new
// line): they often carry names typed by users or messages from outside.
Popup {
    id: dialog

    property string title: ""
    property string description: "description/text not set"
    property string text: description
    property string detailedText: ""
    property bool detailedTextVisible: false
    property int icon: 0
    property variant iconPath: ["qrc:/LMV_Common/images/settings-64.png", "qrc:/LMV_Common/images/info.png",
        "qrc:/LMV_Common/images/warning.png", "qrc:/LMV_Common/images/cancel.png",
        "qrc:/LMV_Common/images/question.png"]
    property string iconSource: iconPath[icon]
    property int standardButtons: 0
    property color bgColor: Qt.rgba(0.92, 0.92, 0.92, 1)
    property color borderColor: Qt.rgba(0.56, 0.56, 0.56, 1)
    property color accentColor: "red"
    property color defaultColor: "#1f5fa8"
    property int targetHeight: 2 * padding + content.implicitHeight
    // Each button with its name beside it, for a question whose text names the buttons.
    property bool buttonLabels: false
    // The answer Enter gives (buttonYes, buttonNo or buttonAddNew), marked on its button; 0: none.
    property int defaultButton: 0

    readonly property bool hasDiscard: (standardButtons & lmvGlobalStyle.buttonDiscard) !== 0
    readonly property bool hasAddNew: (standardButtons & lmvGlobalStyle.buttonAddNew) !== 0
    readonly property bool hasNo: (standardButtons & lmvGlobalStyle.buttonNo) !== 0
    readonly property bool hasYes: (standardButtons & lmvGlobalStyle.buttonYes) !== 0 || standardButtons === 0
    readonly property bool hasSave: (standardButtons & lmvGlobalStyle.buttonSave) !== 0

    property bool _holdsWindow: false
    property bool _contentMade: false

    signal pressed()
    signal ok()
    signal cancel()
    signal addnew()
    signal discard()
    signal save()
    signal no()
    signal yes()
    signal rejected()
    signal accepted()

    // The default answer, as a click on its button would give it.
    function pressDefault() {
        if (defaultButton === lmvGlobalStyle.buttonYes && hasYes) {
            pressed()
            ok()
            yes()
            accepted()
        } else if (defaultButton === lmvGlobalStyle.buttonAddNew && hasAddNew) {
            pressed()
            addnew()
        } else if (defaultButton === lmvGlobalStyle.buttonNo && hasNo) {
            pressed()
            cancel()
            no()
            rejected()
        }
    }

    function _holdWindow(hold) {
        if (hold === _holdsWindow)
            return
        _holdsWindow = hold
        var window = typeof mainItem !== "undefined" ? mainItem : null
        if (hold)
            CloseGuard.dialogShown(window)
        else
            CloseGuard.dialogHidden(window)
    }

    width: 420
    height: targetHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 0
    modal: true
    closePolicy: Popup.NoAutoClose
    focus: defaultButton !== 0
    padding: 15
    leftPadding: 30
    rightPadding: 30

    onPressed: close()
    onAboutToShow: _contentMade = true
    // Enter gives the default answer: the dialog takes the keys while it shows.
    onOpened: if (defaultButton !== 0) content.forceActiveFocus()
    onVisibleChanged: _holdWindow(visible)
    Component.onDestruction: _holdWindow(false)

    background: Rectangle {
        color: dialog.bgColor
        border.color: dialog.borderColor
    }
    Overlay.modal: Rectangle {
        color: lmvGlobalStyle.bgDimColor
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: lmvGlobalStyle.fadeIn }
    }

    GlobalStyle { id: lmvGlobalStyle }

    // The content is made when the dialog first shows and then kept: a screen holds many dialogs
    // and shows few of them, and a dialog's buttons are the bulk of what a screen makes.
    Loader {
        id: content
        width: parent.width
        active: dialog._contentMade
        sourceComponent: contentComponent
        focus: true
        Keys.onReturnPressed: dialog.pressDefault()
        Keys.onEnterPressed: dialog.pressDefault()
    }

    Component {
        id: contentComponent

        ColumnLayout {
            spacing: 10

            RowLayout {
                spacing: 20
                Layout.fillWidth: true
                ButtonSet02 {
                    id: iconButton
                    Layout.alignment: Qt.AlignTop
                    width: 50
                    height: 50
                    Layout.preferredWidth: 50
                    Layout.preferredHeight: 50
                    margin: 0
                    radius: 0
                    borderOn: false
                    tooltipEnabled: false
                    colorOn: "#888"
                    colorHovered: "#888"
                    imageSource: dialog.iconSource
                }
                Text {
                    id: mainText
                    objectName: "mainText"
                    Layout.fillWidth: true
                    // A wrapped text's implicit width is its unwrapped width: a fixed preferred width
                    // keeps the layout's height from feeding back into the width it wraps at.
                    Layout.preferredWidth: dialog.width - dialog.leftPadding - dialog.rightPadding - 70
                    Layout.alignment: Qt.AlignVCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: TextUtils.plainLines(dialog.text)
                    color: "black"
                    font.family: "Arial"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }

            RowLayout {
                id: buttonRow
                objectName: "buttonRow"
                spacing: 10
                Layout.fillWidth: true

                Item {
                    visible: dialog.hasDiscard
                    Layout.preferredWidth: 60
                    Layout.preferredHeight: 25
                }
                DialogButton {
                    id: discardButton
                    objectName: "dialogDiscard"
                    visible: dialog.hasDiscard
                    imageSource: "qrc:/LMV_Common/images/discard.png"
                    tooltipText: qsTr("Discard")
                    onClicked: {
                        dialog.pressed()
                        dialog.discard()
                    }
                }
                ButtonCaption { button: discardButton }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 25
                }
                DialogButton {
                    id: detailsButton
                    visible: dialog.detailedText.length > 0
                    imageSource: dialog.detailedTextVisible ? "qrc:/LMV_Common/images/MD-Up.png" : "qrc:/LMV_Common/images/MD-Down.png"
                    tooltipText: dialog.detailedTextVisible ? qsTr("Less info") : qsTr("More info")
                    onClicked: dialog.detailedTextVisible = !dialog.detailedTextVisible
                }
                DialogButton {
                    id: addNewButton
                    objectName: "dialogAddNew"
                    isDefault: dialog.defaultButton === lmvGlobalStyle.buttonAddNew
                    visible: dialog.hasAddNew
                    imageSource: "qrc:/LMV_Common/images/new.png"
                    tooltipText: qsTr("Add new")
                    onClicked: {
                        dialog.pressed()
                        dialog.addnew()
                    }
                }
                ButtonCaption { button: addNewButton }
                DialogButton {
                    id: noButton
                    objectName: "dialogNo"
                    isDefault: dialog.defaultButton === lmvGlobalStyle.buttonNo
                    visible: dialog.hasNo
                    imageSource: "qrc:/LMV_Common/images/cancel.png"
                    tooltipText: qsTr("Cancel")
                    onClicked: {
                        dialog.pressed()
                        dialog.cancel()
                        dialog.no()
                        dialog.rejected()
                    }
                }
                ButtonCaption { button: noButton }
                DialogButton {
                    id: yesButton
                    objectName: "dialogYes"
                    isDefault: dialog.defaultButton === lmvGlobalStyle.buttonYes
                    visible: dialog.hasYes
                    imageSource: "qrc:/LMV_Common/images/ok.png"
                    tooltipText: qsTr("OK")
                    onClicked: {
                        dialog.pressed()
                        dialog.ok()
                        dialog.yes()
                        dialog.accepted()
                    }
                }
                ButtonCaption { button: yesButton }
                DialogButton {
                    id: saveButton
                    objectName: "dialogSave"
                    visible: dialog.hasSave
                    imageSource: "qrc:/LMV_Common/images/save.png"
                    tooltipText: qsTr("Save")
                    onClicked: dialog.save()
                }
                ButtonCaption { button: saveButton }
            }

            Rectangle {
                visible: dialog.detailedTextVisible
                Layout.fillWidth: true
                height: 1
                Layout.preferredHeight: 1
                color: dialog.borderColor
            }
            Rectangle {
                visible: dialog.detailedTextVisible
                Layout.fillWidth: true
                Layout.preferredHeight: details.height + 20
                radius: 4
                Text {
                    id: details
                    x: 10
                    y: 10
                    // From the popup's width, not the layout's, for the same reason as the main text.
                    width: dialog.width - dialog.leftPadding - dialog.rightPadding - 20
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: TextUtils.plainLines(dialog.detailedText)
                    color: "black"
                    font.family: "Arial"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    // A button's name beside it (with buttonLabels); a click on it is a click on the button.
    component ButtonCaption: Text {
        property Item button: null
        objectName: button ? button.objectName + "Caption" : ""
        visible: dialog.buttonLabels && button !== null && button.visible
        Layout.alignment: Qt.AlignVCenter
        textFormat: Text.PlainText
        text: button ? button.tooltipText : ""
        color: button && button.isDefault ? dialog.defaultColor : "#444"
        font.family: "Arial"
        font.pixelSize: 13
        font.bold: button !== null && button.isDefault
        font.underline: button !== null && button.isDefault
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: parent.button.clicked()
        }
    }

    // The buttons of the button row: 25 x 25 on a light background.
    // The default one is drawn in the colour of default answers.
    component DialogButton: ButtonSet02 {
        property bool isDefault: false
        width: 25
        height: 25
        Layout.preferredWidth: 25
        Layout.preferredHeight: 25
        darkBackground: false
        borderOn: false
        colorOn: isDefault ? dialog.defaultColor : "#888"
        colorHovered: isDefault ? Qt.darker(dialog.defaultColor, 1.3) : "#444"
        imageScale: 1
    }
}
