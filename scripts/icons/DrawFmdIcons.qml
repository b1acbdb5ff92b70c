import QtQuick 2.15

// Draws the FMD setup panel's sound icons into PNG files (see draw_fmd_icons.sh), in the style of the
// library's icon set: 96 x 96, one ink, used as masks by the buttons.
Item {
    id: root
    width: 96
    height: 96

    readonly property string outDir: shotArgument
    readonly property color ink: "#404040"

    function strokeLine(ctx, pts, w) {
        ctx.lineWidth = w
        ctx.strokeStyle = ink
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        ctx.moveTo(pts[0], pts[1])
        for (var i = 2; i < pts.length; i += 2)
            ctx.lineTo(pts[i], pts[i + 1])
        ctx.stroke()
    }
    // The window of the edit icons.
    function frame(ctx) {
        ctx.lineWidth = 6
        ctx.strokeStyle = ink
        ctx.strokeRect(10, 18, 62, 66)
        ctx.fillStyle = ink
        ctx.fillRect(10, 18, 62, 14)
    }
    function speaker(ctx) {
        ctx.fillStyle = ink
        ctx.beginPath()
        ctx.moveTo(10, 36); ctx.lineTo(28, 36); ctx.lineTo(50, 16); ctx.lineTo(50, 80); ctx.lineTo(28, 60)
        ctx.lineTo(10, 60); ctx.closePath()
        ctx.fill()
    }

    property var painters: ({
        "soundOn": function(ctx) {
            speaker(ctx)
            ctx.lineWidth = 6
            ctx.strokeStyle = ink
            ctx.beginPath(); ctx.arc(50, 48, 18, -Math.PI / 4, Math.PI / 4); ctx.stroke()
            ctx.beginPath(); ctx.arc(50, 48, 32, -Math.PI / 4, Math.PI / 4); ctx.stroke()
        },
        "soundOff": function(ctx) {
            speaker(ctx)
            strokeLine(ctx, [62, 34, 88, 62], 8)
            strokeLine(ctx, [88, 34, 62, 62], 8)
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
