import QtQuick 2.15

// An overlay in media pixels over a player: the size of the media, placed with the player's view
// transforms. scaleFactor turns a length on screen into media pixels.
Rectangle {
    id: root

    property Item targetPlayer: null
    property Item targetMedia: null
    readonly property real pw: targetMedia ? targetMedia.width : width
    readonly property real ph: targetMedia ? targetMedia.height : height
    readonly property real scaleFactor: targetPlayer ? 1 / Math.max(1e-9, targetPlayer.areaScale.xScale * targetPlayer.areaZoom.xScale) : 1

    color: "transparent"
    width: targetPlayer ? targetPlayer.videoResolution.width : 0
    height: targetPlayer ? targetPlayer.videoResolution.height : 0
    transform: targetPlayer ? [targetPlayer.areaZoom, targetPlayer.areaScale, targetPlayer.areaTranslate] : []
}
