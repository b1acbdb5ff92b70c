import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// Value fields: when they report, what they show, and the search field's one-second delay.
Item {
    id: page
    width: 800
    height: 600

    QtObject {
        id: holder
        property var values: [12.4, 12.5, 3]
        property var minValues: [1, 2, 3]
        property var maxValues: [60, 120, 30]
        property var calls: []
        function updateValueFromPro(index, value) { calls.push(index + "=" + value) }
        function updateValue(index, value) { calls.push(index + ":" + typeof value + ":" + value) }
    }

    Column {
        spacing: 5
        ValueTextField {
            id: valueField
            validator: IntValidator { bottom: 1; top: 10 }
        }
        ValueTextField { id: otherField }
        ValueTextField { id: passwordField; password: true }
        ValueTextFieldPro { id: pro0; holder: holder; index: 0; labelUnit: "s" }
        ValueTextFieldPro { id: pro1; holder: holder; index: 1 }
        IntervalTextField { id: interval; holder: holder; index: 2 }
        ValueInputAd { id: inputAd; defaultValue: 7; externalValue: 3; fieldMin: 1; fieldMax: 9; labelUnit: "mm" }
        SearchField { id: search }
    }

    SignalSpy { id: updateSpy; target: valueField; signalName: "updateValue" }
    SignalSpy { id: searchSpy; target: search; signalName: "changed" }

    TestCase {
        name: "ValueFields"
        when: windowShown

        function test_updateOnFocusLoss() {
            updateSpy.clear()
            valueField.forceActiveFocus()
            otherField.forceActiveFocus() // nothing edited: still reported
            compare(updateSpy.count, 1)
            valueField.forceActiveFocus()
            valueField.text = "42" // refused by the validator: red, still reported
            compare(valueField.currentTextColor, lmvGlobalStyle.textWrongColor)
            otherField.forceActiveFocus()
            compare(updateSpy.count, 2)
            valueField.forceActiveFocus()
            valueField.text = "5"
            compare(valueField.currentTextColor, lmvGlobalStyle.textNormalColor)
            keyClick(Qt.Key_Return)
            compare(updateSpy.count, 3)
        }

        function test_passwordHidden() {
            passwordField.text = "secret"
            verify(passwordField.displayText !== "secret")
            compare(passwordField.displayText.length, 6)
        }

        function test_proRounding() {
            compare(pro0.field.text, "12")
            compare(pro1.field.text, "13")
            compare(findChild(pro0, "caption").text, "s")
            pro0.field.forceActiveFocus()
            compare(findChild(pro0, "caption").text, "1..60")
            holder.calls = []
            keyClick(Qt.Key_9)
            compare(holder.calls, ["0=9"])
            otherField.forceActiveFocus()
        }

        function test_interval() {
            compare(interval.text, "3")
            holder.calls = []
            interval.forceActiveFocus()
            interval.text = "25"
            otherField.forceActiveFocus()
            interval.forceActiveFocus()
            interval.text = "99"
            otherField.forceActiveFocus()
            compare(holder.calls, ["2:number:25", "2:string:99"])
        }

        function test_inputAd() {
            compare(inputAd.fieldValue, 3)
            compare(findChild(inputAd, "caption").text, "mm")
            inputAd.field.forceActiveFocus()
            compare(findChild(inputAd, "caption").text, "1 .. 9")
            inputAd.field.text = ""
            compare(inputAd.fieldValue, 7)
            otherField.forceActiveFocus()
        }

        // Typing "abc": one report, a second after the "a".
        function test_searchOnce() {
            searchSpy.clear()
            var field = findChild(search, "searchText")
            field.forceActiveFocus()
            var start = Date.now()
            keyClick(Qt.Key_A)
            wait(300)
            keyClick(Qt.Key_B)
            wait(300)
            keyClick(Qt.Key_C)
            searchSpy.wait(2000)
            var elapsed = Date.now() - start
            compare(searchSpy.count, 1)
            verify(elapsed >= 950 && elapsed < 1500, "after " + elapsed + " ms")
            compare(search.text, "abc")
            wait(1200)
            compare(searchSpy.count, 1)
            verify(findChild(search, "clearButton").visible)
            mouseClick(findChild(search, "clearButton"))
            compare(search.text, "")
            searchSpy.wait(2000)
            compare(searchSpy.count, 2)
        }
    }
}
