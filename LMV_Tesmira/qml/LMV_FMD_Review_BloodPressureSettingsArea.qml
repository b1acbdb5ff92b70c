import QtQuick 2.15
import LMVCommon 1.0

// The blood pressures of a reviewed FMD or GTN document, within the FMD plug-in's limits.
ReviewBloodPressurePanel {
    limits: typeof FMD !== "undefined"
            ? { "systolicMin": FMD.systolicPressureMinValue, "systolicMax": FMD.systolicPressureMaxValue,
                "diastolicMin": FMD.diastolicPressureMinValue, "diastolicMax": FMD.diastolicPressureMaxValue }
            : { "systolicMin": 0, "systolicMax": 0, "diastolicMin": 0, "diastolicMax": 0 }
}
