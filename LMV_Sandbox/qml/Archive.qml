import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import LMVCommon 1.0

// The archive: a tab view over the studies panel and the registry panels. Each tab is a loader of
// its own panel file, so a registry panel joins the archive with its file (in qml.qrc) under the
// name given in `tabs`; until then its tab shows nothing.
Item {
    id: archive
    objectName: "archive"

    // Given by whoever loads the archive (main window, dashboard, analysis screens).
    property bool highlightLast: false
    property bool openStudy: false
    property int studyToOpen: -1

    readonly property bool customTags: settingsManager.getConfigSettingValue("USE_CUSTOM_TAGS") === true
    property int currentTab: 0
    // The studies panel once loaded (null before).
    readonly property var studiesPanel: studiesLoader.item

    // Tab titles and their panel files; index 0 is the studies panel.
    readonly property var tabs: [
        { "title": qsTr("Studies"), "file": "StudiesPanel.qml", "name": "studies" },
        { "title": qsTr("Patients"), "file": "PatientsPanel.qml", "name": "patients" },
        { "title": qsTr("Operators"), "file": "OperatorsPanel.qml", "name": "operators" },
        { "title": qsTr("Institutes"), "file": "InstitutesPanel.qml", "name": "institutes" },
        { "title": qsTr("Protocols"), "file": "ProtocolsPanel.qml", "name": "protocols" },
        { "title": qsTr("Tags"), "file": "TagsPanel.qml", "name": "tags" }
    ]

    function tabAvailable(index) {
        if (tabs[index].name === "tags" && !customTags)
            return false
        return true
    }

    function panelSource(index) {
        var file = tabs[index].file
        if (typeof shellSupport !== "undefined" && !shellSupport.resourceExists(Qt.resolvedUrl(file)))
            return ""
        return file
    }

    // A registry panel is made when its tab is first shown: its lists are not read until asked for.
    // The panels are made in pieces between frames (asynchronous loaders), as the archive with its
    // studies panel is by the main window's loader.
    property var visited: [true]
    onCurrentTabChanged: {
        if (visited[currentTab] !== true) {
            var v = visited.slice()
            v[currentTab] = true
            visited = v
        }
    }

    // The first tab whose edit or creation form holds changes not saved (-1: none); leaving the
    // session says they would be lost (the main window asks first).
    readonly property int unsavedTab: {
        var loaders = [patientsLoader, operatorsLoader, institutesLoader, protocolsLoader, tagsLoader]
        for (var i = 0; i < loaders.length; ++i)
            if (loaders[i].item && loaders[i].item.unsavedChanges === true)
                return i + 1
        return -1
    }
    readonly property string quitWarning: unsavedTab < 0 ? ""
        : qsTr("The changes in the form of the tab \"%1\" are not saved and will be lost.").arg(tabs[unsavedTab].title)

    // A registry panel fills one of the filter requests of studiesTab, then calls this.
    function showStudiesTab() { currentTab = 0 }

    GlobalStyle { id: lmvGlobalStyle }

    Rectangle {
        anchors.fill: parent
        color: "#eaeaea"
    }

    // Title bar: Home, "Archive" and the tabs.
    Rectangle {
        id: titleBar
        width: parent.width
        height: 40
        color: "black"

        ButtonSet02 {
            id: homeButton
            objectName: "homeButton"
            width: 40
            height: 40
            borderOn: false
            imageSource: "qrc:/LMV_Common/images/home.png"
            tooltipText: qsTr("Home")
            onClicked: mainItem.showDashboardScreen()
        }
        Text {
            id: archiveTitle
            anchors.left: homeButton.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Archive")
            color: "white"
            font.bold: true
            font.family: lmvGlobalStyle.textHeaderFontFamily
            font.pixelSize: 14
        }
        Row {
            id: tabRow
            objectName: "tabRow"
            anchors.left: archiveTitle.right
            anchors.leftMargin: 30
            height: parent.height
            Repeater {
                model: archive.tabs.length
                Rectangle {
                    id: tabButton
                    objectName: "tab_" + archive.tabs[index].name
                    readonly property bool selected: archive.currentTab === index
                    visible: archive.tabAvailable(index)
                    enabled: visible
                    width: tabLabel.implicitWidth + 40
                    height: 40
                    color: selected ? "#d4d4d4" : "black"
                    Text {
                        id: tabLabel
                        anchors.centerIn: parent
                        text: archive.tabs[index].title
                        font.family: lmvGlobalStyle.textHeaderFontFamily
                        font.pixelSize: 14
                        color: tabButton.selected ? "black" : (tabArea.containsMouse ? lmvGlobalStyle.menuItemColorOn : "grey")
                    }
                    MouseArea {
                        id: tabArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: archive.currentTab = index
                    }
                }
            }
        }
    }

    StackLayout {
        id: stack
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: archive.currentTab

        // The studies tab carries the registry panels' filter requests: a key (the patient ID
        // text, or the row id of the others) and the chosen row's record. The studies panel
        // applies them when it shows and resets each key to null.
        Item {
            id: studiesTab
            objectName: "studiesTab"
            property var patientIdFilter: null
            property var patientSelected: null
            property var operatorIdFilter: null
            property var operatorSelected: null
            property var instituteIdFilter: null
            property var instituteSelected: null
            property var protocolIdFilter: null
            property var protocolSelected: null
            property var tagIdFilter: null
            property var tagSelected: null

            Loader {
                id: studiesLoader
                objectName: "studiesLoader"
                anchors.fill: parent
                source: archive.panelSource(0)
                onLoaded: {
                    item.archive = archive
                    item.studiesTab = studiesTab
                    item.start()
                }
            }
        }

        Loader {
            id: patientsLoader
            objectName: "panelLoader_patients"
            asynchronous: true
            active: archive.tabAvailable(1) && archive.visited[1] === true
            source: archive.panelSource(1)
        }
        Loader {
            id: operatorsLoader
            objectName: "panelLoader_operators"
            asynchronous: true
            active: archive.tabAvailable(2) && archive.visited[2] === true
            source: archive.panelSource(2)
        }
        Loader {
            id: institutesLoader
            objectName: "panelLoader_institutes"
            asynchronous: true
            active: archive.tabAvailable(3) && archive.visited[3] === true
            source: archive.panelSource(3)
        }
        Loader {
            id: protocolsLoader
            objectName: "panelLoader_protocols"
            asynchronous: true
            active: archive.tabAvailable(4) && archive.visited[4] === true
            source: archive.panelSource(4)
        }
        Loader {
            id: tagsLoader
            objectName: "panelLoader_tags"
            asynchronous: true
            active: archive.tabAvailable(5) && archive.visited[5] === true
            source: archive.panelSource(5)
        }
    }
}
