.pragma library

// Time texts of the players and graphs: "mm:ss", or "h:mm:ss" once there are hours
// (hours on two digits), optionally followed by ".zzz".

function pad(value, digits) {
    var text = String(value)
    while (text.length < digits)
        text = "0" + text
    return text
}

function format(ms, withMilliseconds) {
    // Whole milliseconds: 1.001 s is 1001 ms, not 1000.9999.
    var d = new Date(Math.round(ms))
    var text = pad(d.getUTCMinutes(), 2) + ":" + pad(d.getUTCSeconds(), 2)
    if (d.getUTCHours() !== 0)
        text = pad(d.getUTCHours(), 2) + ":" + text
    if (withMilliseconds)
        text += "." + pad(d.getUTCMilliseconds(), 3)
    return text
}

function millisecondsToTimeString(ms) {
    return format(ms, false)
}

function millisecondsToTimeLongString(ms) {
    return format(ms, true)
}

function secondsToTimeString(s) {
    return format(s * 1000, false)
}

function secondsToTimeLongString(s) {
    return format(s * 1000, true)
}

// Remaining time of the progress dialogs: "h:mm:ss" once there are hours, else "mm:ss".
function estimationToTimeString(ms) {
    var s = Math.floor(ms / 1000)
    var h = Math.floor(s / 3600)
    s -= 3600 * h
    var m = Math.floor(s / 60)
    s -= 60 * m
    var text = pad(m, 2) + ":" + pad(s, 2)
    return h > 0 ? h + ":" + text : text
}
