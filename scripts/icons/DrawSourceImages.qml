import QtQuick 2.15

// Draws the pictures of the study-creation wizard's sources (video file, DICOM file, still image and
// the three known capture devices) into PNG files (see draw_source_images.sh), 96 x 96, in colour.
Item {
    id: root
    width: 96
    height: 96

    readonly property string outDir: shotArgument

    function card(ctx, top, bottom) {
        var g = ctx.createLinearGradient(0, 0, 0, 96)
        g.addColorStop(0, top)
        g.addColorStop(1, bottom)
        ctx.fillStyle = g
        ctx.beginPath()
        ctx.roundedRect(6, 6, 84, 84, 12, 12)
        ctx.fill()
    }
    function label(ctx, text, size, y) {
        ctx.fillStyle = "white"
        ctx.font = "bold " + size + "px 'Liberation Sans'"
        ctx.textAlign = "center"
        ctx.fillText(text, 48, y)
    }
    // A film strip with its holes.
    function film(ctx) {
        ctx.fillStyle = "white"
        ctx.fillRect(20, 22, 56, 34)
        ctx.fillStyle = "#22486f"
        for (var x = 24; x < 72; x += 10) {
            ctx.fillRect(x, 24, 5, 4)
            ctx.fillRect(x, 50, 5, 4)
        }
        ctx.beginPath()
        ctx.moveTo(42, 31)
        ctx.lineTo(42, 47)
        ctx.lineTo(56, 39)
        ctx.closePath()
        ctx.fill()
    }
    // A capture box with a cable.
    function device(ctx, text) {
        card(ctx, "#5b6770", "#2b3136")
        ctx.fillStyle = "white"
        ctx.fillRect(18, 28, 60, 26)
        ctx.fillStyle = "#2b3136"
        ctx.fillRect(24, 36, 10, 10)
        ctx.fillRect(62, 38, 10, 6)
        label(ctx, text, 15, 76)
    }

    property var painters: ({
        "videoFile": function(ctx) { card(ctx, "#2fa0f7", "#22486f"); film(ctx); label(ctx, "VIDEO", 16, 78) },
        "dicomFile": function(ctx) {
            card(ctx, "#3bb18a", "#1d5c47")
            ctx.fillStyle = "white"
            ctx.beginPath()
            ctx.arc(48, 38, 16, 0, 2 * Math.PI)
            ctx.fill()
            ctx.fillStyle = "#1d5c47"
            ctx.fillRect(40, 36, 16, 4)
            label(ctx, "DICOM", 16, 78)
        },
        "image_file": function(ctx) {
            card(ctx, "#f0a030", "#8a5410")
            ctx.fillStyle = "white"
            ctx.fillRect(20, 20, 56, 38)
            ctx.fillStyle = "#8a5410"
            ctx.beginPath()
            ctx.moveTo(24, 54); ctx.lineTo(40, 34); ctx.lineTo(52, 48); ctx.lineTo(60, 40); ctx.lineTo(72, 54)
            ctx.closePath()
            ctx.fill()
            label(ctx, "IMAGE", 16, 78)
        },
        "avio": function(ctx) { device(ctx, "AV.io") },
        "dvi2usb": function(ctx) { device(ctx, "DVI2USB") },
        "advc55": function(ctx) { device(ctx, "ADVC-55") }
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
