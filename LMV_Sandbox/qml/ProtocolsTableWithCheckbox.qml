import QtQuick 2.15
import "wizardLogic.js" as WizardLogic

// The wizard's protocol page table: a check box leads each row; the checked rows are the
// protocols of the wizard's study. The wizard's `study` and `protocolsList` are reached through
// its scope. A study not yet created keeps its choice in protocolsList only; the wizard writes the
// links once the study has its row id (a cancelled wizard leaves nothing behind).
RegistryTable {
    id: table

    property bool multiSelectionEnabled: false

    kind: "protocol"
    model: protocolsFilter
    checkColumn: true
    columns: [{ "title": "", "role": "", "hidden": true }, { "title": "ID", "role": "id", "hidden": true },
              { "title": "Name", "role": "name" }, { "title": "Description", "role": "description" }]

    function wizardStudy() { return typeof study !== "undefined" ? study : null }
    function wizardList() { return typeof protocolsList !== "undefined" && protocolsList ? protocolsList : [] }

    function updateProtocolsTableSelection() {
        var ids = WizardLogic.protocolIds(wizardList())
        var rows = []
        for (var i = 0; i < rowCount; ++i) {
            var r = record(i)
            if (r && ids.indexOf(String(r.id)) >= 0)
                rows.push(i)
        }
        setSelected(rows)
        multiSelectionEnabled = rows.length > 1
    }

    function addProtocolToStudy(prot) {
        var s = wizardStudy()
        if (s && s.id !== -1 && Number(prot.id) !== -1)
            protocolsFilter.associateProtocolToStudy(String(prot.id), String(s.id))
    }
    function removeProtocolFromStudy(prot) {
        var s = wizardStudy()
        if (s && s.id !== -1 && Number(prot.id) !== -1)
            protocolsFilter.removeStudyProtocolAssociation(String(s.id), String(prot.id))
    }

    function updateProtocolsAssociation() {
        var s = wizardStudy()
        if (!s)
            return
        var rows = []
        var chosen = []
        for (var i = 0; i < rowCount; ++i) {
            var r = record(i)
            rows.push(r)
            if (isSelected(i))
                chosen.push(String(r.id))
        }
        if (s.id === -1) {
            protocolsList = WizardLogic.mergeProtocols(wizardList(), rows, chosen)
            return
        }
        for (var j = 0; j < rows.length; ++j) {
            if (Number(rows[j].id) === -1)
                continue
            if (isSelected(j))
                addProtocolToStudy(rows[j])
            else
                removeProtocolFromStudy(rows[j])
        }
        protocolsList = protocolsFilter.getAssociatedProtocols(String(s.id))
    }

    onCheckClicked: {
        var rows = selectedRows()
        if (!multiSelectionEnabled) {
            multiSelectionEnabled = true
            if (rows.indexOf(row) < 0)
                rows.push(row)
        } else if (isSelected(row)) {
            rows.splice(rows.indexOf(row), 1)
            if (rows.length <= 1)
                multiSelectionEnabled = false
        } else {
            rows.push(row)
        }
        setSelected(rows)
        updateProtocolsAssociation()
    }
    // A click on the row itself: one row, or a toggle while several are checked.
    onRowClicked: {
        if (multiSelectionEnabled && selectedCount > 1) {
            var rows = selectedRows()
            var at = rows.indexOf(row)
            if (at >= 0)
                rows.splice(at, 1)
            else
                rows.push(row)
            setSelected(rows)
        } else {
            multiSelectionEnabled = false
            setSelected([row])
        }
        updateProtocolsAssociation()
    }

    Connections {
        target: protocolsFilter
        function onUpdated() {
            table.clearSelection()
            table.updateProtocolsTableSelection()
        }
    }
    Component.onCompleted: {
        protocolsFilter.sortColumn = "name"
        protocolsFilter.sortOrder = Qt.AscendingOrder
        // The protocols as stored now (the same sort set again reads nothing).
        protocolsFilter.refresh()
        updateProtocolsTableSelection()
    }
}
