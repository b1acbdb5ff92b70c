import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/registryLogic.js" as Logic

// The registry screens' decisions, called directly.
TestCase {
    name: "RegistryLogic"

    // When an edited field's text goes into the entity, per validator and rule.
    function test_commit_data() {
        return [
            { tag: "ID text", rule: "acceptable", validator: "notEmpty", text: "P123", commits: true },
            { tag: "ID blank", rule: "acceptable", validator: "notEmpty", text: "", commits: false },
            { tag: "ID leading blank", rule: "acceptable", validator: "notEmpty", text: " P1", commits: false },
            { tag: "name with inner blank", rule: "acceptable", validator: "notEmpty", text: "Anna Maria", commits: true },
            { tag: "username with blank", rule: "acceptable", validator: "noSpaces", text: "a b", commits: false },
            { tag: "name with U+0001", rule: "acceptable", validator: "notEmpty", text: "Anna\u0001", commits: false },
            { tag: "ID starting with U+001F", rule: "acceptable", validator: "notEmpty", text: "\u001fP1", commits: false },
            { tag: "name with U+000B", rule: "acceptable", validator: "notEmpty", text: "Anna\u000bMaria", commits: false },
            { tag: "name with a tab", rule: "acceptable", validator: "notEmpty", text: "Anna\tMaria", commits: true },
            { tag: "name with accents", rule: "acceptable", validator: "notEmpty", text: "Zoë Lòpez", commits: true },
            { tag: "username with U+0000", rule: "acceptable", validator: "noSpaces", text: "ann\u0000", commits: false },
            { tag: "username with U+007F", rule: "acceptable", validator: "noSpaces", text: "ann\u007f", commits: true },
            { tag: "patient name emptied", rule: "acceptable", validator: "plainText", text: "", commits: true },
            { tag: "patient name with blanks", rule: "acceptable", validator: "plainText", text: " Anna Maria", commits: true },
            { tag: "patient name with U+0001", rule: "acceptable", validator: "plainText", text: "Anna\u0001", commits: false },
            { tag: "patient name with a line break", rule: "acceptable", validator: "plainText", text: "Anna\nMaria", commits: false },
            { tag: "phone digits", rule: "optional", validator: "phone", text: "+39 (02) 123", commits: true },
            { tag: "phone letters", rule: "optional", validator: "phone", text: "12ab", commits: false },
            { tag: "phone emptied", rule: "optional", validator: "phone", text: "", commits: true },
            { tag: "e-mail", rule: "optional", validator: "email", text: "a@b.it", commits: true },
            { tag: "e-mail without dot", rule: "optional", validator: "email", text: "a@b", commits: false },
            { tag: "e-mail emptied", rule: "optional", validator: "email", text: "", commits: true },
            { tag: "address anything", rule: "always", validator: "", text: "  ", commits: true }
        ]
    }
    function test_commit(data) {
        compare(Logic.commits(data.rule, data.validator, data.text), data.commits)
    }

    // The form fields use the same patterns as validators of their text inputs (a QRegExp each).
    function test_inputValidatorsRefuseControlCharacters_data() {
        return [
            { tag: "name", validator: "notEmpty", text: "Anna Maria", acceptable: true },
            { tag: "name with U+0001", validator: "notEmpty", text: "Anna\u0001", acceptable: false },
            { tag: "name with U+001B", validator: "notEmpty", text: "An\u001bna", acceptable: false },
            { tag: "username", validator: "noSpaces", text: "ann", acceptable: true },
            { tag: "username with U+0008", validator: "noSpaces", text: "an\u0008n", acceptable: false }
        ]
    }
    function test_inputValidatorsRefuseControlCharacters(data) {
        var input = Qt.createQmlObject("import QtQuick 2.15; TextInput { validator: RegExpValidator {} }", this)
        input.validator.regExp = Logic.patterns[data.validator]
        input.text = data.text
        compare(input.acceptableInput, data.acceptable)
        input.destroy()
    }

    function test_patientFieldsFollowTheirRules() {
        var fields = Logic.kind("patient").fields
        var byRole = {}
        for (var i = 0; i < fields.length; ++i)
            byRole[fields[i].role] = fields[i]
        compare(byRole.id_lmv.rule, "acceptable")
        compare(byRole.telephone_number.rule, "optional")
        compare(byRole.email.rule, "optional")
        compare(byRole.address_city.rule, "always")
        verify(byRole.id_lmv.required)
        // The institute's fax number is stored as entered.
        var inst = Logic.kind("institute").fields
        compare(inst.filter(function(f) { return f.role === "fax_number" })[0].trim, false)
    }

    function test_newPatientCheck_data() {
        return [
            { tag: "blank asks", id: "   ", unique: true, result: "ask" },
            { tag: "empty asks", id: "", unique: true, result: "ask" },
            { tag: "duplicate", id: "P1", unique: false, result: "The specified patient ID already exists!" },
            { tag: "fine", id: "P1", unique: true, result: "" }
        ]
    }
    function test_newPatientCheck(data) {
        compare(Logic.newPatientCheck(data.id, data.unique), data.result)
    }

    function test_deletionRefusal_data() {
        return [
            { tag: "patient unused", kind: "patient", count: 0, title: "", text: "" },
            { tag: "patient one", kind: "patient", count: 1, title: "Cannot delete patient",
              text: "There is 1 study related to this patient.\nYou cannot delete it." },
            { tag: "patient three", kind: "patient", count: 3, title: "Cannot delete patient",
              text: "There are 3 studies related to this patient.\nYou cannot delete it." },
            { tag: "operator two", kind: "operator", count: 2, title: "Cannot delete operator",
              text: "There are 2 studies related to this operator.\nYou cannot delete it." },
            { tag: "institute one", kind: "institute", count: 1, title: "Cannot delete institute",
              text: "There is 1 study related to this institute.\nYou cannot delete it." },
            { tag: "protocol one", kind: "protocol", count: 1, title: "Cannot delete protocol",
              text: "There is 1 study related to this protocol.\nYou cannot delete it." },
            { tag: "tag one", kind: "tag", count: 1, title: "Cannot delete tag",
              text: "There is 1 document related to this tag.\nYou cannot delete it." },
            { tag: "tag five", kind: "tag", count: 5, title: "Cannot delete tag",
              text: "There are 5 documents related to this tag.\nYou cannot delete it." }
        ]
    }
    function test_deletionRefusal(data) {
        var r = Logic.deletionRefusal(data.kind, data.count)
        if (data.title === "") {
            compare(r, null)
            return
        }
        compare(r.title, data.title)
        compare(r.text, data.text)
    }

    // A refused Save says why the archive refused it, under the form's own words.
    function test_saveFailedText_data() {
        return [
            { tag: "another program", reason: "The archive could not be written: another program is using the archive",
              text: "An error occurred while saving the patient!\nThe archive could not be written: another program is using the archive" },
            { tag: "no reason given", reason: "", text: "An error occurred while saving the patient!" },
            { tag: "blank reason", reason: "  ", text: "An error occurred while saving the patient!" }
        ]
    }
    function test_saveFailedText(data) {
        compare(Logic.saveFailedText("An error occurred while saving the patient!", data.reason), data.text)
    }

    function test_operatorClasses() {
        compare(Logic.operatorPermissions(0), 15)
        compare(Logic.operatorPermissions(1), 4)
        compare(Logic.operatorClass(15), "USER")
        compare(Logic.operatorClass(8), "USER")
        compare(Logic.operatorClass(7), "READ-ONLY USER")
        compare(Logic.operatorClass(0), "READ-ONLY USER")
        compare(Logic.statusText(1), "ACTIVE")
        compare(Logic.statusText(0), "DISABLED")
        // The logged operator never changes their own class or state.
        verify(!Logic.mayChangeClass(true, 3, 3))
        verify(Logic.mayChangeClass(true, 3, 4))
        verify(!Logic.mayChangeClass(false, -1, 4))
    }

    function test_newOperatorCheck_data() {
        return [
            { tag: "no username before anything", user: "", pw: "short", rep: "x", first: "", last: "", msg: "Please enter the username" },
            { tag: "no password", user: "u", pw: "", rep: "", first: "A", last: "B", msg: "Please enter the password" },
            { tag: "seven characters", user: "u", pw: "1234567", rep: "1234567", first: "A", last: "B",
              msg: "The password should contain at least 8 characters" },
            { tag: "different", user: "u", pw: "12345678", rep: "12345679", first: "A", last: "B", msg: "The passwords do not match" },
            { tag: "no first name", user: "u", pw: "12345678", rep: "12345678", first: " ", last: "B", msg: "Please enter the first name" },
            { tag: "no last name", user: "u", pw: "12345678", rep: "12345678", first: "A", last: "", msg: "Please enter the last name" },
            { tag: "fine", user: "u", pw: "12345678", rep: "12345678", first: "A", last: "B", msg: "" }
        ]
    }
    function test_newOperatorCheck(data) {
        compare(Logic.newOperatorCheck(data.user, data.pw, data.rep, data.first, data.last), data.msg)
    }

    function test_nameRequired_data() {
        return [
            { tag: "institute", kind: "institute", msg: "Please enter the institute name" },
            { tag: "protocol", kind: "protocol", msg: "Please enter the Protocol name" },
            { tag: "tag", kind: "tag", msg: "Please enter the Tag name" }
        ]
    }
    function test_nameRequired(data) {
        compare(Logic.nameCheck(data.kind, "  "), data.msg)
        compare(Logic.nameCheck(data.kind, "Vascular lab"), "")
    }

    function test_systemTagsAreNotEditable() {
        verify(!Logic.entityEditable("tag", { "id": -1, "system": true }))
        verify(!Logic.entityEditable("tag", { "id": -4, "system": true }))
        verify(Logic.entityEditable("tag", { "id": 7, "system": false }))
        verify(!Logic.entityEditable("patient", { "id": -1 }))
        verify(Logic.entityEditable("patient", { "id": 2 }))
    }

    function test_pictureToStore() {
        compare(Logic.pictureToStore("image://provider/operators/-1"), "")
        compare(Logic.pictureToStore("image://provider/operators/5"), "image://provider/operators/5")
        compare(Logic.pictureToStore("file:///tmp/a.png"), "file:///tmp/a.png")
        // Row id 11 ends in "1" but is not the default picture.
        compare(Logic.pictureToStore("image://provider/tags/11"), "image://provider/tags/11")
    }

    function test_filterChips() {
        compare(Logic.sexChip(1).text, "Male")
        compare(Logic.sexChip(1).condition.value, "M")
        compare(Logic.sexChip(0).condition.value, "U")
        compare(Logic.ageChip(40, 100, 0, 100).text, "Age \u2265 40")
        compare(Logic.ageChip(50, 50, 0, 100).text, "Age = 50")
        compare(Logic.ageChip(0, 100, 0, 100), null)
        var c = Logic.conditions("abc", [Logic.sexChip(2)])
        compare(c.length, 2)
        compare(c[0].pattern, "abc")
        compare(c[1].value, "F")
    }
}
