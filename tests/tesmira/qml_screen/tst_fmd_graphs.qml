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
