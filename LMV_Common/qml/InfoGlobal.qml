import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// Where the operator stands: module and program, study and patient, and in review the document.
// The modality line is the `title` of the screen that declares the pop-up.
Popup {
    id: root

    property var plugin
    property var study
    property var document

    readonly property int panelCount: column.visibleChildren.length

    modal: true
    padding: 0
    width: 700
    height: column.height
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    GlobalStyle { id: gs }

    Overlay.modal: Rectangle { color: gs.bgDimColor }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: gs.fadeIn } }
    background: Rectangle { color: "black"; radius: 4 }

    Column {
        id: column
        width: root.width
        spacing: 10

        InfoApp {
            objectName: "infoApp"
            plugin: root.plugin
            modalityInfo: typeof title !== "undefined" ? title : ""
        }
        InfoStudy {
            objectName: "infoStudy"
            study: root.study
        }
        Loader {
            objectName: "documentLoader"
            active: !!root.document
            visible: active
            sourceComponent: InfoDocument { document: root.document }
        }
    }
}
