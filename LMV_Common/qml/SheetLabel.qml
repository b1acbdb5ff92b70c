import QtQuick 2.3
import QtQuick.Controls 1.1

// Field label of the entity sheets: red while a required field is not valid.
TextNormalElided {
    property bool required: false
    property bool valid: false
    property color textColorRequired: valid ? "black" : "red"

    width: 110
    textPixelSize: lmvGlobalStyle.textLabelSize
    fontWeight: Font.DemiBold
    textColorOn: required ? textColorRequired : lmvGlobalStyle.textLabelColor
}
