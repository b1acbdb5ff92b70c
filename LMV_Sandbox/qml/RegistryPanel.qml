import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import "registryLogic.js" as Logic
import "archiveLogic.js" as ArchiveLogic

// A tab of the archive for one registry kind: search and filter bar, the table, and a stack of the
// read-only sheet, the edit form and the creation form on the right. The studies tab (studiesTab)
// and the archive (archive) are reached through the scope of the archive that loads the panel.
Item {
    id: panel

    property string kind: "patient"
    readonly property var config: Logic.kind(kind)
    property var model: null
    property string textSearchField: ""
    property var chips: []
    readonly property bool logoutEnabled: typeof mainItem !== "undefined" && mainItem && mainItem.logoutActionItem
                                          ? mainItem.logoutActionItem.enabled : true
    readonly property bool mayWrite: authenticationManager.canWriteArchives()
    readonly property bool mayEdit: kind !== "operator" || authenticationManager.canEditSettings()
    // After an automatic login (Logout disabled) operators are edited but never added.
    readonly property bool mayAdd: mayWrite && (kind !== "operator" || logoutEnabled)
    property bool addEnabled: mayAdd
    readonly property var currentConditions: Logic.conditions(textSearchField, chips)
    readonly property var forms: [view, editForm, newForm]
    readonly property var currentForm: stack.currentItem
    // The edit or creation form shown holds changes not saved.
    readonly property bool unsavedChanges: !!currentForm && currentForm !== view && currentForm.modified === true
    property alias table: table
    property alias view: view
    property alias editForm: editForm
    property alias newForm: newForm
    property alias searchTimer: searchTimer

    // The model is requeried by every change of the conditions (kinds with a search).
    onCurrentConditionsChanged: if (config.search && model) model.conditions = currentConditions
    onVisibleChanged: if (visible && model) model.refresh()
    Component.onCompleted: if (model) model.refresh()

    // --- filters ---------------------------------------------------------------------------------
    function addChip(chip) {
        if (!chip)
            return
        var list = chips.slice()
        list.push(chip)
        chips = list
    }
    function removeChip(i) {
        var list = chips.slice()
        var removed = list.splice(i, 1)
        chips = list
        if (removed.length && removed[0].attribute === "age")
            ageSlider.resetSlider()
    }
    function removeAgeChip() {
        var list = chips.filter(function(c) { return c.attribute !== "age" })
        if (list.length !== chips.length)
            chips = list
    }
    function removeFilters() {
        chips = []
        searchTimer.stop()
        searchField.text = ""
        textSearchField = ""
        if (ageSlider.visible)
            ageSlider.resetSlider()
    }
    // Sex values not already chips.
    function offeredSexValues() {
        var out = []
        for (var v = 0; v < 3; ++v) {
            var shown = chips.some(function(c) { return c.attribute === "sex" && c.value === v })
            if (!shown)
                out.push(v)
        }
        return out
    }

    // --- rows and forms --------------------------------------------------------------------------
    function refreshModel() { if (model) model.refresh() }

    function showRow(row) {
        stack.pop(null)
        if (row >= 0 && row < table.rowCount)
            view.fill(table.record(row))
        else
            view.clear()
        addEnabled = mayAdd
    }

    function formDone(refill) {
        refreshModel()
        if (refill && table.isValidSelection)
            view.fill(table.getSelected())
        stack.pop(null)
        addEnabled = mayAdd
    }

    function openNew() {
        newForm.reset()
        stack.push(newForm)
        addEnabled = false
    }

    function openEdit() {
        editForm.entity = view.entity
        editForm.initPanel()
        stack.push(editForm)
        addEnabled = false
    }

    function afterDelete() {
        refreshModel()
        view.clear()
        table.clearSelection()
        stack.pop(null)
        addEnabled = mayAdd
    }

    // The studies tab filtered by the row's entity.
    function openStudies(row) {
        var record = table.record(row)
        if (!record || typeof studiesTab === "undefined" || !studiesTab)
            return
        if (kind === "patient") {
            studiesTab.patientIdFilter = record.id_lmv
            studiesTab.patientSelected = record
        } else if (kind === "operator") {
            studiesTab.operatorIdFilter = record.id
            studiesTab.operatorSelected = record
        } else if (kind === "institute") {
            studiesTab.instituteIdFilter = record.id
            studiesTab.instituteSelected = record
        } else if (kind === "protocol") {
            studiesTab.protocolIdFilter = record.id
            studiesTab.protocolSelected = record
        } else if (kind === "tag") {
            studiesTab.tagIdFilter = record.id
            studiesTab.tagSelected = record
        }
        if (typeof archive !== "undefined" && archive)
            archive.showStudiesTab()
    }

    Timer {
        id: searchTimer
        interval: 1000
        repeat: false
        onTriggered: panel.textSearchField = searchField.text
    }

    Rectangle {
        anchors.fill: parent
        color: "#eaeaea"
    }

    // Search row.
    Row {
        id: searchRow
        x: 10
        y: 8
        spacing: 10
        SearchField {
            id: searchField
            objectName: "searchField"
            width: 300
            enabled: panel.config.search
            placeHolderText: panel.config.search ? qsTr("search...") : ""
            onTextChanged: {
                if (!panel.config.search)
                    return
                console.log((panel.kind === "patient" ? "PatientPanel" : "RegistryPanel") + ".qml > searchField (+1sec): " + text)
                if (!searchTimer.running)
                    searchTimer.start()
            }
        }
        Image {
            width: 40
            height: 40
            source: panel.config.picture
            sourceSize: Qt.size(80, 80)
        }
    }

    // Filter bar (patients: sex and age with their chips).
    Rectangle {
        id: filterBar
        anchors.top: searchRow.bottom
        anchors.topMargin: 6
        width: parent.width
        height: panel.kind === "operator" ? 50 : 56
        color: "#c6c6c6"
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            spacing: 10
            visible: panel.config.filters
            Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Sex:"); font.pixelSize: 14 }
            ComboBox {
                id: sexCombo
                objectName: "sexCombo"
                width: 110
                anchors.verticalCenter: parent.verticalCenter
                property var values: [0, 1, 2]
                model: values.map(function(v) { return Logic.sexFilterLabels[v] })
                displayText: ""
                onPressedChanged: if (pressed) values = panel.offeredSexValues()
                onActivated: panel.addChip(Logic.sexChip(values[index]))
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Age:"); font.pixelSize: 14 }
            CustomRangeSlider {
                id: ageSlider
                objectName: "ageSlider"
                width: 160
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: 100
                onValuesChanged: {
                    panel.removeAgeChip()
                    panel.addChip(Logic.ageChip(lower, upper, from, to))
                }
            }
            Repeater {
                model: panel.chips
                Rectangle {
                    objectName: "chip"
                    width: chipText.implicitWidth + 72
                    height: 46
                    radius: 2
                    color: "#FFEEEEEE"
                    border.color: chipArea.containsMouse ? "red" : "darkgrey"
                    Image {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        source: ArchiveLogic.chipIcon(modelData.attribute)
                        sourceSize: Qt.size(52, 52)
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: chipText
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        font.pixelSize: 14
                        color: chipArea.containsMouse ? "black" : "#555555"
                    }
                    MouseArea {
                        id: chipArea
                        anchors.fill: parent
                        hoverEnabled: true
                        ToolTip.visible: containsMouse
                        ToolTip.text: qsTr("remove filter")
                        onClicked: panel.removeChip(index)
                    }
                }
            }
            Button {
                objectName: "removeFilters"
                visible: panel.chips.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Remove filters")
                onClicked: panel.removeFilters()
            }
        }
    }

    // Content: Add, table, forms.
    Item {
        id: content
        anchors.top: filterBar.bottom
        // A form keeps the room of the information box while it is open: the box showing a refusal
        // moves nothing, so the pointer stays on Save and the message stays (leaving Save hides it).
        anchors.bottom: panel.currentForm && panel.currentForm !== view ? infoBox.top : parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8

        ButtonSet02 {
            id: addButton
            objectName: "addButton"
            width: 50
            height: 50
            visible: panel.mayAdd
            enabled: panel.addEnabled
            imageSource: "qrc:/LMV_Common/images/new.png"
            tooltipText: panel.config.addText
            onClicked: panel.openNew()
        }

        RegistryTable {
            id: table
            objectName: "registryTable"
            anchors.left: addButton.right
            anchors.leftMargin: 8
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: (content.width - 58) * 0.6
            kind: panel.kind
            model: panel.model
            onCurrentRowChanged: panel.showRow(currentRow)
            onRowDoubleClicked: panel.openStudies(row)
        }

        StackView {
            id: stack
            objectName: "formStack"
            anchors.left: table.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            initialItem: view
            pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
            pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
            popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
            popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
        }
    }

    RegistryView {
        id: view
        objectName: "registryView"
        kind: panel.kind
        visible: false
        enableEdit: panel.mayWrite && panel.mayEdit
        enableNew: panel.mayAdd
        onEditEvent: panel.openEdit()
        onNewEvent: panel.openNew()
        onDeleteEvent: panel.afterDelete()
    }
    RegistryForm {
        id: editForm
        objectName: "editForm"
        kind: panel.kind
        mode: "edit"
        visible: false
        onSaveEvent: {
            panel.formDone(true)
            view.reloadPicture()
        }
        onDeleteEvent: panel.afterDelete()
        onCloseEvent: {
            // The view reloads the stored entity: unsaved edits are forgotten.
            panel.showRow(table.currentRow)
        }
    }
    RegistryForm {
        id: newForm
        objectName: "newForm"
        kind: panel.kind
        mode: "new"
        visible: false
        onCreateEvent: panel.formDone(true)
        onCloseEvent: panel.formDone(false)
    }

    WarningMessage {
        id: infoBox
        objectName: "infoBox"
        anchors.bottom: parent.bottom
        height: 110
        visible: !!panel.currentForm && panel.currentForm.showError === true
        info: true
        accentColor: "white"
        message: "INFO"
        content: panel.currentForm && panel.currentForm.errorText !== undefined ? panel.currentForm.errorText : ""
    }
}
