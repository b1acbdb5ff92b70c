import QtQuick 2.15

// One titled panel of the gallery; its children are laid out in a column.
Rectangle {
    id: section

    property string title: ""
    property bool light: false
    default property alias content: column.data

    width: 330
    height: column.height + 40
    radius: 4
    color: light ? "#FFE8E8E8" : "#20273c"
    border.color: "#22486f"

    Text {
        x: 10
        y: 6
        text: section.title
        font.family: "Arial"
        font.pixelSize: 13
        font.bold: true
        color: section.light ? "#22486f" : "#2fa0f7"
    }

    Column {
        id: column
        x: 10
        y: 30
        width: section.width - 20
        spacing: 8
    }
}
