import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// Date boxes: which day/month/year combinations are dates, the allowed range, removing and adding
// the date back, and how often selectedDateChanged tells of a change.
Item {
    id: page
    width: 800
    height: 600

    Component { id: blockComponent; DateInputBlock {} }
    Component { id: fieldComponent; DateField2 {} }
    Component { id: spy; SignalSpy { signalName: "selectedDateChanged" } }

    TestCase {
        name: "DateInputBlock"
        when: windowShown

        function make(props) {
            var block = createTemporaryObject(blockComponent, page, props || {})
            verify(block)
            return block
        }
        function box(block, name) { return findChild(block, name) }
        function setBoxes(block, d, m, y) {
            box(block, "yearBox").value = y
            box(block, "monthBox").value = m
            box(block, "dayBox").value = d
        }

        function test_shownAtStart() {
            var block = make({ dateVal: new Date(1970, 4, 17) })
            compare(box(block, "dayBox").value, 17)
            compare(box(block, "monthBox").value, 5)
            compare(box(block, "yearBox").value, 1970)
            verify(block.validDate)
            verify(block.entryDate)
        }

        function test_validity_data() {
            return [
                { tag: "31 April", d: 31, m: 4, y: 2001, boxes: false, valid: false },
                { tag: "30 April", d: 30, m: 4, y: 2001, boxes: true, valid: true },
                { tag: "29 February leap", d: 29, m: 2, y: 2000, boxes: true, valid: true },
                { tag: "29 February 1900", d: 29, m: 2, y: 1900, boxes: false, valid: false },
                { tag: "29 February 2023", d: 29, m: 2, y: 2023, boxes: false, valid: false },
                { tag: "1 January 1900", d: 1, m: 1, y: 1900, boxes: true, valid: true },
                { tag: "31 December 1899", d: 31, m: 12, y: 1899, boxes: true, valid: false },
                { tag: "15 April (any day of today)", d: 15, m: 4, y: 1999, boxes: true, valid: true },
                { tag: "far future", d: 1, m: 1, y: 3000, boxes: true, valid: false }
            ]
        }

        function test_validity(data) {
            var block = make({ dateVal: new Date(1980, 0, 10) })
            setBoxes(block, data.d, data.m, data.y)
            compare(block.spinDateValid, data.boxes)
            compare(block.validDate, data.valid)
            compare(DateUtils.isValidDate(block.dateVal), data.valid)
            if (data.valid) {
                compare(block.dateVal.getDate(), data.d)
                compare(block.dateVal.getMonth(), data.m - 1)
                compare(block.dateVal.getFullYear(), data.y)
            }
            verify(block.entryDate) // typing never hides the boxes
        }

        // A date set from outside after wrong boxes (twice the same wrong date, a future one)
        // decides alone: an invalid one closes the boxes, a valid one fills them.
        function test_outsideDateAfterWrongBoxes_data() {
            return [
                { tag: "31 February", d: 31, m: 2, y: 2001 },
                { tag: "future year", d: 1, m: 1, y: 3000 }
            ]
        }
        function test_outsideDateAfterWrongBoxes(data) {
            var block = make({ dateVal: new Date(1980, 0, 10) })
            setBoxes(block, data.d, data.m, data.y)
            // A second wrong date: the date stays the invalid one.
            box(block, "dayBox").value = 30
            box(block, "dayBox").value = data.d
            verify(!block.validDate)
            findChild(block, "calendarPopup").open()
            block.dateVal = new Date(NaN)
            verify(!block.entryDate)
            verify(!block.validDate)
            verify(!findChild(block, "calendarPopup").visible)
            setBoxes(block, data.d, data.m, data.y)
            block.dateVal = new Date(1975, 2, 3)
            verify(block.entryDate)
            verify(block.validDate)
            compare(box(block, "dayBox").value, 3)
        }

        // The maximum is tomorrow at creation, exclusive: today passes, tomorrow does not.
        function test_maximumExclusive() {
            var block = make({ dateVal: new Date(1980, 0, 10) })
            var today = new Date()
            setBoxes(block, today.getDate(), today.getMonth() + 1, today.getFullYear())
            verify(block.validDate)
            var t = block.tomorrow()
            setBoxes(block, t.getDate(), t.getMonth() + 1, t.getFullYear())
            verify(block.spinDateValid)
            verify(!block.validDate)
        }

        function test_changeCounts() {
            var block = make({ dateVal: new Date(1980, 0, 10) })
            var s = createTemporaryObject(spy, page, { target: block })
            box(block, "dayBox").value = 31
            box(block, "monthBox").value = 4 // 31 April: still told
            compare(s.count, 2)
            verify(!block.validDate)
            // Set from outside: the boxes follow without a signal.
            block.dateVal = new Date(1990, 6, 3)
            compare(s.count, 2)
            compare(box(block, "dayBox").value, 3)
            verify(block.validDate)
        }

        function test_removeAndAdd() {
            var block = make({ dateVal: new Date(1975, 2, 9) })
            var s = createTemporaryObject(spy, page, { target: block })
            var button = box(block, "addRemoveButton")
            mouseClick(button)
            verify(!block.entryDate)
            verify(!block.validDate)
            verify(!DateUtils.isValidDate(block.dateVal))
            verify(!box(block, "dayBox").visible)
            compare(button.imageSource, "qrc:/LMV_Common/images/MD-ZoomIn.png")
            mouseClick(button)
            verify(block.entryDate)
            verify(block.validDate)
            compare(block.dateVal.getFullYear(), 1975)
            compare(block.dateVal.getMonth(), 2)
            compare(block.dateVal.getDate(), 9)
            compare(s.count, 2)
        }

        function test_addWithoutRememberedDate() {
            var block = make({ dateVal: new Date(NaN) })
            verify(!block.entryDate)
            mouseClick(box(block, "addRemoveButton"))
            verify(block.entryDate)
            var now = new Date()
            compare(block.dateVal.getFullYear(), now.getFullYear())
            compare(block.dateVal.getDate(), now.getDate())
            verify(block.validDate)
        }
    }

    TestCase {
        name: "DateField2"
        when: windowShown

        function test_setDateTellsOnce() {
            var field = createTemporaryObject(fieldComponent, page, { dateVal: new Date(2020, 0, 31) })
            var s = createTemporaryObject(spy, page, { target: field })
            field.setDate(new Date(2019, 5, 14))
            compare(s.count, 1)
            compare(findChild(field, "dayBox").value, 14)
            compare(findChild(field, "monthBox").value, 6)
            compare(findChild(field, "yearBox").value, 2019)
        }

        // A combination that is no date tints the boxes and keeps the last good date.
        function test_invalidTintsOnly() {
            var field = createTemporaryObject(fieldComponent, page, { dateVal: new Date(2020, 2, 31) })
            var s = createTemporaryObject(spy, page, { target: field })
            findChild(field, "monthBox").value = 4
            compare(field.fieldColor, field.wrongColor)
            compare(field.dateVal.getMonth(), 2)
            compare(s.count, 0)
            findChild(field, "dayBox").value = 30
            compare(field.fieldColor, field.yesColor)
            compare(field.dateVal.getDate(), 30)
            compare(field.dateVal.getMonth(), 3) // the boxes as shown, April
            compare(s.count, 1)
            // Set from outside: shown, nothing told.
            field.dateVal = new Date(2001, 10, 5)
            compare(findChild(field, "monthBox").value, 11)
            compare(s.count, 1)
        }

        // The calendar is made when first opened, shows the field's date, and a date picked there
        // is the field's.
        function test_calendarPick() {
            var field = createTemporaryObject(fieldComponent, page, { dateVal: new Date(2020, 0, 31) })
            var s = createTemporaryObject(spy, page, { target: field })
            var popup = findChild(field, "calendarPopup")
            compare(findChild(popup.contentItem, "calendar"), null)
            mouseClick(findChild(field, "calendarButton"))
            tryCompare(popup, "opened", true)
            var calendar = findChild(popup.contentItem, "calendar")
            verify(calendar !== null)
            compare(calendar.selectedDate.getDate(), 31)
            verify(popup.width > calendar.width, "the pop-up holds the calendar")
            calendar.doubleClicked(new Date(2019, 5, 14))
            tryCompare(popup, "visible", false)
            compare(findChild(field, "dayBox").value, 14)
            compare(findChild(field, "monthBox").value, 6)
            compare(findChild(field, "yearBox").value, 2019)
            compare(s.count, 1)
        }
    }
}
