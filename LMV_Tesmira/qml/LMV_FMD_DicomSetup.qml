import QtQuick 2.12

// Calibrations read from a DICOM file's regions: a B-mode line of 20 mm beside the B-mode region,
// and with Doppler a 2 s line under the Doppler region and a 100 cm/s line at its left.
QtObject {
    id: dicomSetup

    property var screen

    function filled(v) { return v !== undefined && v !== null && String(v) !== "" }

    function place(line, x0, y0, x1, y1, value) {
        line.setFromPoints(Qt.point(x0, y0), Qt.point(x1, y1))
        line.value = value
    }

    function apply(d) {
        if (!d)
            return
        var s = screen
        var panel = s.setupPanel
        if (d["hasBModeCalibration"] === "TRUE" && filled(d["bmode_calib"])) {
            var c = Number(d["bmode_calib"])
            var x = Math.max(Number(d["bmode_x0"]) + 20, 0)
            var y = Number(d["bmode_y0"]) + 20
            panel.setDiameterCalibrationLength(20)
            place(s.diameterCalibrationLine, x, y, x, y + c * 20, c)
        }
        if (d["hasDopplerCalibration"] === "TRUE") {
            s.dopplerEnabled = true
            var dx0 = Number(d["doppler_x0"]), dy1 = Number(d["doppler_y1"]), dy0 = Number(d["doppler_y0"])
            if (filled(d["doppler_calibx"])) {
                var cx = Number(d["doppler_calibx"])
                panel.setDopplerCalibrationX(2)
                place(s.dopplerXCalibrationLine, dx0 + 20, dy1 - 20, dx0 + 20 + cx * 2, dy1 - 20, cx)
            }
            if (filled(d["doppler_caliby"])) {
                var cy = Number(d["doppler_caliby"])
                panel.setDopplerCalibrationY(100)
                place(s.dopplerYCalibrationLine, dx0 + 10, dy0 + 10, dx0 + 10, dy0 + 10 + cy * 100, cy)
            }
        }
    }
}
