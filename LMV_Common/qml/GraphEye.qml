import QtQuick 2.3

// A marker on the curve of the parent graph at `time`: yellow on a value, grey at half height on a
// null one.
Item {
    id: eye

    property real time: -100
    property real outerSize: 9
    property real innerSize: 3
    readonly property var graph: parent
    readonly property bool hasGraph: !!graph && typeof graph.timeToPx === "function" && !!graph.values
    // Changes whenever the graph's conversions may give other pixels (its series, value range or
    // window); the position bindings read it, so they follow a computed scale too.
    readonly property real graphKey: hasGraph && graph.values
                                     ? graph.values.length + graph.min + graph.max + graph.translation + graph.interval
                                     : 0
    // the series' `updated` (through length) moves the marker with the data
    readonly property real val: hasGraph && graph.values.length >= 0 ? graph.values.valueAt(time) : NaN
    readonly property bool valNull: !hasGraph || val === graph.values.nullValue()
    property string outerColor: valNull ? "#60000000" : "#60FFFF00"
    property string innerColor: valNull ? "darkgray" : "yellow"

    width: 0
    height: 0
    x: hasGraph && graphKey === graphKey ? graph.timeToPx(time, graph.width) : -100
    y: !hasGraph || graphKey !== graphKey ? 0 : (valNull ? graph.height / 2 : graph.valueToPx(val, graph.height))

    Rectangle {
        x: -eye.outerSize
        y: -eye.outerSize
        width: 2 * eye.outerSize
        height: width
        radius: eye.outerSize
        color: eye.outerColor
        visible: eye.enabled
    }

    Rectangle {
        x: -eye.innerSize
        y: -eye.innerSize
        width: 2 * eye.innerSize
        height: width
        radius: eye.innerSize
        color: eye.innerColor
    }
}
