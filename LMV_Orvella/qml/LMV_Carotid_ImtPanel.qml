import QtQuick 2.15

// The IMT graph of the carotid cine-loop screen.
LMV_Carotid_GraphPanel {
    title: qsTr("IMT [mm]")
}
