import QtQuick 2.15

// Draws the analysis screens' icons (see draw_analysis_icons.sh), like DrawIcons.qml: every icon is
// a painter function on a 96 x 96 canvas, a mask for the icon buttons.
Item {
    id: root
    width: 96
    height: 96

    readonly property string outDir: shotArgument
    readonly property color ink: "#404040"

    function strokeLine(ctx, pts, w, colour) {
        ctx.lineWidth = w
        ctx.strokeStyle = colour === undefined ? ink : colour
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        ctx.moveTo(pts[0], pts[1])
        for (var i = 2; i < pts.length; i += 2)
            ctx.lineTo(pts[i], pts[i + 1])
        ctx.stroke()
    }
    function circle(ctx, x, y, r, fill, w) {
        ctx.beginPath()
        ctx.arc(x, y, r, 0, 2 * Math.PI)
        if (fill) {
            ctx.fillStyle = ink
            ctx.fill()
        } else {
            ctx.lineWidth = w
            ctx.strokeStyle = ink
            ctx.stroke()
        }
    }
    function glyph(ctx, text, size, y, colour) {
        ctx.fillStyle = colour === undefined ? ink : colour
        ctx.font = "bold " + size + "px 'Liberation Sans'"
        ctx.textAlign = "center"
        ctx.textBaseline = "alphabetic"
        ctx.fillText(text, 48, y)
    }


    // A pencil lying from the lower left to the upper right, its tip at (tx, ty).
    function pencil(ctx, tx, ty) {
        ctx.save()
        ctx.translate(tx, ty)
        ctx.rotate(-Math.PI / 4)
        ctx.fillStyle = ink
        ctx.beginPath()
        ctx.moveTo(0, 0); ctx.lineTo(12, -7); ctx.lineTo(52, -7); ctx.lineTo(52, 7); ctx.lineTo(12, 7)
        ctx.closePath()
        ctx.fill()
        ctx.restore()
    }
    function star(ctx, cx, cy, r) {
        ctx.fillStyle = ink
        ctx.beginPath()
        for (var i = 0; i < 10; ++i) {
            var a = -Math.PI / 2 + i * Math.PI / 5
            var rr = i % 2 === 0 ? r : r * 0.45
            if (i === 0)
                ctx.moveTo(cx + rr * Math.cos(a), cy + rr * Math.sin(a))
            else
                ctx.lineTo(cx + rr * Math.cos(a), cy + rr * Math.sin(a))
        }
        ctx.closePath()
        ctx.fill()
    }

    property var painters: ({
        // Trace a calibration line: a vertical measure with end ticks and a pencil.
        "edit2-y": function(ctx) {
            strokeLine(ctx, [22, 10, 22, 86], 8)
            strokeLine(ctx, [10, 10, 34, 10], 8)
            strokeLine(ctx, [10, 86, 34, 86], 8)
            pencil(ctx, 44, 78)
        },
        // Draw a region: a dashed rectangle and a pencil.
        "edit2-roi": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.setLineDash([3, 2])
            ctx.strokeRect(8, 14, 60, 50)
            ctx.setLineDash([])
            pencil(ctx, 44, 78)
        },
        // The same with a star: the region can be placed automatically.
        "edit2-roi-star": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.setLineDash([3, 2])
            ctx.strokeRect(8, 14, 60, 50)
            ctx.setLineDash([])
            pencil(ctx, 44, 78)
            star(ctx, 74, 20, 18)
        },
        "archive": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(6, 12, 84, 20)
            ctx.fillRect(12, 36, 72, 50)
            ctx.globalCompositeOperation = "destination-out"
            ctx.fillRect(34, 46, 28, 9)
            ctx.globalCompositeOperation = "source-over"
        },
        // A new source: a film frame with a plus.
        "add_source": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(6, 18, 62, 60)
            ctx.globalCompositeOperation = "destination-out"
            for (var i = 0; i < 4; ++i) {
                ctx.fillRect(11, 24 + i * 14, 7, 7)
                ctx.fillRect(56, 24 + i * 14, 7, 7)
            }
            ctx.fillRect(24, 26, 26, 44)
            ctx.globalCompositeOperation = "source-over"
            strokeLine(ctx, [78, 50, 78, 90], 10)
            strokeLine(ctx, [58, 70, 94, 70], 10)
        },
        "go": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(22, 10); ctx.lineTo(84, 48); ctx.lineTo(22, 86); ctx.closePath()
            ctx.fill()
        },
        "stop": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(16, 16, 64, 64)
        },
        // Trace the vessel borders: two long curves with their knots and a pencil.
        "borders": function(ctx) {
            strokeLine(ctx, [6, 22, 26, 16, 50, 20, 74, 14], 7)
            strokeLine(ctx, [6, 58, 26, 52, 50, 56, 74, 50], 7)
            circle(ctx, 26, 16, 6, true)
            circle(ctx, 50, 56, 6, true)
            pencil(ctx, 56, 88)
        },
        // Trace a plaque: a filled bump on the lower border, under the upper one.
        "plaques": function(ctx) {
            strokeLine(ctx, [6, 18, 90, 18], 7)
            strokeLine(ctx, [6, 78, 90, 78], 7)
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(20, 78)
            ctx.bezierCurveTo(30, 36, 66, 36, 76, 78)
            ctx.closePath()
            ctx.fill()
        },
        // Freeze the live image: a snowflake.
        "freeze": function(ctx) {
            for (var k = 0; k < 3; ++k) {
                var a = k * Math.PI / 3
                var dx = 40 * Math.cos(a), dy = 40 * Math.sin(a)
                strokeLine(ctx, [48 - dx, 48 - dy, 48 + dx, 48 + dy], 8)
                for (var s = -1; s <= 1; s += 2) {
                    var ex = 48 + s * 0.6 * dx, ey = 48 + s * 0.6 * dy
                    var b = a + (s > 0 ? 0 : Math.PI)
                    strokeLine(ctx, [ex, ey, ex + 14 * Math.cos(b + 0.8), ey + 14 * Math.sin(b + 0.8)], 6)
                    strokeLine(ctx, [ex, ey, ex + 14 * Math.cos(b - 0.8), ey + 14 * Math.sin(b - 0.8)], 6)
                }
            }
        },
        // Clear the recorded data: a broom's sweep over a baseline.
        "clear": function(ctx) {
            circle(ctx, 48, 48, 38, false, 8)
            strokeLine(ctx, [24, 72, 72, 24], 10)
        }
    })

    property var names: Object.keys(painters)
    property int index: -1

    Canvas {
        id: canvas
        anchors.fill: parent
        renderStrategy: Canvas.Immediate
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            root.painters[root.names[root.index]](ctx)
        }
        onPainted: {
            var name = root.names[root.index]
            canvas.grabToImage(function(result) {
                result.saveToFile(root.outDir + "/" + name + ".png")
                root.next()
            })
        }
    }

    function next() {
        index += 1
        if (index >= names.length) {
            Qt.quit()
            return
        }
        canvas.requestPaint()
    }

    Component.onCompleted: next()
}
