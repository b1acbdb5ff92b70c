import QtQuick 2.15

// Draws the icon set of the QML library into PNG files (see draw_icons.sh). Every icon is a painter
// function below on a 96 x 96 canvas. The buttons use icons as masks (only their shape counts); the
// few drawn as they are (ticks of the check box, the combo-box arrow, the product icon) carry colour.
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

    property var painters: ({
        "settings-64": function(ctx) {
            ctx.save()
            ctx.translate(48, 48)
            ctx.fillStyle = ink
            for (var i = 0; i < 8; ++i) {
                ctx.rotate(Math.PI / 4)
                ctx.fillRect(-7, -42, 14, 18)
            }
            ctx.restore()
            circle(ctx, 48, 48, 27, true)
            ctx.globalCompositeOperation = "destination-out"
            circle(ctx, 48, 48, 11, true)
            ctx.globalCompositeOperation = "source-over"
        },
        "info": function(ctx) {
            circle(ctx, 48, 48, 40, false, 7)
            ctx.fillStyle = ink
            ctx.fillRect(42, 40, 12, 32)
            circle(ctx, 48, 28, 7, true)
        },
        "question": function(ctx) {
            circle(ctx, 48, 48, 40, false, 7)
            glyph(ctx, "?", 56, 68)
        },
        "warning": function(ctx) {
            ctx.lineWidth = 7
            ctx.lineJoin = "round"
            ctx.strokeStyle = ink
            ctx.beginPath()
            ctx.moveTo(48, 8); ctx.lineTo(90, 84); ctx.lineTo(6, 84); ctx.closePath()
            ctx.stroke()
            ctx.fillStyle = ink
            ctx.fillRect(43, 32, 10, 28)
            circle(ctx, 48, 71, 6, true)
        },
        "cancel": function(ctx) {
            strokeLine(ctx, [18, 18, 78, 78], 14)
            strokeLine(ctx, [78, 18, 18, 78], 14)
        },
        "ok": function(ctx) { strokeLine(ctx, [14, 50, 38, 74, 84, 22], 14) },
        "ok-W": function(ctx) { strokeLine(ctx, [14, 50, 38, 74, 84, 22], 14, "white") },
        "new": function(ctx) {
            strokeLine(ctx, [48, 12, 48, 84], 14)
            strokeLine(ctx, [12, 48, 84, 48], 14)
        },
        "MD-Up": function(ctx) { strokeLine(ctx, [14, 66, 48, 30, 82, 66], 13) },
        "MD-Down": function(ctx) { strokeLine(ctx, [14, 30, 48, 66, 82, 30], 13) },
        "combo": function(ctx) { strokeLine(ctx, [24, 38, 48, 62, 72, 38], 10, "white") },
        "discard": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(14, 18, 68, 9)
            ctx.fillRect(38, 9, 20, 9)
            ctx.beginPath()
            ctx.moveTo(20, 32); ctx.lineTo(76, 32); ctx.lineTo(70, 88); ctx.lineTo(26, 88); ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.fillRect(35, 40, 6, 40)
            ctx.fillRect(55, 40, 6, 40)
            ctx.globalCompositeOperation = "source-over"
        },
        "zoom": function(ctx) {
            circle(ctx, 40, 40, 26, false, 9)
            strokeLine(ctx, [60, 60, 84, 84], 13)
        },
        "MD-ZoomIn": function(ctx) {
            circle(ctx, 40, 40, 28, false, 8)
            strokeLine(ctx, [61, 61, 84, 84], 12)
            strokeLine(ctx, [40, 26, 40, 54], 8)
            strokeLine(ctx, [26, 40, 54, 40], 8)
        },
        "MD-ZoomOut": function(ctx) {
            circle(ctx, 40, 40, 28, false, 8)
            strokeLine(ctx, [61, 61, 84, 84], 12)
            strokeLine(ctx, [26, 40, 54, 40], 8)
        },
        "close": function(ctx) {
            strokeLine(ctx, [24, 24, 72, 72], 12)
            strokeLine(ctx, [72, 24, 24, 72], 12)
        },
        "calendar": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(10, 16, 76, 20)
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.strokeRect(13, 19, 70, 66)
            ctx.fillRect(24, 6, 8, 18)
            ctx.fillRect(64, 6, 8, 18)
            for (var r = 0; r < 3; ++r)
                for (var c = 0; c < 4; ++c)
                    ctx.fillRect(22 + c * 15, 44 + r * 13, 9, 8)
        },
        "tag": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(10, 14); ctx.lineTo(48, 10); ctx.lineTo(88, 50); ctx.lineTo(50, 88); ctx.lineTo(10, 48)
            ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            circle(ctx, 30, 30, 8, true)
            ctx.globalCompositeOperation = "source-over"
        },
        "document": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(16, 6); ctx.lineTo(60, 6); ctx.lineTo(80, 26); ctx.lineTo(80, 90); ctx.lineTo(16, 90)
            ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.fillRect(28, 40, 40, 6)
            ctx.fillRect(28, 54, 40, 6)
            ctx.fillRect(28, 68, 28, 6)
            ctx.beginPath()
            ctx.moveTo(58, 6); ctx.lineTo(80, 28); ctx.lineTo(58, 28); ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "source-over"
        },
        "note": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.strokeRect(14, 14, 60, 74)
            ctx.fillStyle = ink
            for (var i = 0; i < 4; ++i)
                ctx.fillRect(24, 30 + i * 14, 40, 5)
            strokeLine(ctx, [58, 70, 86, 22], 10)
        },
        "preset": function(ctx) {
            ctx.fillStyle = ink
            var knobs = [62, 30, 52]
            for (var i = 0; i < 3; ++i) {
                var x = 22 + i * 26
                ctx.fillRect(x - 3, 10, 6, 76)
                ctx.fillRect(x - 11, knobs[i] - 7, 22, 14)
            }
        },
        "save": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(10, 10); ctx.lineTo(72, 10); ctx.lineTo(86, 24); ctx.lineTo(86, 86); ctx.lineTo(10, 86)
            ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.fillRect(24, 10, 40, 24)
            ctx.fillRect(22, 50, 52, 36)
            ctx.globalCompositeOperation = "source-over"
            ctx.fillRect(50, 14, 9, 16)
            ctx.fillRect(30, 58, 36, 5)
            ctx.fillRect(30, 70, 36, 5)
        },
        "enlarge": function(ctx) {
            // Four arrows from the centre out to the corners.
            var d = [[-1, -1], [1, -1], [1, 1], [-1, 1]]
            for (var i = 0; i < 4; ++i) {
                var cx = 48 + d[i][0] * 38, cy = 48 + d[i][1] * 38
                strokeLine(ctx, [48 + d[i][0] * 12, 48 + d[i][1] * 12, cx, cy], 8)
                strokeLine(ctx, [cx - d[i][0] * 20, cy, cx, cy, cx, cy - d[i][1] * 20], 8)
            }
        },
        "reduce": function(ctx) {
            // Four arrows from the corners in to the centre.
            var d = [[-1, -1], [1, -1], [1, 1], [-1, 1]]
            for (var i = 0; i < 4; ++i) {
                var cx = 48 + d[i][0] * 12, cy = 48 + d[i][1] * 12
                strokeLine(ctx, [48 + d[i][0] * 40, 48 + d[i][1] * 40, cx, cy], 8)
                strokeLine(ctx, [cx + d[i][0] * 20, cy, cx, cy, cx, cy + d[i][1] * 20], 8)
            }
        },
        "eye": function(ctx) {
            ctx.lineWidth = 7
            ctx.strokeStyle = ink
            ctx.beginPath()
            ctx.moveTo(6, 48)
            ctx.quadraticCurveTo(48, 2, 90, 48)
            ctx.quadraticCurveTo(48, 94, 6, 48)
            ctx.closePath()
            ctx.stroke()
            circle(ctx, 48, 48, 15, true)
        },
        "player-stop": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(20, 20, 56, 56)
        },
        "player-play": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(26, 14); ctx.lineTo(82, 48); ctx.lineTo(26, 82)
            ctx.closePath()
            ctx.fill()
        },
        "player-pause": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(22, 16, 18, 64)
            ctx.fillRect(56, 16, 18, 64)
        },
        "player-prevframe": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(16, 18, 12, 60)
            ctx.beginPath()
            ctx.moveTo(80, 18); ctx.lineTo(34, 48); ctx.lineTo(80, 78)
            ctx.closePath()
            ctx.fill()
        },
        "player-nextframe": function(ctx) {
            ctx.fillStyle = ink
            ctx.fillRect(68, 18, 12, 60)
            ctx.beginPath()
            ctx.moveTo(16, 18); ctx.lineTo(62, 48); ctx.lineTo(16, 78)
            ctx.closePath()
            ctx.fill()
        },
        "player-rec": function(ctx) {
            circle(ctx, 48, 48, 30, true)
        },
        "lmv-icon": function(ctx) {
            var g = ctx.createLinearGradient(0, 0, 0, 96)
            g.addColorStop(0, "#2fa0f7")
            g.addColorStop(1, "#22486f")
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.roundedRect(4, 4, 88, 88, 18, 18)
            ctx.fill()
            // a vessel with its pulse
            strokeLine(ctx, [14, 54, 32, 54, 40, 30, 50, 74, 58, 44, 64, 54, 82, 54], 7, "white")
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
