/*
 * Turns stored measurements into the text shown in previews, reports and table exports. Both
 * number formatters ask shownNumber first and return the caller's placeholder for a value it
 * rejects, so the field stays in place.
 */
#include "CarotidDocumentCommon.h"

#include "LMVModel.h"

#include <QDebug>
#include <QLocale>

#include <cmath>

namespace orvella {

bool shownNumber(double value)
{
    return LMVModel::isValid(value) && std::isfinite(value) && std::fabs(value) < 1e9;
}

bool shownPressure(int mmHg)
{
    return mmHg > 0 && mmHg <= 999;
}

QString localNumber(double value, int decimals, const QString &placeholder)
{
    if (!shownNumber(value))
        return placeholder;
    QLocale locale;
    // Adds to the locale's own options: 1234.5 comes out as 1234.5 or 1234,5, with no group
    // separator that could pass for a column break.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString cNumber(double value, int decimals, const QString &placeholder)
{
    if (!shownNumber(value))
        return placeholder;
    return QString::number(value, 'f', decimals);
}

QString pressureText(int mmHg)
{
    return shownPressure(mmHg) ? QString::number(mmHg) : QStringLiteral("---");
}

QString joinLine(const QStringList &fields, char separator)
{
    return fields.join(QLatin1Char(separator)) + QLatin1Char('\n');
}

bool saveDocumentImage(const QImage &image, const QString &path)
{
    qDebug().noquote() << "saving image at location: " + path;
    return image.save(path);
}

} // namespace orvella
