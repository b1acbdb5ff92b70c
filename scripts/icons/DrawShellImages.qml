import QtQuick 2.15

// Draws the program's own pictures (splash screens, logos, dashboard buttons, product-label
// symbols) into PNG files (see draw_shell_images.sh). Each entry: size, destination folder and a
// painter function on a canvas of that size. Button pictures are masks: only their shape counts.
Item {
    id: root
    width: 800
    height: 450

    readonly property string repo: shotArgument
    readonly property color ink: "#404040"
    readonly property color red: "#cc0000"
    readonly property color blue: "#0d71b4"

    function line(ctx, pts, w, colour) {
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
    function text(ctx, t, size, x, y, colour, align, weight) {
        ctx.fillStyle = colour === undefined ? ink : colour
        ctx.font = (weight === undefined ? "bold " : weight + " ") + size + "px 'Liberation Sans'"
        ctx.textAlign = align === undefined ? "center" : align
        ctx.textBaseline = "alphabetic"
        ctx.fillText(t, x, y)
    }
    function disc(ctx, x, y, r, colour) {
        ctx.beginPath()
        ctx.arc(x, y, r, 0, 2 * Math.PI)
        ctx.fillStyle = colour
        ctx.fill()
    }
    // The pulse that every Lumevia picture carries.
    function pulse(ctx, x, y, w, h, lw, colour) {
        line(ctx, [x, y, x + 0.28 * w, y, x + 0.38 * w, y - h, x + 0.52 * w, y + h, x + 0.62 * w, y - 0.4 * h,
                   x + 0.7 * w, y, x + w, y], lw, colour)
    }
    function logo(ctx, name, w, h, dark) {
        text(ctx, name, h * 0.62, w * 0.05, h * 0.7, dark ? "white" : "#222222", "left")
        pulse(ctx, w * 0.68, h * 0.52, w * 0.3, h * 0.22, h * 0.05, red)
    }
    function splash(ctx, w, h, edition) {
        var g = ctx.createLinearGradient(0, 0, 0, h)
        g.addColorStop(0, "#2b2f33")
        g.addColorStop(1, "#101214")
        ctx.fillStyle = g
        ctx.fillRect(0, 0, w, h)
        text(ctx, "Lumevia", 110, 70, 230, "white", "left")
        text(ctx, "4", 110, 548, 230, red, "left")
        pulse(ctx, 70, 300, 660, 40, 6, red)
        text(ctx, "Vascular ultrasound analysis", 26, 70, 390, "#bbbbbb", "left", "normal")
        text(ctx, edition, 26, 730, 430, "#888888", "right", "normal")
    }

    property var images: [
        { name: "splash_brivane", w: 800, h: 450, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) { splash(ctx, w, h, "Brivane") } },
        { name: "splash_keldor", w: 800, h: 450, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) { splash(ctx, w, h, "Keldor edition") } },
        { name: "lmv_logo", w: 680, h: 160, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) { logo(ctx, "Lumevia", w, h, false) } },
        { name: "harvo_logo", w: 680, h: 160, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) { logo(ctx, "Harvo", w, h, false) } },
        { name: "archive", w: 96, h: 96, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            ctx.lineWidth = 7; ctx.strokeStyle = ink
            ctx.strokeRect(14, 10, 68, 76)
            line(ctx, [14, 48, 82, 48], 7)
            line(ctx, [38, 30, 58, 30], 7)
            line(ctx, [38, 68, 58, 68], 7)
        } },
        { name: "settings", w: 96, h: 96, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            ctx.save(); ctx.translate(48, 48); ctx.fillStyle = ink
            for (var i = 0; i < 8; ++i) { ctx.rotate(Math.PI / 4); ctx.fillRect(-7, -42, 14, 18) }
            ctx.restore()
            disc(ctx, 48, 48, 27, ink)
            ctx.globalCompositeOperation = "destination-out"
            disc(ctx, 48, 48, 11, ink)
            ctx.globalCompositeOperation = "source-over"
        } },
        { name: "manual", w: 96, h: 96, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            line(ctx, [48, 22, 30, 14, 8, 16, 8, 78, 30, 76, 48, 84, 66, 76, 88, 78, 88, 16, 66, 14, 48, 22, 48, 84], 6)
            line(ctx, [18, 32, 38, 34], 4); line(ctx, [18, 46, 38, 48], 4); line(ctx, [58, 34, 78, 32], 4); line(ctx, [58, 48, 78, 46], 4)
        } },
        { name: "exit", w: 96, h: 96, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            ctx.lineWidth = 8; ctx.strokeStyle = ink; ctx.lineCap = "round"
            ctx.beginPath(); ctx.arc(48, 52, 32, -Math.PI / 2 + 0.6, 3 * Math.PI / 2 - 0.6); ctx.stroke()
            line(ctx, [48, 10, 48, 46], 8)
        } },
        { name: "default_button", w: 96, h: 96, dir: "LMV_Common/images", paint: function(ctx, w, h) {
            line(ctx, [48, 10, 48, 58], 8); line(ctx, [30, 42, 48, 60, 66, 42], 8)
            line(ctx, [12, 60, 12, 84, 84, 84, 84, 60], 8)
        } },
        { name: "Logo_BRIVANE_Q", w: 160, h: 160, dir: "LMV_Common/images", paint: function(ctx, w, h) {
            disc(ctx, 80, 80, 76, blue)
            disc(ctx, 80, 80, 62, "white")
            text(ctx, "B", 92, 80, 112, blue)
            line(ctx, [96, 104, 136, 140], 12, blue)
        } },
        { name: "Logo_KELDOR", w: 520, h: 120, dir: "LMV_Common/images", paint: function(ctx, w, h) {
            ctx.fillStyle = blue; ctx.fillRect(0, 96, w, 10)
            text(ctx, "KELDOR", 84, w / 2, 84, "#222222")
        } },
        { name: "ProductLabels-CE_Mark", w: 64, h: 64, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) { text(ctx, "CE", 38, 32, 46, "#222222") } },
        { name: "ProductLabels-MfgLocation", w: 64, h: 64, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            ctx.fillStyle = "#222222"; ctx.beginPath()
            ctx.moveTo(6, 56); ctx.lineTo(6, 26); ctx.lineTo(20, 34); ctx.lineTo(20, 26); ctx.lineTo(34, 34); ctx.lineTo(34, 26)
            ctx.lineTo(46, 34); ctx.lineTo(46, 8); ctx.lineTo(56, 8); ctx.lineTo(56, 56); ctx.closePath(); ctx.fill()
        } },
        { name: "ProductLabels-MfgDate", w: 64, h: 64, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            line(ctx, [6, 56, 6, 26, 20, 34, 20, 26, 34, 34, 34, 26, 46, 34, 46, 8, 56, 8, 56, 56, 6, 56], 4, "#222222")
        } },
        { name: "ProductLabels-Caution", w: 64, h: 64, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            line(ctx, [32, 6, 60, 56, 4, 56, 32, 6], 5, "#222222")
            text(ctx, "!", 34, 32, 51, "#222222")
        } },
        { name: "ProductLabels-IFU", w: 64, h: 64, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            line(ctx, [32, 14, 20, 8, 4, 10, 4, 52, 20, 50, 32, 56, 44, 50, 60, 52, 60, 10, 44, 8, 32, 14, 32, 56], 4, "#222222")
            text(ctx, "i", 26, 46, 40, "#222222")
        } },
        { name: "ProductLabels-RxOnly", w: 64, h: 64, dir: "LMV_Sandbox/images", paint: function(ctx, w, h) {
            text(ctx, "Rx", 28, 32, 32, "#222222"); text(ctx, "only", 18, 32, 54, "#222222")
        } }
    ]
    property int index: -1

    Canvas {
        id: canvas
        width: 800
        height: 450
        renderStrategy: Canvas.Immediate
        onPaint: {
            var entry = root.images[root.index]
            var ctx = getContext("2d")
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            entry.paint(ctx, entry.w, entry.h)
        }
        onPainted: {
            var entry = root.images[root.index]
            canvas.grabToImage(function(result) {
                result.saveToFile(root.repo + "/" + entry.dir + "/" + entry.name + ".png")
                root.next()
            }, Qt.size(entry.w, entry.h))
        }
    }

    function next() {
        index += 1
        if (index >= images.length) {
            Qt.quit()
            return
        }
        canvas.width = images[index].w
        canvas.height = images[index].h
        canvas.requestPaint()
    }

    Component.onCompleted: next()
}
