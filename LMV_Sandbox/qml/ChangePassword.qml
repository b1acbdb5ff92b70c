import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import LMVCommon 1.0
import "archiveLogic.js" as Logic

// Changes an operator's password. An administrator sets it without the old one; any other operator
// gives the old password too.
Window {
    id: passwordWindow
    objectName: "changePasswordWindow"

    property var user: null
    readonly property bool loggedIsAdmin: authenticationManager.isAdmin()
    property alias oldPassword: oldField.text
    property alias newPassword: newField.text
    property alias repeatedPassword: repeatField.text
    property alias passwordHint: hintField.text
    property alias errorText: errorLine.text

    title: qsTr("Change password")
    width: 600
    height: 320
    minimumWidth: 600
    minimumHeight: 300
    modality: Qt.ApplicationModal
    color: "#E0E0E0"

    function clearFields() {
        oldField.text = ""
        newField.text = ""
        repeatField.text = ""
        hintField.text = ""
        errorLine.text = ""
    }

    // The window takes the keyboard when it opens: the first keys typed go to the first field.
    onVisibleChanged: {
        if (!visible)
            return
        requestActivate()
        var first = loggedIsAdmin ? newField : oldField
        first.forceActiveFocus()
    }

    // Returns whether the password was changed.
    function save() {
        var error = Logic.passwordError(loggedIsAdmin, oldField.text, newField.text, repeatField.text)
        if (error.length > 0) {
            errorLine.text = qsTranslate("ChangePassword", error)
            return false
        }
        var hint = hintField.text.trim()
        var ok = loggedIsAdmin ? user.setPassword(newField.text, hint)
                               : user.setPassword(oldField.text, newField.text, hint)
        if (!ok) {
            errorLine.text = qsTr("An error occurred while changing password")
            return false
        }
        errorLine.text = ""
        passwordSuccessfullyChangedDialog.open()
        return true
    }

    Column {
        x: 20
        y: 16
        spacing: 8
        Text { text: qsTr("Enter the new password (fields in red are mandatory)"); font.pixelSize: 14 }
        Grid {
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            verticalItemAlignment: Grid.AlignVCenter
            Text { visible: !passwordWindow.loggedIsAdmin; text: qsTr("Old password:"); color: "#C40808"; font.pixelSize: 14 }
            TextField {
                id: oldField
                objectName: "oldPassword"
                visible: !passwordWindow.loggedIsAdmin
                width: 300
                echoMode: TextInput.Password
            }
            Text { text: qsTr("New password:"); color: "#C40808"; font.pixelSize: 14 }
            TextField {
                id: newField
                objectName: "newPassword"
                width: 300
                echoMode: TextInput.Password
                validator: typeof passwordValidator !== "undefined" ? passwordValidator : null
            }
            Text { text: qsTr("Repeat new password:"); color: "#C40808"; font.pixelSize: 14 }
            TextField {
                id: repeatField
                objectName: "repeatPassword"
                width: 300
                echoMode: TextInput.Password
                validator: typeof passwordValidator !== "undefined" ? passwordValidator : null
            }
            Text { text: qsTr("Password hint:"); font.pixelSize: 14 }
            TextField {
                id: hintField
                objectName: "passwordHint"
                width: 300
            }
        }
        Text {
            id: errorLine
            objectName: "errorLine"
            color: "#C40808"
            font.bold: true
            font.pixelSize: 14
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        spacing: 10
        BarButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            imageSource: "qrc:/LMV_Common/images/previous.png"
            onClicked: passwordWindow.close()
        }
        BarButton {
            objectName: "saveButton"
            text: qsTr("Save")
            imageSource: "qrc:/LMV_Common/images/save.png"
            onClicked: passwordWindow.save()
        }
    }

    LMVDialog {
        id: passwordSuccessfullyChangedDialog
        objectName: "passwordSuccessfullyChangedDialog"
        icon: 1
        title: qsTr("Password changed")
        text: qsTr("Password successfully changed!")
        onYes: passwordWindow.close()
    }

    Item {
        id: overlayLMVDialog
        anchors.fill: parent
        z: 100
    }
}
