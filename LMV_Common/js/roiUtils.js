.pragma library

// Rectangles, points and sizes of the ROI tools and their texts: "(x,y)", "WxH" and "WxH-(x,y)".

// "{0} and {1}".format(a, b): each "{i}" becomes the i-th argument.
String.prototype.format = function() {
    var text = this
    for (var i = arguments.length - 1; i >= 0; --i)
        text = text.replace(new RegExp("\\{" + i + "\\}", "gm"), arguments[i])
    return text
}

function createRoi(pos, size) {
    return Qt.rect(pos.x, pos.y, size.width, size.height)
}

function roiFromDrag(begin, end) {
    var x = Math.min(begin.x, end.x)
    var y = Math.min(begin.y, end.y)
    return Qt.rect(x, y, Math.max(begin.x, end.x) - x, Math.max(begin.y, end.y) - y)
}

function roiToPos(roi) {
    return Qt.point(roi.x, roi.y)
}

function roiToSize(roi) {
    return Qt.size(roi.width, roi.height)
}

function posToText(pos) {
    return "({0},{1})".format(pos.x.toFixed(0), pos.y.toFixed(0))
}

function sizeToText(size) {
    return "{0}x{1}".format(size.width.toFixed(0), size.height.toFixed(0))
}

function roiToText(roi) {
    return "{2}x{3}-({0},{1})".format(roi.x.toFixed(0), roi.y.toFixed(0),
                                      roi.width.toFixed(0), roi.height.toFixed(0))
}

function roiToPosText(roi) {
    return posToText(roiToPos(roi))
}

function roiToSizeText(roi) {
    return sizeToText(roiToSize(roi))
}

// Callers hand over {x, y} pairs; a size (width, height) is read the same way, so that
// sizeToTextUnit(roiToSize(r), ...) gives numbers rather than "NaNxNaN".
function sizeToTextUnit(size, resolution) {
    if (resolution === 0)
        return "0x0"
    var w = size.x !== undefined ? size.x : size.width
    var h = size.y !== undefined ? size.y : size.height
    return "{0}x{1}".format(Number((w / resolution).toPrecision(3)),
                            Number((h / resolution).toPrecision(3)))
}

function pieces(text) {
    return text.split(/[-(x),]+/, 4)
}

function textToPos(text) {
    if (!/^\([0-9]+,[0-9]+\)$/.test(text))
        return Qt.point(0, 0)
    var p = pieces(text)
    return Qt.point(parseInt(p[1], 10), parseInt(p[2], 10))
}

function textToRoi(text) {
    if (!/^[0-9]+x[0-9]+-\([0-9]+,[0-9]+\)$/.test(text))
        return Qt.rect(0, 0, 0, 0)
    var p = pieces(text)
    return Qt.rect(parseInt(p[2], 10), parseInt(p[3], 10), parseInt(p[0], 10), parseInt(p[1], 10))
}

function textToSize(text) {
    if (!/^[0-9]+x[0-9]+$/.test(text))
        return Qt.size(0, 0)
    var p = pieces(text)
    return Qt.size(parseInt(p[0], 10), parseInt(p[1], 10))
}

function textUnitToSize(text, resolution) {
    if (!/^\d*(\.\d+)?x\d*(\.\d+)?$/.test(text) || resolution === 0)
        return Qt.size(0, 0)
    var p = text.split("x", 2)
    return Qt.size(Math.round(resolution * Number(p[0])), Math.round(resolution * Number(p[1])))
}
