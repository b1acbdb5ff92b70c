import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

Item {
    width: 400
    height: 300

    TextNormal { id: normal; text: "normal" }
    TextLabel { id: label; text: "label" }
    SheetText { id: sheet; text: "sheet" }
    TextInfo { id: info; text: "<b>info</b>" }
    TextNormalElided { id: elided; y: 50; width: 50 }
    SheetLabel { id: sheetLabel; y: 100; text: "Name" }
    TextEditCopy { id: copy; y: 150 }
    ValueDisplay { id: display; y: 200; uom: "mm" }

    TestCase {
        name: "TextComponents"
        when: windowShown

        function init() {
            for (var t of [normal, label, sheet]) {
                t.enabled = true
                t.valid = true
            }
        }

        // Disabled wins over invalid; invalid shows the wrong colour.
        function test_colourRules_data() {
            return [
                { tag: "normal valid", item: "normal", enabled: true, valid: true, colour: "black" },
                { tag: "normal invalid", item: "normal", enabled: true, valid: false, colour: "red" },
                { tag: "normal disabled", item: "normal", enabled: false, valid: true, colour: "#FF888888" },
                { tag: "normal disabled invalid", item: "normal", enabled: false, valid: false, colour: "#FF888888" },
                { tag: "label valid", item: "label", enabled: true, valid: true, colour: "#595959" },
                { tag: "label invalid", item: "label", enabled: true, valid: false, colour: "red" },
                { tag: "label disabled", item: "label", enabled: false, valid: false, colour: "#FF888888" },
                { tag: "sheet valid", item: "sheet", enabled: true, valid: true, colour: "black" },
                { tag: "sheet invalid", item: "sheet", enabled: true, valid: false, colour: "red" }
            ]
        }

        function test_colourRules(data) {
            var t = { normal: normal, label: label, sheet: sheet }[data.item]
            t.enabled = data.enabled
            t.valid = data.valid
            verify(Qt.colorEqual(t.color, data.colour), data.tag + ": " + t.color)
        }

        function test_fonts() {
            compare(normal.font.pixelSize, 15)
            compare(label.font.pixelSize, 13)
            compare(info.font.pixelSize, 12)
            compare(normal.font.family, "Arial")
            compare(sheet.maximumLineCount, 1)
            compare(sheet.elide, Text.ElideRight)
        }

        // Names typed by users never turn into markup.
        function test_plainText() {
            compare(info.textFormat, Text.PlainText)
            compare(normal.textFormat, Text.PlainText)
            verify(info.contentWidth > 60, "markup shown as typed")
        }

        function tipOf(item) {
            for (var i = 0; i < item.data.length; ++i)
                if (item.data[i].hasOwnProperty("delay") && item.data[i].hasOwnProperty("timeout"))
                    return item.data[i]
            return null
        }

        function test_elideTooltip_data() {
            return [
                { tag: "fits", text: "ab", eliding: false },
                { tag: "too long", text: "a considerably long text that cannot fit", eliding: true }
            ]
        }

        function test_elideTooltip(data) {
            elided.text = data.text
            compare(elided.eliding, data.eliding)
            var tip = tipOf(elided)
            verify(tip)
            compare(tip.delay, 500)
            compare(tip.timeout, 5000)
            mouseMove(elided, 10, 10, 10)
            tryCompare(tip, "visible", data.eliding)
            mouseMove(elided, 300, 280, 10)
            tryCompare(tip, "visible", false)
            elided.tooltipEnabled = false
            mouseMove(elided, 10, 10, 10)
            wait(50)
            verify(!tip.visible)
            elided.tooltipEnabled = true
            mouseMove(elided, 300, 280, 10)
        }

        function test_elidedColours() {
            verify(Qt.colorEqual(elided.textColor, "#cccccc"))
            elided.enabled = false
            verify(Qt.colorEqual(elided.textColor, "gray"))
            elided.enabled = true
        }

        function test_sheetLabel() {
            verify(Qt.colorEqual(sheetLabel.textColorOn, "#595959"))
            sheetLabel.required = true
            verify(Qt.colorEqual(sheetLabel.textColorOn, "red"))
            sheetLabel.valid = true
            verify(Qt.colorEqual(sheetLabel.textColorOn, "black"))
            compare(sheetLabel.width, 110)
            compare(sheetLabel.fontWeight, Font.DemiBold)
        }

        function test_textEditCopy() {
            compare(copy.text, "NOT SET")
            mouseClick(copy)
            var paste = Qt.createQmlObject("import QtQuick 2.15\nTextEdit {}", parent)
            paste.paste()
            compare(paste.text, "NOT SET", "the shown text is on the clipboard")
            paste.destroy()
            // The confirmation overlay flashes and fades out.
            var overlay = copy.children[copy.children.length - 1]
            verify(overlay.opacity > 0.5)
            tryCompare(overlay, "opacity", 0, 3000)
        }

        function test_valueDisplay() {
            compare(display.uomFormat, "[mm]")
            verify(Qt.colorEqual(display.valueColor, "#CCCCCC"))
            verify(Qt.colorEqual(display.labelColor, "#2fa0f7"))
            verify(display.width >= 60)
        }
    }
}
