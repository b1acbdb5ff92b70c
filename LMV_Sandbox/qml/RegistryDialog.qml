import QtQuick 2.15
import LMVCommon 1.0

// One dialog of the registry screens for every question and error: `ask` shows a question with Yes
// and No and runs the given function on Yes; `tell` shows a message with its icon (1 information,
// 2 warning, 3 critical).
LMVDialog {
    id: dialog
    objectName: "registryDialog"

    property var onYesAction: null

    function ask(title, text, icon, action) {
        dialog.title = title
        dialog.text = text
        dialog.icon = icon
        dialog.standardButtons = lmvGlobalStyle.buttonYes | lmvGlobalStyle.buttonNo
        onYesAction = action
        open()
    }
    function tell(title, text, icon) {
        dialog.title = title
        dialog.text = text
        dialog.icon = icon
        dialog.standardButtons = 0
        onYesAction = null
        open()
    }

    onYes: {
        var action = onYesAction
        onYesAction = null
        if (action)
            action()
    }
}
