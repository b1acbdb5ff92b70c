import QtQuick 2.15
import QtQuick.Dialogs 1.1
import QtTest 1.15
import LMVCommon 1.0

Item {
    id: screen
    width: 800
    height: 600

    property var events: []

    LMVDialog {
        id: dialog
        text: "Delete the preset \"<b>mine</b>\"?"
        standardButtons: StandardButton.Yes | StandardButton.No
        onPressed: screen.events.push("pressed")
        onOk: screen.events.push("ok")
        onYes: screen.events.push("yes")
        onAccepted: screen.events.push("accepted")
        onCancel: screen.events.push("cancel")
        onNo: screen.events.push("no")
        onRejected: screen.events.push("rejected")
        onSave: screen.events.push("save")
        onDiscard: screen.events.push("discard")
        onAddnew: screen.events.push("addnew")
    }
    LMVDialog { id: second; text: "second" }

    LMVDialogWithProgressBar { id: progress; displayedText: "Creating the study" }

    Item {
        width: 600
        height: 200
        y: 400
        WarningMessage { id: warning; info: true; message: "Calibrate first" }
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function init() {
            screen.events = []
            dialog.standardButtons = StandardButton.Yes | StandardButton.No
            dialog.detailedText = ""
            dialog.detailedTextVisible = false
            dialog.buttonLabels = false
            dialog.defaultButton = 0
        }

        function cleanup() {
            dialog.close()
            second.close()
            progress.closeProgressDialog()
            tryCompare(dialog, "visible", false)
            tryCompare(second, "visible", false)
            tryCompare(progress, "visible", false)
        }

        // The buttons of the row, by their icon.
        function buttonOf(icon) {
            var row = findChild(dialog.contentItem, "buttonRow")
            for (var i = 0; i < row.children.length; ++i) {
                var b = row.children[i]
                if (b.imageSource !== undefined && String(b.imageSource).endsWith("/" + icon))
                    return b
            }
            return null
        }

        function shownIcons() {
            var names = []
            for (var icon of ["discard.png", "MD-Down.png", "MD-Up.png", "new.png", "cancel.png", "ok.png", "save.png"]) {
                var b = buttonOf(icon)
                if (b && b.visible)
                    names.push(icon)
            }
            return names
        }

        function openAndWait(d) {
            d.open()
            tryCompare(d, "opened", true)
        }

        function test_buttons_data() {
            return [
                { tag: "yes and no", buttons: StandardButton.Yes | StandardButton.No, icons: ["cancel.png", "ok.png"] },
                { tag: "none gives OK", buttons: 0, icons: ["ok.png"] },
                { tag: "save alone", buttons: StandardButton.Save, icons: ["save.png"] },
                { tag: "all", buttons: StandardButton.Discard | StandardButton.Ignore | StandardButton.No | StandardButton.Yes | StandardButton.Save,
                  icons: ["discard.png", "new.png", "cancel.png", "ok.png", "save.png"] },
                { tag: "unsupported only", buttons: StandardButton.Ok | StandardButton.Cancel, icons: [] }
            ]
        }

        function test_buttons(data) {
            dialog.standardButtons = data.buttons
            openAndWait(dialog)
            compare(shownIcons(), data.icons)
        }

        function test_okOrder() {
            openAndWait(dialog)
            mouseClick(buttonOf("ok.png"))
            compare(screen.events, ["pressed", "ok", "yes", "accepted"])
            tryCompare(dialog, "visible", false)
        }

        function test_cancelOrder() {
            openAndWait(dialog)
            mouseClick(buttonOf("cancel.png"))
            compare(screen.events, ["pressed", "cancel", "no", "rejected"])
            tryCompare(dialog, "visible", false)
        }

        // Enter gives the default answer, as a click on its button would, and the button shows it;
        // without a default, Enter answers nothing.
        function test_defaultAnswer_data() {
            return [
                { tag: "none", button: 0, icon: "", events: [], open: true },
                { tag: "yes", button: StandardButton.Yes, icon: "ok.png", events: ["pressed", "ok", "yes", "accepted"], open: false },
                { tag: "add new", button: StandardButton.Ignore, icon: "new.png", events: ["pressed", "addnew"], open: false },
                { tag: "no", button: StandardButton.No, icon: "cancel.png", events: ["pressed", "cancel", "no", "rejected"], open: false }
            ]
        }

        function test_defaultAnswer(data) {
            dialog.standardButtons = StandardButton.Yes | StandardButton.No | StandardButton.Ignore
            dialog.buttonLabels = true
            dialog.defaultButton = data.button
            openAndWait(dialog)
            for (var icon of ["new.png", "cancel.png", "ok.png"]) {
                var b = buttonOf(icon)
                compare(b.isDefault, icon === data.icon, icon)
                compare(findChild(dialog.contentItem, b.objectName + "Caption").font.bold, icon === data.icon, icon)
            }
            keyClick(Qt.Key_Return)
            compare(screen.events, data.events)
            if (data.open)
                verify(dialog.opened)
            else
                tryCompare(dialog, "visible", false)
        }

        function test_saveStaysOpen() {
            dialog.standardButtons = StandardButton.Save
            openAndWait(dialog)
            mouseClick(buttonOf("save.png"))
            compare(screen.events, ["save"])
            wait(50)
            verify(dialog.visible)
        }

        function test_discardAndAddNew() {
            dialog.standardButtons = StandardButton.Discard | StandardButton.Ignore
            openAndWait(dialog)
            mouseClick(buttonOf("new.png"))
            compare(screen.events, ["pressed", "addnew"])
            tryCompare(dialog, "visible", false)
            openAndWait(dialog)
            screen.events = []
            mouseClick(buttonOf("discard.png"))
            compare(screen.events, ["pressed", "discard"])
        }

        // A question whose text names its buttons shows each name beside its icon, left to right as
        // the icons; a click on a name is a click on its button.
        function test_buttonLabels() {
            dialog.standardButtons = StandardButton.Yes | StandardButton.No | StandardButton.Ignore
            openAndWait(dialog)
            var row = findChild(dialog.contentItem, "buttonRow")
            verify(!findChild(row, "dialogAddNewCaption").visible)
            dialog.buttonLabels = true
            waitForRendering(row)
            var captions = []
            for (var i = 0; i < row.children.length; ++i) {
                var c = row.children[i]
                if (c.visible && String(c.objectName).endsWith("Caption"))
                    captions.push({ "text": c.text, "x": c.x, "button": c.button })
            }
            compare(captions.map(function(c) { return c.text }), ["Add new", "Cancel", "OK"])
            for (var k = 0; k < captions.length; ++k) {
                verify(captions[k].x >= captions[k].button.x + captions[k].button.width, "beside its icon")
                if (k > 0)
                    verify(captions[k].button.x >= captions[k - 1].x + 10, "one name does not reach the next icon")
            }
            verify(row.x + row.width <= dialog.availableWidth + 1)
            mouseClick(findChild(row, "dialogAddNewCaption"))
            compare(screen.events, ["pressed", "addnew"])
            tryCompare(dialog, "visible", false)
        }

        function test_details() {
            openAndWait(dialog)
            verify(!buttonOf("MD-Down.png").visible, "no details, no toggle")
            var before = dialog.height
            dialog.detailedText = "The file could not be read."
            var toggle = buttonOf("MD-Down.png")
            verify(toggle.visible)
            compare(toggle.tooltipText, "More info")
            mouseClick(toggle)
            verify(dialog.detailedTextVisible)
            compare(toggle.tooltipText, "Less info")
            tryVerify(function() { return dialog.height > before + 20 })
        }

        // User-typed names in a message are shown as typed.
        function test_textIsPlain() {
            openAndWait(dialog)
            var text = findChild(dialog.contentItem, "mainText")
            compare(text.textFormat, Text.PlainText)
            compare(text.text, "Delete the preset \"<b>mine</b>\"?")
        }

        function test_enableCloseWithStackedDialogs() {
            verify(mainItem.enableClose)
            openAndWait(dialog)
            verify(!mainItem.enableClose)
            openAndWait(second)
            verify(!mainItem.enableClose)
            second.close()
            tryCompare(second, "visible", false)
            verify(!mainItem.enableClose, "the first dialog still shows")
            dialog.close()
            tryCompare(dialog, "visible", false)
            verify(mainItem.enableClose)
        }

        function test_progressHoldsTheWindowToo() {
            progress.init()
            progress.open()
            tryCompare(progress, "opened", true)
            compare(progress.parent, overlayLMVDialog)
            verify(!mainItem.enableClose)
            progress.closeProgressDialog()
            tryCompare(progress, "visible", false)
            verify(mainItem.enableClose)
        }

        function test_destroyedWhileShown() {
            var d = Qt.createQmlObject("import LMVCommon 1.0\nLMVDialog {}", screen)
            openAndWait(d)
            verify(!mainItem.enableClose)
            d.destroy()
            tryVerify(function() { return mainItem.enableClose })
        }

        // A dialog's content is made when it first shows (screens hold many dialogs and show few),
        // and the first showing already has its full height.
        function test_contentMadeOnFirstShow() {
            var d = Qt.createQmlObject("import LMVCommon 1.0\nLMVDialog { text: \"first\" }", screen)
            compare(findChild(d.contentItem, "buttonRow"), null)
            openAndWait(d)
            var row = findChild(d.contentItem, "buttonRow")
            verify(row !== null)
            compare(findChild(d.contentItem, "mainText").text, "first")
            verify(d.height >= 2 * d.padding + 50, "icon row and buttons: " + d.height)
            compare(d.height, d.targetHeight)
            var shown = d.height
            d.close()
            tryCompare(d, "visible", false)
            openAndWait(d)
            compare(findChild(d.contentItem, "buttonRow"), row, "made once")
            compare(d.height, shown)
            d.close()
            tryCompare(d, "visible", false)
            d.destroy()
        }

        function test_timeStrings_data() {
            return [
                { tag: "hours", ms: 3725000, text: "1:02:05" },
                { tag: "minutes", ms: 65000, text: "01:05" },
                { tag: "rounded down", ms: 65999, text: "01:05" },
                { tag: "zero", ms: 0, text: "00:00" },
                { tag: "ten hours", ms: 36000000, text: "10:00:00" }
            ]
        }

        function test_timeStrings(data) {
            compare(TimeUtils.estimationToTimeString(data.ms), data.text)
        }

        function test_progress() {
            progress.canBeAborted = true
            progress.init()
            progress.open()
            tryCompare(progress, "opened", true)
            var remaining = findChild(progress.contentItem, "remainingTime")
            compare(progress.height, 180)
            verify(progress.progressBar.indeterminate)
            progress.setProgress(40, 65000)
            verify(!progress.progressBar.indeterminate)
            compare(progress.progressBar.value, 40)
            compare(progress.timestring, "01:05")
            progress.updateRemainingString()
            compare(remaining.text, "- 01:05")
            verify(remaining.visible)
            progress.closeProgressDialog()
            compare(progress.timestring, "")
            compare(remaining.text, "")
            compare(progress.progressBar.value, 0)

            progress.canBeAborted = false
            progress.open()
            tryCompare(progress, "opened", true)
            compare(progress.height, 120)
            progress.setProgress(10, 3725000)
            progress.updateRemainingString()
            verify(!remaining.visible, "no remaining time without abort")
        }

        // A progress dialog's content is made when it first shows; what was set before is shown.
        function test_progressSetBeforeFirstShow() {
            var p = Qt.createQmlObject("import LMVCommon 1.0\nLMVDialogWithProgressBar { canBeAborted: true }", screen)
            compare(findChild(p.contentItem, "abortButton"), null)
            p.init()
            p.setTo(10)
            p.setValue(4)
            p.setProgress(4, 65000)
            p.updateRemainingString()
            p.open()
            tryCompare(p, "opened", true)
            compare(p.progressBar.to, 10)
            compare(p.progressBar.value, 4)
            verify(!p.progressBar.indeterminate)
            // Under the label, as wide as it.
            verify(p.progressBar.width > 200, p.progressBar.width)
            var label = findChild(p.contentItem, "remainingTime")
            verify(p.progressBar.mapToItem(p.contentItem, 0, 0).y > 30)
            verify(label.mapToItem(p.contentItem, 0, 0).y > p.progressBar.mapToItem(p.contentItem, 0, 0).y)
            compare(findChild(p.contentItem, "remainingTime").text, "- 01:05")
            verify(findChild(p.contentItem, "abortButton").visible)
            p.closeProgressDialog()
            tryCompare(p, "visible", false)
            compare(p.progressBar.value, 0)
            p.destroy()
        }

        function test_abort() {
            var spy = Qt.createQmlObject("import QtTest 1.15\nSignalSpy { signalName: \"onAbort\" }", screen)
            spy.target = progress
            progress.canBeAborted = true
            progress.init()
            progress.open()
            tryCompare(progress, "opened", true)
            mouseClick(findChild(progress.contentItem, "abortButton"))
            compare(spy.count, 1)
            spy.destroy()
        }

        function test_loadingWindows() {
            var loading = Qt.createQmlObject("import LMVCommon 1.0\nLoadingDialog { canBeAborted: true }", screen)
            compare(loading.height, 150)
            compare(loading.maximumHeight, 150)
            verify(loading.indeterminate)
            loading.init()
            loading.setProgress(25, 3725000)
            verify(!loading.indeterminate)
            compare(loading.value, 25)
            compare(loading.timestring, "1:02:05")
            loading.closeProgressDialog()
            compare(loading.timestring, "")
            compare(loading.value, 0)
            loading.destroy()

            var plain = Qt.createQmlObject("import LMVCommon 1.0\nDeterminateLoadingDialog {}", screen)
            compare(plain.width, 400)
            compare(plain.height, 120)
            plain.setMaximum(10)
            plain.setValue(4)
            plain.setLabelText("Exporting")
            plain.destroy()
        }

        function test_warningMessage() {
            compare(warning.width, 600)
            compare(warning.height, 100)
            verify(String(warning.icon).endsWith("info.png"))
            warning.info = false
            verify(String(warning.icon).endsWith("warning.png"))
            warning.info = true
        }

        // The screens' reasons carry "<br>" breaks: new lines on screen, trailing ones dropped,
        // other markup shown as written; the dialog's text likewise.
        function test_lineBreaksShowAsNewLines_data() {
            return [
                { tag: "reasons", text: "You cannot proceed because: <br><br>The ROI is not set<br><br>",
                  shown: "You cannot proceed because: \n\nThe ROI is not set" },
                { tag: "closed and capital", text: "a<br/>b<BR />c", shown: "a\nb\nc" },
                { tag: "other markup", text: "<b>P1</b><br>", shown: "<b>P1</b>" }
            ]
        }
        function test_lineBreaksShowAsNewLines(data) {
            warning.content = data.text
            compare(findChild(warning, "contentText").text, data.shown)
            compare(findChild(warning, "contentText").textFormat, Text.PlainText)
            warning.content = ""
            var before = dialog.text
            dialog.text = data.text
            openAndWait(dialog)
            compare(findChild(dialog.contentItem, "mainText").text, data.shown)
            dialog.text = before
        }
    }
}
