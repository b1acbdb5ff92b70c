import QtQuick 2.15

// Opens the password window over a plain page, as the operator editing screen does, for
// scripts/show_password_window.sh: the administrator (password given as shotArgument) changing
// their own password with a new one that is too short, so the error line shows. Quits after a while.
Rectangle {
    id: root
    width: 1024
    height: 768
    color: "#eaeaea"

    property var passwordWindow: null

    // After the page's own window has shown, so that the password window lies above it.
    function openWindow() {
        if (!authenticationManager.login("doziv", shotArgument))
            console.warn("login failed")
        var component = Qt.createComponent(Qt.resolvedUrl("../../../LMV_Sandbox/qml/ChangePassword.qml"))
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            Qt.quit()
            return
        }
        passwordWindow = component.createObject(root, { "user": authenticationManager.getLoggedUser(), "x": 200, "y": 200 })
        passwordWindow.newPassword = "1234567"
        passwordWindow.repeatedPassword = "1234567"
        passwordWindow.passwordHint = "a hint"
        passwordWindow.save()
        passwordWindow.show()
    }

    Timer {
        interval: 500
        running: true
        onTriggered: root.openWindow()
    }

    Timer {
        interval: 4000
        running: true
        onTriggered: Qt.quit()
    }
}
