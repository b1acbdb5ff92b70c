import QtQuick 2.12
import QtTest 1.2
import Brivane 1.0
import "qrc:/LMV_Tesmira/qml"

// The result graphs: the mean-diameter range, the phase grips per mode and source, a grip
// dragged on the graph, the shear/velocity switch and the saving flash.
Item {
    id: page
    width: 800
    height: 300

    LMV_FMD_GlobalStyle { id: fmdGlobalStyle }

    Component {
        id: holderComponent
        LMV_FMD_IntervalsManager { videoLength: 600 }
    }
    Component {
        id: meanComponent
        LMV_FMD_MeanDiameterPanel { width: 700; height: 140 }
    }
    Component {
        id: shearComponent
        LMV_FMD_ShearVelocityPanel { width: 700; height: 140 }
    }
    Component {
        id: instantComponent
        LMV_FMD_InstantDiameterPanel { width: 256; height: 75; zoneTop: 28; zoneBottom: 2; labelsSize: 9 }
    }
    Component {
        id: seriesComponent
        GraphValues { fps: 25 }
    }

    TestCase {
    id: testCase
    name: "FMDGraphs"
    when: windowShown

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function test_range_from_the_first_value() {
        var series = createTemporaryObject(seriesComponent, page)
        var panel = createTemporaryObject(meanComponent, page, { values: series, duration: 600 })
        compare(panel.graph.min, 1)
        compare(panel.graph.max, 2)
        series.insert(4.0, 10)
        compare(panel.graph.min, 4)
        fuzzyCompare(panel.graph.max, 4.6, 1e-9)
        panel.zoom(true)
        verify(panel.graph.max < 4.6 && panel.graph.min > 4)
        panel.shift(true)
        panel.restore()
        compare(panel.graph.min, 4)
    }

    // A later value below or above the range widens it (the curve never runs under the scale); a
    // zoom is kept until a new lowest or highest value falls outside it.
    function test_range_holds_the_curve() {
        var series = createTemporaryObject(seriesComponent, page)
        var panel = createTemporaryObject(meanComponent, page, { values: series, duration: 600 })
        series.insert(2.69, 10)
        compare(panel.graph.min, 2.69)
        series.insert(2.8, 11)
        compare(panel.graph.min, 2.69)
        series.insert(2.27, 12)
        verify(panel.graph.min < 2.27, "min " + panel.graph.min)
        series.insert(3.3, 13)
        verify(panel.graph.max > 3.3, "max " + panel.graph.max)
        panel.zoom(true)
        var zoomed = { min: panel.graph.min, max: panel.graph.max }
        series.insert(2.9, 14)
        compare(panel.graph.min, zoomed.min)
        compare(panel.graph.max, zoomed.max)
        series.insert(2.1, 15)
        verify(panel.graph.min < 2.1)
        compare(panel.graph.max, zoomed.max)
        // Restore shows the whole curve from the first value's range.
        panel.restore()
        verify(panel.graph.min < 2.1 && panel.graph.max > 3.3)
    }

    // Each graph's scale stands in a gutter left of the curve (the curve never crosses a label)
    // and below the header's title and value (a collapsed panel's top label touched "335.20").
    function test_value_scale_beside_the_curve_data() {
        return [{ tag: "instant", component: instantComponent, value: "4.37" },
                { tag: "mean", component: meanComponent, value: "" },
                { tag: "shear", component: shearComponent, value: "335.20" }]
    }
    function test_value_scale_beside_the_curve(data) {
        var series = createTemporaryObject(seriesComponent, page)
        for (var i = 0; i < 250; ++i)
            series.append(4 + 0.4 * Math.sin(i / 20))
        var props = data.tag === "shear" ? { shearValues: series, duration: 10, zoneTop: 28, zoneBottom: 2, labelsSize: 9, height: 75 }
                                         : (data.tag === "mean" ? { values: series, duration: 10, zoneTop: 28, zoneBottom: 2, labelsSize: 9, height: 75 }
                                                                : { values: series })
        var panel = createTemporaryObject(data.component, page, props)
        panel.valueText = data.value
        var graph = panel.scaleGraph
        verify(graph, "a graph with a scale")
        compare(graph.valueLabels, false)
        var scale = panel.valueScale
        var top = findChild(scale, "topValue"), bottom = findChild(scale, "bottomValue")
        tryVerify(function() { return top.text !== "" && bottom.text !== "" })
        compare(top.text, graph.pxToValue(0.15 * graph.height).toFixed(2))
        compare(bottom.text, graph.pxToValue(0.85 * graph.height).toFixed(2))
        var zoneLeft = panel.graphZone.mapToItem(panel, 0, 0).x
        var header = findChild(panel, "panelHeader")
        var texts = [findChild(header, "panelTitle"), findChild(header, "panelValue")]
        var labels = [top, bottom]
        for (var l = 0; l < labels.length; ++l) {
            var at = labels[l].mapToItem(panel, 0, 0)
            verify(at.x + labels[l].contentWidth <= zoneLeft + 0.5, labels[l].text + " reaches into the curve")
            verify(at.x >= 0 && at.y >= 0 && at.y + labels[l].height <= panel.height, labels[l].text + " outside the panel")
            verify(!labels[l].truncated && labels[l].contentWidth <= labels[l].width, labels[l].text + " cut")
            for (var t = 0; t < texts.length; ++t) {
                if (!texts[t].visible || texts[t].text === "")
                    continue
                var h = texts[t].mapToItem(panel, 0, 0)
                var apart = at.y >= h.y + texts[t].contentHeight || at.x >= h.x + texts[t].contentWidth
                            || at.x + labels[l].width <= h.x
                verify(apart, labels[l].text + " touches " + texts[t].text)
            }
        }
    }

    function test_grips_data() {
        return [
            { tag: "FMD offline", mode: "FMD", online: false, shown: [true, true, true], enabled: [true, true, true] },
            { tag: "GTN offline", mode: "GTN", online: false, shown: [true, false, true], enabled: [true, false, true] },
            { tag: "FMD online", mode: "FMD", online: true, shown: [true, true, true], enabled: [true, true, false] }
        ]
    }

    function test_grips(data) {
        var holder = createTemporaryObject(holderComponent, page, { analysisMode: data.mode })
        var panels = [createTemporaryObject(meanComponent, page, { holder: holder, analysisMode: data.mode,
                                                duration: 600, gripsEnabled: true, vasodilationGripEnable: !data.online }),
                      createTemporaryObject(shearComponent, page, { holder: holder, analysisMode: data.mode,
                                                duration: 600, gripsEnabled: true, vasodilationGripEnable: !data.online })]
        for (var p = 0; p < panels.length; ++p) {
            for (var i = 0; i < 3; ++i) {
                var grip = findChild(panels[p], "phaseGrip" + i)
                verify(grip, "grip " + i)
                compare(grip.visible, data.shown[i], "panel " + p + " grip " + i + " shown")
                compare(grip.enabled, data.enabled[i], "panel " + p + " grip " + i + " enabled")
            }
        }
    }

    function test_dragging_the_baseline_end() {
        var holder = createTemporaryObject(holderComponent, page)
        var series = createTemporaryObject(seriesComponent, page)
        var panel = createTemporaryObject(meanComponent, page, { values: series, holder: holder,
                                              duration: 600, gripsEnabled: true })
        waitForRendering(panel)
        var grip = findChild(panel, "phaseGrip0")
        var line = findChild(grip, "guideLine")
        var perSecond = panel.graph.width / 600
        var x0 = line.width / 2
        mousePress(line, x0, 10)
        mouseMove(line, x0 + 10 * perSecond, 10, 10)
        mouseRelease(line, x0 + 10 * perSecond, 10)
        verify(Math.abs(holder.values[0] - 70) < 1.5, "baseline " + holder.values[0])
        compare(holder.values[0] + holder.values[1], 360)
        compare(holder.values[2], 240)
    }

    function test_shear_velocity_switch() {
        var panel = createTemporaryObject(shearComponent, page)
        compare(panel.state, "MeanShearRate")
        verify(panel.shearGraph.visible)
        mouseClick(findChild(panel, "velocityTitle"))
        compare(panel.state, "FlowVelocity")
        tryCompare(panel.shearGraph, "visible", false)
        verify(panel.velocityGraph.visible)
        panel.hideFlowVelocity = true
        verify(!findChild(panel, "velocityTitle").visible)
    }

    function test_saving_flash_and_mask() {
        var panel = createTemporaryObject(meanComponent, page)
        verify(!findChild(panel, "savingText").visible)
        panel.flagSavingTrigger = true
        verify(findChild(panel, "savingText").visible)
        panel.enabled = false
        verify(findChild(panel, "disabledMask").visible)
    }
}
}
