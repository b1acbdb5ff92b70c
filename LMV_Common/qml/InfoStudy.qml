import QtQuick 2.12
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// The study the operator looks at: its identifier, creation, patient and institute. A missing
// value shows "---"; names typed by users show as plain text.
Rectangle {
    id: root

    property var study
    property int messageMargin: 15
    property color infoTextColor: "#333"

    readonly property var patient: study ? study.patient : null
    readonly property bool hasCreationDate: study ? DateUtils.isValidDate(study.creation_date) : false
    readonly property bool birthdateValid: patient ? DateUtils.isValidDate(patient.birthdate) : false

    function dateTimeText(d) {
        if (!DateUtils.isValidDate(d))
            return "---"
        return d.toLocaleDateString(Qt.locale(), Locale.ShortFormat) + " " + d.toLocaleTimeString(Qt.locale(), "hh:mm:ss")
    }
    function personText(person) {
        return person ? person.first_name + " " + person.last_name : ""
    }
    function patientName() {
        if (!study)
            return ""
        var p = patient
        return (p && p.first_name ? p.first_name : "") + " " + (p && p.middle_name ? p.middle_name : "") + " "
                + (p && p.last_name ? p.last_name : "---")
    }

    width: 700
    height: column.height + 2 * messageMargin
    radius: 4
    color: "#bbb"

    ButtonSet02 {
        x: 20
        y: 20
        width: 40
        height: 40
        radius: 20
        imageSource: "qrc:/LMV_Common/images/info.png"
        colorOn: "white"
        invertMask: true
        borderOn: false
        tooltipEnabled: false
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 100
        anchors.rightMargin: 20
        anchors.topMargin: 20
        spacing: 4

        Item {
            Layout.fillWidth: true
            height: 40
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Study")
                textFormat: Text.PlainText
                color: "white"
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 30
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "white" }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 4

            TextNormal { text: qsTr("Study ID:"); font.bold: true; color: root.infoTextColor }
            TextEditCopy {
                objectName: "studyId"
                text: root.hasCreationDate ? root.study.getIdDate() : "---"
                textToCopy: text
                color: root.infoTextColor
            }
            TextNormal { text: qsTr("Created on:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "createdOn"
                text: root.study ? root.dateTimeText(root.study.creation_date) : "---"
                color: root.infoTextColor
            }
            TextNormal { text: qsTr(" by:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "createdBy"
                Layout.preferredWidth: 350
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: root.personText(root.study ? root.study.creator : null)
                color: root.infoTextColor
            }

            Rectangle { Layout.columnSpan: 2; Layout.fillWidth: true; height: 1; color: "white" }

            TextNormal { text: qsTr("Patient ID:"); font.bold: true; color: root.infoTextColor }
            TextEditCopy {
                objectName: "patientId"
                text: root.patient && root.patient.id_lmv !== "" ? root.patient.id_lmv : "---"
                textToCopy: text
                color: root.infoTextColor
            }
            TextNormal { text: qsTr("Patient name:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "patientName"
                Layout.preferredWidth: 350
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: root.patientName()
                color: root.infoTextColor
            }
            TextNormal { text: qsTr("Patient birthdate:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "birthdate"
                text: root.birthdateValid ? root.patient.birthdate.toLocaleDateString(Qt.locale(), Locale.ShortFormat) : "---"
                color: root.infoTextColor
            }
            TextNormal { text: qsTr("Patient age at study time:"); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "age"
                text: root.birthdateValid ? root.study.patientAgeAtStudyTime() + " " + qsTr("years") : "---"
                color: root.infoTextColor
            }

            Rectangle { Layout.columnSpan: 2; Layout.fillWidth: true; height: 1; color: "white" }

            TextNormal { text: qsTr("Institute: "); font.bold: true; color: root.infoTextColor }
            TextNormal {
                objectName: "institute"
                Layout.preferredWidth: 350
                elide: Text.ElideMiddle
                maximumLineCount: 1
                text: root.study && root.study.institute ? root.study.institute.name : "---"
                color: root.infoTextColor
            }
        }
    }
}
