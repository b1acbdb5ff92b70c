import QtQuick 2.15
import QtTest 1.15

import "qrc:/LMV_Orvella/qml/LMV_Orvella_Settings.js" as Logic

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
        source: "qrc:/LMV_Orvella/qml/LMV_Orvella_Settings.qml"
    }

    TestCase {
        name: "OrvellaSettingsPage"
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
            CAR.resetPluginSettings()
            settingsManager.grayLevelNormalization = false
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
                { tag: "05.5", text: "05.5", ok: true },
                { tag: "20.01", text: "20.01", ok: false },
                { tag: "4.99", text: "4.99", ok: false },
                { tag: "whole number", text: "12", ok: false },
                { tag: "three digits", text: "123.4", ok: false },
                { tag: "three decimals", text: "12.345", ok: false },
                { tag: "comma", text: "12,5", ok: false },
                { tag: "empty", text: "", ok: false }
            ]
        }
        function test_sizeText(data) {
            compare(Logic.roiSizeAcceptable(data.text), data.ok)
            var changed = Logic.withRoiSize({ bmodeRoiWidth: 10, plugin: "Orvella_4" }, "bmodeRoiWidth", data.text)
            compare(changed.bmodeRoiWidth, data.ok ? Number(data.text) : 10)
            compare(changed.plugin, "Orvella_4")
        }

        function test_defaultsShown() {
            compare(page.currentSettings.bmodeRoiWidth, 10)
            compare(page.currentSettings.bmodeRoiHeight, 10)
            compare(findChild(page, "roiWidthField").text, "10.0")
            compare(findChild(page, "roiHeightField").text, "10.0")
            compare(findChild(page, "roiWidthField").valid, true)
            compare(findChild(page, "grayLevelCheck").visible, false)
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
            typeInto(width, "4.5")
            compare(page.currentSettings.bmodeRoiWidth, 12.5)
            // Letters are refused by the input itself.
            typeInto(width, "7x.5")
            compare(width.text, "7.5")
            compare(page.currentSettings.bmodeRoiWidth, 7.5)

            typeInto(findChild(page, "roiHeightField"), "15.25")
            compare(page.currentSettings.bmodeRoiHeight, 15.25)

            page.saveCurrentSettings()
            var stored = CAR.getPluginSettings()
            compare(stored.bmodeRoiWidth, 7.5)
            compare(stored.bmodeRoiHeight, 15.25)
            reload()
            compare(findChild(page, "roiWidthField").text, "7.5")
            compare(findChild(page, "roiHeightField").text, "15.25")
        }

        function test_restoreAsksTheSettingsScreen() {
            mouseClick(findChild(page, "restoreButton"))
            compare(confirmDeleteDialog.opened, 1)

            typeInto(findChild(page, "roiWidthField"), "18.0")
            page.saveCurrentSettings()
            compare(CAR.getPluginSettings().bmodeRoiWidth, 18)
            // What the screen's dialog calls on Yes.
            page.loadDefaultSettings()
            compare(page.currentSettings.bmodeRoiWidth, 10)
            compare(findChild(page, "roiWidthField").text, "10.0")
            compare(CAR.getPluginSettings().bmodeRoiWidth, 10)
        }

        function test_grayLevelOptionWhenConfigured() {
            settingsManager.grayLevelNormalization = true
            reload()
            var check = findChild(page, "grayLevelCheck")
            compare(check.visible, true)
            compare(check.checked, false)
            mouseClick(check)
            compare(page.currentSettings.grayLevelNormalization, true)
            compare(check.checked, true)
            mouseClick(check)
            compare(page.currentSettings.grayLevelNormalization, false)
        }

        function test_updateReReads() {
            var other = CAR.getPluginSettings()
            other.bmodeRoiHeight = 6.5
            CAR.setPluginSettings(other)
            page.updateCurrentSettings()
            compare(findChild(page, "roiHeightField").text, "6.5")
            compare(Logic.logLines({ a: 1 }), ["CAR Settings[a] = 1"])
        }
    }
}
