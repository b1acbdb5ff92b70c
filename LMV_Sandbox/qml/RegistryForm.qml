import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LMVCommon 1.0
import "registryLogic.js" as Logic

// The edit and creation forms of every registry kind: `mode` "edit" (a stored entity), "new" (the
// panel's creation form) or "new2" (the wizard's short creation form, with its title, its Back on
// the left and its own message box). Fields, labels, validators and texts come from the kind's
// configuration in registryLogic.js; operators add class, active state and passwords.
Rectangle {
    id: form

    property string kind: "patient"
    readonly property var config: Logic.kind(kind)
    property string mode: "edit"
    readonly property bool creating: mode !== "edit"
    property var entity: null
    // The panel's operator forms (class and passwords) and the wizard need these.
    property bool modified: false
    property bool enableDelete: true
    property bool enableReset: true
    property string errorText: ""
    property bool showError: false
    property string title: config.newTitle || ""
    property bool showInfo: false
    readonly property bool isOperator: kind === "operator"
    readonly property bool hasPicture: config.provider !== ""
    readonly property bool hasBirthdate: kind === "patient" || kind === "operator"
    // Logged through the login screen (not automatic login).
    property bool logoutEnabled: typeof mainItem !== "undefined" && mainItem && mainItem.logoutActionItem
                                 ? mainItem.logoutActionItem.enabled : true
    property int classIndex: 1
    property bool activeState: true
    property var editors: ({})
    property int revision: 0
    // Narrow enough for the birth date's editor (boxes and calendar button) to fit beside it.
    readonly property int labelWidth: 118

    signal saveEvent()
    signal deleteEvent()
    signal closeEvent()
    signal createEvent()

    color: mode === "new2" ? "#dddddd" : "transparent"

    function loggedId() {
        var user = authenticationManager.getLoggedUser()
        return user ? user.id : -1
    }
    readonly property bool ownRow: isOperator && entity !== null && entity.id !== -1 && entity.id === loggedId()
    readonly property bool classEditable: isOperator && authenticationManager.isLoggedIn() && !ownRow

    function newEntity() {
        return Qt.createQmlObject("import QtQuick 2.0; import Brivane 1.0; " + config.entity + " {}", form)
    }

    // Shows the entity's values in every editor.
    function showEntity() {
        for (var i = 0; i < config.fields.length; ++i) {
            var f = config.fields[i]
            var editor = editors[f.role]
            if (!editor)
                continue
            if (f.rule === "sex")
                editor.currentIndex = Logic.sexIndex(entity ? entity.sex : "")
            else if (f.rule === "date")
                editor.dateVal = entity && entity.birthdate ? entity.birthdate : new Date(NaN)
            else
                editor.text = entity ? entity[f.role] : ""
        }
        if (isOperator && entity) {
            classIndex = creating ? 1 : Logic.operatorClassIndex(entity.permissions)
            activeState = creating ? true : entity.isActive()
        }
        revision++
    }

    // Enter or leaving a field: the text goes into the entity when its rule allows.
    // A typed text the field refuses (an e-mail without "@") stays in the field, in red, and Save
    // refuses with the reason: pressing Save takes the focus, and putting the stored value back
    // then would lose what was typed unseen. A required field left empty shows the stored value.
    function commit(f, editor) {
        if (!entity)
            return
        if (Logic.commits(f.rule, f.validator, editor.text)) {
            if (entity[f.role] !== editor.text) {
                entity[f.role] = editor.text
                modified = true
            }
        } else if (Logic.textRefusal(f, editor.text) !== "") {
            modified = true
            return
        }
        editor.text = entity[f.role]
    }

    // Refuses a save that would drop a typed text (an e-mail without "@"), with the reason; checked
    // before the focus leaves the field, which would put the stored value back.
    function refuseDroppedText() {
        var texts = {}
        for (var i = 0; i < config.fields.length; ++i) {
            var editor = editors[config.fields[i].role]
            if (editor && typeof editor.text === "string")
                texts[config.fields[i].role] = editor.text
        }
        var refusal = Logic.typedTextsRefusal(config.fields, texts)
        if (refusal === "")
            return false
        fail(refusal)
        return true
    }

    function trimFields() {
        for (var i = 0; i < config.fields.length; ++i) {
            var f = config.fields[i]
            if (f.rule === "sex" || f.rule === "date" || !f.trim || !editors[f.role])
                continue
            commit(f, editors[f.role])
            entity[f.role] = Logic.trimmed(entity[f.role])
            editors[f.role].text = entity[f.role]
        }
    }

    function takeSexAndDate() {
        if (editors["sex"])
            entity.sex = Logic.sexCodes[editors["sex"].currentIndex]
        var date = editors["birthdate"]
        if (date)
            entity.birthdate = date.entryDate && date.validDate ? date.dateVal : entity.getInvalidDate()
    }

    // The username as loaded: a rename takes it out of the login history.
    property string loadedUsername: ""

    function initPanel() {
        modified = false
        loadedUsername = isOperator && entity ? entity.username : ""
        showEntity()
        if (pictureBox.visible)
            pictureBox.reset()
    }

    function reset() {
        entity = newEntity()
        errorText = ""
        showError = false
        password.text = ""
        repeated.text = ""
        hint.text = ""
        showEntity()
        if (kind === "patient") {
            entity.id_lmv = settingsManager.generateId_data(new Date(), "P")
            editors["id_lmv"].text = entity.id_lmv
        }
        pictureBox.reset()
        // The patient's short form always asks before closing (its ID is already filled in); the
        // institute's and protocol's ask only once something was typed.
        modified = mode === "new2" && kind === "patient"
    }

    function fail(text) {
        errorText = text
        showError = true
    }

    function storePicture() {
        if (!hasPicture)
            return
        var source = Logic.pictureToStore(pictureBox.imageSource)
        if (entity.saveImage(source))
            pictureBox.reset()
        if (!Logic.isProviderUrl(pictureBox.imageSource)) {
            pictureBox.reset()
            console.debug(kind === "operator" ? "Unable to change operator image" : "Unable to change " + kind + " image")
        }
    }

    function save() {
        if (refuseDroppedText())
            return false
        forceActiveFocus()
        if (isOperator)
            return creating ? createOperator() : saveOperator()
        trimFields()
        if (kind === "patient")
            takeSexAndDate()
        if (creating) {
            if (kind === "patient") {
                var check = Logic.newPatientCheck(entity.id_lmv, entity.checkPatientId())
                if (check === "ask") {
                    dialog.ask(qsTr("No ID specified"), qsTr("You did not specify a patient id.\nDo you want a random id to be generated\nand used as patient id?"),
                               4, function() {
                                   entity.id_lmv = settingsManager.generateId_data(new Date(), "P")
                                   editors["id_lmv"].text = entity.id_lmv
                               })
                    return false
                }
                if (check !== "") {
                    fail(check)
                    return false
                }
            } else {
                var missing = Logic.nameCheck(kind, entity.name)
                if (missing !== "") {
                    fail(missing)
                    return false
                }
            }
            if (!entity.save()) {
                dialog.tell(config.createFailedTitle, Logic.saveFailedText(config.createFailedText, entity.lastError()), 3)
                return false
            }
            storePicture()
            createEvent()
            return true
        }
        if (!entity.save()) {
            dialog.tell(config.saveFailedTitle, Logic.saveFailedText(config.saveFailedText, entity.lastError()), 3)
            return false
        }
        storePicture()
        modified = false
        saveEvent()
        return true
    }

    function saveOperator() {
        var oldUsername = loadedUsername
        trimFields()
        takeSexAndDate()
        var permissions = Logic.operatorPermissions(classIndex)
        if (classEditable)
            entity.setActive(activeState)
        if (!entity.save()) {
            dialog.tell(config.saveFailedTitle, Logic.saveFailedText(config.saveFailedText, entity.lastError()), 3)
            return false
        }
        if (!ownRow && classEditable && !entity.setPermissions(permissions)) {
            dialog.tell(config.saveFailedTitle, Logic.saveFailedText(config.saveFailedText, entity.lastError()), 3)
            return false
        }
        if (entity.username !== oldUsername) {
            console.log("old username to be removed from lastLog table: " + oldUsername)
            entity.deleteFromLastLog(oldUsername)
            loadedUsername = entity.username
        }
        storePicture()
        modified = false
        saveEvent()
        return true
    }

    function createOperator() {
        trimFields()
        var check = Logic.newOperatorCheck(entity.username, password.text, repeated.text, entity.first_name, entity.last_name)
        if (check !== "") {
            fail(check)
            return false
        }
        takeSexAndDate()
        entity.setActive(true)
        if (!entity.save() || !entity.setPermissions(Logic.operatorPermissions(classIndex))) {
            dialog.tell(config.createFailedTitle, Logic.saveFailedText(config.createFailedText, entity.lastError()), 3)
            return false
        }
        storePicture()
        // An operator without a password cannot log in: the form stays so that Save can try again.
        if (!entity.setPassword(password.text, Logic.trimmed(hint.text))) {
            fail(qsTr("Unable to set the password"))
            return false
        }
        createEvent()
        return true
    }

    // One password window per form, shown again for each change.
    property QtObject passwordWindow: null
    function openPasswordWindow() {
        if (!passwordWindow) {
            var component = Qt.createComponent("ChangePassword.qml")
            if (component.status !== Component.Ready) {
                console.info(component.errorString())
                return null
            }
            passwordWindow = component.createObject(form)
        }
        passwordWindow.user = entity
        passwordWindow.clearFields()
        passwordWindow.show()
        return passwordWindow
    }

    function restore() {
        if (creating) {
            reset()
            return
        }
        if (entity && entity.id !== -1)
            entity.load(entity.id)
        loadedUsername = isOperator && entity ? entity.username : ""
        showEntity()
        pictureBox.reset()
        modified = false
    }

    function back() {
        forceActiveFocus()
        var close = function() {
            showEntity()
            pictureBox.reset()
            form.closeEvent()
        }
        if (modified)
            dialog.ask(qsTr("Discard changes?"), mode === "new2" ? qsTr("Are you sure you want to exit whithout saving?")
                                                                 : qsTr("Are you sure you want to discard changes?"), 2, close)
        else
            close()
    }

    function deleteEntity() {
        var refusal = Logic.deletionRefusal(kind, entity[config.countBy]())
        if (refusal) {
            dialog.tell(refusal.title, refusal.text, 3)
            return
        }
        dialog.ask(config.confirmTitle, config.confirmText, 4, function() {
            var id = entity.id
            if (!entity.remove()) {
                dialog.tell(qsTr("Error"), qsTr("An error occurred!"), 3)
                return
            }
            if (kind === "institute")
                settingsManager.deleteLastInstitute(String(id))
            form.deleteEvent()
        })
    }

    // Centred on the window (the form is narrower than the dialog).
    RegistryDialog {
        id: dialog
        parent: typeof overlayLMVDialog !== "undefined" && overlayLMVDialog ? overlayLMVDialog : form
    }

    ButtonSet02 {
        id: backLeft
        objectName: "backLeft"
        visible: form.mode === "new2"
        x: 10
        y: 10
        width: 40
        height: 40
        imageSource: "qrc:/LMV_Common/images/previous.png"
        tooltipText: qsTr("Back")
        onClicked: form.back()
    }
    Text {
        visible: form.mode === "new2"
        anchors.left: backLeft.right
        anchors.leftMargin: 15
        anchors.verticalCenter: backLeft.verticalCenter
        text: form.title
        font.family: lmvGlobalStyle.textHeaderFontFamily
        font.pixelSize: 18
        font.bold: true
    }

    Rectangle {
        id: sheet
        objectName: "formSheet"
        anchors.fill: parent
        anchors.topMargin: form.mode === "new2" ? 60 : 0
        // Room for the date's message above the buttons, which stay where they are.
        anchors.bottomMargin: 50 + (form.dateRefused ? dateMessage.implicitHeight + 8 : 0)
        anchors.margins: form.mode === "new2" ? 10 : 0
        color: form.mode === "new2" ? "#3300FF00" : "white"
        border.color: form.mode === "new2" ? "#dddddd" : "#c6c6c6"

        Flickable {
            id: formFlick
            anchors.fill: parent
            anchors.margins: 10
            contentHeight: column.height
            clip: true
            // Shown whenever the form is longer than its room (the operator's class and password
            // lie below the fold in a 686-pixel window).
            ScrollBar.vertical: ScrollBar { policy: column.height > formFlick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            Column {
                id: column
                // Clear of the scroll bar when it shows.
                width: parent.width - (column.height > formFlick.height ? 12 : 0)
                spacing: 8

                PictureBox {
                    id: pictureBox
                    objectName: "pictureBox"
                    visible: form.hasPicture
                    height: visible ? 80 : 0
                    imageProviderUrl: form.config.provider
                    imageId: form.entity ? form.entity.id : -1
                    onImageSourceChanged: if (!Logic.isProviderUrl(imageSource) || String(imageSource).slice(-2) === "-1") form.modified = true
                }

                GridLayout {
                    width: parent.width
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 6

                    Repeater {
                        model: form.config.fields
                        SheetLabel {
                            objectName: "label_" + modelData.role
                            Layout.row: index
                            Layout.column: 0
                            Layout.preferredWidth: form.labelWidth
                            required: modelData.required
                            valid: form.revision >= 0 && !!form.editors[modelData.role]
                                   && (modelData.rule === "sex" || modelData.rule === "date"
                                       || Logic.acceptable(modelData.validator, form.editors[modelData.role].text))
                            text: modelData.editLabel || modelData.label
                        }
                    }
                    Repeater {
                        id: editorRepeater
                        model: form.config.fields
                        Loader {
                            Layout.row: index
                            Layout.column: 1
                            Layout.fillWidth: true
                            sourceComponent: modelData.rule === "sex" ? sexEditor : (modelData.rule === "date" ? dateEditor : textEditor)
                            onLoaded: {
                                if (item.f !== undefined)
                                    item.f = modelData
                                var map = form.editors
                                map[modelData.role] = item
                                form.editors = map
                                form.revision++
                            }
                        }
                    }

                    // Operators: class, active state, passwords.
                    SheetLabel { visible: form.isOperator; Layout.row: 20; Layout.column: 0; Layout.preferredWidth: form.labelWidth; text: qsTr("Class:") }
                    Item {
                        visible: form.isOperator
                        Layout.row: 20
                        Layout.column: 1
                        Layout.fillWidth: true
                        implicitHeight: 30
                        ComboBox {
                            id: classCombo
                            objectName: "classCombo"
                            visible: form.classEditable
                            width: 200
                            height: 30
                            model: Logic.operatorClasses
                            currentIndex: form.classIndex
                            onActivated: {
                                form.classIndex = index
                                form.modified = true
                            }
                        }
                        SheetText {
                            visible: !form.classEditable
                            anchors.verticalCenter: parent.verticalCenter
                            text: Logic.operatorClasses[form.classIndex]
                        }
                    }
                    SheetLabel { visible: form.isOperator && !form.creating; Layout.row: 21; Layout.column: 0; Layout.preferredWidth: form.labelWidth; text: qsTr("Status:") }
                    Row {
                        visible: form.isOperator && !form.creating
                        Layout.row: 21
                        Layout.column: 1
                        spacing: 10
                        SheetText { anchors.verticalCenter: parent.verticalCenter; text: Logic.statusText(form.activeState) }
                        Button {
                            objectName: "activeButton"
                            height: 30
                            enabled: form.classEditable
                            text: form.activeState ? qsTr("Deactivate") : qsTr("Activate")
                            onClicked: {
                                form.activeState = !form.activeState
                                form.modified = true
                            }
                        }
                    }
                    SheetLabel { visible: form.isOperator && !form.creating; Layout.row: 22; Layout.column: 0; Layout.preferredWidth: form.labelWidth; text: qsTr("Password:") }
                    Button {
                        objectName: "changePasswordButton"
                        visible: form.isOperator && !form.creating
                        Layout.row: 22
                        Layout.column: 1
                        height: 30
                        enabled: form.logoutEnabled && !!form.entity && form.entity.id !== -1
                        text: qsTr("Change Password...")
                        onClicked: form.openPasswordWindow()
                    }
                    SheetLabel {
                        visible: form.isOperator && form.creating; Layout.row: 23; Layout.column: 0; Layout.preferredWidth: form.labelWidth
                        required: true; valid: Logic.acceptable("password", password.text); text: qsTr("Password:")
                    }
                    ValueTextField {
                        id: password
                        objectName: "password"
                        visible: form.isOperator && form.creating
                        Layout.row: 23; Layout.column: 1; Layout.fillWidth: true
                        password: true
                        onTextChanged: if (activeFocus) form.modified = true
                        onActiveFocusChanged: form.showError = false
                    }
                    SheetLabel {
                        visible: form.isOperator && form.creating; Layout.row: 24; Layout.column: 0; Layout.preferredWidth: form.labelWidth
                        required: true; valid: repeated.text === password.text && Logic.acceptable("password", repeated.text)
                        text: qsTr("Repeat password:")
                    }
                    ValueTextField {
                        id: repeated
                        objectName: "repeated"
                        visible: form.isOperator && form.creating
                        Layout.row: 24; Layout.column: 1; Layout.fillWidth: true
                        password: true
                        onTextChanged: if (activeFocus) form.modified = true
                        onActiveFocusChanged: form.showError = false
                    }
                    SheetLabel { visible: form.isOperator && form.creating; Layout.row: 25; Layout.column: 0; Layout.preferredWidth: form.labelWidth; text: qsTr("Password hint:") }
                    ValueTextField {
                        id: hint
                        objectName: "hint"
                        visible: form.isOperator && form.creating
                        Layout.row: 25; Layout.column: 1; Layout.fillWidth: true
                        onTextChanged: if (activeFocus) form.modified = true
                    }
                }
            }
        }
    }

    Component {
        id: textEditor
        ValueTextField {
            id: editorField
            property var f: null
            objectName: f ? "field_" + f.role : ""
            enabled: !(form.isOperator && !!f && f.role === "username" && !form.logoutEnabled)
            validator: RegExpValidator { regExp: editorField.f && editorField.f.validator ? Logic.patterns[editorField.f.validator] : /.*/ }
            onUpdateValue: if (f) form.commit(f, editorField)
            onActiveFocusChanged: if (f && f.required) form.showError = false
        }
    }
    Component {
        id: sexEditor
        ComboBox {
            objectName: "field_sex"
            implicitHeight: 30
            model: ["-", "M", "F"]
        }
    }
    Component {
        id: dateEditor
        DateInputBlock {
            objectName: "field_birthdate"
            onSelectedDateChanged: {
                if (form.mode !== "new2" && form.entity) {
                    form.entity.birthdate = entryDate && validDate ? dateVal : form.entity.getInvalidDate()
                    form.modified = true
                }
            }
        }
    }

    // Why Save is disabled: a birth date that is not a date, or lies ahead.
    readonly property bool dateRefused: revision >= 0 && !!editors["birthdate"] && editors["birthdate"].entryDate
                                        && !editors["birthdate"].validDate
    Text {
        id: dateMessage
        objectName: "dateMessage"
        visible: form.dateRefused
        anchors.left: sheet.left
        anchors.right: sheet.right
        anchors.top: sheet.bottom
        anchors.topMargin: 4
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        color: lmvGlobalStyle.textWrongColor
        font.pixelSize: 12
        text: qsTr("The birth date is not valid: enter a date between 1900 and today, or remove it.")
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 5
        spacing: 8
        Button {
            objectName: "backButton"
            visible: form.mode !== "new2"
            text: qsTr("Back")
            onClicked: form.back()
        }
        Button {
            objectName: "restoreButton"
            visible: form.creating || form.enableReset
            text: qsTr("Restore")
            onClicked: {
                forceActiveFocus()
                form.restore()
            }
        }
        Button {
            id: saveButton
            objectName: "saveButton"
            text: qsTr("Save")
            hoverEnabled: true
            enabled: !form.dateRefused
            onHoveredChanged: if (!hovered) form.showError = false
            onClicked: form.save()
        }
        Button {
            objectName: "deleteButton"
            visible: !form.creating && form.enableDelete && (!form.isOperator || form.logoutEnabled) && !form.ownRow
            text: qsTr("Delete")
            onClicked: {
                forceActiveFocus()
                form.deleteEntity()
            }
        }
    }

    // The short form's own messages and the wizard's information.
    WarningMessage {
        objectName: "formMessage"
        visible: form.mode === "new2" && (form.showError || form.showInfo)
        anchors.fill: parent
        info: true
        accentColor: "white"
        message: "INFO"
        content: form.showError ? form.errorText : (form.config.info || "").replace(/<br>/g, "\n")
    }
}
