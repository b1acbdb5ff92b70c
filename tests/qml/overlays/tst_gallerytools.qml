import QtQuick 2.15
import QtTest 1.15

// The gallery's page of measurement tools (tests/ui/gallery/GalleryTools.qml) builds offscreen
// without a warning.
Item {
    width: 1024
    height: 768

    Loader {
        id: page
        source: "../../ui/gallery/GalleryTools.qml"
        asynchronous: false
    }

    TestCase {
        name: "GalleryTools"
        when: windowShown

        function test_builds() {
            compare(page.status, Loader.Ready)
            compare(page.item.width, 1024)
            wait(100)
        }
    }
}
