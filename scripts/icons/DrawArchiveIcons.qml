import QtQuick 2.15

// Draws the archive screens' pictures (see draw_archive_icons.sh), like DrawIcons.qml: every icon
// is a painter function on a 96 x 96 canvas; "icon_video" and "icon_image" carry colour, the rest
// are masks for the icon buttons.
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
        "home": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(48, 8); ctx.lineTo(90, 46); ctx.lineTo(78, 46); ctx.lineTo(78, 88); ctx.lineTo(58, 88)
            ctx.lineTo(58, 62); ctx.lineTo(38, 62); ctx.lineTo(38, 88); ctx.lineTo(18, 88); ctx.lineTo(18, 46)
            ctx.lineTo(6, 46); ctx.closePath()
            ctx.fill()
        },
        "filter_down": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(8, 10); ctx.lineTo(88, 10); ctx.lineTo(56, 48); ctx.lineTo(56, 80); ctx.lineTo(40, 88)
            ctx.lineTo(40, 48); ctx.closePath()
            ctx.fill()
        },
        "filter_up": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(8, 10); ctx.lineTo(88, 10); ctx.lineTo(56, 48); ctx.lineTo(56, 80); ctx.lineTo(40, 88)
            ctx.lineTo(40, 48); ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            strokeLine(ctx, [30, 22, 48, 36, 66, 22], 7)
            ctx.globalCompositeOperation = "source-over"
        },
        "protocol": function(ctx) {
            ctx.lineWidth = 7
            ctx.strokeStyle = ink
            ctx.strokeRect(18, 14, 60, 74)
            ctx.fillStyle = ink
            ctx.fillRect(34, 6, 28, 14)
            for (var i = 0; i < 3; ++i)
                strokeLine(ctx, [30, 40 + i * 14, 66, 40 + i * 14], 6)
        },
        "operator": function(ctx) {
            circle(ctx, 48, 30, 20, true)
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.arc(48, 94, 40, Math.PI, 2 * Math.PI)
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            strokeLine(ctx, [48, 56, 48, 88], 6)
            ctx.globalCompositeOperation = "source-over"
        },
        "patient": function(ctx) {
            circle(ctx, 48, 30, 20, true)
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.arc(48, 94, 40, Math.PI, 2 * Math.PI)
            ctx.fill()
        },
        "institute": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(48, 6); ctx.lineTo(90, 30); ctx.lineTo(6, 30); ctx.closePath()
            ctx.fill()
            for (var i = 0; i < 4; ++i)
                ctx.fillRect(14 + i * 20, 36, 10, 40)
            ctx.fillRect(6, 80, 84, 10)
        },
        "cursor": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(24, 6); ctx.lineTo(24, 78); ctx.lineTo(42, 62); ctx.lineTo(56, 90); ctx.lineTo(68, 84)
            ctx.lineTo(54, 58); ctx.lineTo(78, 56); ctx.closePath()
            ctx.fill()
        },
        "edit2-x": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.strokeRect(10, 18, 62, 66)
            ctx.fillStyle = ink
            ctx.fillRect(10, 18, 62, 14)
            strokeLine(ctx, [58, 50, 88, 80], 10)
            strokeLine(ctx, [88, 50, 58, 80], 10)
        },
        "sort-up": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(48, 18); ctx.lineTo(86, 74); ctx.lineTo(10, 74); ctx.closePath()
            ctx.fill()
        },
        "sort-down": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(10, 22); ctx.lineTo(86, 22); ctx.lineTo(48, 78); ctx.closePath()
            ctx.fill()
        },
        "export-single": function(ctx) {
            ctx.lineWidth = 7
            ctx.strokeStyle = ink
            ctx.strokeRect(10, 30, 52, 58)
            strokeLine(ctx, [40, 58, 84, 14], 9)
            strokeLine(ctx, [58, 12, 86, 12, 86, 40], 9)
        },
        "export-multi": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.strokeRect(6, 40, 44, 48)
            ctx.strokeRect(18, 28, 44, 48)
            strokeLine(ctx, [46, 52, 86, 12], 9)
            strokeLine(ctx, [60, 10, 88, 10, 88, 38], 9)
        },
        "export-document": function(ctx) {
            ctx.fillStyle = ink
            ctx.beginPath()
            ctx.moveTo(12, 6); ctx.lineTo(52, 6); ctx.lineTo(70, 24); ctx.lineTo(70, 90); ctx.lineTo(12, 90)
            ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            strokeLine(ctx, [24, 40, 56, 40], 6)
            strokeLine(ctx, [24, 56, 56, 56], 6)
            ctx.globalCompositeOperation = "source-over"
            strokeLine(ctx, [58, 72, 88, 72], 8)
            strokeLine(ctx, [78, 62, 88, 72, 78, 82], 8)
        },
        "trash": function(ctx) {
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
        "report": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.strokeRect(14, 8, 68, 82)
            ctx.fillStyle = ink
            ctx.fillRect(26, 60, 10, 20)
            ctx.fillRect(43, 40, 10, 40)
            ctx.fillRect(60, 50, 10, 30)
            strokeLine(ctx, [26, 24, 70, 24], 6)
        },
        "previous": function(ctx) { strokeLine(ctx, [62, 12, 28, 48, 62, 84], 14) },
        "next": function(ctx) { strokeLine(ctx, [34, 12, 68, 48, 34, 84], 14) },
        "duplicate": function(ctx) {
            ctx.lineWidth = 7
            ctx.strokeStyle = ink
            ctx.strokeRect(8, 8, 52, 60)
            ctx.fillStyle = ink
            ctx.fillRect(34, 30, 54, 60)
        },
        "study": function(ctx) {
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.strokeRect(8, 20, 80, 66)
            ctx.fillStyle = ink
            ctx.fillRect(8, 12, 34, 12)
            ctx.fillRect(20, 36, 56, 8)
            ctx.fillRect(20, 52, 56, 8)
            ctx.fillRect(20, 68, 36, 8)
        },
        "icon_video": function(ctx) {
            ctx.fillStyle = "#3c6fb0"
            ctx.beginPath()
            ctx.roundedRect(4, 16, 88, 64, 10, 10)
            ctx.fill()
            ctx.fillStyle = "white"
            ctx.beginPath()
            ctx.moveTo(38, 32); ctx.lineTo(66, 48); ctx.lineTo(38, 64); ctx.closePath()
            ctx.fill()
        },
        "icon_image": function(ctx) {
            ctx.fillStyle = "#3c8f5a"
            ctx.beginPath()
            ctx.roundedRect(4, 16, 88, 64, 10, 10)
            ctx.fill()
            ctx.fillStyle = "white"
            ctx.beginPath()
            ctx.moveTo(14, 70); ctx.lineTo(40, 38); ctx.lineTo(58, 58); ctx.lineTo(68, 48); ctx.lineTo(84, 70)
            ctx.closePath()
            ctx.fill()
            ctx.beginPath()
            ctx.arc(70, 30, 7, 0, 2 * Math.PI)
            ctx.fill()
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
