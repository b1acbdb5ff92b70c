import QtQuick 2.15
import LMVCommon 1.0

GallerySection {
    title: "Values and sliders"

    Row {
        spacing: 20
        ValueDisplay { label: "IMT"; value: "0.71"; uom: "mm" }
        ValueDisplay { label: "Diameter"; value: "6.42"; uom: "mm" }
        ValueDisplay { label: "Stiffness"; value: "5.3"; uom: "m/s" }
    }
    SliderAd { width: 300; label: "Brightness"; minValue: -1; maxValue: 1; value: 0.35 }
    SliderAd { width: 300; label: "Contrast"; minValue: -1; maxValue: 1; value: -0.6 }
    SliderAd { width: 300; label: "Gain (light)"; sliderModel: "light"; value: 70 }
    SliderAd { width: 300; label: "Disabled"; enabled: false; value: 30 }
    Rectangle {
        width: 310
        height: 44
        color: "#FFE8E8E8"
        CustomRangeSlider { x: 5; y: 7; width: 300; from: 18; to: 90 }
    }
}
