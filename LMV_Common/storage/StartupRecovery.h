#pragma once

#include "lmvglobal.h"

#include <QString>
#include <QStringList>
#include <functional>

// The start-up check of the storage folder. The writes that span files and rows (study creation,
// study import, document save) leave a working file or folder and a marker in the storage folder
// while they run; a program that ends in the middle leaves them behind. The next start settles
// each kind, keeping what was committed and taking back what was not, and counts the media file
// rows whose file is missing.
//
// What it removes is only what a marker proves this program made and never committed. It runs
// only while this process holds the data folder (storage::ArchiveLock), since the working files of
// a program still running are not abandoned; it never follows a link; a study folder it cannot
// read (missing, no permission, on a disk not mounted) is left as it is, with its markers, and
// that is logged and told at start.
class LMV_COMMON_EXPORT StartupRecovery
{
public:
    struct Report {
        bool ran = false;
        // Media file rows whose file is not in their (readable) study folder.
        int missingFiles = 0;
        // Study folders that could not be read, and the storage folder itself when it could not.
        QStringList unreadableFolders;
        // What the user is told at start; empty when nothing needs saying.
        QString notice() const;
    };

    // Settles what the last program left; without the data folder's lock it touches nothing.
    static Report run();

    // The marker of a new document's first save: made in the storage folder once the row has its
    // id and before the data file "<study id>/<document id>" is written, removed once the row is
    // committed. A start that finds it while the archive has no such row removes that data file.
    static QString newDocumentMarkerPath(int studyId, int documentId);
    // The marker of a document's data file written on a worker, made before the file: the file is
    // written whole under the working name "<study id>/.writing-<token>" and takes its own name
    // (through a save's marker above) once the rows are about to be committed; the marker goes
    // after. A start that finds it removes that working file, never anything else.
    static QString workingDataMarkerPath(int studyId, const QString &token);
    static QString workingDataFilePath(int studyId, const QString &token);
    // The marker of a stored document's deletion: made before the removal of its rows is committed,
    // removed once its data file is gone. A start that finds it while the archive has no such row
    // removes that data file; with the row still there the document stays.
    static QString deletedDocumentMarkerPath(int studyId, int documentId);
    // The marker of a study's deletion: made before the removal of its rows is committed, removed
    // once its folder is gone. A start that finds it while the archive has no such study removes
    // the study's folder; with the study still there it stays.
    static QString deletedStudyMarkerPath(int studyId);
};

namespace storage {

// Shows the start-up check's notice. The default is a message box where a person can read it (a
// widget application on a real display); tests inject their own.
using StartupNotice = std::function<void(const QString &text)>;
LMV_COMMON_EXPORT void setStartupNotice(const StartupNotice &notice);
LMV_COMMON_EXPORT void showStartupNotice(const QString &text);

} // namespace storage
