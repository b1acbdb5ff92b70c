.pragma library

// Decisions of the media players: zoom steps and the view transform, the play window of a clip,
// the time line's seek position, the frame rate of a live source and the remembered crop.

// The zoom steps of the buttons and clicks: half steps up to 3x, whole steps above.
function zoomInStep(z) {
    return z < 3 ? 0.5 : 1
}

function zoomOutStep(z) {
    return z <= 3 ? -0.5 : -1
}

function clampZoom(z, maxZoom) {
    return Math.max(1, Math.min(maxZoom, z))
}

// Below this zoom the view snaps back to the whole media, centred.
var snapZoom = 1.05

// The fit factor s: media pixels to container pixels at zoom 1.
function fitScale(containerWidth, containerHeight, mediaWidth, mediaHeight) {
    if (!(mediaWidth > 0 && mediaHeight > 0))
        return 1
    return Math.min(containerWidth / mediaWidth, containerHeight / mediaHeight)
}

// Translation that shows the media point (cx, cy) at the centre of the container at the total
// factor k = s x z (applied after the zoom and the scale, origin top-left).
function translation(containerWidth, containerHeight, mediaWidth, mediaHeight, cx, cy, k) {
    return Qt.point((containerWidth - mediaWidth * k) / 2 - (cx - mediaWidth / 2) * k,
                    (containerHeight - mediaHeight * k) / 2 - (cy - mediaHeight / 2) * k)
}

// A frame rate that can divide: an unknown rate (0, undefined, NaN) gives none.
function knownFps(fps) {
    return (typeof fps === "number" && isFinite(fps) && fps > 0) ? fps : 0
}

function clipEnabled(startAt, maxDuration) {
    return startAt >= 0 && maxDuration > 0
}

// Last time of the play window: 1.2 frame periods before the end of the file, so that the window
// keeper lands on the last whole frame. Without a known frame rate there is no margin: a rate of 0
// would put the end at minus infinity and the window keeper would seek for ever.
function endAt(startAt, maxDuration, durationSeconds, fps) {
    var rate = knownFps(fps)
    var end = durationSeconds - (rate > 0 ? 1.2 / rate : 0)
    return clipEnabled(startAt, maxDuration) ? Math.min(startAt + maxDuration, end) : end
}

// Length of the play window shown beside the time line; never negative (before the file loads).
function actualDuration(startAt, maxDuration, durationSeconds, fps) {
    var rate = knownFps(fps)
    var d = clipEnabled(startAt, maxDuration) ? endAt(startAt, maxDuration, durationSeconds, fps) - startAt
                                              : durationSeconds - (rate > 0 ? 1 / rate : 0)
    return Math.max(0, d)
}

// Where a step backward seeks (seconds): half a frame before the previous frame; undefined
// without a known frame rate.
function stepBackwardTime(realPosition, fps) {
    var rate = knownFps(fps)
    return rate > 0 ? realPosition - 1.5 / rate : undefined
}

// The time line: grip value in [0, 1] and the time a release at x seeks to.
function gripValue(realPosition, startAt, actualDuration, durationSeconds) {
    if (!(durationSeconds > 0) || !(actualDuration > 0))
        return 0
    return Math.max(0, Math.min(1, (realPosition - startAt) / actualDuration))
}

function seekTime(x, width, startAt, actualDuration) {
    var f = width > 0 ? Math.max(0, Math.min(1, x / width)) : 0
    return startAt + f * actualDuration
}

// x of each marker: the markers are durations, each line at the end of its own.
function markerPositions(markers, width, durationSeconds) {
    var xs = []
    if (!markers || !(durationSeconds > 0))
        return xs
    var sum = 0
    for (var i = 0; i < markers.length; ++i) {
        sum += Number(markers[i])
        xs.push(sum * width / durationSeconds)
    }
    return xs
}

// The frame rate of a live source: the stream's own rate, else the controller's, else one implied
// by a standard-definition size. Returns { fps, source } or null while nothing is known.
function guessFps(metaFrameRate, controllerFrameRate, resolution) {
    if (typeof metaFrameRate === "number" && isFinite(metaFrameRate) && metaFrameRate > 0)
        return { fps: metaFrameRate, source: "framerate" }
    if (typeof controllerFrameRate === "number" && controllerFrameRate !== -1 && controllerFrameRate > 0)
        return { fps: controllerFrameRate, source: "grabController" }
    if (resolution && resolution.width > 0 && resolution.height > 0) {
        if (resolution.width === 720 && resolution.height === 576)
            return { fps: 25, source: "resolution" }
        if (resolution.width === 720 && (resolution.height === 480 || resolution.height === 486))
            return { fps: 29.97, source: "resolution" }
        return { fps: 30, source: "fallback" }
    }
    return null
}

// The remembered crop (keys image_w, image_h, crop_x, crop_y, crop_w, crop_h) as a rectangle when
// it was made on media of this size, else null.
function rememberedCrop(infos, mediaWidth, mediaHeight) {
    if (!infos || infos.image_w === undefined || infos.image_h === undefined)
        return null
    if (Number(infos.image_w) !== mediaWidth || Number(infos.image_h) !== mediaHeight)
        return null
    return Qt.rect(Number(infos.crop_x), Number(infos.crop_y), Number(infos.crop_w), Number(infos.crop_h))
}

// The recording lamp's opacity `seconds` into a recording: a blink a second, up in 200 ms, held
// 400 ms, down in 400 ms. Driven by the recording's own time, the lamp changes with the frames
// shown and never asks for a window update of its own.
function lampOpacity(seconds) {
    if (typeof seconds !== "number" || !isFinite(seconds))
        return 1
    var ms = ((seconds * 1000) % 1000 + 1000) % 1000
    if (ms < 200)
        return ms / 200
    if (ms < 600)
        return 1
    return 1 - (ms - 600) / 400
}
