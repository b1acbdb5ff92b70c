#pragma once

// The report of a whole carotid study: the tagged IMT, stiffness-and-IMT and plaque documents
// summed up (mean cIMT and distensibility, largest stenosis per side), placed among the reference
// population of the patient's age and sex, with an arterial age; the value map and every file of
// the work folder are prepared here, the PDF is made by the report generator.
//
// The study, its rows and the institute's picture are read on the calling thread (the GUI thread,
// which owns them); the documents' data files are read, and the pictures drawn and written, on a
// worker: a study of long cine-loops held the window for seconds. The program's end waits for a
// report being prepared.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QObject;
class StudyEntity;

namespace orvella {

class CarotidStudyReport
{
public:
    static QString templateFile() { return QStringLiteral(":/LMV_Orvella/Orvella_Report.html"); }
    static QString styleFile() { return QStringLiteral(":/LMV_Orvella/Orvella_Report.css"); }
    static QString scriptFile() { return QStringLiteral(":/LMV_Orvella/Orvella_Report.txt"); }

    // The end of a report's preparation: the value map, and a line per reported document whose
    // data file could not be read ("doc ID: <id> (<why>)"; the report lists it without values).
    using Prepared = std::function<void(const QVariantMap &values, const QStringList &unread)>;

    // Fills the study's values and writes the institute's picture at once, then reads the
    // documents and writes the pictures, style sheet and script into `workDir` on a worker;
    // `prepared` follows on the calling thread unless `receiver` has gone meanwhile. False, with
    // the reason logged and nothing started, when the study is no carotid study, has no patient or
    // the institute picture cannot be written; a missing document picture or copy is logged and
    // skipped.
    static bool start(StudyEntity *study, const QDir &workDir, QObject *receiver, Prepared prepared);

    // The same, all on the calling thread (the documents read there); `unread` gets the lines of
    // the documents that could not be read.
    static bool prepare(StudyEntity *study, const QDir &workDir, QVariantMap &values, QStringList *unread = nullptr);
};

} // namespace orvella
