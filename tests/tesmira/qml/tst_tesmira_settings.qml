import QtQuick 2.15
import QtTest 1.15

import "qrc:/LMV_Tesmira/qml/LMV_Tesmira_Settings.js" as Logic

Item {
    id: top
    width: 1024
    height: 700

    // The settings screen's confirmation, as the page finds it by name.
    QtObject {
        id: confirmDeleteDialog
        property int opened: 0
        function open() { opened += 1 }
    }

    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/LMV_Tesmira/qml/LMV_Tesmira_Settings.qml"
    }

    TestCase {
        name: "TesmiraSettingsPage"
        when: windowShown

        property var page: loader.item

        function reload() {
            loader.active = false
            loader.active = true
            verify(loader.item !== null)
            page = loader.item
            waitForRendering(page)
        }

        function init() {
            FMD.resetPluginSettings()
            confirmDeleteDialog.opened = 0
            reload()
        }

        function typeInto(field, text) {
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_sizeText_data() {
            return [
                { tag: "12.5", text: "12.5", ok: true },
                { tag: "5.0", text: "5.0", ok: true },
                { tag: "20.00", text: "20.00", ok: true },
                { tag: "20.01", text: "20.01", ok: false },
                { tag: "4.99", text: "4.99", ok: false },
                { tag: "whole number", text: "12", ok: false },
                { tag: "three decimals", text: "12.345", ok: false },
                { tag: "comma", text: "12,5", ok: false }
            ]
        }
        function test_sizeText(data) {
            compare(Logic.roiSizeAcceptable(data.text), data.ok)
            var changed = Logic.withRoiSize({ bmodeRoiWidth: 10, plugin: "Tesmira_4" }, "bmodeRoiWidth", data.text)
            compare(changed.bmodeRoiWidth, data.ok ? Number(data.text) : 10)
            compare(changed.plugin, "Tesmira_4")
        }

        // The stored whole numbers are shown with two decimals: valid entries as they stand.
        function test_defaultsShownAsValidEntries() {
            compare(page.currentSettings.bmodeRoiWidth, 10)
            compare(page.currentSettings.bmodeRoiHeight, 8)
            compare(findChild(page, "roiWidthField").text, "10.00")
            compare(findChild(page, "roiHeightField").text, "8.00")
            compare(findChild(page, "roiWidthField").valid, true)
            compare(findChild(page, "roiHeightField").valid, true)
            compare(Logic.roiSizeText(12.5), "12.50")
            compare(Logic.roiSizeText(undefined), "")
            var icon = findChild(page, "pluginIcon")
            tryCompare(icon, "status", Image.Ready)
        }

        function test_typedSizesAreStoredWhenValid() {
            var width = findChild(page, "roiWidthField")
            typeInto(width, "12.5")
            compare(page.currentSettings.bmodeRoiWidth, 12.5)
            typeInto(width, "25.0")
            compare(width.valid, false)
            compare(page.currentSettings.bmodeRoiWidth, 12.5)
            typeInto(findChild(page, "roiHeightField"), "15.25")
            compare(page.currentSettings.bmodeRoiHeight, 15.25)

            page.saveCurrentSettings()
            var stored = FMD.getPluginSettings()
            compare(stored.bmodeRoiWidth, 12.5)
            compare(stored.bmodeRoiHeight, 15.25)
            compare(stored.plugin, "Tesmira_4")
            reload()
            compare(findChild(page, "roiWidthField").text, "12.50")
        }

        function test_restoreAsksTheSettingsScreen() {
            mouseClick(findChild(page, "restoreButton"))
            compare(confirmDeleteDialog.opened, 1)
            typeInto(findChild(page, "roiWidthField"), "18.0")
            page.saveCurrentSettings()
            compare(FMD.getPluginSettings().bmodeRoiWidth, 18)
            // What the screen's dialog calls on Yes.
            page.loadDefaultSettings()
            compare(page.currentSettings.bmodeRoiWidth, 10)
            compare(findChild(page, "roiWidthField").text, "10.00")
            compare(FMD.getPluginSettings().bmodeRoiWidth, 10)
        }

        function test_updateReReadsAndLogs() {
            var other = FMD.getPluginSettings()
            other.bmodeRoiHeight = 6.5
            FMD.setPluginSettings(other)
            page.updateCurrentSettings()
            compare(findChild(page, "roiHeightField").text, "6.50")
            compare(Logic.logLines({ a: 1 }), ["FMD Settings[a] = 1"])
        }
    }
}
