/*
 * Writes the figures of one plaque analysis as an exchange file, a preview, a value map, table
 * lines and report fields. Apart from the preview, each output gives vessel figures first and then
 * one group of values per traced plaque, so its length grows with the plaque list. The groups are
 * read through plaqueAt, which yields an empty record for a foreign element and so keeps the
 * number of groups equal to the plaque count. The table heading and its row come from separate
 * calls and match only while the list stays unchanged between them.
 */
#include "LMVCarotidDocumentPlaque.h"

#include "CarotidDocumentCommon.h"
#include "DocumentExchange.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>

using namespace orvella;

namespace {
// Eight titles, in the order in which exportGetResultsDocument fills its first eight fields;
// change the two together.
const char *const kTitles[] = {
    QT_TRANSLATE_NOOP("QObject", "Calibration Value [px/mm]"), QT_TRANSLATE_NOOP("QObject", "Minimum Diameter [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Maximum Diameter [mm]"),     QT_TRANSLATE_NOOP("QObject", "Linear Stenosis [%]"),
    QT_TRANSLATE_NOOP("QObject", "Area Stenosis [%]"),         QT_TRANSLATE_NOOP("QObject", "Number of Plaques"),
    QT_TRANSLATE_NOOP("QObject", "Black value"),               QT_TRANSLATE_NOOP("QObject", "White value"),
};
// Used once per plaque, in the order of the fields that the row appends for each record: area,
// perimeter, mean, standard deviation, skewness, kurtosis.
const char *const kPlaqueTitles[] = {
    QT_TRANSLATE_NOOP("QObject", "Area Plaque [mm2]"),     QT_TRANSLATE_NOOP("QObject", "Perimeter Plaque [mm]"),
    QT_TRANSLATE_NOOP("QObject", "Mean Plaque []"),        QT_TRANSLATE_NOOP("QObject", "Std Dev Plaque []"),
    QT_TRANSLATE_NOOP("QObject", "Skewness Plaque []"),    QT_TRANSLATE_NOOP("QObject", "Kurtosis Plaque []"),
};

// -1 is the starting value of both grey references and stands for not set. 0 is a grey level of
// its own and prints as 0, so the test has to be for exactly -1.
QString greyText(int value)
{
    return value == -1 ? QStringLiteral("---") : QString::number(value);
}

// The exchange file's grey statistics: 6 significant digits, empty when exactly 0.
QString exchangeGeneral(double value)
{
    // The comparison is exact: 0.0 leaves the field empty, while 0.0001 is still written.
    return value == 0.0 ? QString() : exchange::general(value, 6);
}
} // namespace

// The measured figures start null so that they show as placeholders. The grey references get their
// -1 in the class declaration, and the plaque list starts empty.
LMVCarotidDocumentPlaque::LMVCarotidDocumentPlaque(QObject *parent)
    : StudyDocument(parent, -1, -1, -1, -1, QImage(), QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc())
    , m_calibrationValue(LMVModel::nullValue())
    , m_minDiam(LMVModel::nullValue())
    , m_maxDiam(LMVModel::nullValue())
    , m_stenosi(LMVModel::nullValue())
    , m_stenosiCirc(LMVModel::nullValue())
{
}

QString LMVCarotidDocumentPlaque::getDocumentType() const
{
    return QStringLiteral("Plaque");
}

QString LMVCarotidDocumentPlaque::getDocumentFriendlyType() const
{
    return QCoreApplication::translate("QObject", "Plaque");
}

PlaqueData LMVCarotidDocumentPlaque::plaqueAt(int i) const
{
    // The index must lie between 0 and the list size minus 1; at() only asserts this, so callers
    // loop over the size.
    const QVariant &v = m_plaques.at(i);
    return v.canConvert<PlaqueData>() ? v.value<PlaqueData>() : PlaqueData();
}

bool LMVCarotidDocumentPlaque::exportToUI()
{
    QStringList keys{QStringLiteral("CalibrationValue"), QStringLiteral("MinimumDiameter"),
                     QStringLiteral("MaximumDiameter"), QStringLiteral("Linear Stenosis"),
                     QStringLiteral("Area Stenosis"), QStringLiteral("NumberOfPlaques")};
    // With no plaques the count goes into the exchange file as an empty text, whereas the table
    // row and the report print 0.
    const int n = m_plaques.size();
    QStringList values{exchange::fixed(m_calibrationValue, 2), exchange::fixed(m_minDiam, 2),
                       exchange::fixed(m_maxDiam, 2), exchange::fixed(m_stenosi, 1), exchange::fixed(m_stenosiCirc, 1),
                       n == 0 ? QString() : QString::number(n)};
    for (int i = 0; i < n; ++i) {
        const PlaqueData p = plaqueAt(i);
        // The keys repeat without a number, so only their position tells the plaques apart. Two
        // plaques give 6 + 2 * 6 = 18 keys, and the values must be appended in the same order to
        // stay paired.
        keys << QStringLiteral("AreaPlaque") << QStringLiteral("PerimeterPlaque") << QStringLiteral("MeanPlaque")
             << QStringLiteral("StdDevPlaque") << QStringLiteral("Skewness Plaque") << QStringLiteral("KurtosisPlaque");
        values << exchange::fixed(p.area, 1) << exchange::fixed(p.perimeter, 1) << exchangeGeneral(p.mean)
               << exchangeGeneral(p.stddev) << exchange::fixed(p.skewness, 2) << exchange::fixed(p.kurtosis, 2);
    }
    // Without plaques the peer reads a separator after the number of plaques as well.
    if (n == 0) {
        // An empty pair brings both lists to seven entries instead of six, which yields that
        // additional separator.
        keys << QString();
        values << QString();
    }
    return exchange::writeExchangeFile(this, keys, values);
}

QString LMVCarotidDocumentPlaque::getPreview()
{
    // The placeholder carries its own line break, because only the branch for a valid number
    // appends one.
    auto item = [this](const char *title, double value, int decimals, const char *placeholder) {
        return QStringLiteral("<b>") + tr(title) + QStringLiteral(": </b>")
            + (LMVModel::isValid(value) ? cNumber(value, decimals, {}) + QStringLiteral("<br>")
                                        : QString::fromLatin1(placeholder));
    };
    return item("Minimum Diameter [mm]", m_minDiam, 2, "-.-- <br>")
        + item("Maximum Diameter [mm]", m_maxDiam, 2, "-.-- <br>")
        + item("Linear Stenosis [%]", m_stenosi, 1, "-.-- <br>")
        + item("Area Stenosis [%]", m_stenosiCirc, 1, "-.- <br>");
}

void LMVCarotidDocumentPlaque::getDocValues(QVariantMap &values)
{
    values.insert(QStringLiteral("minDiameter"), m_minDiam);
    values.insert(QStringLiteral("maxDiameter"), m_maxDiam);
    values.insert(QStringLiteral("linearStenosis"), m_stenosi);
    values.insert(QStringLiteral("plaquesNumber"), m_plaques.size());
    // One plaque of area 12.3 and perimeter 15.0 with a linear stenosis of 45.2 gives
    // ;45.2;1;12.3;15.0; in the end. The count comes before the groups, so a reader knows how many
    // pairs follow.
    QString text = QStringLiteral(";") + cNumber(m_stenosi, 1, QStringLiteral("--.-")) + QStringLiteral(";")
        + QString::number(m_plaques.size());
    for (int i = 0; i < m_plaques.size(); ++i) {
        const PlaqueData p = plaqueAt(i);
        text += QStringLiteral(";") + cNumber(p.area, 1, QStringLiteral("-.-")) + QStringLiteral(";")
            + cNumber(p.perimeter, 1, QStringLiteral("-.-"));
    }
    values.insert(QStringLiteral("CSV_VALUES"), text + QStringLiteral(";"));
}

QString LMVCarotidDocumentPlaque::exportGetHeaderDocument(char separator)
{
    const QChar sep = QLatin1Char(separator);
    QString header;
    // A separator follows every title, the last one included, and the row is built the same way.
    // joinLine would not do, as it puts separators only between fields.
    for (const QString &title : translatedTitles(kTitles))
        header += title + sep;
    const QStringList plaqueTitles = translatedTitles(kPlaqueTitles);
    // Plaques are numbered from 1. With one plaque and a semicolon, the ninth title is Area Plaque
    // [mm2] - #1; and the heading has 8 + 6 = 14 columns; a document with two plaques has 20.
    for (int k = 1; k <= m_plaques.size(); ++k) {
        for (const QString &title : plaqueTitles)
            header += title + QStringLiteral(" - #") + QString::number(k) + sep;
    }
    return header + QLatin1Char('\n');
}

QString LMVCarotidDocumentPlaque::exportGetResultsDocument(char separator)
{
    const QChar sep = QLatin1Char(separator);
    QStringList fields{localNumber(m_calibrationValue, 2, QStringLiteral("-.--")),
                       localNumber(m_minDiam, 2, QStringLiteral("-.--")),
                       localNumber(m_maxDiam, 2, QStringLiteral("-.--")),
                       localNumber(m_stenosi, 1, QStringLiteral("-.-")),
                       localNumber(m_stenosiCirc, 1, QStringLiteral("-.-")),
                       QString::number(m_plaques.size()),
                       greyText(m_blackValue),
                       greyText(m_whiteValue)};
    for (int i = 0; i < m_plaques.size(); ++i) {
        const PlaqueData p = plaqueAt(i);
        // An element that is no plaque still takes six fields, so the plaques after it stay under
        // their own numbered titles.
        fields << localNumber(p.area, 1, QStringLiteral("-.-")) << localNumber(p.perimeter, 1, QStringLiteral("-.-"))
               << localNumber(p.mean, 1, QStringLiteral("-.-")) << localNumber(p.stddev, 1, QStringLiteral("-.-"))
               << localNumber(p.skewness, 2, QStringLiteral("-.--"))
               << localNumber(p.kurtosis, 2, QStringLiteral("-.--"));
    }
    QString line;
    for (const QString &f : fields)
        line += f + sep;
    return line + QLatin1Char('\n');
}

QString LMVCarotidDocumentPlaque::getReportTemplateLocation()
{
    return QStringLiteral(":/LMV_Orvella/plaqueReport.html");
}

QString LMVCarotidDocumentPlaque::getReportStyleLocation()
{
    return QStringLiteral(":/LMV_Orvella/report.css");
}

bool LMVCarotidDocumentPlaque::fillReport(QVariantMap &values, const QDir &)
{
    // A maximum diameter of zero or less is taken as not loaded yet. The reload has to come first,
    // since it may also change the plaque list counted below; if it fails, a warning is logged and
    // the fields are filled from the current members.
    if (m_maxDiam <= 0 && !load(id()))
        qWarning() << "LMVCarotidDocumentPlaque::fillReport: the document could not be reloaded";
    values.insert(QStringLiteral("minDiameter"), cNumber(m_minDiam, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("maxDiameter"), cNumber(m_maxDiam, 2, QStringLiteral("-.--")));
    values.insert(QStringLiteral("linearStenosis"), cNumber(m_stenosi, 1, QStringLiteral("-.--")));
    values.insert(QStringLiteral("areaStenosis"), cNumber(m_stenosiCirc, 1, QStringLiteral("-.--")));
    values.insert(QStringLiteral("plaquesNumber"), QString::number(m_plaques.size()));
    values.insert(QStringLiteral("blackValue"), greyText(m_blackValue));
    values.insert(QStringLiteral("whiteValue"), greyText(m_whiteValue));
    for (int i = 0; i < m_plaques.size(); ++i) {
        const PlaqueData p = plaqueAt(i);
        // The report counts from 1 and the list from 0: the record at index 0 fills plaque1Area,
        // plaque1Perimeter and so on. No keys are inserted beyond the last plaque.
        const QString key = QStringLiteral("plaque") + QString::number(i + 1);
        values.insert(key + QStringLiteral("Area"), cNumber(p.area, 1, QStringLiteral("-.-")));
        values.insert(key + QStringLiteral("Perimeter"), cNumber(p.perimeter, 1, QStringLiteral("-.-")));
        values.insert(key + QStringLiteral("Mean"), cNumber(p.mean, 1, QStringLiteral("-.-")));
        values.insert(key + QStringLiteral("StdDev"), cNumber(p.stddev, 1, QStringLiteral("-.-")));
        values.insert(key + QStringLiteral("Skewness"), cNumber(p.skewness, 2, QStringLiteral("-.--")));
        values.insert(key + QStringLiteral("Kurtosis"), cNumber(p.kurtosis, 2, QStringLiteral("-.--")));
    }
    return true;
}

bool LMVCarotidDocumentPlaque::saveImage(QImage img, QString path)
{
    return saveDocumentImage(img, path);
}
