import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// Every component of the module loads on its own in a screen that holds the usual names, without a
// single QML warning.
Item {
    id: screen
    width: 800
    height: 600

    // Names that analysis screens declare for the components they embed.
    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"
    property int nTagSaved: 0

    Item {
        id: container
        width: 400
        height: 300
    }

    TestCase {
        name: "ModuleComponents"
        when: windowShown

        function test_listed() {
            verify(lmvModuleComponents.indexOf("GlobalStyle") >= 0)
            verify(lmvModuleComponents.length >= 30, lmvModuleComponents.join(", "))
        }

        function test_load_data() {
            return lmvModuleComponents.map(function(n) { return { tag: n, name: n } })
        }

        function test_load(data) {
            var before = qmlWarnings.count
            var obj = Qt.createQmlObject("import LMVCommon 1.0\n" + data.name + " {}", container, data.name)
            verify(obj !== null, data.name)
            wait(0)
            obj.destroy()
            wait(0)
            compare(qmlWarnings.messages(before), [], data.name + " warns")
        }
    }
}
