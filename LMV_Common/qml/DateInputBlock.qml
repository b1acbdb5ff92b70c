import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// A date that may also be absent (a birth date): day, month and year boxes, a calendar pop-up and
// a button that removes the date or adds it back. validDate tells whether dateVal is a real date
// inside [minAllowedDate, maxAllowedDate).
Rectangle {
    id: root

    property int myHeight: 30
    property int timeColor: 0
    property bool dateEnabled: true
    property var dateVal: new Date()
    property date invalidDate
    property bool validDate: false
    property var minAllowedDate: new Date(1900, 0, 1, 0, 0)
    property var maxAllowedDate: tomorrow()
    property date lastSpinDate: invalidDate
    property bool entryDate: true
    property bool spinDateValid: false
    property bool spinModified: false
    property bool skipBinding: false
    property bool enable_update: false

    // The user changed the date.
    signal selectedDateChanged()

    function tomorrow() {
        var d = new Date()
        d.setDate(d.getDate() + 1)
        return d
    }

    // The current date-time with the boxes' year, month and day set in one step; the boxes form a
    // date when the result keeps them (no 31 April, 29 February only in leap years).
    function boxesDate(day, month, year) {
        var d = new Date()
        d.setFullYear(year, month - 1, day)
        return d
    }

    function spinDateCheck() {
        var day = dayBox.value, month = monthBox.value, year = yearBox.value
        var d = boxesDate(day, month, year)
        spinDateValid = d.getFullYear() === year && d.getMonth() === month - 1 && d.getDate() === day
        return spinDateValid
    }

    function applyBoxes(day, month, year) {
        if (!enable_update)
            return
        spinModified = true
        skipBinding = true
        if (spinDateCheck()) {
            var candidate = boxesDate(day, month, year)
            if (minAllowedDate <= candidate && candidate < maxAllowedDate) {
                dateVal = candidate
                validDate = true
            } else {
                dateVal = invalidDate
                validDate = false
            }
        } else {
            dateVal = invalidDate
            validDate = false
        }
        // The assignment above has run its handler (or changed nothing, the boxes were already no
        // date): neither flag may linger into the next date set from outside, which would then
        // keep the boxes of an earlier record open.
        spinModified = false
        skipBinding = false
        selectedDateChanged()
    }

    function updateDay(day) { applyBoxes(day, monthBox.value, yearBox.value) }
    function updateMonth(month) { applyBoxes(dayBox.value, month, yearBox.value) }
    function updateYear(year) { applyBoxes(dayBox.value, monthBox.value, year) }

    // dateVal set from outside (or at creation): shown in the boxes, or the date removed.
    function showDateVal() {
        if (DateUtils.isValidDate(dateVal)) {
            enable_update = false
            yearBox.value = dateVal.getFullYear()
            monthBox.value = dateVal.getMonth() + 1
            dayBox.value = dateVal.getDate()
            enable_update = true
            validDate = true
            spinDateValid = true
            if (!skipBinding)
                entryDate = true
        } else {
            validDate = false
            spinDateValid = false
            if (!skipBinding)
                entryDate = false
        }
        skipBinding = false
    }

    onDateValChanged: {
        if (spinModified) {
            spinModified = false
            return
        }
        showDateVal()
        popup.close()
    }

    Component.onCompleted: {
        showDateVal()
        enable_update = true
    }

    color: "transparent"
    implicitWidth: row.implicitWidth
    implicitHeight: myHeight
    Layout.minimumHeight: myHeight

    Row {
        id: row
        spacing: 3

        ButtonSet02_archive {
            id: addRemoveButton
            objectName: "addRemoveButton"
            width: root.myHeight
            height: root.myHeight
            anchors.verticalCenter: parent.verticalCenter
            borderOn: true
            margin: 4
            imageSource: root.entryDate ? "qrc:/LMV_Common/images/MD-ZoomOut.png" : "qrc:/LMV_Common/images/MD-ZoomIn.png"
            tooltipText: root.entryDate ? qsTr("Remove date") : qsTr("Add date")
            onClicked: {
                if (root.entryDate) {
                    root.lastSpinDate = root.dateVal
                    root.dateVal = root.invalidDate
                    root.entryDate = false
                } else {
                    root.dateVal = DateUtils.isValidDate(root.lastSpinDate) ? new Date(root.lastSpinDate.getTime()) : new Date()
                    root.entryDate = true
                }
                root.selectedDateChanged()
            }
        }

        DateSpinBox {
            id: dayBox
            objectName: "dayBox"
            from: 1
            to: 31
            label: qsTr("day")
            height: root.myHeight
            enabled: root.dateEnabled
            visible: root.entryDate
            opacity: root.entryDate ? 1 : 0.3
            valid: root.spinDateValid
            colorDuration: root.timeColor
            onValueChanged: root.updateDay(value)
        }

        DateSpinBox {
            id: monthBox
            objectName: "monthBox"
            from: 1
            to: 12
            label: qsTr("month")
            height: root.myHeight
            enabled: root.dateEnabled
            visible: root.entryDate
            opacity: root.entryDate ? 1 : 0.3
            valid: root.spinDateValid
            colorDuration: root.timeColor
            onValueChanged: root.updateMonth(value)
        }

        DateSpinBox {
            id: yearBox
            objectName: "yearBox"
            from: 1
            to: 9999
            width: 60
            label: qsTr("year")
            height: root.myHeight
            enabled: root.dateEnabled
            visible: root.entryDate
            opacity: root.entryDate ? 1 : 0.3
            valid: root.spinDateValid
            colorDuration: root.timeColor
            // Years are numbers, not amounts: no group separator.
            textFromValue: function(value, locale) { return value.toString() }
            onValueChanged: root.updateYear(value)
        }

        ButtonSet02_archive {
            id: calendarButton
            objectName: "calendarButton"
            width: root.myHeight
            height: root.myHeight
            anchors.verticalCenter: parent.verticalCenter
            visible: root.entryDate
            enabled: !popup.opened
            tooltipText: qsTr("Pick a date")
            imageSource: "qrc:/LMV_Common/images/calendar.png"
            onClicked: {
                if (popup.opened)
                    popup.close()
                else
                    popup.open()
            }
        }
    }

    Popup {
        id: popup
        objectName: "calendarPopup"
        padding: 10
        x: row.x + calendarButton.x + calendarButton.width - width
        y: row.y + calendarButton.y + calendarButton.height
        onAboutToShow: calendar.selectedDate = DateUtils.isValidDate(root.dateVal) ? root.dateVal : new Date()

        C1.Calendar {
            id: calendar
            objectName: "calendar"
            minimumDate: root.minAllowedDate
            maximumDate: root.maxAllowedDate
            onDoubleClicked: {
                // A birth date is personal data: the log only tells that one was picked.
                console.debug("date from calendar popup")
                root.dateVal = date
                root.selectedDateChanged()
                popup.close()
            }
        }
    }
}
