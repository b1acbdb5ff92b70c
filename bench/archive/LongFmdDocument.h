#pragma once

#include <QString>
#include <QVariantList>

class QObject;
class StudyDocument;
class StudyEntity;

// A long FMD examination as the analysis screen saves it: 30 fps, the diameter, shear and velocity
// series and, per frame, both walls' contour points (200 a wall), the Doppler envelope (150 a
// side), both regions, the three calibration lines and the zero line; made with the module's own
// document class (`fmdModule`, the FMD plug-in object) and stored in a new study of rows written
// here. The archive must be open with an operator who may write it. Null on failure, with the
// reason in `error`. The study owns the document; the caller owns the study.
StudyEntity *makeLongFmdStudy(QObject *fmdModule, double minutes, QString *error);
// The study's one document.
StudyDocument *longFmdDocument(StudyEntity *study);
// A study of a long FMD examination and copies of it (`documents` in all), stored and let go, so
// that each document is read again when used; the study's id and its documents' ids. False on
// failure, with the reason in `error`.
bool storeLongFmdDocuments(QObject *fmdModule, double minutes, int documents, int *studyId, QVariantList *documentIds,
                           QString *error);
