#pragma once

// The numbers of the carotid study report: reference values of the carotid IMT (cIMT) and of the
// distensibility for an age and sex, the percentile a value falls in, the arterial age, and where
// results land on the report's graphs and stripes (pixels of the reference images).

#include <QPoint>
#include <QString>

#include <array>
#include <optional>

namespace orvella::report {

enum class Sex { Male, Female, Other };
Sex sexOf(const QString &sex);

// Levels of the seven references, highest first, and their standard normal quantiles.
constexpr std::array<double, 7> kLevels{97.5, 90, 75, 50, 25, 10, 2.5};
constexpr std::array<double, 7> kQuantiles{1.96, 1.28, 0.67, 0, -0.67, -1.28, -1.96};

using References = std::array<float, 7>;

// cIMT (mm) at each level for an age in years, interpolated between the tables at 15 and 95.
References imtReferences(Sex sex, int age);
// Distensibility (10^-3 kPa^-1) at each level for an age in years (at least 1).
References distensibilityReferences(Sex sex, int age);

struct Percentile {
    QString text;
    float position = 0.f; // 0..100, on the stripes
};
// Where a value lies among its references. cIMT and distensibility search the neighbouring pair
// from opposite ends; both end up with the same pair for a value strictly inside.
Percentile classify(double value, const References &refs, bool distensibility);

// The age at which the cIMT is the reference population's 50th percentile (whole years, halves
// away from zero), and its text in the report.
int arterialAge(double cImt, Sex sex);
QString arterialAgeText(int age);

// Reference image geometry.
struct GraphAxes {
    int left;    // x of age 15
    int width;   // pixels from age 15 to age 85
    int top;     // y of the top value
    int height;  // pixels from the top value down to 0
    int bottom;  // y of 0 (where the vertical guide starts)
    double top_value;
};
constexpr GraphAxes kImtAxes{236, 1264, 59, 822, 881, 1.2};
constexpr GraphAxes kDistAxes{237, 1263, 60, 820, 880, 80.0};
// The marker's point for a result at an age, when it lies on the graph.
std::optional<QPoint> graphPoint(const GraphAxes &axes, int age, double value);
// The x of a percentile position on a stripe, and of a stenosis on the plaque stages.
int stripeX(float position);
int plaqueStageX(double stenosis);

} // namespace orvella::report
