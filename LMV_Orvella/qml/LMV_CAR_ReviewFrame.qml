import QtQuick 2.15
import LMVCommon 1.0

// The frame of the carotid review screens: the library's review frame (status bar, dialogs,
// exports, tags, notes, saving and leaving) for the carotid plug-in. The module's style is a root
// property, so that the items of the review screens and of the library find carGlobalStyle by name.
ReviewFrame {
    plugin: typeof CAR !== "undefined" ? CAR : null

    property Item carGlobalStyle: LMV_CAR_GlobalStyle {}
}
