import QtQuick 2.12
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// Which module and modality the operator works in, and which program: version, release date and
// copyright line.
Rectangle {
    id: root

    property var plugin
    property string modalityInfo: ""
    property color accentColor: "white"
    property int messageMargin: 15

    width: 700
    height: content.height + 2 * messageMargin
    radius: 4
    color: plugin ? plugin.getPluginColor() : "#444444"
    border.width: 1
    border.color: accentColor

    RowLayout {
        id: content
        x: root.messageMargin
        y: root.messageMargin
        width: root.width - 2 * root.messageMargin
        spacing: 20

        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: 60
            height: 60
            radius: 30
            color: "white"
            Image {
                anchors.centerIn: parent
                width: 40
                height: 40
                sourceSize.width: 40
                sourceSize.height: 40
                source: root.plugin ? "image://plugins/" + root.plugin.getPluginUUID() : ""
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Text {
                objectName: "pluginName"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: root.plugin ? root.plugin.getPluginName() : ""
                color: "white"
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 30
            }
            Text {
                objectName: "modality"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: root.modalityInfo
                color: "white"
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 20
            }
            Text {
                objectName: "version"
                Layout.fillWidth: true
                Layout.topMargin: 5
                textFormat: Text.PlainText
                text: qsTr("Version %1, released on %2").arg(settingsManager.softwareVersion)
                      .arg(settingsManager.softwareReleaseDate.toLocaleDateString(Qt.locale(), Locale.ShortFormat))
                color: "white"
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 13
            }
            Text {
                objectName: "copyright"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                text: settingsManager.copyrightStatement
                color: "white"
                font.family: lmvGlobalStyle.textNormalFontFamily
                font.pixelSize: 13
            }
        }
    }
}
