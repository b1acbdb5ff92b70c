import QtQuick 2.15
import QtTest 1.15
import Qt.labs.platform 1.1 as Platform
import "qrc:/qmltest/screenChecks.js" as Checks

// The registry panels over rows written by the test: forms, commit rules, checks before saving,
// deletion refusals, operators' classes and own row, pictures, system tags.
TestCase {
    id: test
    name: "Registry"
    when: windowShown
    visible: true
    width: 1024
    height: 700

    property var panel: null
    property var ids: ({})

    function init() {
        archiveFixture.clear()
        verify(authenticationManager.login("doziv", "lumevia"))
        var inst = archiveFixture.addInstitute("North")
        var p1 = archiveFixture.addPatient("P1", "Ann", "Lee", "F", "1950-03-01")
        var p2 = archiveFixture.addPatient("P2", "Bob", "Hara", "M", "1990-06-01")
        var p3 = archiveFixture.addPatient("P3", "Cy", "Dane", "M", "")
        var s1 = archiveFixture.addStudy("S20200101000001", "{11111111-2222-4333-8444-555555555555}", p1, inst,
                                         "2020-01-01T10:00:00.000Z", "AlphaType")
        var s2 = archiveFixture.addStudy("S20200101000002", "{11111111-2222-4333-8444-555555555555}", p2, inst,
                                         "2020-01-02T10:00:00.000Z", "AlphaType")
        archiveFixture.addStudy("S20200101000003", "{11111111-2222-4333-8444-555555555555}", p2, inst,
                                "2020-01-03T10:00:00.000Z", "AlphaType")
        var prot = archiveFixture.addProtocol("Carotid")
        archiveFixture.addProtocol("Unused")
        archiveFixture.linkProtocol(s1, prot)
        ids = { "p1": p1, "p2": p2, "p3": p3, "institute": inst, "protocol": prot }
        patientFilter.conditions = []
        protocolsFilter.conditions = []
        tagsFilter.conditions = []
    }

    function cleanup() {
        panel = null
        wait(0)
        authenticationManager.logout()
    }

    SignalSpy { id: conditionsSpy; target: patientFilter; signalName: "conditionsChanged" }

    Component {
        id: panelComponent
        Loader { width: 1024; height: 700 }
    }

    function open(file) {
        var loader = createTemporaryObject(panelComponent, test)
        loader.source = "qrc:/qml/" + file
        tryCompare(loader, "status", Loader.Ready)
        panel = loader.item
        return panel
    }

    function rowOf(table, role, value) {
        for (var i = 0; i < table.rowCount; ++i)
            if (String(table.record(i)[role]) === String(value))
                return i
        return -1
    }

    function dialogOf(item) { return findChild(item, "registryDialog") }

    function test_everyPanelLoads_data() {
        return [{ tag: "patients", file: "PatientsPanel.qml" }, { tag: "operators", file: "OperatorsPanel.qml" },
                { tag: "institutes", file: "InstitutesPanel.qml" }, { tag: "protocols", file: "ProtocolsPanel.qml" },
                { tag: "tags", file: "TagsPanel.qml" }]
    }
    function test_everyPanelLoads(data) {
        var warnings = qmlWarnings.count
        var p = open(data.file)
        verify(p.table.rowCount > 0)
        p.table.select(0)
        tryCompare(p.view, "stored", true)
        compare(qmlWarnings.count, warnings)
    }

    // Every header and every cell of a column with a width of its own reads in full: the
    // patients' "Birth Date" (80 pixels) was cut to "Birth ..." and its dates with it.
    function test_fixedColumnsShowHeaderAndCells() {
        var p = open("PatientsPanel.qml")
        var table = p.table
        tryVerify(function() { return table.rowCount === 3 && table.fittedWidths.length > 0 })
        var cut = []
        var collect = function(item) {
            var children = item.children || []
            for (var i = 0; i < children.length; ++i) {
                var c = children[i]
                if (c.visible && c.text !== undefined && c.truncated === true && c.text !== "")
                    cut.push(c.text)
                collect(c)
            }
        }
        collect(table)
        collect(table.listView.contentItem)
        compare(cut, [], "cut texts")
        for (var col = 0; col < table.columns.length; ++col)
            if (table.columns[col].width && !table.columns[col].hidden)
                verify(table.columnWidth(col) >= table.columns[col].width, table.columns[col].title)
    }

    function test_patientCommitRules() {
        var p = open("PatientsPanel.qml")
        p.table.select(rowOf(p.table, "id_lmv", "P1"))
        p.openEdit()
        var form = p.editForm
        var phone = findChild(form, "field_telephone_number")
        phone.text = "12ab"
        phone.updateValue()
        compare(form.entity.telephone_number, "")
        phone.text = "+39 02 1"
        phone.updateValue()
        compare(form.entity.telephone_number, "+39 02 1")
        phone.text = ""
        phone.updateValue()
        compare(form.entity.telephone_number, "")
        var id = findChild(form, "field_id_lmv")
        id.text = ""
        id.updateValue()
        compare(form.entity.id_lmv, "P1")
        compare(id.text, "P1")
        // A name can be emptied again: the patient ID is the only mandatory field.
        var middle = findChild(form, "field_middle_name")
        middle.text = "Maria"
        middle.updateValue()
        compare(form.entity.middle_name, "Maria")
        middle.text = ""
        middle.updateValue()
        compare(form.entity.middle_name, "")
        var city = findChild(form, "field_address_city")
        city.text = " Pisa "
        city.updateValue()
        verify(form.modified)
        verify(form.save())
        compare(patientFilter.getSinglePatient("P1").id, ids.p1)
        var stored = Qt.createQmlObject("import Brivane 1.0; Patient {}", test)
        stored.load(ids.p1)
        compare(stored.address_city, "Pisa")
        compare(stored.middle_name, "")
    }

    // A patient's edit saved while another program holds the archive's write lock is refused soon,
    // the dialog says that program is why, and the form keeps what was typed; Save once it lets go
    // stores it.
    function test_saveUnderAnotherProgramsLock() {
        var p = open("PatientsPanel.qml")
        p.table.select(rowOf(p.table, "id_lmv", "P2"))
        p.openEdit()
        var form = p.editForm
        var city = findChild(form, "field_address_city")
        city.text = "Lucca"
        city.updateValue()
        verify(archiveFixture.holdWriteLock(true))
        var refused = !form.save()
        verify(archiveFixture.holdWriteLock(false))
        verify(refused)
        var dialog = dialogOf(form)
        tryCompare(dialog, "opened", true)
        compare(dialog.text.split("\n")[0], "An error occurred while saving the patient!")
        verify(dialog.text.indexOf("The archive could not be written: another program is using the archive") > 0, dialog.text)
        dialog.close()
        compare(city.text, "Lucca")
        compare(form.entity.address_city, "Lucca")
        verify(form.modified)
        verify(form.save())
        var stored = Qt.createQmlObject("import Brivane 1.0; Patient {}", test)
        stored.load(ids.p2)
        compare(stored.address_city, "Lucca")
    }

    // Picture for scripts/show_registry_busy.sh: that refusal as the patients' form shows it.
    function test_zz_busySavePicture() {
        if (archiveFixture.shotFolder === "")
            skip("pictures only for scripts/show_registry_busy.sh")
        var p = open("PatientsPanel.qml")
        p.table.select(rowOf(p.table, "id_lmv", "P2"))
        p.openEdit()
        var form = p.editForm
        var city = findChild(form, "field_address_city")
        city.text = "Lucca"
        city.updateValue()
        verify(archiveFixture.holdWriteLock(true))
        form.save()
        verify(archiveFixture.holdWriteLock(false))
        tryCompare(dialogOf(form), "opened", true)
        wait(600)
        grabImage(p).save(archiveFixture.shotFolder + "/registry_save_busy.png")
    }

    function test_newPatientChecks() {
        var p = open("PatientsPanel.qml")
        p.openNew()
        var form = p.newForm
        verify(form.entity.id_lmv.indexOf("P") === 0)
        compare(form.entity.id_lmv.length, 16)
        var id = findChild(form, "field_id_lmv")
        // A blank ID asks for a generated one and saves nothing.
        id.text = "   "
        form.entity.id_lmv = "   "
        var before = archiveFixture.count("patients")
        verify(!form.save())
        var dialog = dialogOf(form)
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "No ID specified")
        compare(archiveFixture.count("patients"), before)
        dialog.yes()
        verify(form.entity.id_lmv.indexOf("P") === 0)
        compare(id.text, form.entity.id_lmv)
        compare(archiveFixture.count("patients"), before)
        // A duplicate ID is refused with its text.
        id.text = "P2"
        id.updateValue()
        verify(!form.save())
        compare(form.errorText, "The specified patient ID already exists!")
        verify(form.showError)
        compare(archiveFixture.count("patients"), before)
        id.text = "P77"
        id.updateValue()
        verify(form.save())
        compare(archiveFixture.count("patients"), before + 1)
    }

    function test_deletionRefusedWhileUsed_data() {
        return [
            { tag: "patient with one study", file: "PatientsPanel.qml", role: "id_lmv", value: "P1",
              text: "There is 1 study related to this patient.\nYou cannot delete it." },
            { tag: "patient with two studies", file: "PatientsPanel.qml", role: "id_lmv", value: "P2",
              text: "There are 2 studies related to this patient.\nYou cannot delete it." },
            { tag: "institute", file: "InstitutesPanel.qml", role: "name", value: "North",
              text: "There are 3 studies related to this institute.\nYou cannot delete it." },
            { tag: "protocol", file: "ProtocolsPanel.qml", role: "name", value: "Carotid",
              text: "There is 1 study related to this protocol.\nYou cannot delete it." }
        ]
    }
    function test_deletionRefusedWhileUsed(data) {
        var p = open(data.file)
        p.table.select(rowOf(p.table, data.role, data.value))
        tryCompare(p.view, "stored", true)
        var before = p.table.rowCount
        p.view.deleteEntity()
        var dialog = dialogOf(p.view)
        tryCompare(dialog, "opened", true)
        compare(dialog.text, data.text)
        dialog.close()
        p.model.refresh()
        compare(p.table.rowCount, before)
    }

    function test_unusedPatientIsDeleted() {
        var p = open("PatientsPanel.qml")
        p.table.select(rowOf(p.table, "id_lmv", "P3"))
        tryCompare(p.view, "stored", true)
        p.view.deleteEntity()
        var dialog = dialogOf(p.view)
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Confirm patient delete")
        dialog.yes()
        tryCompare(p.table, "rowCount", 2)
        verify(!p.view.stored)
    }

    // A deletion the archive refuses keeps the row and says why (it said "An error occurred!" alone).
    function test_refusedDeletionSaysWhy() {
        var p = open("PatientsPanel.qml")
        p.table.select(rowOf(p.table, "id_lmv", "P3"))
        tryCompare(p.view, "stored", true)
        p.view.deleteEntity()
        var dialog = dialogOf(p.view)
        tryCompare(dialog, "opened", true)
        verify(archiveFixture.exec("CREATE TRIGGER refuse BEFORE DELETE ON patients BEGIN "
                                   + "SELECT RAISE(ABORT, 'database or disk is full'); END"))
        dialog.yes()
        verify(archiveFixture.exec("DROP TRIGGER refuse"))
        tryCompare(dialog, "opened", true)
        compare(dialog.text, "An error occurred!\nThe archive could not be written: database or disk is full")
        dialog.close()
        verify(p.view.stored)
        p.model.refresh()
        compare(p.table.rowCount, 3)
    }

    // A burst of typing requeries the table once, about a second after its first key.
    function test_searchRequeriesOncePerBurst() {
        var p = open("PatientsPanel.qml")
        var spy = conditionsSpy
        spy.clear()
        var field = findChild(p, "searchField")
        field.text = "A"
        wait(300)
        field.text = "An"
        wait(300)
        field.text = "Ann"
        compare(spy.count, 0)
        tryCompare(spy, "count", 1, 2000)
        wait(1200)
        compare(spy.count, 1)
        compare(patientFilter.conditions[0].pattern, "Ann")
        tryCompare(p.table, "rowCount", 1)
    }

    function test_institutesProtocolsTagsNeedAName_data() {
        return [{ tag: "institute", file: "InstitutesPanel.qml", msg: "Please enter the institute name", table: "institutes" },
                { tag: "protocol", file: "ProtocolsPanel.qml", msg: "Please enter the Protocol name", table: "protocols" },
                { tag: "tag", file: "TagsPanel.qml", msg: "Please enter the Tag name", table: "tags" }]
    }
    function test_institutesProtocolsTagsNeedAName(data) {
        var p = open(data.file)
        p.openNew()
        var before = archiveFixture.count(data.table)
        verify(!p.newForm.save())
        compare(p.newForm.errorText, data.msg)
        var info = findChild(p, "infoBox")
        verify(info.visible)
        compare(archiveFixture.count(data.table), before)
        // A name already used is refused by the archive: the creation-failed dialog.
        var name = findChild(p.newForm, "field_name")
        name.text = data.tag === "institute" ? "North" : (data.tag === "protocol" ? "Carotid" : "Left")
        name.updateValue()
        if (data.tag === "tag") {
            verify(p.newForm.save())
            p.newForm.reset()
            name.text = "Left"
            name.updateValue()
        }
        verify(!p.newForm.save())
        var dialog = dialogOf(p.newForm)
        tryCompare(dialog, "opened", true)
        verify(dialog.title.indexOf("Error creating") === 0)
        dialog.close()
    }

    // Refusals said with the pointer on Save, as a user clicks it: the message shows and stays.
    function test_refusedSaveSaysWhy_data() {
        return [
            { tag: "institute without a name", file: "InstitutesPanel.qml", msg: "Please enter the institute name" },
            { tag: "passwords differ", file: "OperatorsPanel.qml", user: "newbie", pw: "longenough1", again: "longenough2",
              msg: "The passwords do not match" },
            { tag: "password too short", file: "OperatorsPanel.qml", user: "newbie", pw: "short", again: "short",
              msg: "The password should contain at least 8 characters" }
        ]
    }
    function test_refusedSaveSaysWhy(data) {
        var p = open(data.file)
        p.openNew()
        var form = p.newForm
        if (data.user) {
            findChild(form, "field_username").text = data.user
            findChild(form, "field_username").updateValue()
            findChild(form, "password").text = data.pw
            findChild(form, "repeated").text = data.again
        }
        var save = findChild(form, "saveButton")
        tryVerify(function() { return save.visible && save.width > 0 && p.newForm.opacity === 1 })
        waitForRendering(save)
        mouseMove(save, save.width / 2, save.height / 2, 10)
        mouseClick(save, save.width / 2, save.height / 2)
        var info = findChild(p, "infoBox")
        tryVerify(function() { return info.visible })
        compare(info.content, data.msg)
        wait(200)
        verify(info.visible, "the message went away by itself")
        verify(save.hovered)
        // Leaving Save hides it.
        mouseMove(p, 5, 5, 10)
        tryVerify(function() { return !info.visible })
    }

    // A typed text the field would not store (an e-mail without "@") is never dropped by a Save:
    // the Save is refused with the reason and the archive keeps what it had; typed as a user types.
    function test_typedTextIsNotDroppedSilently_data() {
        return [{ tag: "new institute", creating: true }, { tag: "stored institute", creating: false }]
    }
    function test_typedTextIsNotDroppedSilently(data) {
        var p = open("InstitutesPanel.qml")
        var form
        if (data.creating) {
            p.openNew()
            form = p.newForm
            var name = findChild(form, "field_name")
            name.text = "South"
            name.updateValue()
        } else {
            p.table.select(rowOf(p.table, "name", "North"))
            p.openEdit()
            form = p.editForm
        }
        var before = archiveFixture.count("institutes")
        var email = findChild(form, "field_email")
        tryVerify(function() { return email.visible && email.width > 0 && form.opacity === 1 })
        mouseClick(email, email.width / 2, email.height / 2)
        tryVerify(function() { return email.activeFocus })
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        for (var c of "nomail")
            keyClick(c)
        compare(email.text, "nomail")
        var save = findChild(form, "saveButton")
        waitForRendering(save)
        mouseMove(save, save.width / 2, save.height / 2, 10)
        mouseClick(save, save.width / 2, save.height / 2)
        compare(form.errorText, "Email: \"nomail\" is not an e-mail address; the expected form is name@example.com.")
        var info = findChild(p, "infoBox")
        tryVerify(function() { return info.visible }, 3000, "shown: " + form.showError + " hovered " + save.hovered)
        compare(info.content, "Email: \"nomail\" is not an e-mail address; the expected form is name@example.com.")
        compare(email.text, "nomail")
        compare(archiveFixture.count("institutes"), before)
        if (!data.creating) {
            var stored = Qt.createQmlObject("import Brivane 1.0; Institute {}", test)
            stored.load(ids.institute)
            compare(stored.email, "")
        }
        // Mended, the same Save stores what was typed.
        mouseClick(email, email.width / 2, email.height / 2)
        keyClick(Qt.Key_End)
        for (var k of "@example.org")
            keyClick(k)
        mouseClick(save, save.width / 2, save.height / 2)
        tryVerify(function() { return data.creating ? archiveFixture.count("institutes") === before + 1 : !form.modified })
        compare(archiveFixture.count("institutes WHERE email = 'nomail@example.org' AND name = '"
                                     + (data.creating ? "South" : "North") + "'"), 1)
    }

    // Leaving a field whose text is refused keeps the text (the stored value is unchanged) and the
    // save says why.
    function test_refusedTextLeavingTheFieldStays() {
        var p = open("PatientsPanel.qml")
        p.table.select(rowOf(p.table, "id_lmv", "P1"))
        p.openEdit()
        var form = p.editForm
        var phone = findChild(form, "field_telephone_number")
        phone.text = "12ab"
        phone.updateValue()
        compare(phone.text, "12ab")
        compare(form.entity.telephone_number, "")
        verify(form.modified)
        verify(!form.save())
        compare(form.errorText, "Tel.: \"12ab\" is not accepted; use digits, spaces, \"+\", \"(\" and \")\" only.")
    }

    // A birth date ahead of today: Save is disabled and the form says why; the next new form
    // starts clean, without the previous date boxes.
    function test_futureBirthDateSaysWhyAndNextFormIsClean() {
        var p = open("PatientsPanel.qml")
        p.openNew()
        var form = p.newForm
        var date = findChild(form, "field_birthdate")
        var message = findChild(form, "dateMessage")
        findChild(date, "addRemoveButton").clicked()
        verify(date.entryDate)
        var next = new Date()
        next.setFullYear(next.getFullYear() + 2)
        findChild(date, "yearBox").value = next.getFullYear()
        findChild(date, "yearBox").value = next.getFullYear() + 1
        verify(!date.validDate)
        verify(!findChild(form, "saveButton").enabled)
        verify(message.visible)
        verify(message.text.indexOf("birth date") >= 0)
        // The editor fits beside its label; the message reads whole between the sheet and the
        // buttons, over neither.
        verify(date.mapToItem(form, date.width, 0).x <= form.width, date.width)
        var sheet = findChild(form, "formSheet")
        verify(message.y >= sheet.y + sheet.height, message.y + " " + (sheet.y + sheet.height))
        verify(message.y + message.height <= findChild(form, "saveButton").mapToItem(form, 0, 0).y)
        verify(message.lineCount <= 2, message.lineCount)
        form.back()
        var discard = dialogOf(form)
        tryCompare(discard, "opened", true)
        // The question is centred on the window, not cut by its edge.
        verify(discard.x >= 0 && discard.x + discard.width <= discard.parent.width, discard.x)
        compare(discard.parent, overlayLMVDialog)
        discard.yes()
        discard.close()
        p.openNew()
        verify(!date.entryDate)
        verify(!message.visible)
        verify(findChild(form, "saveButton").enabled)
    }

    // Names typed with markup show as typed in the tables, the chips and the sheets.
    function test_markupShownAsTyped_data() {
        return [{ tag: "patients", file: "PatientsPanel.qml", role: "id_lmv", value: "<b>P9</b>" },
                { tag: "institutes", file: "InstitutesPanel.qml", role: "name", value: "<b>Inst</b><img src=x>" },
                { tag: "protocols", file: "ProtocolsPanel.qml", role: "name", value: "<b>Prot</b>" },
                { tag: "tags", file: "TagsPanel.qml", role: "name", value: "<b>Tag</b>" }]
    }
    function test_markupShownAsTyped(data) {
        archiveFixture.addPatient("<b>P9</b>", "<b>Bold</b>", "<img src=x>", "M", "1960-01-01")
        archiveFixture.addInstitute("<b>Inst</b><img src=x>")
        archiveFixture.addProtocol("<b>Prot</b>")
        archiveFixture.addTag("<b>Tag</b>")
        var p = open(data.file)
        tryVerify(function() { return rowOf(p.table, data.role, data.value) >= 0 })
        p.table.select(rowOf(p.table, data.role, data.value))
        tryCompare(p.view, "stored", true)
        if (data.tag === "patients")
            p.addChip({ "attribute": "sex", "value": 1, "text": "<b>chip</b>", "condition": {} })
        wait(50)
        compare(Checks.markupShown(p, "<b>"), [])
        compare(Checks.markupShown(p, "<img"), [])
        p.openEdit()
        wait(300)
        compare(Checks.markupShown(p, "<b>"), [])
    }

    function test_deletedRecentInstituteFallsBack() {
        var second = archiveFixture.addInstitute("South")
        settingsManager.saveLastInstitute(String(ids.institute))
        settingsManager.saveLastInstitute(String(second))
        compare(String(settingsManager.retrieveLastInstitute()[0]), String(second))
        var p = open("InstitutesPanel.qml")
        p.table.select(rowOf(p.table, "name", "South"))
        tryCompare(p.view, "stored", true)
        p.view.deleteEntity()
        var dialog = dialogOf(p.view)
        tryCompare(dialog, "opened", true)
        dialog.yes()
        compare(String(settingsManager.retrieveLastInstitute()[0]), String(ids.institute))
    }

    function test_systemTagsStayAsTheyAre() {
        var p = open("TagsPanel.qml")
        var row = rowOf(p.table, "id", -1)
        verify(row >= 0)
        p.table.select(row)
        tryCompare(p.view, "stored", true)
        verify(!p.view.editable)
        verify(!findChild(p.view, "editButton").visible)
        verify(findChild(p.view, "sheet").visible)
    }

    // An operator who may only read the archive finds Edit and Delete disarmed on every tab: a
    // click opens nothing and says why, and the tool tip says it too. An administrator's act. (A
    // disabled button showed as armed on the white sheet, took clicks silently and had no tip.)
    function test_editAndDeleteSayWhyToAReader_data() {
        return [
            { tag: "patients, reader", file: "PatientsPanel.qml", role: "id_lmv", value: "P3", reader: true, remove: true },
            { tag: "patients, administrator", file: "PatientsPanel.qml", role: "id_lmv", value: "P3", reader: false, remove: true },
            { tag: "institutes, reader", file: "InstitutesPanel.qml", role: "name", value: "North", reader: true, remove: true },
            { tag: "protocols, reader", file: "ProtocolsPanel.qml", role: "name", value: "Unused", reader: true, remove: true },
            { tag: "protocols, administrator", file: "ProtocolsPanel.qml", role: "name", value: "Unused", reader: false, remove: true },
            { tag: "tags, reader", file: "TagsPanel.qml", role: "name", value: "Plain", reader: true, remove: true },
            { tag: "tags, administrator", file: "TagsPanel.qml", role: "name", value: "Plain", reader: false, remove: true },
            // A reader is not shown Delete on the operators.
            { tag: "operators, reader", file: "OperatorsPanel.qml", role: "username", value: "doziv", reader: true, remove: false }
        ]
    }
    function test_editAndDeleteSayWhyToAReader(data) {
        archiveFixture.addTag("Plain")
        if (data.reader) {
            authenticationManager.logout()
            verify(authenticationManager.login("reader", "readerpass"))
        }
        var p = open(data.file)
        var rows = p.table.rowCount
        p.table.select(rowOf(p.table, data.role, data.value))
        tryCompare(p.view, "stored", true)
        var edit = findChild(p.view, "editButton")
        var remove = findChild(p.view, "deleteButton")
        verify(edit.visible && edit.enabled)
        compare(remove.visible, data.remove)
        var dialog = dialogOf(p.view)
        var buttons = data.remove ? [edit, remove] : [edit]
        if (data.reader) {
            for (var i = 0; i < buttons.length; ++i) {
                var b = buttons[i]
                verify(b.disarmed, b.objectName)
                compare(b.tooltipText, "You are not allowed to perform this operation!")
                mouseClick(b, b.width / 2, b.height / 2)
                tryCompare(dialog, "opened", true)
                compare(dialog.title, "Cannot perform this operation")
                compare(dialog.text, "You are not allowed to perform this operation!")
                dialog.close()
                tryCompare(dialog, "opened", false)
                compare(p.currentForm, p.view, b.objectName)
            }
            p.model.refresh()
            compare(p.table.rowCount, rows)
            return
        }
        verify(!edit.disarmed && !remove.disarmed)
        compare(edit.tooltipText, "Edit")
        compare(remove.tooltipText, "Delete")
        mouseClick(edit, edit.width / 2, edit.height / 2)
        tryCompare(p, "currentForm", p.editForm)
        verify(!dialog.opened)
        p.showRow(p.table.currentRow)
        tryCompare(p, "currentForm", p.view)
        tryCompare(findChild(p, "formStack"), "busy", false)
        mouseClick(remove, remove.width / 2, remove.height / 2)
        tryCompare(dialog, "opened", true)
        verify(dialog.title.indexOf("Confirm") === 0, dialog.title)
        dialog.yes()
        tryCompare(p.table, "rowCount", rows - 1)
    }

    // --- operators ---------------------------------------------------------------------------------

    function createOperator(p, username, classIndex) {
        p.openNew()
        var form = p.newForm
        var fields = { "username": username, "first_name": "Eva", "last_name": "Neri" }
        for (var role in fields) {
            var f = findChild(form, "field_" + role)
            f.text = fields[role]
            f.updateValue()
        }
        findChild(form, "password").text = "longpassword"
        findChild(form, "repeated").text = "longpassword"
        form.classIndex = classIndex
        verify(form.save(), form.errorText)
        return form.entity.id
    }

    function test_operatorClassGivesPermissions_data() {
        return [{ tag: "USER", index: 0, permissions: 15 }, { tag: "READ-ONLY USER", index: 1, permissions: 4 }]
    }
    function test_operatorClassGivesPermissions(data) {
        var p = open("OperatorsPanel.qml")
        var id = createOperator(p, "op" + data.index, data.index)
        var user = Qt.createQmlObject("import Brivane 1.0; User {}", test)
        verify(user.load(id))
        compare(user.permissions, data.permissions)
        verify(user.isActive())
        verify(authenticationManager.login("op" + data.index, "longpassword"))
        authenticationManager.logout()
        verify(user.remove() === false)
        verify(authenticationManager.login("doziv", "lumevia"))
        verify(user.remove())
    }

    function test_ownRowKeepsClassStateAndExistence() {
        var p = open("OperatorsPanel.qml")
        p.table.select(rowOf(p.table, "id", authenticationManager.getLoggedUser().id))
        tryCompare(p.view, "stored", true)
        p.openEdit()
        var form = p.editForm
        verify(form.ownRow)
        verify(!form.classEditable)
        verify(!findChild(form, "classCombo").visible)
        verify(!findChild(form, "activeButton").enabled)
        verify(!findChild(form, "deleteButton").visible)
        var first = findChild(form, "field_first_name")
        first.text = "Boss"
        first.updateValue()
        verify(form.save())
        var me = Qt.createQmlObject("import Brivane 1.0; User {}", test)
        me.load(authenticationManager.getLoggedUser().id)
        compare(me.first_name, "Boss")
        compare(me.permissions, 15)
        verify(me.isActive())
    }

    // The wizard's short forms: the patient's asks before closing even untouched (its ID is
    // already proposed), the institute's and protocol's only after something was typed.
    SignalSpy { id: closeSpy; signalName: "closeEvent" }
    function test_shortFormsAskBeforeClosing_data() {
        return [{ tag: "patient", file: "PatientNew2.qml", asks: true },
                { tag: "institute", file: "InstituteNew2.qml", asks: false },
                { tag: "protocol", file: "ProtocolNew2.qml", asks: false }]
    }
    function test_shortFormsAskBeforeClosing(data) {
        var form = open(data.file)
        form.reset()
        closeSpy.target = form
        closeSpy.clear()
        form.back()
        compare(closeSpy.count, data.asks ? 0 : 1)
        var dialog = dialogOf(form)
        if (data.asks) {
            tryCompare(dialog, "opened", true)
            compare(dialog.text, "Are you sure you want to exit whithout saving?")
            dialog.close()
            return
        }
        // Typed once, it asks.
        form.reset()
        var name = findChild(form, "field_name")
        name.text = "Typed"
        name.updateValue()
        form.back()
        compare(closeSpy.count, 1)
        tryCompare(dialog, "opened", true)
        dialog.close()
    }

    // After an automatic login (the Logout action stays disabled) nobody creates or deletes
    // operators, renames one or changes a password here; the rest of the sheet stays editable.
    Component {
        id: autoLoginWindow
        Item {
            id: mainItem
            property bool enableClose: true
            property QtObject logoutActionItem: QtObject { property bool enabled: false }
            property alias loader: windowLoader
            width: 1024
            height: 700
            Loader { id: windowLoader; anchors.fill: parent }
        }
    }
    function test_automaticLoginLocksOperators() {
        var other = createOperator(open("OperatorsPanel.qml"), "otherop", 1)
        var window = createTemporaryObject(autoLoginWindow, test)
        window.loader.source = "qrc:/qml/OperatorsPanel.qml"
        tryCompare(window.loader, "status", Loader.Ready)
        var p = window.loader.item
        verify(!p.logoutEnabled)
        verify(!findChild(p, "addButton").visible)
        p.table.select(rowOf(p.table, "id", other))
        tryCompare(p.view, "stored", true)
        verify(!findChild(p.view, "deleteButton").enabled)
        verify(findChild(p.view, "editButton").enabled)
        p.openEdit()
        var form = p.editForm
        verify(!findChild(form, "field_username").enabled)
        verify(!findChild(form, "changePasswordButton").enabled)
        verify(!findChild(form, "deleteButton").visible)
        var first = findChild(form, "field_first_name")
        first.text = "Ines"
        first.updateValue()
        verify(form.save())
        var user = Qt.createQmlObject("import Brivane 1.0; User {}", test)
        verify(user.load(other))
        compare(user.first_name, "Ines")
        compare(user.username, "otherop")
    }

    // A rename takes the old name out of the login history.
    function test_renameForgetsTheOldLogin() {
        var p = open("OperatorsPanel.qml")
        var id = createOperator(p, "oldname", 1)
        authenticationManager.logout()
        verify(authenticationManager.login("oldname", "longpassword"))
        authenticationManager.logout()
        verify(authenticationManager.login("doziv", "lumevia"))
        verify(authenticationManager.lastLogins().indexOf("oldname") >= 0)
        p.model.refresh()
        p.table.select(rowOf(p.table, "id", id))
        tryCompare(p.view, "stored", true)
        p.openEdit()
        var name = findChild(p.editForm, "field_username")
        name.text = "newname"
        name.updateValue()
        verify(p.editForm.save())
        compare(authenticationManager.lastLogins().indexOf("oldname"), -1)
        var user = Qt.createQmlObject("import Brivane 1.0; User {}", test)
        user.load(id)
        verify(user.remove())
    }

    property string pictureFile: ""
    Rectangle { id: swatch; width: 16; height: 16; color: "red" }

    function test_pictureRemovedThenSavedIsCleared() {
        pictureFile = ""
        swatch.grabToImage(function(result) {
            // In the test's own data folder, removed with it.
            var folder = String(Platform.StandardPaths.writableLocation(Platform.StandardPaths.AppLocalDataLocation))
            var file = folder.replace(/^file:\/\//, "") + "/registry_picture.png"
            if (result.saveToFile(file))
                test.pictureFile = file
        })
        tryVerify(function() { return test.pictureFile !== "" })
        var p = open("OperatorsPanel.qml")
        p.table.select(rowOf(p.table, "username", "reader"))
        tryCompare(p.view, "stored", true)
        p.openEdit()
        var box = findChild(p.editForm, "pictureBox")
        box.choose("file://" + pictureFile)
        verify(p.editForm.modified)
        verify(p.editForm.save())
        compare(archiveFixture.count("operators WHERE username = 'reader' AND length(picture) > 0"), 1)
        compare(String(box.imageSource).indexOf("image://provider/operators/"), 0)
        p.table.select(rowOf(p.table, "username", "reader"))
        tryCompare(p.view, "stored", true)
        p.openEdit()
        box.removePicture()
        verify(p.editForm.save())
        compare(archiveFixture.count("operators WHERE username = 'reader' AND length(picture) > 0"), 0)
    }

    // A double-click on a patient opens the studies tab filtered by the patient's ID.
    function test_doubleClickOpensTheStudiesTab() {
        var loader = createTemporaryObject(panelComponent, test)
        loader.source = "qrc:/qml/Archive.qml"
        tryCompare(loader, "status", Loader.Ready)
        var archive = loader.item
        archive.currentTab = 1
        var panelLoader = findChild(archive, "panelLoader_patients")
        tryCompare(panelLoader, "status", Loader.Ready)
        var p = panelLoader.item
        var studiesTab = findChild(archive, "studiesTab")
        var row = rowOf(p.table, "id_lmv", "P2")
        p.table.rowDoubleClicked(row)
        compare(archive.currentTab, 0)
        tryVerify(function() { return studiesTab.patientIdFilter === null })
        compare(archive.studiesPanel.chipTexts("patient").length, 1)
    }

    // A sex chip takes its value out of the drop-down until the chip goes; Remove filters keeps
    // only the free text, emptied.
    function test_sexChipAndRemoveFilters() {
        var p = open("PatientsPanel.qml")
        compare(p.offeredSexValues(), [0, 1, 2])
        var combo = findChild(p, "sexCombo")
        combo.activated(1)
        compare(p.chips.length, 1)
        compare(p.chips[0].text, "Male")
        compare(p.offeredSexValues(), [0, 2])
        compare(patientFilter.conditions.length, 2)
        compare(patientFilter.conditions[1].value, "M")
        tryCompare(p.table, "rowCount", 2)
        p.removeFilters()
        compare(p.chips.length, 0)
        compare(patientFilter.conditions.length, 1)
        compare(patientFilter.conditions[0].pattern, "")
        compare(p.offeredSexValues(), [0, 1, 2])
        tryCompare(p.table, "rowCount", 3)
    }
}
