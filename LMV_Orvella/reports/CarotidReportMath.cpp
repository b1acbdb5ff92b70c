/*
 * Holds the report's numbers: reference values by sex and age, the percentile of a result among
 * them, the arterial age, and the pixel positions of the markers. The reference functions return
 * one value per level, highest level first, and classify relies on that order. Its position can go
 * on to stripeX. Nothing here keeps state; the functions depend on their arguments, the constant
 * tables and, for texts, the translations.
 */
#include "CarotidReportMath.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace orvella::report {

namespace {

// cIMT (mm) at the seven levels for ages 15 and 95.
constexpr std::array<double, 7> kMen15{0.540, 0.492, 0.449, 0.401, 0.354, 0.311, 0.263};
constexpr std::array<double, 7> kMen95{1.028, 0.937, 0.856, 0.766, 0.675, 0.594, 0.503};
constexpr std::array<double, 7> kWomen15{0.527, 0.482, 0.441, 0.396, 0.351, 0.311, 0.265};
constexpr std::array<double, 7> kWomen95{0.989, 0.904, 0.828, 0.744, 0.660, 0.585, 0.500};

// Linear in age over the 80 years between the tables, and not clamped, so other ages are
// extrapolated. Men at 55, index 3: 0.401 + 0.365 * 40 / 80 = 0.5835 mm.
References interpolate(const std::array<double, 7> &at15, const std::array<double, 7> &at95, int age)
{
    References refs{};
    for (size_t i = 0; i < refs.size(); ++i)
        refs[i] = float(at15[i] + (at95[i] - at15[i]) * (age - 15) / 80.0);
    return refs;
}

References mean(const References &a, const References &b)
{
    References refs{};
    for (size_t i = 0; i < refs.size(); ++i)
        refs[i] = (a[i] + b[i]) / 2.f;
    return refs;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

// Only the exact capitals count; an empty or other text selects the mean of both sexes.
Sex sexOf(const QString &sex)
{
    if (sex == QLatin1String("M"))
        return Sex::Male;
    if (sex == QLatin1String("F"))
        return Sex::Female;
    return Sex::Other;
}

References imtReferences(Sex sex, int age)
{
    const References men = interpolate(kMen15, kMen95, age);
    const References women = interpolate(kWomen15, kWomen95, age);
    return sex == Sex::Male ? men : sex == Sex::Female ? women : mean(men, women);
}

References distensibilityReferences(Sex sex, int age)
{
    // Age in decades. It must be positive, as it is a divisor and goes under a root. For a man of
    // 40 with z = 0: 70.85 / 2 - 12.85 = 22.575.
    const double x = age / 10.0;
    References men{}, women{};
    for (size_t i = 0; i < men.size(); ++i) {
        const double z = kQuantiles[i];
        men[i] = float(70.85 / std::sqrt(x) - 12.85 + z * (154.3 / age + 2.51));
        women[i] = float(1.399 / (x * x) + 4.958 + std::log(x) * 218.2 / (x * x) + z * (21.55 / std::sqrt(x) - 3.664));
    }
    return sex == Sex::Male ? men : sex == Sex::Female ? women : mean(men, women);
}

Percentile classify(double value, const References &refs, bool distensibility)
{
    const size_t last = refs.size() - 1;
    if (value < refs[last])
        return {tr("lower than 2.5th percentile"), 2.f};
    if (value > refs[0])
        return {tr("greater than 97.5th percentile"), 98.f};
    size_t low = last; // index of the lower level
    if (distensibility) {
        // The unsigned index wraps to a huge value after 0, and i <= last then ends the loop.
        for (size_t i = last - 1; i <= last; --i) { // from the 10th up to the 97.5th
            if (refs[i] >= value) {
                low = i + 1;
                break;
            }
        }
    } else {
        for (size_t i = 1; i <= last; ++i) { // from the 90th down to the 2.5th
            if (refs[i] <= value) {
                low = i;
                break;
            }
        }
    }
    const size_t high = low - 1;
    const double pLow = kLevels[low];
    const double pHigh = kLevels[high];
    // Linear between the two levels. A cIMT of 0.516 for a man of 15 lies between 0.492 (90th) and
    // 0.540 (97.5th): 90 + 0.024 * 7.5 / 0.048 = 93.75.
    const double position = pLow + (value - refs[low]) * (pHigh - pLow) / (refs[high] - refs[low]);
    return {tr("between the %1th and the %2th percentile")
                .arg(QString::asprintf("%.1f", pLow), QString::asprintf("%.1f", pHigh)),
            float(position)};
}

int arterialAge(double cImt, Sex sex)
{
    // In micrometres: 0.6 mm gives 600, so (600 - 323.5) / 5.201 = 53.2, age 53 for men.
    const double v = cImt * 1000;
    const double men = (v - 323.5) / 5.201;
    const double women = (v - 321.7) / 4.971;
    const double age = sex == Sex::Male ? men : sex == Sex::Female ? women : double((float(men) + float(women)) / 2.f);
    // Only the range the report tells apart matters ("< 15", "> 85"): a value far outside it must
    // not reach the integer conversion.
    if (std::isnan(age))
        return 0;
    return int(std::lround(std::clamp(age, -1000.0, 1000.0)));
}

QString arterialAgeText(int age)
{
    if (age < 15)
        return QStringLiteral("< 15");
    if (age > 85)
        return QStringLiteral("> 85");
    return QString::number(age);
}

std::optional<QPoint> graphPoint(const GraphAxes &axes, int age, double value)
{
    // Age 15 is still plotted, 85 no longer.
    if (age < 15 || age >= 85 || value < 0 || value > axes.top_value)
        return std::nullopt;
    const int x = int((age - 15) * double(axes.width) / 70 + axes.left);
    const int y = int((1 - value / axes.top_value) * axes.height + axes.top);
    return QPoint(x, y);
}

int stripeX(float position)
{
    // Percent to pixels on the bar: 50 gives 745.
    return int(std::clamp(std::isnan(position) ? 0.f : position, -1000.f, 1000.f) * 1354 / 100 + 68);
}

int plaqueStageX(double stenosis)
{
    // Past either end the marker sits off the picture; the conversion stays within range.
    return int(std::clamp(std::isnan(stenosis) ? 0.0 : stenosis, -1000.0, 1000.0) * 1385 / 100 + 170);
}

} // namespace orvella::report
