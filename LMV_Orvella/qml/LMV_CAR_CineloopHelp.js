.pragma library

// The help of the cine-loop screen: one list of sections per setup page and one for the analysis
// under way. Each sentence stands on a line of its own.

function section(title, sentences) {
    return { section: title, content: sentences.join("<br>") }
}

function calibrationSection() {
    return section(qsTr("CALIBRATION"), [
        qsTr("Click the 'Trace the line' button and draw a line of known length on the image."),
        qsTr("The length can be chosen from the dropdown menu."),
        qsTr("You can directly enter or edit the calibration value in the text field."),
        qsTr("You can resize the calibration line with the mouse, dragging its extremities.")])
}

function roiSection() {
    return section(qsTr("ROI"), [
        qsTr("Click the 'Draw the ROI' button and draw a rectangle on the image."),
        qsTr("You can directly enter or edit the position, the size and the rotation angle of the ROI in the text fields."),
        qsTr("You can resize, move and rotate the ROI with the mouse, dragging it and its estremities.")])
}

function sensitivitySection() {
    return section(qsTr("SENSITIVITY"), [qsTr("Adjust the Sensitivity value of the algorithm.")])
}

function page0() {
    return [calibrationSection(), roiSection(), sensitivitySection()]
}

function page1() {
    return [
        section(qsTr("RECORDING TIME"), [qsTr("From the dropdown menu, select the time length of data that will be recorded in a document.")]),
        section(qsTr("BLOOD PRESSURE"), [qsTr("Enter the systolic and diastolic blood pressure values.")])
    ]
}

function analysis() {
    return [
        section(qsTr("ANALYSIS IN PROGRESS"), [qsTr("The analysis is started and you are now collecting data.")]),
        section(qsTr("START/STOP"), [
            qsTr("Click the 'Stop the analysis' button to pause the analysis."),
            qsTr("Click the 'Start the analysis' button to resume the analysis.")]),
        section(qsTr("CANCEL"), [qsTr("Once the analysis is started click the 'Cancel the analysis' button to cancel the analysis and clear both the Diameter and IMT charts.")]),
        section(qsTr("SAVE"), [qsTr("Once the analysis is started click the 'Save the document' button to save the document containing the data shown in both the Diameter and IMT charts.")]),
        section(qsTr("REVIEW"), [qsTr("Click the 'Review documents' button to review a document saved in this analysis session.")])
    ]
}

// The help shown by the information button: the analysis while recording, else the current page.
function helpFor(recording, page) {
    if (recording)
        return analysis()
    return page === 0 ? page0() : page1()
}
