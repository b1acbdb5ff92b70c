/*
 * Writes one set of IMT figures out in several forms: a preview, a value map, a table row, an
 * exchange file and report fields. All of them read the same members, which start null and are
 * filled through the property setters; fillReport may first call load. The table row and the
 * report fields put a placeholder where a figure cannot be shown, while the value map hands out
 * raw doubles. The setters that announce a change store first and emit afterwards, so a listener
 * already reads the new value.
 */
#include "LMVCarotidDocumentIMT.h"

#include "CarotidDocumentCommon.h"
#include "DocumentExchange.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

using namespace orvella;

namespace {
// The order here is the column order. exportGetResultsDocument lists its values in the same
// sequence, so a title moved or added here needs the same change there, or figures land under the
// wrong heading.
const char *const kTitles[] = {
    QT_TRANSLATE_NOOP("QObject", "Calibration Value [px/mm]"), QT_TRANSLATE_NOOP("QObject", "Mean IMT [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Minimum IMT [mm]"),          QT_TRANSLATE_NOOP("QObject", "Maximum IMT [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Std Dev IMT [mm]"),          QT_TRANSLATE_NOOP("QObject", "Mean Diameter [mm]"),
};
}

// The figures start at the null value rather than 0, so an unmeasured document shows placeholders
// instead of a measurement of zero millimetres.
LMVCarotidDocumentIMT::LMVCarotidDocumentIMT(QObject *parent)
    : StudyDocument(parent, -1, -1, -1, -1, QImage(), QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc())
    , m_meanDiameter(LMVModel::nullValue())
    , m_meanIMT(LMVModel::nullValue())
    , m_maxIMT(LMVModel::nullValue())
    , m_minIMT(LMVModel::nullValue())
    , m_stdDevIMT(LMVModel::nullValue())
    , m_calibrationValue(LMVModel::nullValue())
{
}

QString LMVCarotidDocumentIMT::getDocumentType() const
{
    return QStringLiteral("IMT");
}

QString LMVCarotidDocumentIMT::getDocumentFriendlyType() const
{
    return QCoreApplication::translate("QObject", "IMT");
}

bool LMVCarotidDocumentIMT::exportToUI()
{
    // Each key stands at the index of its value in the next list, so both must keep the same
    // length and order.
    const QStringList keys{QStringLiteral("CalibrationValue"), QStringLiteral("MeanIMT"), QStringLiteral("MinimumIMT"),
                           QStringLiteral("MaximumIMT"), QStringLiteral("StdDevIMT"), QStringLiteral("MeanDiameter")};
    const QStringList values{exchange::fixed(m_calibrationValue, 2), exchange::fixed(m_meanIMT, 3),
                             exchange::fixed(m_minIMT, 3), exchange::fixed(m_maxIMT, 3),
                             exchange::fixed(m_stdDevIMT, 3), exchange::fixed(m_meanDiameter, 2)};
    return exchange::writeExchangeFile(this, keys, values);
}

QString LMVCarotidDocumentIMT::getPreview()
{
    QString text = QStringLiteral("<b>") + tr("Mean Diameter [mm]") + QStringLiteral(": </b>");
    // isValid decides about the dashes. The placeholder given to cNumber is empty, so a value that
    // passes isValid but reaches 1e9 leaves a blank after the title.
    text += LMVModel::isValid(m_meanDiameter) ? cNumber(m_meanDiameter, 2, {}) + QStringLiteral("<br>")
                                              : QStringLiteral("-.-- <br>");
    text += QStringLiteral("<b>") + tr("Mean IMT [mm]") + QStringLiteral(": </b>");
    text += LMVModel::isValid(m_meanIMT) ? cNumber(m_meanIMT, 3, {}) + QStringLiteral("<br>") : QStringLiteral("-.---");
    return text;
}

void LMVCarotidDocumentIMT::getDocValues(QVariantMap &values)
{
    // These five go in unformatted, so a null value reaches the reader as it is and has to be
    // tested there.
    values.insert(QStringLiteral("meanDiameter"), m_meanDiameter);
    values.insert(QStringLiteral("meanIMT"), m_meanIMT);
    values.insert(QStringLiteral("minIMT"), m_minIMT);
    values.insert(QStringLiteral("maxIMT"), m_maxIMT);
    values.insert(QStringLiteral("stdDevIMT"), m_stdDevIMT);
    // Starts and ends with a semicolon: a mean of 0.612 and a maximum of 0.745 give ;0.612;0.745;
    // and a null mean gives ;-.---;0.745; with the same number of fields.
    values.insert(QStringLiteral("CSV_VALUES"), QStringLiteral(";") + cNumber(m_meanIMT, 3, QStringLiteral("-.---"))
                      + QStringLiteral(";") + cNumber(m_maxIMT, 3, QStringLiteral("-.---")) + QStringLiteral(";"));
}

QString LMVCarotidDocumentIMT::exportGetHeaderDocument(char separator)
{
    return joinLine(translatedTitles(kTitles), separator);
}

QString LMVCarotidDocumentIMT::exportGetResultsDocument(char separator)
{
    // Six fields with five separators between them and none at the end. The decimal sign follows
    // the locale here, unlike in the preview and the report.
    return joinLine({localNumber(m_calibrationValue, 2, QStringLiteral("-.--")),
                     localNumber(m_meanIMT, 3, QStringLiteral("-.---")), localNumber(m_minIMT, 3, QStringLiteral("-.---")),
                     localNumber(m_maxIMT, 3, QStringLiteral("-.---")),
                     localNumber(m_stdDevIMT, 3, QStringLiteral("-.---")),
                     localNumber(m_meanDiameter, 2, QStringLiteral("-.--"))},
                    separator);
}

QString LMVCarotidDocumentIMT::getReportTemplateLocation()
{
    return QStringLiteral(":/LMV_Orvella/imtReport.html");
}

QString LMVCarotidDocumentIMT::getReportStyleLocation()
{
    return QStringLiteral(":/LMV_Orvella/report.css");
}

bool LMVCarotidDocumentIMT::fillReport(QVariantMap &values, const QDir &)
{
    // A mean diameter of zero or less is taken to mean that the figures are not loaded yet, so
    // this must run before the members are read. A failed load only logs a warning: the fields are
    // then filled from whatever the members hold, and the result is still true.
    if (m_meanDiameter <= 0 && !load(id()))
        qWarning() << "LMVCarotidDocumentIMT::fillReport: the document could not be reloaded";
    values.insert(QStringLiteral("meanDiameter"), cNumber(m_meanDiameter, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("meanIMT"), cNumber(m_meanIMT, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("minIMT"), cNumber(m_minIMT, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("maxIMT"), cNumber(m_maxIMT, 3, QStringLiteral("-.---")));
    values.insert(QStringLiteral("stdDevIMT"), cNumber(m_stdDevIMT, 3, QStringLiteral("-.---")));
    return true;
}

void LMVCarotidDocumentIMT::setCalibrationLine(QPointF p1, QPointF p2)
{
    m_calibrationLine = QLineF(p1, p2);
}

bool LMVCarotidDocumentIMT::saveImage(QImage img, QString path)
{
    return saveDocumentImage(img, path);
}

void LMVCarotidDocumentIMT::setMeanDiameter(double v)
{
    // Storing an equal value emits nothing, so a listener that writes back what it read does not
    // start a loop. NaN never equals itself and therefore emits every time.
    if (v == m_meanDiameter)
        return;
    m_meanDiameter = v;
    emit instantDiameterChanged();
}

void LMVCarotidDocumentIMT::setMeanIMT(double v)
{
    if (v == m_meanIMT)
        return;
    m_meanIMT = v;
    emit imtChanged();
}

void LMVCarotidDocumentIMT::setRoiDiameter(const RectExt &roi)
{
    // There is no comparison here: the signal goes out even for an unchanged region, so a listener
    // must not set the region again unconditionally.
    m_roiDiameter = roi;
    emit roiDiameterChanged();
}

void LMVCarotidDocumentIMT::setPointsDiameterLI(const QVariantList &points)
{
    // Compares the lists element by element; an equal list keeps the stored one and stays silent.
    if (points == m_pointsLI)
        return;
    m_pointsLI = points;
    emit pointsLIDiameterChanged();
}

void LMVCarotidDocumentIMT::setPointsDiameterMA(const QVariantList &points)
{
    if (points == m_pointsMA)
        return;
    m_pointsMA = points;
    emit pointsMADiameterChanged();
}
