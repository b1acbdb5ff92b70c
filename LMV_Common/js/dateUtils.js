.pragma library

// Date texts of the document lists, in the application locale.

function formatDateTime(dateTime, timeLocale) {
    if (!dateTime)
        return ""
    var locale = Qt.locale()
    return dateTime.toLocaleDateString(locale) + " " + dateTime.toLocaleTimeString(locale, timeLocale)
}

function isValidDate(d) {
    return Object.prototype.toString.call(d) === "[object Date]" && !isNaN(d.getTime())
}
