import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

Item {
    id: screen
    width: 600
    height: 400

    property var events: []

    ButtonSet02 {
        id: button
        x: 10
        y: 10
        onClicked: screen.events.push("clicked")
        onClickedEnd: screen.events.push("clickedEnd")
        onDisarmedClicked: screen.events.push("disarmedClicked")
        onEntered: screen.events.push("entered")
        onExited: screen.events.push("exited")
        onDisarmedEntered: screen.events.push("disarmedEntered")
        onDisarmedExited: screen.events.push("disarmedExited")
    }

    QtObject {
        id: holder
        property real gain: 3.14159
        property bool on: false
    }
    VarControl {
        id: varControl
        x: 10
        y: 100
        container: holder
        varToControl: "gain"
        valueFixed: 2
        showValue: true
        showControls: true
        showToggle: true
    }

    Item {
        id: switchHolder
        x: 300
        y: 10
        width: 60
        height: 30
        SwitchAd { id: switchAd }
    }
    SignalSpy { id: switchClicks; target: switchAd; signalName: "clicked" }

    RoundProgressBar { id: dots; x: 10; y: 200 }

    Item {
        x: 10
        y: 250
        width: 200
        height: 30
        ButtonLabel { id: buttonLabel; bt_label: "Label"; toolTip: "" }
    }
    TextButton { id: textButton; x: 250; y: 250; textButton: "Go" }
    // A value button whose click opens its editor, which disables the row the button sits in.
    Item {
        id: valueRow
        x: 250
        y: 300
        width: 100
        height: 22
        TextButton { id: valueButton; textButton: "12.5"; tooltipText: "Edit the value"; onClicked: valueRow.enabled = false }
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function init() {
            screen.events = []
            button.disarmed = false
            button.valid = true
            mouseMove(screen, 590, 390, 10)
        }

        function test_margin_data() {
            return [
                { tag: "18 with border", w: 18, h: 18, border: true, margin: 2 },
                { tag: "18 without border", w: 18, h: 18, border: false, margin: 0 },
                { tag: "20", w: 20, h: 20, border: true, margin: 0 },
                { tag: "25", w: 25, h: 25, border: true, margin: 2 },
                { tag: "28", w: 28, h: 28, border: true, margin: 3 },
                { tag: "40", w: 40, h: 40, border: true, margin: 5 },
                { tag: "40 x 50 by the smaller side", w: 40, h: 50, border: true, margin: 5 },
                { tag: "50", w: 50, h: 50, border: true, margin: 6 },
                { tag: "55", w: 55, h: 55, border: true, margin: 12 },
                { tag: "30 any other", w: 30, h: 30, border: true, margin: 3 }
            ]
        }

        function test_margin(data) {
            var b = Qt.createQmlObject("import LMVCommon 1.0\nButtonSet02 { width: " + data.w + "; height: " + data.h
                                       + "; borderOn: " + data.border + " }", screen)
            compare(b.margin, data.margin)
            compare(b.iconSize, Math.min(data.w, data.h) - 2 * data.margin)
            // Set once: a later size keeps the margin.
            b.width = 55
            b.height = 55
            compare(b.margin, data.margin)
            b.destroy()
        }

        function test_armedClick() {
            mouseMove(button, 25, 25, 10)
            tryVerify(function() { return screen.events.indexOf("entered") >= 0 }, 2000, "hovered")
            mouseClick(button)
            compare(screen.events, ["entered", "clicked", "clickedEnd"])
            verify(button.cto)
            mouseMove(screen, 590, 390, 10)
            tryVerify(function() { return !button.cto }, 2000, "left")
        }

        function test_disarmed() {
            button.disarmed = true
            mouseMove(button, 25, 25, 10)
            tryVerify(function() { return screen.events.indexOf("disarmedEntered") >= 0 }, 2000, "hovered")
            verify(Qt.colorEqual(button.backLight, button.colorOff), "icon stays off under the mouse")
            verify(Qt.colorEqual(button.border.color, button.colorOff), "border stays off")
            mouseClick(button)
            compare(screen.events, ["disarmedEntered", "disarmedClicked", "clickedEnd"])
            verify(button.disarmed_cto)
            mouseMove(screen, 590, 390, 10)
            tryVerify(function() { return !button.disarmed_cto }, 2000, "left")
            compare(screen.events[screen.events.length - 1], "disarmedExited")
        }

        function test_tint() {
            verify(Qt.colorEqual(button.backLight, "#2fa0f7"))
            button.valid = false
            verify(Qt.colorEqual(button.backLight, "red"))
            mouseMove(button, 25, 25, 10)
            verify(Qt.colorEqual(button.backLight, "white"))
            verify(Qt.colorEqual(button.border.color, "#2fa0f7"))
            button.enabled = false
            verify(Qt.colorEqual(button.backLight, "#262626"))
            verify(Qt.colorEqual(button.border.color, "#22486f"))
            button.enabled = true
        }

        function test_tooltip() {
            var tip = null
            for (var i = 0; i < button.data.length; ++i)
                if (button.data[i].hasOwnProperty("timeout"))
                    tip = button.data[i]
            verify(tip)
            compare(tip.delay, 500)
            mouseMove(button, 25, 25, 10)
            tryCompare(tip, "visible", true)
            mouseClick(button)
            verify(!tip.visible, "a click hides the tool tip")
            mouseMove(screen, 590, 390, 10)
            button.tooltipEnabled = false
            mouseMove(button, 25, 25, 10)
            verify(!tip.visible)
            button.tooltipEnabled = true
        }

        function test_archiveButton() {
            var b = Qt.createQmlObject("import LMVCommon 1.0\nButtonSet02_archive {}", screen)
            compare(b.width, 40)
            compare(b.margin, 5)
            verify(Qt.colorEqual(b.backLight, "#606060"))
            verify(Qt.colorEqual(b.border.color, "#999999"))
            b.destroy()
        }

        // The point's colour follows the plug-in's type, whatever its translated name.
        function test_appIcon_data() {
            return [
                { tag: "carotid", type: "Orvella", name: "Carotide", colour: "red" },
                { tag: "fmd", type: "Tesmira", name: "FMD (it)", colour: "#2fa0f7" },
                { tag: "translated name only", type: "Other", name: "Orvella", colour: "white" }
            ]
        }

        function test_appIcon(data) {
            fakePlugin.type = data.type
            fakePlugin.name = data.name
            var icon = Qt.createQmlObject("import LMVCommon 1.0\nAppIcon { plugin: fakePlugin }", screen)
            verify(Qt.colorEqual(icon.pointColor, data.colour), String(icon.pointColor))
            compare(decodeURIComponent(String(icon.children[0].source)), "image://plugins/" + fakePlugin.getPluginUUID())
            tryCompare(icon.children[0], "status", Image.Ready)
            icon.destroy()
            fakePlugin.type = "Orvella"
        }

        function test_varControl() {
            var valueLabel = varControl.children[0].children[1]
            compare(valueLabel.text, "3.14")
            var plus = varControl.children[0].children[6]
            mouseClick(plus)
            fuzzyCompare(holder.gain, 4.14159, 1e-9)
            compare(valueLabel.text, "4.14")
            var minus = varControl.children[0].children[5]
            mouseClick(minus)
            mouseClick(minus)
            fuzzyCompare(holder.gain, 2.14159, 1e-9)
            varControl.valueFixed = 0
            compare(valueLabel.text, "2.14159")
            varControl.varToControl = "on"
            verify(!varControl.trigger)
            mouseClick(varControl.children[0].children[4])
            verify(holder.on)
            verify(varControl.trigger)
        }

        function test_switchDoesNotToggleItself() {
            mouseClick(switchAd)
            compare(switchClicks.count, 1)
            compare(switchAd.trigger, false)
        }

        // The delayed tool tip only arms with a text to show.
        function test_buttonLabel() {
            var timer = null
            for (var i = 0; i < buttonLabel.data.length; ++i)
                if (buttonLabel.data[i].hasOwnProperty("interval"))
                    timer = buttonLabel.data[i]
            mouseMove(buttonLabel, 5, 5, 10)
            verify(buttonLabel.mouseOver)
            verify(Qt.colorEqual(buttonLabel.color, "#50000000"))
            verify(!timer.running)
            buttonLabel.toolTip = "Show the list"
            verify(timer.running)
            compare(timer.interval, 1000)
            mouseMove(screen, 590, 390, 10)
            verify(!timer.running)
            verify(Qt.colorEqual(buttonLabel.color, "#30000000"))
            compare(buttonLabel.width, buttonLabel.children[0].width + 18)
        }

        function test_textButtonColours() {
            verify(Qt.colorEqual(textButton.textValueColor, "white"))
            verify(Qt.colorEqual(textButton.border.color, "#22486f"))
            textButton.valid = false
            verify(Qt.colorEqual(textButton.textValueColor, "red"))
            textButton.enabled = false
            verify(Qt.colorEqual(textButton.textValueColor, "gray"))
            verify(Qt.colorEqual(textButton.border.color, "transparent"))
            textButton.enabled = true
            textButton.valid = true
            mouseMove(textButton, 10, 10, 10)
            verify(Qt.colorEqual(textButton.border.color, "#2fa0f7"))
            var spy = Qt.createQmlObject("import QtTest 1.15\nSignalSpy { signalName: \"clicked\" }", screen)
            spy.target = textButton
            mouseClick(textButton)
            compare(spy.count, 1)
            spy.destroy()
            mouseMove(screen, 590, 390, 10)
        }

        // The tool tip ends with the click that opens the editor, and with the row being disabled
        // under the pointer; it is not back when the editor closes.
        function test_valueButtonTooltipEndsWithItsEditor_data() {
            return [
                { tag: "clicked", click: true },
                { tag: "disabled", click: false }
            ]
        }

        function test_valueButtonTooltipEndsWithItsEditor(data) {
            var tip = null
            for (var i = 0; i < valueButton.data.length; ++i)
                if (valueButton.data[i].hasOwnProperty("timeout"))
                    tip = valueButton.data[i]
            verify(tip)
            mouseMove(valueButton, 10, 10, 10)
            tryCompare(tip, "visible", true)
            if (data.click)
                mouseClick(valueButton, 10, 10)
            else
                valueRow.enabled = false
            verify(!valueRow.enabled)
            verify(!tip.visible, "the editor is open")
            mouseMove(screen, 590, 390, 10)
            valueRow.enabled = true
            wait(lmvGlobalStyle.tooltipDelay + 100)
            verify(!tip.visible, "the editor has closed")
        }

        function test_roundProgressBar() {
            compare(dots.children[0].width, 10, "leading gap only")
            dots.pageNumber = 3
            dots.currentPage = 1
            tryCompare(dots.children[0], "width", 70)
        }
    }
}
