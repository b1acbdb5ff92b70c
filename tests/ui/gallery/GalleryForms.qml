import QtQuick 2.15
import LMVCommon 1.0

// The third gallery page: the form pieces of the "LMVCommon" library (date boxes, value and search
// fields) and the tags shown over an image, as the registry and analysis screens place them.
// scripts/render_gallery_forms.sh draws it; GalleryPopups.qml shows the pop-ups one by one.
Rectangle {
    id: page

    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"
    property int nTagSaved: 0

    width: 1024
    height: 768
    color: "#1e2a36"

    GlobalStyle { id: lmvGlobalStyle }

    QtObject {
        id: intervals
        property var values: [60, 300, 90.5]
        property var minValues: [30, 60, 30]
        property var maxValues: [120, 600, 300]
        function updateValueFromPro(index, value) {}
        function updateValue(index, value) {}
    }

    Flow {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        GallerySection {
            title: "Dates"
            light: true
            width: 400
            Text { text: "DateInputBlock: a birth date, a missing one, 31 April"; font.pixelSize: 11; color: "#555" }
            DateInputBlock { dateVal: new Date(1968, 3, 12) }
            DateInputBlock { dateVal: new Date(NaN) }
            DateInputBlock {
                id: wrongDate
                dateVal: new Date(1975, 3, 30)
                Component.onCompleted: findDay(wrongDate).value = 31
                function findDay(item) {
                    for (var i = 0; i < item.children.length; ++i) {
                        if (item.children[i].objectName === "dayBox")
                            return item.children[i]
                        var found = findDay(item.children[i])
                        if (found)
                            return found
                    }
                    return null
                }
            }
            Text { text: "DateField2: from, and a date that does not exist"; font.pixelSize: 11; color: "#555" }
            DateField2 { dateVal: new Date(2021, 0, 15) }
            DateField2 { dateVal: new Date(2021, 1, 28); fieldColor: wrongColor }
            DateField2 { dateVal: new Date(2021, 5, 1); dateEnabled: false }
        }

        GallerySection {
            title: "Value and search fields"
            light: true
            width: 300
            Row {
                spacing: 8
                ValueTextField { text: "Doe"; width_rect: 120 }
                ValueTextField {
                    text: "4x2"
                    width_rect: 120
                    validator: IntValidator { bottom: 0; top: 100 }
                }
            }
            Row {
                spacing: 8
                ValueTextField { text: "secret"; password: true; width_rect: 120 }
                ValueTextField { text: "disabled"; enabled: false; width_rect: 120 }
            }
            IntervalTextField { holder: intervals; index: 0 }
            ValueTextFieldPro { holder: intervals; index: 1; valid: true; labelUnit: "s" }
            ValueTextFieldPro { holder: intervals; index: 2; valid: false; labelUnit: "s" }
            ValueInputAd { externalValue: 12.5; valid: true; labelUnit: "px/mm" }
            ValueInputAd { externalValue: 300; valid: false; labelUnit: "mmHg"; validOnBackground: true }
            ValueInputAd { externalValue: 4; valid: true; labelUnit: "disabled"; enabled: false }
            SearchField { width: 280; text: "carotid" }
            SearchField { width: 280 }
        }

        GallerySection {
            title: "Tags on the image"
            width: 284
            Rectangle {
                id: image
                width: 264
                height: 400
                color: "#000"
                gradient: Gradient {
                    GradientStop { position: 0; color: "#303030" }
                    GradientStop { position: 0.55; color: "#101010" }
                    GradientStop { position: 1; color: "#404040" }
                }
                TagsOSD {
                    x: 8
                    y: 8
                    tagLimit: true
                    model: [{ id: -1, name: "Anterior Left" }, { id: 3, name: "follow-up" }, { id: 4, name: "smoker" },
                            { id: 5, name: "trial A" }, { id: 6, name: "second look" }, { id: 7, name: "late" }]
                }
                TagsOSD {
                    x: 8
                    y: 180
                    verticalMode: false
                    borderVisible: true
                    model: [{ id: -2, name: "Anterior Right" }, { id: 3, name: "follow-up" }]
                }
                TagsOSD {
                    x: 106
                    y: 250
                    actionHint: false
                    bgVisible: false
                    borderVisible: true
                    model: [{ id: 4, name: "smoker" }]
                }
            }
        }
    }
}
