#pragma once

#include <QStringList>

// Study export and import, and a CSV merge, in the bench's archive; prints its figures and
// returns the targets it missed.
QStringList benchArchiveExchange(int patient, int institute, int creator);
