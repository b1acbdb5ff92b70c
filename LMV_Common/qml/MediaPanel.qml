import QtQuick 2.15
import Brivane 1.0
import ROIs 1.0

// Holds the view transforms of the player inside it (zoom, fit scale, translation), for the
// overlays drawn in media pixels over the player (work areas, regions, the crop). The players find
// it among their ancestors.
Rectangle {
    id: mediaPanel

    readonly property bool isMediaPanel: true
    property alias areaScale: scaleTransform
    property alias areaTranslate: translateTransform
    property alias areaZoom: zoomTransform

    // Measurement items the screens place on the panel.
    property AbstractROI aROI_rectangleVP: null
    property AbstractROI aROI_rectangleVP_doppler: null
    property AbstractROI aROI_ellipseVP: null
    property AbstractROI aROI_polygonVP: null
    property Rectangle aWorkAreaVP: null
    property CanvasManager canvas: null

    color: "transparent"

    Scale { id: zoomTransform }
    Scale { id: scaleTransform }
    Translate { id: translateTransform }
}
