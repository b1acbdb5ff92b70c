import QtQuick 2.15
import LMVCommon 1.0

// The blood pressures of a stiffness-and-IMT document, within the carotid plug-in's limits; without
// valid pressures the stiffness parameters are not computed.
ReviewBloodPressurePanel {
    id: control

    limits: ({ "systolicMin": CAR.systolicPressureMinValue, "systolicMax": CAR.systolicPressureMaxValue,
               "diastolicMin": CAR.diastolicPressureMinValue, "diastolicMax": CAR.diastolicPressureMaxValue })
    missingContent: qsTr("Stiffness parameters are not computed.")
}
