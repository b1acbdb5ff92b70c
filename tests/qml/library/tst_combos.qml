import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

Item {
    id: screen
    width: 500
    height: 400

    GlobalStyle { id: lmvGlobalStyle }

    ComboBox1 { id: combo1; x: 10; y: 10; model: ["one", "two"] }
    ComboBox3 {
        id: combo3
        x: 150
        y: 10
        width: 160
        textRole: "name"
        model: [{ name: "Alpha", code: "A" }, { name: "Beta", code: "B" }]
    }
    ExtendedComboBox { id: extended; x: 10; y: 250; width: 160; label: "Columns"; model: ["c1", "c2", "c3"] }

    // A box made by an asynchronous loader, as the main window makes its screens.
    property int lengthIndex: 4
    Component {
        id: lengthsBox
        Item {
            property alias combo: box
            ComboBox1 {
                id: box
                model: [5, 10, 15, 20, 25, 30, 35, 40]
                currentIndex: screen.lengthIndex
                onActivated: screen.lengthIndex = index
            }
        }
    }
    Loader { id: asyncLoader; x: 300; y: 300; asynchronous: true; active: false; sourceComponent: lengthsBox }

    TestCase {
        name: "ComboBoxes"
        when: windowShown

        function init() {
            combo3.itemPresenter = null
            combo3.currentIndex = 0
        }

        function test_combo1Schemes_data() {
            return [
                { tag: "standard", scheme: "standard", index: 0, from: "#FFacacac", to: "#FF808080" },
                { tag: "medium", scheme: "medium", index: 1, from: "#FF8eb1d3", to: "#FF5687c3" },
                { tag: "applestyle", scheme: "applestyle", index: 2, from: "#FF6cb3f6", to: "#FF1f83fa" },
                { tag: "unknown falls back", scheme: "fancy", index: 0, from: "#FFacacac", to: "#FF808080" }
            ]
        }

        function test_combo1Schemes(data) {
            combo1.modelCombo = data.scheme
            compare(combo1.stringToModel(), data.index)
            verify(Qt.colorEqual(combo1.fromColor, data.from))
            verify(Qt.colorEqual(combo1.toColor, data.to))
        }

        // Made by an asynchronous loader, the drop-down lists the entries in the model's order, and
        // a choice takes the entry shown (the list showed 5, 40, 10, 35, ... and a choice of its
        // second row chose nothing).
        function test_combo1EntriesInOrderWhenLoadedAsynchronously() {
            asyncLoader.active = true
            tryCompare(asyncLoader, "status", Loader.Ready, 5000)
            var box = asyncLoader.item.combo
            function shown() {
                var items = box.__popup.items, out = []
                for (var i = 0; i < items.length; ++i)
                    out.push(items[i].text)
                return out.join(",")
            }
            tryVerify(function() { return shown() === "5,10,15,20,25,30,35,40" }, 3000, shown())
            compare(box.currentText, "25")
            box.__popup.items[1].trigger()
            compare(screen.lengthIndex, 1)
            compare(box.currentText, "10")
            box.__popup.items[7].trigger()
            compare(screen.lengthIndex, 7)
            compare(box.currentText, "40")
            asyncLoader.active = false
        }

        function test_combo1Width() {
            compare(combo1.width, 80)
        }

        // Names typed by users are shown as typed, in the field and in the list.
        function test_combo1PlainText() {
            combo1.model = ["<b>Smith</b> & Jones", "two"]
            combo1.currentIndex = 0
            var texts = []
            function collect(item) {
                for (var i = 0; i < item.children.length; ++i) {
                    var c = item.children[i]
                    if (c.hasOwnProperty("textFormat") && c.text === "<b>Smith</b> & Jones")
                        texts.push(c)
                    collect(c)
                }
            }
            collect(combo1)
            verify(texts.length > 0, "field text found")
            compare(texts[0].textFormat, Text.PlainText)
            // The list opens with the plain labels, without a warning.
            // Opened and closed through the popup itself: a key sent while the popup window is
            // still being made or torn down reaches a window that is gone.
            combo1.__popup.toggleShow()
            tryCompare(combo1.__popup, "__popupVisible", true)
            combo1.__popup.toggleShow()
            tryCompare(combo1.__popup, "__popupVisible", false)
            combo1.model = ["one", "two"]
        }

        // The label is a caption over the chosen entry; the default "empty" draws none and keeps
        // the entry where it was.
        function test_combo3Label() {
            var caption = findChild(combo3, "comboLabel")
            verify(!caption.visible)
            var unlabelledTop = combo3.topPadding
            combo3.label = "Line length [mm]"
            verify(caption.visible)
            compare(caption.text, "Line length [mm]")
            verify(combo3.topPadding >= caption.y + caption.height, "the entry lies under the caption")
            combo3.label = "empty"
            verify(!caption.visible)
            compare(combo3.topPadding, unlabelledTop)
        }

        function test_combo3Texts() {
            compare(combo3.entryText({ name: "Gamma" }), "Gamma")
            compare(combo3.currentText, "Alpha")
            combo3.itemPresenter = function(e) { return e.code + " - " + e.name }
            compare(combo3.entryText({ name: "Gamma", code: "G" }), "G - Gamma")
            combo3.itemPresenter = null
            combo3.textRole = ""
            compare(combo3.entryText("plain"), "plain")
            combo3.textRole = "name"
        }

        function test_combo3Popup() {
            combo3.itemPresenter = function(e) { return "[" + e.code + "]" }
            mouseClick(combo3)
            tryCompare(combo3.popup, "opened", true)
            var list = combo3.popup.contentItem
            tryVerify(function() { return list.count === 2 })
            var first = list.itemAtIndex(0)
            compare(first.contentItem.text, "[A]")
            compare(first.height, combo3.height + 10)
            tryVerify(function() { return list.itemAtIndex(1) !== null })
            mouseClick(list.itemAtIndex(1))
            tryCompare(combo3.popup, "visible", false)
            compare(combo3.currentIndex, 1)
            compare(combo3.contentItem.text, "Beta")
            combo3.itemPresenter = null
            combo3.currentIndex = 0
        }

        function test_combo3Tooltip() {
            var tip = null
            for (var i = 0; i < combo3.data.length; ++i)
                if (combo3.data[i].hasOwnProperty("timeout"))
                    tip = combo3.data[i]
            verify(tip)
            mouseMove(combo3, 20, 10, 10)
            tryCompare(tip, "visible", true)
            mouseMove(screen, 490, 390, 10)
            combo3.tooltipEnabled = false
            mouseMove(combo3, 20, 10, 10)
            wait(50)
            verify(!tip.visible)
            mouseMove(screen, 490, 390, 10)
        }

        // The forms' box shows its tool tip only when it has a text.
        function test_combo1Tooltip() {
            var tip = null
            for (var i = 0; i < combo1.data.length; ++i)
                if (combo1.data[i].hasOwnProperty("timeout"))
                    tip = combo1.data[i]
            verify(tip)
            mouseMove(screen, 490, 390, 10)
            combo1.tooltipText = ""
            mouseMove(combo1, 20, 10, 10)
            wait(lmvGlobalStyle.tooltipDelay + 100)
            verify(!tip.visible)
            mouseMove(screen, 490, 390, 10)
            combo1.tooltipText = "Set the <length>"
            mouseMove(combo1, 20, 10, 10)
            tryCompare(tip, "visible", true)
            compare(tip.contentItem.text, "Set the <length>")
            compare(tip.contentItem.textFormat, Text.PlainText)
            mouseMove(screen, 490, 390, 10)
            tryCompare(tip, "visible", false)
            combo1.tooltipText = ""
        }

        function test_extendedKeepsLabel() {
            compare(extended.contentItem.text, "Columns")
            extended.currentIndex = 2
            compare(extended.currentText, "c3")
            compare(extended.contentItem.text, "Columns")
        }
    }
}
