import QtQuick 2.15
import LMVCommon 1.0

import "LMV_Tesmira_Settings.js" as Logic

// A ROI size input of the FMD settings page (RoiSizeField): sizes shown with two decimals.
RoiSizeField {
    sizeText: Logic.roiSizeText
}
