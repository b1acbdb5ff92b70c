import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Controls 1.4 as C1
import QtQuick.Controls.Styles 1.4
import QtQuick.Layouts 1.12
import LMVCommon 1.0

// A date that is always present (the archive's date range): day, month and year boxes tinted by
// validity and a calendar pop-up. A combination that is no date only tints the boxes; dateVal
// keeps its last good value.
Rectangle {
    id: root

    property int myHeight: 38
    property int timeColor: 140
    property color backgroundColor: dateEnabled ? fieldColor : "transparent"
    property color fieldColor: yesColor
    property color yesColor: "white"
    property color wrongColor: "#88FF0000"
    property bool dateEnabled: true
    property var dateVal: new Date()
    property var minAllowedDate: new Date(1900, 0, 1, 0, 0)
    property var maxAllowedDate: new Date()
    property bool enable_update: false

    signal selectedDateChanged()

    function chkDate() {
        var day = dayBox.value, month = monthBox.value - 1, year = yearBox.value
        var d = new Date()
        d.setFullYear(year, month, day)
        var ok = d.getFullYear() === year && d.getMonth() === month && d.getDate() === day
        fieldColor = ok ? yesColor : wrongColor
        console.debug("chkDate")
        return ok
    }

    // An accepted box change takes all three boxes, so the date and the boxes never disagree after
    // a combination that was no date (31 April, then the day set to 30).
    function boxesDate() {
        var d = new Date(dateVal.getTime())
        d.setFullYear(yearBox.value, monthBox.value - 1, dayBox.value)
        return d
    }

    function updateDate(day) { dateVal = boxesDate() }
    function updateMonth(month) { dateVal = boxesDate() }
    function updateYear(year) { dateVal = boxesDate() }

    // The boxes follow dateVal without their handlers running: a date set from outside is shown,
    // not rebuilt box by box through intermediate combinations.
    function setBoxes() {
        var update = enable_update
        enable_update = false
        yearBox.value = dateVal.getFullYear()
        monthBox.value = dateVal.getMonth() + 1
        dayBox.value = dateVal.getDate()
        enable_update = update
    }

    function refreshDateShown() {
        enable_update = false
        setBoxes()
        enable_update = true
        selectedDateChanged()
    }

    function setDate(date) {
        dateVal = date
        refreshDateShown()
    }

    function setCurrentDate() {
        fieldColor = yesColor
        setDate(new Date())
    }

    onDateValChanged: {
        if (DateUtils.isValidDate(dateVal))
            setBoxes()
    }

    Component.onCompleted: {
        if (DateUtils.isValidDate(dateVal))
            setBoxes()
        enable_update = true
    }

    color: "transparent"
    implicitWidth: row.implicitWidth
    implicitHeight: myHeight
    Layout.minimumHeight: myHeight

    Row {
        id: row
        spacing: 5
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top

        C1.SpinBox {
            id: dayBox
            objectName: "dayBox"
            minimumValue: 1
            maximumValue: 31
            enabled: root.dateEnabled
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: lmvGlobalStyle.textNormalSize
            style: SpinBoxStyle {
                textColor: "black"
                background: Rectangle {
                    implicitWidth: 48
                    implicitHeight: root.myHeight
                    radius: 4
                    color: root.backgroundColor
                    border.color: "darkgray"
                    Behavior on color { ColorAnimation { duration: root.timeColor } }
                    Text {
                        x: 5
                        y: 1
                        text: qsTr("day")
                        textFormat: Text.PlainText
                        color: "#888888"
                        font.pixelSize: 10
                    }
                }
            }
            onValueChanged: {
                if (root.enable_update && root.chkDate()) {
                    root.updateDate(value)
                    root.selectedDateChanged()
                    console.debug("day changed")
                }
            }
        }
        C1.SpinBox {
            id: monthBox
            objectName: "monthBox"
            minimumValue: 1
            maximumValue: 12
            horizontalAlignment: Qt.AlignHCenter
            enabled: root.dateEnabled
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: lmvGlobalStyle.textNormalSize
            style: SpinBoxStyle {
                textColor: "black"
                background: Rectangle {
                    implicitWidth: 52
                    implicitHeight: root.myHeight
                    radius: 4
                    color: root.backgroundColor
                    border.color: "darkgray"
                    Behavior on color { ColorAnimation { duration: root.timeColor } }
                    Text {
                        x: 5
                        y: 1
                        text: qsTr("month")
                        textFormat: Text.PlainText
                        color: "#888888"
                        font.pixelSize: 10
                    }
                }
            }
            onValueChanged: {
                if (root.enable_update && root.chkDate()) {
                    root.updateMonth(value - 1)
                    root.selectedDateChanged()
                }
            }
        }
        C1.SpinBox {
            id: yearBox
            objectName: "yearBox"
            minimumValue: 1
            maximumValue: 9999
            horizontalAlignment: Qt.AlignHCenter
            enabled: root.dateEnabled
            font.family: lmvGlobalStyle.textNormalFontFamily
            font.pixelSize: lmvGlobalStyle.textNormalSize
            style: SpinBoxStyle {
                textColor: "black"
                background: Rectangle {
                    implicitWidth: 64
                    implicitHeight: root.myHeight
                    radius: 4
                    color: root.backgroundColor
                    border.color: "darkgray"
                    Behavior on color { ColorAnimation { duration: root.timeColor } }
                    Text {
                        x: 5
                        y: 1
                        text: qsTr("year")
                        textFormat: Text.PlainText
                        color: "#888888"
                        font.pixelSize: 10
                    }
                }
            }
            onValueChanged: {
                if (root.enable_update && root.chkDate()) {
                    root.updateYear(value)
                    root.selectedDateChanged()
                }
            }
        }

        ButtonSet02_archive {
            id: calendarButton
            objectName: "calendarButton"
            width: root.myHeight
            height: root.myHeight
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

    // The calendar is made when first opened: most date fields are typed into or left alone.
    Popup {
        id: popup
        objectName: "calendarPopup"
        padding: 10
        x: row.x + calendarButton.x + calendarButton.width - width
        y: row.y + calendarButton.y + calendarButton.height
        onAboutToShow: {
            calendarLoader.active = true
            calendarLoader.item.selectedDate = root.dateVal
        }

        Loader {
            id: calendarLoader
            active: false
            sourceComponent: C1.Calendar {
                objectName: "calendar"
                minimumDate: root.minAllowedDate
                maximumDate: root.maxAllowedDate
                onDoubleClicked: {
                    console.debug("date from calendar popup")
                    root.dateVal = date
                    root.refreshDateShown()
                    popup.close()
                }
            }
        }
    }
}
