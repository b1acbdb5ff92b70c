import QtQuick 2.12
import LMVCommon 1.0

// The ends of the examination's phases as draggable guides over a graph: END BASELINE, END
// ISCHEMIA (FMD only) and END VASODILATION. Placed directly inside a GraphItem; dragging hands
// the new duration to the intervals manager (holder).
Repeater {
    id: grips

    property var holder
    property string analysisMode: "FMD"
    property bool gripsEnabled: false
    // The last phase's end may move only offline.
    property bool vasodilationGripEnable: true
    property bool areaOn: false
    // Snap position of every grip; undefined leaves the guide's own.
    property var snapX
    // The grip under the pointer or dragged (-1 none), and the grip shown in the hover colour
    // without a pointer: a screen with several graphs of the same phases lights the copies of the
    // one being handled.
    property int activeIndex: -1
    property int highlightIndex: -1

    // A grip was let go (the review recomputes its values then).
    signal gripReleased(int index)

    model: [qsTr("END BASELINE"), qsTr("END ISCHEMIA"), qsTr("END VASODILATION")]

    GraphVerticalLineAd {
        objectName: "phaseGrip" + index
        index: model.index
        holder: grips.holder
        label: modelData
        areaOn: grips.areaOn
        visible: index !== 1 || grips.analysisMode === "FMD"
        enabled: grips.gripsEnabled && (index !== 1 || grips.analysisMode === "FMD")
                 && (index !== 2 || grips.vasodilationGripEnable)
        snapX: grips.snapX !== undefined ? grips.snapX : 0
        dummyHovering: grips.highlightIndex === index
        onLineActiveChanged: {
            if (lineActive)
                grips.activeIndex = index
            else if (grips.activeIndex === index)
                grips.activeIndex = -1
        }
        onReleased: grips.gripReleased(index)
    }
}
