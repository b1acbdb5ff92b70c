import QtQuick 2.3
import QtQuick.Controls 2.5
import QtQuick.Controls.Styles 1.4
import QtQuick.Layouts 1.1
import QtQuick.Dialogs 1.2
import QtGraphicalEffects 1.0
import Brivane 1.0
import LMVCommon 1.0
import ROIs 1.0

// The tags of the document being made or reviewed: the selection (at most one system tag, always
// first), the system tags of the document type and the custom tags still missing, and a field that
// creates a custom tag. The selection reaches the archive only through saveAssociation.
Popup {
    id: root

    property int sectionPadding: sectionPaddingVisible ? gs.popup_sectionPadding : 0
    property bool sectionPaddingVisible: false
    property bool squareVisible: true
    property bool cornersVisible: false
    property alias documentType: tagState.documentType
    property alias docId: tagState.docId
    property alias modified_tags: tagState.modified_tags
    property alias selectedTags: tagState.currentTags

    // Colours of the screen that holds the pop-up, when it declares them.
    readonly property color screenColorOn: typeof colorOn !== "undefined" ? colorOn : gs.colorOn
    readonly property color screenColorOff: typeof colorOff !== "undefined" ? colorOff : gs.colorOff
    readonly property bool customTagsEnabled: settingsManager.getConfigSettingValue("USE_CUSTOM_TAGS") === true

    property var missingCustomTags: []
    property var missingSystemTags: []
    readonly property bool systemSectionVisible: !(tagState.nSystemSaved === 0 && missingSystemTags.length === 0)
    readonly property bool customSectionVisible: !(tagState.nCustomSaved === 0 && missingCustomTags.length === 0)

    signal modelUpdated()

    // The row ids of the selection, in its order.
    function tagIds() {
        var ids = []
        for (var i = 0; i < tagState.currentTags.length; ++i)
            ids.push(tagState.currentTags[i].id)
        return ids
    }

    // Replaces the document's tag links with the selection, in one transaction (tagsFilter's
    // lastError() says why it did not).
    function saveAssociation(id) {
        return tagsFilter.replaceAssociatedTags(String(id), tagIds())
    }

    function setSavedCount() {
        if (typeof nTagSaved !== "undefined")
            nTagSaved = tagState.currentTags.length
    }

    function addTag(tag) {
        var tags = tagState.currentTags.slice()
        if (tag.id < 0) {
            tags = tags.filter(function(t) { return !(t.id < 0) })
            tags.unshift(tag)
        } else {
            tags.push(tag)
        }
        tagState.currentTags = tags
        updateLists()
        setSavedCount()
        tagState.modified_tags = true
    }

    function removeTag(tag) {
        tagState.currentTags = tagState.currentTags.filter(function(t) { return t.id !== tag.id })
        updateLists()
        setSavedCount()
        tagState.modified_tags = true
    }

    function selectedHasName(name) {
        for (var i = 0; i < tagState.currentTags.length; ++i)
            if (tagState.currentTags[i].name === name)
                return true
        return false
    }

    function allTagRows() {
        tagsFilter.conditions = []
        tagsFilter.refresh()
        var rows = []
        for (var i = 0; i < tagsFilter.rowCount(); ++i)
            rows.push(tagsFilter.get(i))
        return rows
    }

    function findMissingCustomTags() {
        if (!customTagsEnabled)
            return []
        return allTagRows().filter(function(row) { return parseInt(row.id, 10) > 0 && !selectedHasName(row.name) })
    }

    function findMissingSystemTags() {
        var typeTags = tagsFilter.getDocumentTypeTags(tagState.documentType)
        var names = []
        for (var i = 0; i < typeTags.length; ++i)
            if (!selectedHasName(typeTags[i].name))
                names.push(typeTags[i].name)
        return allTagRows().filter(function(row) { return parseInt(row.id, 10) < 0 && names.indexOf(row.name) >= 0 })
    }

    function updateLists() {
        var custom = 0
        for (var i = 0; i < tagState.currentTags.length; ++i)
            if (tagState.currentTags[i].id > 0)
                custom++
        tagState.nCustomSaved = custom
        tagState.nSystemSaved = tagState.currentTags.length - custom
        missingCustomTags = findMissingCustomTags()
        missingSystemTags = findMissingSystemTags()
        setSavedCount()
        modelUpdated()
    }

    function clearField() {
        newTagField.text = ""
        newTagField.focus = false
    }

    function submitNewTag() {
        var name = newTagField.text.trim().toLowerCase()
        if (name === "") {
            clearField()
            return
        }
        var rows = allTagRows()
        for (var i = 0; i < rows.length; ++i) {
            if (String(rows[i].name).toLowerCase() === name) {
                addTag(rows[i])
                updateLists()
                clearField()
                return
            }
        }
        console.debug("tag [" + name + "] not found -> adding it")
        var tag = Qt.createQmlObject("import Brivane 1.0; import QtQuick 2.0; Tag {}", selectedArea)
        tag.name = name
        tag.system = false
        // An unsaved tag keeps the row id -1, which the selection would take for a system tag.
        if (!tag.save()) {
            console.warn("the new tag could not be saved: the selection stays as it was")
            var reason = tag.lastError()
            tag.destroy()
            if (typeof errorGeneric !== "undefined" && errorGeneric) {
                errorGeneric.reason = SaveUtils.reasonText(reason)
                errorGeneric.open()
            }
            return
        }
        addTag({ id: tag.id, name: tag.name, system: false })
        tagsFilter.refresh()
        updateLists()
        clearField()
    }

    modal: true
    padding: 0
    leftMargin: 120
    topMargin: 70
    width: 440 + (systemSectionVisible ? 340 : 0)
    height: parent ? parent.height - gs.popup_window_vertical_padding : 600

    GlobalStyle { id: gs }

    Overlay.modal: Rectangle { color: gs.bgDimColor }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: gs.fadeIn } }
    background: Rectangle { color: "black"; border.color: gs.colorOn }

    onAboutToShow: updateLists()
    onClosed: newTagField.text = ""

    QtObject {
        id: tagState
        property var currentTags: []
        property int docId: -1
        property bool modified_tags: false
        property int nCustomSaved: 0
        property int nSystemSaved: 0
        property string documentType: ""

        Component.onCompleted: {
            if (docId !== -1) {
                var saved = tagsFilter.getAssociatedTags(String(docId))
                var tags = []
                for (var i = 0; i < saved.length; ++i)
                    if (root.customTagsEnabled || saved[i].system)
                        tags.push(saved[i])
                currentTags = tags
            }
            root.setSavedCount()
            root.modelUpdated()
        }
    }

    // A section title: a small square and the text, lit while the mouse is over the section.
    component SectionTitle: Row {
        property string text
        property bool lit: false
        property color onColor: "white"
        property color offColor: "gray"
        property bool squareVisible: true
        property string family
        spacing: 6
        height: 14
        Rectangle {
            visible: parent.squareVisible
            width: 12
            height: 12
            anchors.verticalCenter: parent.verticalCenter
            color: parent.lit ? parent.onColor : parent.offColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            textFormat: Text.PlainText
            font.family: parent.family
            font.pixelSize: 12
            color: parent.lit ? parent.onColor : "#999"
        }
    }

    component ListScrollBar: ScrollBar {
        id: bar
        policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        contentItem: Rectangle {
            implicitWidth: 6
            radius: 4
            color: bar.pressed ? "#44ffffff" : (bar.hovered ? "#33ffffff" : "#22ffffff")
        }
        background: Rectangle { implicitWidth: 6; radius: 4; color: "#22ffffff" }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: gs.popup_margins
        spacing: gs.popup_vertical_padding

        ButtonSet02 {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            imageSource: "qrc:/LMV_Common/images/tag.png"
            imageScale: 0.6
            tooltipEnabled: false
            borderOn: false
        }

        Item {
            id: selectedArea
            objectName: "selectedSection"
            Layout.fillWidth: true
            Layout.preferredHeight: 60
            MouseArea { id: selectedHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
            Corners { anchors.fill: parent; anchors.margins: -5; dim: 10; visible: root.cornersVisible; colorTrigger: selectedHover.containsMouse }
            SectionTitle {
                id: selectedTitle
                text: qsTr("SELECTED TAGS")
                lit: selectedHover.containsMouse
                onColor: root.screenColorOn
                squareVisible: root.squareVisible
                offColor: gs.colorOff
                family: gs.textNormalFontFamily
            }
            ListView {
                id: selectedList
                objectName: "selectedList"
                anchors.top: selectedTitle.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: root.sectionPadding
                orientation: ListView.Horizontal
                spacing: 5
                clip: true
                snapMode: ListView.SnapToItem
                model: tagState.currentTags
                delegate: CustomListElement {
                    viewAsTag: true
                    horizontalList: true
                    b1Visible: false
                    b2Visible: false
                    idTag: modelData.id
                    text: modelData.name
                    onClicked: root.removeTag(modelData)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 40

            Item {
                id: systemSection
                objectName: "systemSection"
                visible: root.systemSectionVisible
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                MouseArea { id: systemHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                Corners { anchors.fill: parent; anchors.margins: -5; dim: 10; visible: root.cornersVisible; colorTrigger: systemHover.containsMouse }
                SectionTitle {
                    id: systemTitle
                    text: qsTr("SYSTEM TAGS")
                    lit: systemHover.containsMouse
                    onColor: gs.colorOn
                    squareVisible: root.squareVisible
                    offColor: gs.colorOff
                    family: gs.textNormalFontFamily
                }
                ListView {
                    id: systemList
                    objectName: "systemList"
                    anchors.top: systemTitle.bottom
                    anchors.topMargin: 10
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: root.sectionPadding
                    spacing: 5
                    clip: true
                    snapMode: ListView.SnapToItem
                    model: root.missingSystemTags
                    ScrollBar.vertical: ListScrollBar {}
                    delegate: CustomListElement {
                        width: systemList.width - (systemList.contentHeight > systemList.height ? 20 : 0)
                        text: stringsManager.getFriendlyName(modelData.name)
                        b2Visible: false
                        defaultButton: 1
                        onB1Clicked: root.addTag(modelData)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 20

                Item {
                    id: customSection
                    objectName: "customSection"
                    visible: root.customSectionVisible
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    MouseArea { id: customHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                    Corners { anchors.fill: parent; anchors.margins: -5; dim: 10; visible: root.cornersVisible; colorTrigger: customHover.containsMouse }
                    SectionTitle {
                        id: customTitle
                        text: qsTr("CUSTOM TAGS")
                        lit: customHover.containsMouse
                        onColor: root.screenColorOn
                        squareVisible: root.squareVisible
                        offColor: gs.colorOff
                        family: gs.textNormalFontFamily
                    }
                    ListView {
                        id: customList
                        objectName: "customList"
                        anchors.top: customTitle.bottom
                        anchors.topMargin: 10
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: root.sectionPadding
                        spacing: 5
                        clip: true
                        snapMode: ListView.SnapToItem
                        model: root.missingCustomTags
                        ScrollBar.vertical: ListScrollBar {}
                        delegate: CustomListElement {
                            width: customList.width - (customList.contentHeight > customList.height ? 20 : 0)
                            text: modelData.name
                            b2Visible: false
                            defaultButton: 1
                            onB1Clicked: root.addTag(modelData)
                        }
                    }
                }

                Item {
                    id: newTagSection
                    objectName: "newTagSection"
                    visible: root.customTagsEnabled
                    Layout.fillWidth: true
                    Layout.preferredHeight: 65
                    Layout.alignment: Qt.AlignBottom
                    MouseArea { id: newHover; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                    SectionTitle {
                        id: newTitle
                        text: qsTr("NEW CUSTOM TAG")
                        lit: newHover.containsMouse || newTagField.activeFocus
                        onColor: gs.colorOn
                        squareVisible: root.squareVisible
                        offColor: gs.colorOff
                        family: gs.textNormalFontFamily
                    }
                    TextField {
                        id: newTagField
                        objectName: "newTagField"
                        anchors.top: newTitle.bottom
                        anchors.topMargin: 10
                        anchors.left: parent.left
                        anchors.right: addButton.left
                        anchors.rightMargin: 10
                        height: 40
                        placeholderText: qsTr("new tag name...")
                        placeholderTextColor: "#777"
                        color: gs.colorOn
                        selectByMouse: true
                        background: Rectangle { color: "#444"; border.color: "#333" }
                        onAccepted: root.submitNewTag()
                    }
                    ButtonSet02 {
                        id: addButton
                        objectName: "addTagButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: newTagField.verticalCenter
                        width: 40
                        height: 40
                        visible: newTagField.text.trim() !== ""
                        imageSource: "qrc:/LMV_Common/images/new.png"
                        imageScale: 0.3
                        tooltipText: qsTr("Add new tag")
                        onClicked: root.submitNewTag()
                    }
                }
            }
        }
    }
}
