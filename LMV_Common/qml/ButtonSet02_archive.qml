import QtQuick 2.3

// The icon button of the archive screens (light background).
ButtonSet02 {
    width: 40
    height: 40
    darkBackground: false
    imageScale: 0.7
    borderOn: true
    backLightDisabledColor: "#999999"
    borderDisabledColor: backLightDisabledColor
    borderEnabledColor: standardHovered ? colorOn : borderDisabledColor
    colorNormal: "#606060"
    colorHovered: colorOn
    colorDisarmed: colorNormal
}
