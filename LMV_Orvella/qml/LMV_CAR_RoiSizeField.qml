import QtQuick 2.15
import LMVCommon 1.0

import "LMV_Orvella_Settings.js" as Logic

// A ROI size input of the carotid settings page (RoiSizeField): whole sizes shown with one decimal.
RoiSizeField {
    sizeText: Logic.roiSizeText
}
