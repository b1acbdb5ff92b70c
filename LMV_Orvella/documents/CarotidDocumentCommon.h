#pragma once

// Number texts shared by the carotid documents.

#include <QString>
#include <QStringList>

namespace orvella {

// Fixed notation in the process's default locale without digit grouping (CSV/TSV columns);
// the placeholder for a null value.
QString localNumber(double value, int decimals, const QString &placeholder);
// Fixed notation with a decimal point (previews, report values, value texts).
QString cNumber(double value, int decimals, const QString &placeholder);
// A blood pressure: the integer, "---" when not given (0).
QString pressureText(int mmHg);
// The titles or values joined by the separator, ended by a line break.
QString joinLine(const QStringList &fields, char separator);

} // namespace orvella
