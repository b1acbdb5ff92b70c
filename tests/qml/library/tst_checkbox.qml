import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

Item {
    width: 300
    height: 100

    CheckBoxRow { id: box; x: 10; y: 10 }
    SignalSpy { id: clicks; target: box; signalName: "clicked" }

    TestCase {
        name: "CheckBoxRow"
        when: windowShown

        function init() {
            box.enabled = true
            box.tristate = false
            box.checked = false
            box.selection = 0
            box.total = 0
            clicks.clear()
        }

        function part(id) {
            // box children: click area, box (with full and partial tick), label
            var b = box.children[1]
            if (id === "box") return b
            if (id === "full") return b.children[0]
            if (id === "partial") return b.children[1]
            return box.children[0]
        }

        function test_states_data() {
            return [
                { tag: "unchecked", enabled: true, tri: false, checked: false, sel: 0, total: 0,
                  state: "unchecked", area: true, partial: false, full: false, fill: "white", border: "#FFb8b8b8" },
                { tag: "checked", enabled: true, tri: false, checked: true, sel: 0, total: 0,
                  state: "fullChecked", area: true, partial: false, full: true, fill: "white", border: "#FF429bf8", tick: "ok.png" },
                { tag: "tri none", enabled: true, tri: true, checked: true, sel: 0, total: 5,
                  state: "unchecked", area: true, partial: false, full: false, fill: "white", border: "#FFb8b8b8" },
                { tag: "tri some", enabled: true, tri: true, checked: false, sel: 3, total: 5,
                  state: "partiallyChecked", area: true, partial: true, full: false, fill: "white", border: "#FF429bf8" },
                { tag: "tri all", enabled: true, tri: true, checked: false, sel: 5, total: 5,
                  state: "fullChecked", area: true, partial: false, full: true, fill: "#FF429bf8", border: "#FF429bf8", tick: "ok-W.png" },
                { tag: "tri empty total", enabled: true, tri: true, checked: false, sel: 0, total: 0,
                  state: "unchecked", area: true, partial: false, full: false, fill: "white", border: "#FFb8b8b8" },
                { tag: "disabled unchecked", enabled: false, tri: false, checked: false, sel: 0, total: 0,
                  state: "uncheckedDisabled", area: false, partial: false, full: false, fill: "#FF888888", border: "#FF888888" },
                { tag: "disabled tri some", enabled: false, tri: true, checked: false, sel: 2, total: 5,
                  state: "partiallyCheckedDisabled", area: false, partial: true, full: false, fill: "#FF888888", border: "#FF888888" },
                { tag: "disabled checked", enabled: false, tri: false, checked: true, sel: 0, total: 0,
                  state: "fullCheckedDisabled", area: false, partial: false, full: true, fill: "#FF888888", border: "#FF888888", tick: "ok.png" },
                { tag: "disabled tri all", enabled: false, tri: true, checked: false, sel: 4, total: 4,
                  state: "fullCheckedDisabled", area: false, partial: false, full: true, fill: "#FF888888", border: "#FF888888", tick: "ok.png" }
            ]
        }

        function test_states(data) {
            box.enabled = data.enabled
            box.tristate = data.tri
            box.checked = data.checked
            box.total = data.total
            box.selection = data.sel
            compare(box.state, data.state)
            compare(part("area").visible, data.area)
            compare(part("partial").visible, data.partial)
            compare(part("full").visible, data.full)
            tryVerify(function() { return Qt.colorEqual(part("box").color, data.fill) }, 1000, "fill " + part("box").color)
            verify(Qt.colorEqual(part("box").border.color, data.border), "border " + part("box").border.color)
            if (data.tick)
                verify(String(part("full").source).endsWith("/" + data.tick), String(part("full").source))
        }

        // A click only reports: the look changes when the screen sets checked.
        function test_clickChangesNothing() {
            mouseClick(box, 8, 10)
            compare(clicks.count, 1)
            compare(box.checked, false)
            compare(box.state, "unchecked")
        }

        function test_disabledIgnoresClicks() {
            box.enabled = false
            mouseMove(box, 8, 10, 10)
            mouseClick(box, 8, 10)
            compare(clicks.count, 0)
            compare(box.mouseOver, false)
        }

        function test_size() {
            box.label = ""
            compare(box.width, 20)
            compare(box.height, 20)
            box.label = "Check Box Ad"
            verify(box.width > 25)
        }
    }
}
