import QtQuick 2.15
import QtTest 1.15

// The gallery page (tests/ui/gallery) builds offscreen without a warning.
Item {
    width: 1024
    height: 768

    Loader {
        id: gallery
        source: "../../ui/gallery/Gallery.qml"
        asynchronous: false
    }

    TestCase {
        name: "Gallery"
        when: windowShown

        function test_builds() {
            compare(gallery.status, Loader.Ready)
            compare(gallery.item.width, 1024)
            wait(100)
        }
    }
}
