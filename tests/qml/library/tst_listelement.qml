import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

Item {
    id: screen
    width: 400
    height: 300

    property var events: []

    Column {
        width: 300
        x: 20
        y: 20
        spacing: 10
        CustomListElement {
            id: row
            text: "Preset one"
            onClicked: screen.events.push("clicked")
            onB1Clicked: screen.events.push("b1")
            onB2Clicked: screen.events.push("b2")
            onB3Clicked: screen.events.push("b3")
            onB4Clicked: screen.events.push("b4")
            onDoubleClicked: screen.events.push("double")
        }
        CustomListElement {
            id: tag
            viewAsTag: true
            maxControlWidth: 120
            idTag: -3
            text: "A tag with a name far too long for the list"
        }
    }

    TestCase {
        name: "CustomListElement"
        when: windowShown

        function init() {
            screen.events = []
            row.defaultButton = 0
            row.selected = false
            row.b3Visible = false
            mouseMove(screen, 390, 290, 10)
        }

        function button(n) {
            // inside the row's mouse area: filter, pill, icon, text, two measures, then b1..b4
            return row.children[1].children[5 + n]
        }

        // A click on the row fires the default button, or clicked() without one.
        function test_clickRouting_data() {
            return [
                { tag: "no default", def: 0, events: ["clicked"] },
                { tag: "button 1", def: 1, events: ["b1"] },
                { tag: "button 2", def: 2, events: ["b2"] },
                { tag: "button 3", def: 3, events: ["b3"] },
                { tag: "button 4", def: 4, events: ["b4"] }
            ]
        }

        function test_clickRouting(data) {
            row.defaultButton = data.def
            mouseClick(row, 150, 20)
            compare(screen.events, data.events)
        }

        function test_buttonsFireTheirOwn() {
            mouseMove(row, 150, 20, 10)
            verify(button(1).visible)
            verify(button(2).visible)
            verify(!button(3).visible)
            mouseClick(button(2))
            compare(screen.events, ["b2"])
            compare(row.state, "cancel")
            verify(Qt.colorEqual(row.border.color, "red"))
        }

        function test_defaultLight() {
            row.defaultButton = 2
            mouseMove(row, 150, 20, 10)
            compare(row.state, "default")
            verify(Qt.colorEqual(row.border.color, "red"))
            verify(Qt.colorEqual(button(2).color, "red"), "default button lit")
            verify(Qt.colorEqual(button(1).color, "#555"))
        }

        function test_doubleClick() {
            row.defaultButton = 1
            mouseDoubleClickSequence(row, 150, 20)
            verify(screen.events.indexOf("double") >= 0)
        }

        function test_twoRows() {
            compare(button(1).height, 40)
            row.b3Visible = true
            verify(row.twoRows)
            compare(button(1).height, 20)
            compare(button(2).height, 20)
        }

        function test_selectedShowsButtonOne() {
            row.selected = true
            verify(button(1).visible)
            verify(!button(2).visible)
            verify(Qt.colorEqual(button(1).color, "yellow"))
            compare(row.b1Tooltip, "Selected")
            verify(Qt.colorEqual(row.border.color, "yellow"))
        }

        function test_tagLook() {
            compare(tag.height, 18)
            compare(tag.width, 120)
            var pill = tag.children[1].children[1]
            verify(pill.visible)
            verify(Qt.colorEqual(pill.color, "steelblue"))
            compare(pill.children[0].elide, Text.ElideRight)
            verify(pill.children[0].truncated)
            mouseMove(tag, 10, 9, 10)
            verify(Qt.colorEqual(pill.color, "red"))
        }

        function test_widths() {
            compare(row.width, 300, "a vertical list row fills its parent")
            row.horizontalList = true
            verify(row.width < 200 && row.width > 70 + 4)
            row.horizontalList = false
        }
    }
}
