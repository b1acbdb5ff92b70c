import QtQuick 2.15
import QtTest 1.15

// The carotid plug-in, loaded by the plug-in manager from the program's folder, has its tile on
// the dashboard after a login, with its name and icon.
TestCase {
    name: "OrvellaOnTheDashboard"
    when: windowShown

    property var window: null

    function cleanup() {
        authenticationManager.logout()
        if (window) {
            window.enableClose = true
            window.destroy()
            window = null
        }
        wait(0)
    }

    function test_tile() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        var loader = findChild(window.contentItem, "mainLoader")
        tryVerify(function() { return loader.item && loader.item.objectName === "loginScreen" })
        loader.item.userName = "doziv"
        loader.item.password = "lumevia"
        loader.item.tryLogin()
        tryVerify(function() { return loader.item && loader.item.objectName === "dashboard" })
        var dashboard = loader.item

        var index = -1
        for (var i = 0; i < pluginManager.plugins.length; ++i) {
            if (pluginManager.plugins[i].getPluginType() === "Orvella")
                index = i
        }
        verify(index >= 0, "the carotid plug-in is loaded")
        compare(pluginManager.getPlugin("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}"), CAR)
        tryVerify(function() { return findChild(dashboard, "tile" + index) !== null })
        var tile = findChild(dashboard, "tile" + index)
        compare(tile.app_name, "Orvella")
        compare(tile.img_source, "image://plugins/" + index)
        compare(tile.plugin, CAR)
    }
}
