import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The preset panel: the list of the modality, saving a new name in lower case, the overwrite
// question for a name that differs only in letter case, loading and asking to delete.
Item {
    id: screen
    width: 1024
    height: 768

    // The module's side, as the analysis screens provide it.
    QtObject {
        id: handler
        property var loaded: []
        function savePresetByName(name) {
            presetManager.savePreset({ modalityType: "CINE", preset_name: name }, name, "CAR")
        }
        function loadPresetbyName(modality, name) { loaded = loaded.concat([modality + "/" + name]) }
        function updatePresetsList() {
            presetManager.refresh()
            ui.presetView.model = presetManager.getModalityPresets("CINE")
        }
    }
    QtObject {
        id: presetOverwriteDialog
        property string newPresetName
        property int opens: 0
        function open() { opens++ }
    }
    QtObject {
        id: confirmPresetDeletion
        property string presetName
        property int opens: 0
        function open() { opens++ }
    }

    PresetInterface { id: ui; study_modality: "CINE"; presets: handler; accentColor: "#B10000" }

    TestCase {
        name: "PresetInterface"
        when: windowShown

        function test_flow() {
            handler.updatePresetsList()
            compare(ui.presetView.count, 0)
            ui.open()
            tryCompare(ui, "opened", true)
            verify(!findChild(ui, "listSection").visible)

            var field = findChild(ui, "newPresetField")
            field.text = "  Neck  "
            mouseClick(findChild(ui, "saveButton"))
            compare(ui.presetView.model, ["neck"])
            verify(findChild(ui, "listSection").visible)
            compare(field.text, "")

            // Letter case only: the overwrite question, nothing saved.
            field.text = "NECK"
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(presetOverwriteDialog.opens, 1)
            compare(presetOverwriteDialog.newPresetName, "neck")
            compare(field.text, "")
            presetManager.refresh()
            compare(presetManager.getModalityPresets("CINE"), ["neck"])

            tryCompare(ui.presetView, "count", 1)
            var row = ui.presetView.itemAtIndex(0)
            verify(row)
            mouseClick(row)
            compare(handler.loaded, ["CINE/neck"])
            row.b2Clicked()
            compare(confirmPresetDeletion.opens, 1)
            compare(confirmPresetDeletion.presetName, "neck")
            ui.close()
        }

        // A name the store refuses: nothing is listed and the panel says why until the next edit.
        function test_refusedNameSaysWhy() {
            handler.updatePresetsList()
            var before = ui.presetView.model
            ui.open()
            tryCompare(ui, "opened", true)
            var field = findChild(ui, "newPresetField")
            var message = findChild(ui, "saveErrorText")
            verify(!message.visible)
            field.text = "a/b"
            mouseClick(findChild(ui, "saveButton"))
            compare(ui.presetView.model, before)
            verify(message.visible)
            compare(message.text, "A preset name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\".")
            compare(message.textFormat, Text.PlainText)
            field.text = "b"
            verify(!message.visible)

            field.text = "a/b"
            mouseClick(findChild(ui, "saveButton"))
            verify(message.visible)
            ui.close()
            tryCompare(ui, "opened", false)
            verify(!message.visible)
        }
    }
}
