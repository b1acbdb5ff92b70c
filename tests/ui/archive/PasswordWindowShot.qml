import QtQuick 2.15
import QtQuick.Window 2.15

// Opens the password window over a plain page, as the operator editing screen does, for
// scripts/show_password_window.sh: the administrator (password given as shotArgument) changing
// their own password with a new one that is too short, so the error line shows. Says on its output
// when the password window has drawn its first frame; the script ends it after its picture.
Rectangle {
    id: root
    width: 1024
    height: 768
    color: "#eaeaea"

    property var passwordWindow: null

    // Once the page's own window has drawn, so that the password window lies above it.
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
        passwordWindow.frameSwapped.connect(announce)
        passwordWindow.show()
    }

    function announce() {
        passwordWindow.frameSwapped.disconnect(announce)
        console.log("password window drawn")
    }

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            if (!root.passwordWindow)
                root.openWindow()
        }
    }
}
