#pragma once

#include <QStringList>

// Study export and import of a study with a large media file (against cp) and of a study with
// many documents; prints its figures and returns the targets it missed.
QStringList benchStudyFolders(int patient, int institute, int creator);
