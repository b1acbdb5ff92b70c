import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import "wizardLogic.js" as Logic

// The wizard's last page: operator, institute, protocols, patient and source of the study with
// their change buttons, "Convert video", the crop button and "Start the Study". The wizard is
// reached through its scope (`wizard`).
WizardPage {
    id: page

    title: qsTr("Study Review")
    info: qsTr("Review your selection, then click on the Start the Study button to proceed.") + "<br>"
          + qsTr("If you are analysing a video file, you can check the Convert video option to optimize the file for use in Lumevia.")
          + "<br><br>" + qsTr("You can also crop the images by clicking the Crop button.")

    property var patient: null
    property var creator: null
    property var institute: null
    property int revision: 0
    readonly property bool cropDefined: Logic.cropSet(wizard.cropRect)

    function load() {
        patient = Qt.createQmlObject("import Brivane 1.0; Patient {}", page)
        creator = Qt.createQmlObject("import Brivane 1.0; User {}", page)
        institute = Qt.createQmlObject("import Brivane 1.0; Institute {}", page)
        patient.load(wizard.study.patient_id)
        creator.load(wizard.study.creator_id)
        institute.load(wizard.study.institute_id)
        revision++
    }
    Component.onCompleted: load()
    // Back from the institute or patient pages: the study may have changed.
    StackView.onActivated: load()

    Column {
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 0
        spacing: 6

        ReviewRow {
            objectName: "operatorRow"
            picture: "image://provider/operators/" + (page.creator ? page.creator.id : -1)
            buttonEnabled: false
            lines: [page.revision >= 0 && page.creator ? Logic.joinNames(page.creator.first_name, page.creator.middle_name, page.creator.last_name) : ""]
        }
        ReviewRow {
            objectName: "instituteRow"
            picture: "image://provider/institutes/" + (page.institute ? page.institute.id : -1)
            tooltip: qsTr("Change institute")
            buttonEnabled: wizard.newStudy
            lines: [page.revision >= 0 && page.institute ? page.institute.name : ""]
            onClicked: wizard.pushPage("institute")
        }
        ReviewRow {
            objectName: "protocolsRow"
            height: 80
            picture: "qrc:/LMV_Common/images/protocol.png"
            tooltip: qsTr("Change protocols")
            buttonEnabled: wizard.newStudy
            onClicked: wizard.pushPage("protocols")
            // The box beside the button opens the choice too, empty or not.
            MouseArea {
                objectName: "protocolsBox"
                x: 70
                width: parent.width - 80
                height: parent.height
                enabled: wizard.newStudy
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: wizard.pushPage("protocols")
            }
            ListView {
                objectName: "protocolsList"
                // Flicked only when the names do not fit; otherwise a click goes to the box.
                interactive: contentWidth > width
                x: 70
                width: parent.width - 80
                height: 40
                anchors.verticalCenter: parent.verticalCenter
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                model: wizard.protocolsList
                delegate: Rectangle {
                    width: protocolName.implicitWidth + 20
                    height: 40
                    radius: 6
                    color: "#FFEEEEEE"
                    border.color: "darkgrey"
                    Text {
                        id: protocolName
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: modelData.name
                        font.pixelSize: 13
                    }
                }
            }
        }
        ReviewRow {
            objectName: "patientRow"
            height: 90
            picture: "qrc:/LMV_Common/images/patient.png"
            tooltip: qsTr("Change patient")
            buttonEnabled: wizard.newStudy
            onClicked: wizard.pushPage("patient")
            boldLine: 0
            lines: page.revision >= 0 && page.patient && page.patient.id !== -1
                   ? [qsTr("ID: ") + page.patient.id_lmv,
                      Logic.joinNames(page.patient.first_name, page.patient.middle_name, page.patient.last_name),
                      qsTr("Sex: ") + qsTr(Logic.sexLabel(page.patient.sex)),
                      qsTr("Birth date: ") + (page.patient.birthdate && !isNaN(page.patient.birthdate.getTime())
                                              ? page.patient.birthdate.toLocaleDateString(Qt.locale(), Locale.ShortFormat) : "-")]
                   : ["-"]
        }
        ReviewRow {
            objectName: "sourceRow"
            height: 90
            picture: Logic.sourcePicture(wizard.sourceType, wizard.grabDevice ? wizard.grabDevice.name : "")
            tooltip: qsTr("Change source")
            buttonEnabled: true
            onClicked: {
                wizard.editingSource = true
                wizard.pushPage("source")
            }
            boldLine: 0
            lines: [wizard.sourceType !== undefined ? wizard.sourceType : "-"]
            Text {
                objectName: "sourceFile"
                x: 70
                y: 32
                width: parent.width - 80
                elide: Text.ElideLeft
                textFormat: Text.PlainText
                text: wizard.sourceFilename
                font.pixelSize: 13
            }
            Row {
                x: 70
                y: 56
                spacing: 20
                CheckBox {
                    objectName: "convertVideo"
                    height: 28
                    visible: wizard.transcodeOption && wizard.sourceType === Logic.VIDEO
                    text: qsTr("Convert video")
                    checked: wizard.transcode
                    onClicked: wizard.transcode = !wizard.transcode
                }
                Button {
                    objectName: "cropButton"
                    height: 28
                    enabled: wizard.transcode || wizard.sourceType === Logic.GRABBER
                    text: qsTr("Crop video")
                    palette.buttonText: page.cropDefined ? "#EE0000" : "#544f4f"
                    onClicked: wizard.pushPage("crop")
                }
            }
        }
        Item {
            width: parent.width
            height: 60
            Button {
                objectName: "startButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 160
                height: 50
                text: qsTr("Start the Study")
                icon.source: "qrc:/LMV_Common/images/next.png"
                onClicked: wizard.startStudy()
            }
        }
    }
}
