import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LMVCommon 1.0
import "registryLogic.js" as Logic

// The read-only sheet of a stored entity of any registry kind, with Edit and Delete.
Rectangle {
    id: view

    property string kind: "patient"
    readonly property var config: Logic.kind(kind)
    property var entity: null
    property bool enableEdit: false
    property bool enableNew: false
    property string errorText: ""
    property bool showError: false
    // Bumped whenever the entity is (re)loaded: the sheet reads plain values.
    property int revision: 0
    // A system tag (the carotid report and left/right detection find them by id) is shown but
    // never edited; the tag with id -1 is one of them, not an unsaved entity.
    property bool systemEntity: false
    readonly property bool stored: revision >= 0 && !!entity && (entity.id !== -1 || systemEntity)
    readonly property bool editable: revision >= 0 && !!entity && Logic.entityEditable(kind, { "id": entity.id, "system": systemEntity })
    property bool showDelete: kind !== "operator" || authenticationManager.isAdmin()
    property bool logoutEnabled: typeof mainItem !== "undefined" && mainItem && mainItem.logoutActionItem
                                 ? mainItem.logoutActionItem.enabled : true

    readonly property bool ownRow: kind === "operator" && revision >= 0 && !!entity && !!authenticationManager.getLoggedUser()
                                   && entity.id === authenticationManager.getLoggedUser().id

    // Why Edit and Delete do not act for this operator (an account that may only read the archive,
    // or may not change the operators): said by their tool tips and by a click on them.
    readonly property string refusalTitle: qsTr("Cannot perform this operation")
    readonly property string refusalText: qsTr("You are not allowed to perform this operation!")

    signal editEvent()
    signal newEvent()
    signal deleteEvent()

    color: "white"
    border.color: "#c6c6c6"
    readonly property color faintColor: "#b8c4d0"

    function fill(record) {
        if (!record) {
            systemEntity = false
            entity = null
        } else {
            var e = Qt.createQmlObject("import QtQuick 2.0; import Brivane 1.0; " + config.entity + " {}", view)
            e.load(record.id)
            systemEntity = kind === "tag" && e.system === true
            entity = e
        }
        revision++
    }
    function clear() { fill(null) }
    // Reloads the picture (the provider's URL does not change with the stored picture).
    function reloadPicture() {
        if (!entity)
            return
        var id = entity.id
        entity.id = -1
        entity.id = id
        revision++
    }

    function valueText(f) {
        if (!entity)
            return ""
        if (f.rule === "sex")
            return Logic.sexText(entity.sex)
        if (f.rule === "date")
            return Logic.dayText(entity.birthdate, Qt.locale())
        var v = entity[f.role]
        return v === undefined || v === null || typeof v === "function" ? "" : String(v)
    }

    function refuse() {
        dialog.tell(refusalTitle, refusalText, 3)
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
                dialog.tell(qsTr("Error"), qsTr("An error occurred!") + "\n" + SaveUtils.reasonText(entity.lastError()), 3)
                return
            }
            if (kind === "institute")
                settingsManager.deleteLastInstitute(String(id))
            view.deleteEvent()
        })
    }

    // Centred on the window (the sheet is narrower than the dialog).
    RegistryDialog {
        id: dialog
        parent: typeof overlayLMVDialog !== "undefined" && overlayLMVDialog ? overlayLMVDialog : view
    }

    Item {
        objectName: "sheet"
        anchors.fill: parent
        anchors.margins: 10
        visible: view.stored
        opacity: view.kind === "operator" && view.revision >= 0 && view.entity && !view.entity.isActive() ? 0.4 : 1

        Image {
            id: picture
            visible: view.config.provider !== ""
            width: 80
            height: visible ? 80 : 0
            fillMode: Image.PreserveAspectFit
            cache: false
            sourceSize: Qt.size(160, 160)
            source: visible && view.stored ? view.config.provider + view.entity.id : ""
        }

        GridLayout {
            anchors.top: picture.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            columns: 2
            columnSpacing: 10
            rowSpacing: 4
            Repeater {
                model: view.config.fields.length * 2
                Text {
                    textFormat: Text.PlainText
                    readonly property var f: view.config.fields[Math.floor(index / 2)]
                    readonly property bool isLabel: index % 2 === 0
                    Layout.preferredWidth: isLabel ? 110 : -1
                    Layout.fillWidth: !isLabel
                    elide: Text.ElideRight
                    font.family: lmvGlobalStyle.textNormalFontFamily
                    font.pixelSize: 14
                    font.bold: isLabel || !!f.bold
                    color: isLabel ? "#555555" : "black"
                    text: isLabel ? f.label : (view.revision >= 0 ? view.valueText(f) : "")
                }
            }
            Text {
                visible: view.kind === "operator"
                text: qsTr("Class:")
                font.pixelSize: 14
                font.bold: true
                color: "#555555"
            }
            Text {
                textFormat: Text.PlainText
                visible: view.kind === "operator"
                font.pixelSize: 14
                text: view.revision >= 0 && view.entity && view.kind === "operator" ? Logic.operatorClass(view.entity.permissions) : ""
            }
            Text {
                visible: view.kind === "operator"
                text: qsTr("Status:")
                font.pixelSize: 14
                font.bold: true
                color: "#555555"
            }
            Text {
                textFormat: Text.PlainText
                visible: view.kind === "operator"
                font.pixelSize: 14
                text: view.revision >= 0 && view.entity && view.kind === "operator" ? Logic.statusText(view.entity.isActive()) : ""
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 5
        spacing: 5
        visible: view.stored && view.editable
        // Disarmed without the right to change the entity: drawn faint on the white sheet, they
        // still say why when pointed at or clicked.
        ButtonSet02 {
            objectName: "editButton"
            width: 40
            height: 40
            disarmed: !view.enableEdit
            colorDisarmed: view.faintColor
            imageSource: "qrc:/LMV_Common/images/note.png"
            tooltipText: disarmed ? view.refusalText : qsTr("Edit")
            onClicked: view.editEvent()
            onDisarmedClicked: view.refuse()
        }
        ButtonSet02 {
            objectName: "deleteButton"
            width: 40
            height: 40
            visible: view.showDelete
            disarmed: !view.enableEdit
            colorDisarmed: view.faintColor
            // Nobody removes their own operator row.
            enabled: view.kind !== "operator" || (view.logoutEnabled && !view.ownRow)
            imageSource: "qrc:/LMV_Common/images/trash.png"
            tooltipText: disarmed ? view.refusalText : qsTr("Delete")
            onClicked: view.deleteEntity()
            onDisarmedClicked: view.refuse()
        }
    }
}
