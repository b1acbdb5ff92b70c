#include "CarotidDocumentCommon.h"

#include "LMVModel.h"

#include <QDebug>
#include <QLocale>

namespace orvella {

QString localNumber(double value, int decimals, const QString &placeholder)
{
    if (!LMVModel::isValid(value))
        return placeholder;
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString cNumber(double value, int decimals, const QString &placeholder)
{
    if (!LMVModel::isValid(value))
        return placeholder;
    return QString::number(value, 'f', decimals);
}

QString pressureText(int mmHg)
{
    return mmHg == 0 ? QStringLiteral("---") : QString::number(mmHg);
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
