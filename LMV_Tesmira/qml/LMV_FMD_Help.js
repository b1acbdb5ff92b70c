.pragma library

// Texts of the FMD analysis screen's help pop-ups and warning boxes: lists of {section, content}
// for InfoMessage. tr is the caller's qsTr (the texts are translated in the screen's context).

function timeline(tr, s) {
    // s: {mode, online, shortVideo, minTotal, min: [..], max: [..]}
    if (s.shortVideo) {
        return [{ section: tr("TIMELINE"),
                  content: tr("This video is less than %1 sec long.").arg(s.minTotal) + " "
                           + tr("You will be able to analyze the video but only instantaneous values will be generated.")
                           + " " + (s.mode === "GTN" ? tr("Vasodilation value will not be calculated.")
                                                     : tr("FMD value will not be calculated.")) }]
    }
    var text
    if (s.mode === "FMD") {
        text = tr("Set baseline, ischemia and vasodilation time, then press the 'Next' button.") + "<br><br>"
                + tr("Baseline") + " [%1..%2 sec]<br>".arg(s.min[0]).arg(s.max[0])
                + tr("Ischemia") + " [%1..%2 sec]<br>".arg(s.min[1]).arg(s.max[1])
                + tr("Vasodilation") + " [%1..%2 sec]<br><br>".arg(s.min[2]).arg(s.max[2])
                + (s.online ? tr("You can enable an acoustic alert that advises you of the passage from one interval to another.")
                            : tr("Note: the sum of the three values cannot be greater than the duration of the video clip."))
    } else {
        text = tr("Set baseline and vasodilation time, then press the NEXT button.") + "<br><br>"
                + tr("Baseline") + " [%1..%2 sec]<br>".arg(s.min[0]).arg(s.max[0])
                + tr("Vasodilation") + " [%1..%2 sec]<br><br>".arg(s.min[2]).arg(s.max[2])
                + (s.online ? tr("You can enable an acoustic alert that advises you of the passage from one interval to another.")
                            : tr("Note: the sum of the two values cannot be greater than the duration of the video clip."))
    }
    return [{ section: tr("ANALYSIS TYPE"), content: tr("From the dropdown menu, set the type of the analysis between FMD and Vasodilation.") },
            { section: tr("TIMELINE"), content: text }]
}

function bmode(tr) {
    return [{ section: tr("CALIBRATION"),
              content: tr("Click the 'Trace the line' button and draw a line of known length on the image.")
                       + tr("The length can be chosen from the dropdown menu.") + "<br>"
                       + tr("You can directly enter or edit the calibration value in the text field.") + "<br>"
                       + tr("You can resize the calibration line with the mouse, dragging its extremities.") },
            roi(tr)]
}

function roi(tr) {
    return { section: tr("ROI"),
             content: tr("Click the 'Draw the ROI' button and draw a rectangle on the image.") + "<br>"
                      + tr("You can directly enter or edit the position and the size of the ROI in the text fields.") + "<br>"
                      + tr("You can resize and move the ROI with the mouse, dragging it and its estremities.") }
}

function doppler(tr) {
    var edit = tr("You can directly enter or edit the calibration value in the text field.")
    return [{ section: tr("ENABLE"), content: tr("Use the switch to enable or disable the Doppler analysis.") },
            { section: tr("X CALIBRATION"),
              content: tr("Click the 'Trace the line' button and draw a line of known temporal length on the x-axis.") + "<br>" + edit },
            { section: tr("Y CALIBRATION"),
              content: tr("Click the 'Trace the line' button and draw a line of known velocity on the y-axis.") + "<br>" + edit },
            roi(tr),
            { section: tr("SENSITIVITY"), content: tr("Adjust the Sensitivity value of the algorithm.") }]
}

function pressure(tr) {
    return [{ section: tr("BLOOD PRESSURE"), content: tr("Enter the systolic and diastolic blood pressure values.") }]
}

function analysis(tr, online) {
    return [{ section: tr("ANALYSIS IN PROGRESS"), content: tr("The analysis is started and you are now recording data.") },
            { section: tr("START/PAUSE"),
              content: online ? tr("Click the 'Pause recording' button to pause the recording.") + "<br>"
                                + tr("Click the 'Start recording' button to resume the recording.")
                              : tr("Click the 'Pause the analysis' button to pause the analysis.") + "<br>"
                                + tr("Click the 'Start the analysis' button to resume the analysis.") },
            { section: tr("CANCEL"), content: tr("Once the analysis is started click the 'Cancel the analysis' button to discard the data.") },
            online ? { section: tr("STOP AND SAVE"),
                       content: tr("Once the analysis is started click the 'Stop recording and Save' button to stop the examination and save the document.") }
                   : { section: tr("SAVE"), content: tr("Once the analysis is started click the 'Save the document' button to save a document.") },
            { section: tr("REVIEW"), content: tr("Click the 'Review documents' button to review a document saved in this analysis session.") }]
}
