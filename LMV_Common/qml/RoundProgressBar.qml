import QtQuick 2.3

// Page dots: one circle per page, the current one filled.
Rectangle {
    id: root

    property int pageNumber: 0
    property int currentPage: 0

    width: 90
    height: 10
    color: "transparent"

    Row {
        Item { width: 10; height: 10 }
        Repeater {
            model: root.pageNumber
            Row {
                Rectangle {
                    width: 10
                    height: 10
                    radius: 10
                    border.width: 2
                    border.color: "darkgray"
                    color: index === root.currentPage ? "darkgray" : "transparent"
                }
                Item { width: 10; height: 10 }
            }
        }
    }
}
