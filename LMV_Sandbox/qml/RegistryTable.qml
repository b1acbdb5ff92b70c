import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import "registryLogic.js" as Logic

// The table of a registry kind (patients, operators, institutes, protocols, tags): a header that
// sorts the query model by the column's role, rows drawn with the shared style, one current row.
// With `checkColumn` it leads each row with a check box and keeps a set of selected rows (the
// wizard's protocol table decides what a check does through `checkClicked`).
Item {
    id: table

    property string kind: "patient"
    readonly property var config: Logic.kind(kind)
    property var model: null
    property var columns: config.columns
    readonly property var columnRoles: columns.map(function(c) { return c.role })
    property int currentRow: -1
    readonly property bool isValidSelection: currentRow >= 0 && currentRow < listView.count
    readonly property int rowCount: listView.count
    property bool checkColumn: false
    readonly property int checkColumnWidth: checkColumn ? 40 : 0
    property var selected: ({})
    property int selectedCount: 0
    property alias listView: listView

    signal rowDoubleClicked(int row)
    signal rowClicked(int row)
    signal checkClicked(int row)

    function getSelected() { return isValidSelection ? model.get(currentRow) : null }
    function record(row) { return model && row >= 0 && row < listView.count ? model.get(row) : null }
    function isSelected(row) { return selected[row] === true }
    function setSelected(rows) {
        var map = {}
        for (var i = 0; i < rows.length; ++i)
            map[rows[i]] = true
        selected = map
        selectedCount = rows.length
    }
    function selectedRows() {
        var rows = []
        for (var key in selected)
            if (selected[key] === true)
                rows.push(Number(key))
        return rows.sort(function(a, b) { return a - b })
    }
    function select(row) {
        currentRow = row
        setSelected(row >= 0 && row < listView.count ? [row] : [])
        if (row >= 0)
            listView.positionViewAtIndex(row, ListView.Contain)
    }
    function clearSelection() {
        setSelected([])
        currentRow = -1
    }

    function sortRole(c) { return config.sortPrefix + columns[c].role }
    function sortBy(c) {
        if (!model)
            return
        var role = sortRole(c)
        if (model.sortColumn === role)
            model.sortOrder = model.sortOrder === Qt.AscendingOrder ? Qt.DescendingOrder : Qt.AscendingOrder
        else
            model.sortColumn = role
    }

    // A column with a width of its own still shows its whole bold header (with the sort arrow)
    // and the cells of its first rows: a birth date in the locale's form outgrew its 80 pixels.
    property var fittedWidths: []
    property int measuredRows: 200

    function measureFixedColumns() {
        var widths = []
        var rows = Math.min(listView.count, measuredRows)
        for (var c = 0; c < columns.length; ++c) {
            var column = columns[c]
            if (column.hidden || !column.width) {
                widths.push(0)
                continue
            }
            // Left margin 5, arrow 4 + 10, right margin 8.
            var w = headerMetrics.advanceWidth(column.title + ":") + 27
            for (var r = 0; r < rows; ++r) {
                var item = record(r)
                if (item)
                    w = Math.max(w, cellMetrics.advanceWidth(Logic.cellText(column.format, item[column.role], Qt.locale())) + 12)
            }
            widths.push(Math.ceil(w))
        }
        fittedWidths = widths
    }
    onColumnsChanged: Qt.callLater(measureFixedColumns)
    Component.onCompleted: Qt.callLater(measureFixedColumns)

    function fixedWidth(c) { return Math.max(columns[c].width, fittedWidths[c] > 0 ? fittedWidths[c] : 0) }

    function columnWidth(c) {
        if (columns[c].hidden)
            return 0
        if (columns[c].width)
            return fixedWidth(c)
        var fixed = checkColumnWidth
        var flexible = 0
        for (var i = 0; i < columns.length; ++i) {
            if (columns[i].hidden)
                continue
            if (columns[i].width)
                fixed += fixedWidth(i)
            else
                flexible += 1
        }
        return Math.max(60, (width - fixed) / Math.max(1, flexible))
    }

    FontMetrics {
        id: headerMetrics
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: lmvGlobalStyle.table_TextPixelSize
        font.bold: true
    }
    FontMetrics {
        id: cellMetrics
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: Math.max(lmvGlobalStyle.table_TextPixelSize, lmvGlobalStyle.table_TextPixelSizeSelected)
    }

    Connections {
        target: table.model
        ignoreUnknownSignals: true
        function onUpdated() {
            table.clearSelection()
            Qt.callLater(table.measureFixedColumns)
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: lmvGlobalStyle.table_headerHeight
        color: lmvGlobalStyle.table_headerBackgroundColor
        Row {
            height: parent.height
            Item { width: table.checkColumnWidth; height: 1 }
            Repeater {
                model: table.columns.length
                Item {
                    width: table.columnWidth(index)
                    height: header.height
                    visible: !table.columns[index].hidden
                    clip: true
                    readonly property bool sorted: !!table.model && table.model.sortColumn === table.sortRole(index)
                    Text {
                        textFormat: Text.PlainText
                        id: headerText
                        anchors.left: parent.left
                        anchors.leftMargin: 5
                        anchors.verticalCenter: parent.verticalCenter
                        text: table.columns[index].title + ":"
                        font.family: lmvGlobalStyle.textNormalFontFamily
                        font.pixelSize: lmvGlobalStyle.table_TextPixelSize
                        font.bold: true
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, parent.width - 22)
                    }
                    Image {
                        anchors.left: headerText.right
                        anchors.leftMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        visible: parent.sorted
                        source: table.model && table.model.sortOrder === Qt.AscendingOrder
                                ? "qrc:/LMV_Common/images/sort-up.png" : "qrc:/LMV_Common/images/sort-down.png"
                        sourceSize: Qt.size(20, 20)
                    }
                    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: "#c0c0c0" }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: table.sortBy(index)
                    }
                }
            }
        }
    }

    ListView {
        id: listView
        objectName: "tableList"
        onCountChanged: Qt.callLater(table.measureFixedColumns)
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: table.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { }

        delegate: Rectangle {
            id: rowItem
            readonly property bool selectedRow: table.selectedCount >= 0 && table.selected[index] === true
            readonly property var rowModel: model
            width: listView.width
            height: lmvGlobalStyle.table_RowHeight
            color: selectedRow ? lmvGlobalStyle.table_RowColorSelected
                               : (index % 2 ? lmvGlobalStyle.table_RowColorAlternate : lmvGlobalStyle.table_RowColor)
            MouseArea {
                anchors.fill: parent
                anchors.leftMargin: table.checkColumnWidth
                onClicked: {
                    // A table with check boxes decides its selection itself.
                    if (table.checkColumn)
                        table.currentRow = index
                    else
                        table.select(index)
                    table.rowClicked(index)
                }
                onDoubleClicked: {
                    table.select(index)
                    table.rowDoubleClicked(index)
                }
            }
            Row {
                height: parent.height
                Item {
                    width: table.checkColumnWidth
                    height: parent.height
                    visible: table.checkColumn
                    Rectangle {
                        objectName: "rowCheck"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        radius: 3
                        border.color: "#666666"
                        color: "white"
                        Image {
                            anchors.fill: parent
                            anchors.margins: 1
                            visible: rowItem.selectedRow
                            source: "qrc:/LMV_Common/images/ok.png"
                            sourceSize: Qt.size(32, 32)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: table.checkClicked(index)
                    }
                }
                Repeater {
                    model: table.columns.length
                    Text {
                        textFormat: Text.PlainText
                        width: table.columnWidth(index)
                        height: rowItem.height
                        visible: !table.columns[index].hidden
                        leftPadding: 5
                        rightPadding: 5
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.family: lmvGlobalStyle.textNormalFontFamily
                        font.pixelSize: rowItem.selectedRow ? lmvGlobalStyle.table_TextPixelSizeSelected : lmvGlobalStyle.table_TextPixelSize
                        color: rowItem.selectedRow ? lmvGlobalStyle.table_TextColorSelected : lmvGlobalStyle.table_TextColor
                        text: Logic.cellText(table.columns[index].format, rowItem.rowModel[table.columns[index].role], Qt.locale())
                    }
                }
            }
        }
    }
}
