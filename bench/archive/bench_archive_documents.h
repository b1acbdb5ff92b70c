#pragma once

#include <QStringList>

// A 10-minute FMD document with contours selected in the documents table and opened: the longest
// the GUI thread is held, beside reading the document on it. Prints its figures; returns the names
// of the figures that missed their targets.
QStringList benchLongDocuments();
