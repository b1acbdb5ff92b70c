import QtQuick 2.15
import QtTest 1.15

Item {
    id: root
    width: 640
    height: 480

    TestCase {
        name: "Registration"

        // Every creatable type the shared library registers, in registration order: each must
        // exist, so a lost registration fails here.
        function test_create_data() {
            var brivane = ["LMVQueryModel", "BaseProcessor", "Processor", "LiveProcessor",
                           "VideoFileInfos", "CameraProcessor", "LivePlayer", "GraphItem",
                           "GraphValues", "TimedList", "StudyEntity", "FileSaveDialog",
                           "FolderSelectDialog", "ImageDataItem", "User", "Patient", "Institute",
                           "Protocol", "Tag", "InputCommandProcessor"]
            var rois = ["AbstractROI", "ROI_Rectangle", "ROI_Ellipse", "ROI_Polygon",
                        "Roi_PolygonEditor", "DataProcessor", "GraphicalElement", "CanvasManager"]
            var rows = []
            brivane.forEach(function(t) { rows.push({tag: "Brivane " + t, module: "Brivane", type: t}) })
            rois.forEach(function(t) { rows.push({tag: "ROIs " + t, module: "ROIs", type: t}) })
            return rows
        }

        function test_create(data) {
            var obj = null
            var error = ""
            try {
                obj = Qt.createQmlObject("import " + data.module + " 1.0\n" + data.type + " {}",
                                         root, "smoke_" + data.type)
            } catch (e) {
                error = (e.qmlErrors && e.qmlErrors.length) ? e.qmlErrors[0].message : String(e)
            }
            verify(obj !== null, data.type + ": " + error)
            obj.destroy()
        }

        function test_streamNames() {
            compare(streamNames[0], "LMVGraphValues")
            compare(streamNames[1], "TimedList")
            compare(streamNames[2], "RectExt")
            compare(streamNames[3], "1", "GraphValues is an alias of LMVGraphValues")
            compare(streamNames[4], "1", "AbstractROI::ROI_State is registered")
            compare(streamNames[5], "1", "a variant stream carries the class name only")
        }
    }

    TestCase {
        name: "ValueTypesFromQml"

        function test_graphValues() {
            var g = Qt.createQmlObject("import Brivane 1.0\nGraphValues { fps: 2 }", root, "g")
            g.append(2.0)
            g.append(4.0)
            compare(g.computeAverage(0, 10), 3.0)
            compare(g.computeAverage(0, 0.5, false), 2.0)
            g.insert(1.0, -3)  // a negative time from QML is ignored
            compare(g.length, 1.0)
            compare(g.valueAt(-1), g.nullValue())
            compare(g.max, 4.0)
            g.destroy()
        }

        function test_timedList() {
            var t = Qt.createQmlObject("import Brivane 1.0\nTimedList {}", root, "t")
            t.insert("a", 0.08)  // a number from QML is a time: frame 2 at 25 fps
            compare(t.listSize(), 3)
            verify(!t.isValid(t.at(0)))
            compare(t.at(2), "a")
            verify(!t.isValid(t.at(17)))
            t.insert("b", -1)
            compare(t.listSize(), 3)
            t.destroy()
        }

        function test_roiFromQml() {
            var r = Qt.createQmlObject("import ROIs 1.0\nROI_Rectangle { width: 640; height: 480 }",
                                       root, "r")
            r.state = 1 // NORMAL
            r.setData(Qt.point(200, 200), Qt.point(100, 50), 0)
            compare(r.roiWidth, 100)
            compare(r.getVariantType(r.getRectExt()), 0)
            var copy = Qt.createQmlObject("import ROIs 1.0\nROI_Ellipse { width: 640; height: 480 }",
                                          root, "e")
            copy.setRectExt(r.getRectExt())
            compare(copy.roiPosition, Qt.point(200, 200))
            compare(copy.computeArea(), Math.PI * 50 * 25)
            r.destroy()
            copy.destroy()
        }
    }
}
