.pragma library

// Checks that QML tests run over whole screens: readable contrast (WCAG 2 AA) and texts from users
// or files shown as plain text.

function channel(c) {
    return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
}

// Relative luminance of an opaque colour (a QML color: r, g, b in 0..1).
function luminance(color) {
    return 0.2126 * channel(color.r) + 0.7152 * channel(color.g) + 0.0722 * channel(color.b)
}

// The text colour laid over the background by its alpha.
function blended(fg, bg) {
    var a = fg.a
    return { "r": fg.r * a + bg.r * (1 - a), "g": fg.g * a + bg.g * (1 - a), "b": fg.b * a + bg.b * (1 - a) }
}

// Colours as QML colors, names or "#rrggbb" / "#aarrggbb" texts.
function contrastRatio(foreground, background) {
    var fg = Qt.lighter(foreground, 1.0)
    var bg = Qt.lighter(background, 1.0)
    var l1 = luminance(blended(fg, bg))
    var l2 = luminance(bg)
    return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
}

// Every visible text item below `root` (Text, Label, TextField, text edits, and the contentItem of
// controls) whose text holds `marker` and is not shown as plain text: a list of descriptions.
// Pop-ups declared below `root` (tool tips, dialogs) are not among its children: their content is
// checked too, shown or not, since it shows the same text once they open.
function markupShown(root, marker) {
    var found = []
    var seen = []
    function visit(item, inPopup) {
        if (!item || seen.indexOf(item) >= 0)
            return
        seen.push(item)
        if (item.text !== undefined && item.textFormat !== undefined && String(item.text).indexOf(marker) >= 0) {
            // Text.PlainText is 0; editors (TextField, TextInput) never interpret markup.
            var editor = item.textFormat === undefined || item.echoMode !== undefined
            if (!editor && item.textFormat !== 0 && (item.visible || inPopup))
                found.push((item.objectName || String(item)) + " shows \"" + item.text + "\" with format " + item.textFormat)
        }
        var children = item.children || []
        for (var i = 0; i < children.length; ++i)
            visit(children[i], inPopup)
        if (item.contentItem && item.contentItem !== item)
            visit(item.contentItem, inPopup)
        var data = item.data || []
        for (var j = 0; j < data.length; ++j) {
            if (data[j] && data[j].opened !== undefined && data[j].contentItem)
                visit(data[j].contentItem, true)
        }
    }
    visit(root, false)
    return found
}
