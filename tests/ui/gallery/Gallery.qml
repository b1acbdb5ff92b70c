import QtQuick 2.15
import LMVCommon 1.0

// Every component of the "LMVCommon" library on one 1024 x 768 page, as a screen of the program
// embeds them. scripts/render_gallery.sh draws it in a real window; bench_ui times its creation.
// A new component joins a section file (or a new section, listed in `sections`).
Rectangle {
    id: page

    // The names a screen gives the components.
    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"
    property int nTagSaved: 0
    property var sections: ["SectionText.qml", "SectionValues.qml", "SectionLists.qml",
                            "SectionButtons.qml", "SectionMessages.qml"]

    width: 1024
    height: 768
    color: "#1e2a36"

    GlobalStyle { id: lmvGlobalStyle }

    Flow {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        flow: Flow.LeftToRight
        Repeater {
            model: page.sections
            Loader { source: modelData }
        }
    }
}
