#pragma once

#include <QRect>
#include <QString>

class StudyEntity;
class StudyFile;

// What createStudy hands to its worker on the thread pool.
struct NewStudyData
{
    StudyEntity *study = nullptr;
    int kind = 0;                // 0 none, 1 copy, 2 DICOM, 3 transcode, 4 still image
    StudyFile *file = nullptr;   // the record made for the source (null for kind 0)
    QString fileName;            // the source as a local path
    bool newStudy = false;       // decides the clean-up on failure
    QRect cropRect;
    bool imageModality = false;
};
