.pragma library

// The main window may close only while no modal dialog of the library is shown. The dialogs count
// themselves here, so that closing one of two stacked dialogs keeps the window from closing.

var shownDialogs = 0

function dialogShown(window) {
    shownDialogs += 1
    if (window)
        window.enableClose = false
}

function dialogHidden(window) {
    if (shownDialogs > 0)
        shownDialogs -= 1
    if (window && shownDialogs === 0)
        window.enableClose = true
}
