#pragma once

// The report of a whole carotid study: the tagged IMT, stiffness-and-IMT and plaque documents
// summed up (mean cIMT and distensibility, largest stenosis per side), placed among the reference
// population of the patient's age and sex, with an arterial age; the value map and every file of
// the work folder are prepared here, the PDF is made by the report generator.

#include <QDir>
#include <QString>
#include <QVariantMap>

class StudyEntity;

namespace orvella {

class CarotidStudyReport
{
public:
    static QString templateFile() { return QStringLiteral(":/LMV_Orvella/Orvella_Report.html"); }
    static QString styleFile() { return QStringLiteral(":/LMV_Orvella/Orvella_Report.css"); }
    static QString scriptFile() { return QStringLiteral(":/LMV_Orvella/Orvella_Report.txt"); }

    // Fills `values` and writes the pictures, style sheet and script into `workDir`. False, with
    // the reason logged, when the study is no carotid study, has no patient or the institute
    // picture cannot be written; a missing document picture or copy is logged and skipped.
    static bool prepare(StudyEntity *study, const QDir &workDir, QVariantMap &values);
};

} // namespace orvella
