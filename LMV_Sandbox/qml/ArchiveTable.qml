import QtQuick 2.15
import QtQuick.Controls 2.15
import LMVCommon 1.0
import "archiveLogic.js" as Logic

// The archive's tables (studies, documents): a header that sorts the query model by the column's
// role, a check-box column and rows drawn with the shared style. A click selects one row; the
// check boxes switch to multi-selection (see Logic.toggleChecked). The selection is cleared
// whenever the model reports an update.
Item {
    id: table

    property var model: null
    // { title, role, width (fixed; else a share of what is left), align ("right"), format
    // ("date", "friendly"), hidden, value (function(item, rowModel) giving the text, for lists of
    // objects) }
    property var columns: []
    property int checkColumnWidth: 40
    property int currentRow: -1
    property var selected: ({})
    property int selectedCount: 0
    property bool multiSelection: false
    readonly property int rowCount: listView.count
    // Height of a row; a table can draw some rows larger (the documents table's expanded row).
    property var rowHeightFor: function(row) { return lmvGlobalStyle.table_RowHeight }
    property alias listView: listView
    property color rowColor: lmvGlobalStyle.table_RowColor
    property color rowColorAlternate: lmvGlobalStyle.table_RowColorAlternate
    property Component expandedContent: null

    signal rowDoubleClicked(int row)
    signal selectionChanged()

    function isSelected(row) { return selected[row] === true }

    function setSelection(rows) {
        var map = {}
        for (var i = 0; i < rows.length; ++i)
            map[rows[i]] = true
        selected = map
        selectedCount = rows.length
        selectionChanged()
    }

    function selectedRows() {
        var rows = []
        for (var key in selected)
            if (selected[key] === true)
                rows.push(Number(key))
        rows.sort(function(a, b) { return a - b })
        return rows
    }

    function clearSelection() {
        multiSelection = false
        currentRow = -1
        setSelection([])
    }

    function selectAll() {
        var rows = []
        for (var i = 0; i < listView.count; ++i)
            rows.push(i)
        multiSelection = rows.length > 1
        setSelection(rows)
        listView.forceActiveFocus()
    }

    function selectOnly(row) {
        multiSelection = false
        currentRow = row
        setSelection(row >= 0 && row < listView.count ? [row] : [])
        if (row >= 0)
            listView.positionViewAtIndex(row, ListView.Contain)
    }

    function toggleChecked(row) {
        var next = Logic.toggleChecked(selectedRows(), row)
        multiSelection = next.multi
        currentRow = row
        setSelection(next.rows)
    }

    function rowClicked(row) {
        if (multiSelection)
            toggleChecked(row)
        else
            selectOnly(row)
    }

    function record(row) {
        if (!model || row < 0 || row >= listView.count)
            return null
        return typeof model.get === "function" ? model.get(row) : model[row]
    }

    function sortBy(role) {
        if (!model || !role || model.sortColumn === undefined)
            return
        if (model.sortColumn === role)
            model.sortOrder = model.sortOrder === Qt.AscendingOrder ? Qt.DescendingOrder : Qt.AscendingOrder
        else
            model.sortColumn = role
    }

    // Columns without a width of their own take it from their content: the bold header with its
    // sort arrow and the cells of the first rows, as shown (through a column's value function where
    // it has one). What the window leaves over is shared among them in proportion; only when even
    // the content widths do not fit does the table scroll sideways.
    property var contentWidths: []
    property int measuredRows: 200
    property int minimumColumnWidth: 60

    function measureColumns() {
        var widths = []
        var rows = Math.min(listView.count, measuredRows)
        for (var c = 0; c < columns.length; ++c) {
            var column = columns[c]
            if (column.hidden) {
                widths.push(0)
                continue
            }
            // Left margin 5, arrow 4 + 10, right margin 8.
            var w = headerMetrics.advanceWidth(column.title + ":") + 27
            if (column.width) {
                // A width of its own still shows its whole header.
                widths.push(Math.ceil(w))
                continue
            }
            if (!column.chips && (column.value || column.role)) {
                for (var r = 0; r < rows; ++r) {
                    var item = record(r)
                    if (item) {
                        var text = column.value ? String(column.value(item)) : cellText(c, item[column.role])
                        w = Math.max(w, cellMetrics.advanceWidth(text) + 12)
                    }
                }
            }
            widths.push(Math.max(minimumColumnWidth, Math.ceil(w)))
        }
        contentWidths = widths
    }
    function scheduleMeasure() { Qt.callLater(measureColumns) }
    onColumnsChanged: scheduleMeasure()
    Component.onCompleted: scheduleMeasure()

    function fixedWidth(c) { return Math.max(columns[c].width, contentWidths[c] > 0 ? contentWidths[c] : 0) }

    function naturalWidth(c) {
        return contentWidths[c] > 0 ? contentWidths[c] : minimumColumnWidth
    }

    // All widths at once: every cell of every row binds to this one list.
    readonly property var columnWidths: {
        var fixed = checkColumnWidth
        var flexible = 0
        for (var i = 0; i < columns.length; ++i) {
            if (columns[i].hidden)
                continue
            if (columns[i].width)
                fixed += fixedWidth(i)
            else
                flexible += naturalWidth(i)
        }
        var spare = width - fixed - flexible
        var widths = []
        for (var c = 0; c < columns.length; ++c) {
            if (columns[c].hidden) {
                widths.push(0)
            } else if (columns[c].width) {
                widths.push(fixedWidth(c))
            } else {
                var natural = naturalWidth(c)
                widths.push(spare > 0 && flexible > 0 ? Math.floor(natural + spare * natural / flexible) : natural)
            }
        }
        return widths
    }

    function columnWidth(c) { return columnWidths[c] }

    readonly property real contentWidth: {
        var total = checkColumnWidth
        for (var i = 0; i < columnWidths.length; ++i)
            total += columnWidths[i]
        return total
    }

    FontMetrics {
        id: cellMetrics
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: lmvGlobalStyle.table_TextPixelSize
    }
    FontMetrics {
        id: headerMetrics
        font.family: lmvGlobalStyle.textNormalFontFamily
        font.pixelSize: lmvGlobalStyle.table_TextPixelSize
        font.bold: true
    }

    function cellText(c, value) {
        var column = columns[c]
        if (value === undefined || value === null)
            return ""
        if (column.format === "date")
            return Logic.shortDateTime(value, Qt.locale())
        if (column.format === "friendly")
            return Logic.friendlyName(stringsManager, value)
        return String(value)
    }

    Connections {
        target: table.model && typeof table.model.refresh === "function" ? table.model : null
        ignoreUnknownSignals: true
        function onUpdated() {
            // A new result starts at its first row (the list keeps its row items).
            listView.positionViewAtBeginning()
            table.clearSelection()
            table.scheduleMeasure()
        }
    }

    Rectangle {
        id: header
        width: parent.width
        height: lmvGlobalStyle.table_headerHeight
        color: lmvGlobalStyle.table_headerBackgroundColor
        clip: true
        Row {
            x: -listView.contentX
            height: parent.height
            Item { width: table.checkColumnWidth; height: 1 }
            Repeater {
                model: table.columns.length
                Item {
                    width: table.columnWidths[index]
                    height: header.height
                    visible: !table.columns[index].hidden
                    clip: true
                    readonly property bool sorted: !!table.model && table.model.sortColumn !== undefined
                                                   && table.model.sortColumn === table.columns[index].role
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
                        onClicked: table.sortBy(table.columns[index].role)
                    }
                }
            }
        }
    }

    ListView {
        id: listView
        objectName: "tableList"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: table.model
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 0
        contentWidth: Math.max(width, table.contentWidth)
        flickableDirection: Flickable.AutoFlickIfNeeded
        ScrollBar.vertical: ScrollBar { }
        ScrollBar.horizontal: ScrollBar { }
        keyNavigationEnabled: false
        onCountChanged: table.scheduleMeasure()

        delegate: Rectangle {
            id: rowItem
            readonly property int row: index
            readonly property bool selectedRow: table.selectedCount >= 0 && table.selected[index] === true
            readonly property var rowModel: model
            width: Math.max(listView.width, table.contentWidth)
            height: table.rowHeightFor(index)
            color: selectedRow ? lmvGlobalStyle.table_RowColorSelected
                               : (index % 2 ? table.rowColorAlternate : table.rowColor)
            Row {
                height: lmvGlobalStyle.table_RowHeight
                Item {
                    width: table.checkColumnWidth
                    height: parent.height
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
                        onClicked: table.toggleChecked(index)
                    }
                }
                // One text per cell (a row is made for every line the table shows); the chips of a
                // column that has them come through a loader.
                Repeater {
                    model: table.columns.length
                    Text {
                        id: cell
                        readonly property var column: table.columns[index]
                        width: table.columnWidths[index]
                        height: lmvGlobalStyle.table_RowHeight
                        visible: !column.hidden
                        clip: true
                        textFormat: Text.PlainText
                        leftPadding: 5
                        rightPadding: 5
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: cell.column.align === "right" ? Text.AlignRight : Text.AlignLeft
                        elide: Text.ElideRight
                        font.family: lmvGlobalStyle.textNormalFontFamily
                        font.pixelSize: rowItem.selectedRow ? lmvGlobalStyle.table_TextPixelSizeSelected : lmvGlobalStyle.table_TextPixelSize
                        color: rowItem.selectedRow ? lmvGlobalStyle.table_TextColorSelected : lmvGlobalStyle.table_TextColor
                        text: cell.column.chips ? "" : cell.column.value ? cell.column.value(rowItem.rowModel.modelData, rowItem.rowModel)
                                                                        : table.cellText(index, rowItem.rowModel[cell.column.role])
                        // Small chips (the study sheet's tags): [{ text, color }] of the row.
                        Loader {
                            x: 5
                            anchors.verticalCenter: parent.verticalCenter
                            active: !!cell.column.chips
                            sourceComponent: Row {
                                spacing: 4
                                Repeater {
                                    model: cell.column.chips(rowItem.rowModel.modelData)
                                    Rectangle {
                                        height: 18
                                        radius: 9
                                        width: chipLabel.implicitWidth + 12
                                        color: modelData.color
                                        Text {
                                            textFormat: Text.PlainText
                                            id: chipLabel
                                            anchors.centerIn: parent
                                            text: modelData.text
                                            color: "white"
                                            font.pixelSize: lmvGlobalStyle.table_TextPixelSize - 2
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                anchors.leftMargin: table.checkColumnWidth
                onClicked: table.rowClicked(index)
                onDoubleClicked: table.rowDoubleClicked(index)
            }
            Loader {
                y: lmvGlobalStyle.table_RowHeight
                x: table.checkColumnWidth
                width: parent.width - x
                height: parent.height - y
                active: table.expandedContent !== null && parent.height > lmvGlobalStyle.table_RowHeight
                sourceComponent: table.expandedContent
                property int row: index
            }
        }
    }
}
