#pragma once

// Texts and files shared by the carotid documents.

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>

namespace orvella {

// Whether a stored value is shown as a number: not the null value, not NaN or infinite, and
// below a magnitude no measurement of these documents reaches (a corrupted file may hold any
// double; printed in fixed notation it would run to hundreds of digits).
bool shownNumber(double value);
// Whether a stored blood pressure is one: the screens take two or three digits, 0 is "not given".
bool shownPressure(int mmHg);

// Fixed notation in the process's default locale without digit grouping (CSV/TSV columns);
// the placeholder for a value that is not shown (see shownNumber).
QString localNumber(double value, int decimals, const QString &placeholder);
// Fixed notation with a decimal point (previews, report values, value texts).
QString cNumber(double value, int decimals, const QString &placeholder);
// A blood pressure: the integer, "---" when not given (0) or no pressure (see shownPressure).
QString pressureText(int mmHg);
// The titles or values joined by the separator, ended by a line break.
QString joinLine(const QStringList &fields, char separator);

// Column titles (marked with QT_TRANSLATE_NOOP("QObject", ...)) translated, in order.
template <std::size_t N>
QStringList translatedTitles(const char *const (&titles)[N])
{
    QStringList texts;
    for (const char *title : titles)
        texts << QCoreApplication::translate("QObject", title);
    return texts;
}

// Saves a picture the review screen made of the document (the format from the file name).
bool saveDocumentImage(const QImage &image, const QString &path);

} // namespace orvella
