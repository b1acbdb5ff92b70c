.pragma library

// Drawing on a carotid screen with the real mouse, as a user aims at the picture: points of the
// video found where the picture lies on screen before a tool is armed, and drags between them.

// The picture's rectangle in `item`'s coordinates: where the video's corners lie on screen.
function pictureRect(screen, item) {
    var area = screen.mediaPanel.aWorkAreaVP
    var tl = area.mapToItem(item, 0, 0)
    var br = area.mapToItem(item, area.width, area.height)
    return Qt.rect(tl.x, tl.y, br.x - tl.x, br.y - tl.y)
}

// Where the video point `p` lies in `item`, through the picture's rectangle `rect`.
function videoPoint(screen, rect, p) {
    var res = screen.mediaPanel.aWorkAreaVP.resolution
    return Qt.point(rect.x + p.x * rect.width / res.width, rect.y + p.y * rect.height / res.height)
}

function drag(testCase, item, from, to) {
    testCase.mousePress(item, from.x, from.y, Qt.LeftButton)
    testCase.mouseMove(item, (from.x + to.x) / 2, (from.y + to.y) / 2, 10, Qt.LeftButton)
    testCase.mouseMove(item, to.x, to.y, 10, Qt.LeftButton)
    testCase.mouseRelease(item, to.x, to.y, Qt.LeftButton)
}

// Differences between two rectangles, "" when they match within `tolerance` pixels.
function rectDifference(a, b, tolerance) {
    var keys = ["x", "y", "width", "height"]
    var out = []
    for (var i = 0; i < keys.length; ++i)
        if (Math.abs(a[keys[i]] - b[keys[i]]) > tolerance)
            out.push(keys[i] + " " + a[keys[i]].toFixed(2) + " -> " + b[keys[i]].toFixed(2))
    return out.join(", ")
}
