import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import "shellLogic.js" as ShellLogic

// The login screen: header with the logos, the login panel, the product-label row.
Item {
    id: loginScreen
    objectName: "loginScreen"

    property int failures: 0
    readonly property bool partnerEdition: settingsManager.getConfigSettingValue("KELDOR_LOGO") === true
    readonly property real scaleY: height / 686
    property alias userName: userField.editText
    property alias password: passwordField.text
    property alias errorText: errorLine.text

    // Pressing Return in the password field and the Login button both come here.
    function tryLogin() {
        var result = ShellLogic.attemptLogin(authenticationManager, userField.editText, passwordField.text, failures)
        failures = result.failures
        errorLine.text = result.error
        if (result.clearPassword)
            passwordField.text = ""
        if (result.ok) {
            logoutAction.enabled = true
            mainItem.showDashboardScreen()
        }
    }

    function focusFirstEmptyField() {
        if (userField.editText.length === 0)
            userField.contentItem.forceActiveFocus()
        else
            passwordField.forceActiveFocus()
    }

    function chooseName(name) {
        passwordField.text = ""
        errorLine.text = ""
        failures = 0
    }

    Component.onCompleted: {
        passwordField.text = shellSupport.prefilledPassword()
        // The notice keeps the keys while it shows; the fields have them afterwards.
        if (userField.count === 0)
            firstlogin.open()
        else
            focusFirstEmptyField()
    }

    GlobalStyle { id: lmvGlobalStyle }

    Rectangle {
        anchors.fill: parent
        color: "#f8f8f8"
        Rectangle { width: parent.width; height: 1; color: "#cccccc" }
    }

    Rectangle {
        id: band
        width: parent.width
        height: 550 * loginScreen.scaleY
        anchors.verticalCenter: parent.verticalCenter
        color: "#bbbbbb"

        Rectangle {
            id: plate
            visible: !loginScreen.partnerEdition
            width: 140; height: 140; radius: 70
            color: "#f8f8f8"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: -20 * loginScreen.scaleY
            Image {
                anchors.centerIn: parent
                width: 80; height: 80
                source: "qrc:/LMV_Common/images/Logo_BRIVANE_Q.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
        Rectangle {
            id: partnerBand
            visible: loginScreen.partnerEdition
            width: 300; height: 80
            color: "#f8f8f8"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            Image {
                anchors.centerIn: parent
                width: 260
                source: "qrc:/LMV_Common/images/Logo_KELDOR.png"
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
        }
        Image {
            id: productLogo
            width: 340
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 130 * loginScreen.scaleY
            source: loginScreen.partnerEdition ? "qrc:/images/harvo_logo.png" : "qrc:/images/lmv_logo.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
        }

        Item {
            id: panel
            width: 340; height: 265
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: productLogo.bottom
            anchors.topMargin: 20 * loginScreen.scaleY

            // A soft shadow without effects, so it draws with every scene-graph backend.
            Repeater {
                model: 4
                Rectangle {
                    x: 2 + index; y: 3 + index
                    width: panel.width; height: panel.height
                    radius: 6 + index
                    color: Qt.rgba(0, 0, 0, 0.08)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: "#222222"
            }

            Column {
                anchors.fill: parent
                anchors.margins: 25
                spacing: 14

                ComboBox3 {
                    id: userField
                    objectName: "userField"
                    width: parent.width
                    height: 40
                    editable: true
                    model: authenticationManager.lastLogins()
                    tooltipText: qsTr("Log in")
                    font.pixelSize: 16
                    onActivated: loginScreen.chooseName(currentText)
                    Keys.onReturnPressed: passwordField.forceActiveFocus()
                    KeyNavigation.tab: passwordField
                }
                TextField {
                    id: passwordField
                    objectName: "passwordField"
                    width: parent.width
                    height: 40
                    placeholderText: qsTr("password")
                    echoMode: TextInput.Password
                    font.pixelSize: 16
                    color: "#eeeeee"
                    placeholderTextColor: "#888888"
                    background: Rectangle {
                        color: "transparent"
                        border.color: passwordField.activeFocus ? "#2fa0f7" : "#22486f"
                        border.width: 1
                        radius: 2
                    }
                    onAccepted: loginScreen.tryLogin()
                }
                Button {
                    id: loginButton
                    objectName: "loginButton"
                    width: parent.width
                    height: 40
                    text: qsTr("Login")
                    font.pixelSize: 16
                    onClicked: loginScreen.tryLogin()
                }
                Text {
                    id: errorLine
                    objectName: "errorLine"
                    width: parent.width
                    wrapMode: Text.Wrap
                    color: "#C40808"
                    font.bold: true
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }

    Row {
        id: labels
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12 * loginScreen.scaleY
        spacing: 14
        height: 40

        component LabelSymbol: Image {
            width: 32; height: 32
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
        component LabelText: Text {
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            font.pixelSize: 11
            color: "#444444"
        }

        LabelSymbol { source: "qrc:/images/ProductLabels-CE_Mark.png" }
        LabelSymbol { source: "qrc:/images/ProductLabels-MfgLocation.png" }
        LabelText { text: "Brivane S.r.l.\nVia dell'Esempio 1, Roma" }
        LabelSymbol { source: "qrc:/images/ProductLabels-MfgDate.png" }
        LabelText { text: settingsManager.fabricationYear }
        LabelSymbol { source: "qrc:/images/ProductLabels-Caution.png" }
        LabelSymbol { source: "qrc:/images/ProductLabels-IFU.png" }
        LabelText { text: "www.brivane.example/manual" }
        LabelText {
            objectName: "manualLink"
            text: "<a href=\"manual\">" + qsTr("User manual") + "</a>"
            textFormat: Text.StyledText
            linkColor: "#0d71b4"
            onLinkActivated: mainItem.openExternally(htmlManual, "manual")
        }
        LabelSymbol { source: "qrc:/images/ProductLabels-RxOnly.png" }
    }

    LMVDialog {
        id: firstlogin
        objectName: "firstlogin"
        icon: 1
        title: qsTr("First Login")
        text: shellSupport.firstLoginText()
        focus: true
        onClosed: loginScreen.focusFirstEmptyField()
    }
}
