#pragma once

// The exchange output file "output_value.txt" in the folder "UI_SHARE" of the per-user data
// folder, which an outside user interface reads: one line of keys and one line of values
// separated by ", ", the common document, patient and study fields first. Every export rewrites
// it, so it always holds the last exported document only.

#include "lmvglobal.h"

#include <QString>
#include <QStringList>

class StudyDocument;

namespace exchange {

// Writes the file with the common fields of `document` followed by the document's own keys and
// values (in the same order). False when the exchange folder can be neither entered nor created
// or the file cannot be opened.
LMV_COMMON_EXPORT bool writeExchangeFile(StudyDocument *document, const QStringList &keys, const QStringList &values);

// A number in the "en_US" locale without digit grouping, fixed notation; empty for the null value.
LMV_COMMON_EXPORT QString fixed(double value, int decimals);
// The same in general notation with `digits` significant digits.
LMV_COMMON_EXPORT QString general(double value, int digits);
// Text of a field: the separator ", " and line breaks inside it would shift the reader's fields,
// so they are replaced by blanks (and logged).
LMV_COMMON_EXPORT QString field(const QString &text);

} // namespace exchange
