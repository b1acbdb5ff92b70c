/*
 * Draws the report's pictures in memory with QPainter and puts the result markers on them. A
 * picture is asked for by file name: referenceImage picks the drawing routine and its parameters.
 * Curve values, tick positions and stage limits come from the CarotidReportMath functions, so a
 * marker placed with those functions lands on the matching spot; the pixel numbers of the stripe
 * and the plaque scale therefore have to change in both places together. The markers are painted
 * onto the caller's image in place, so the reference picture must be there first.
 */
#include "CarotidReportImages.h"

#include <QCoreApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvella::report {

namespace {

const QColor kInk(0x33, 0x33, 0x33);
const QColor kGrid(0xdd, 0xdd, 0xdd);
const QColor kAccent(0xcc, 0x00, 0x30);

// The helpers here are free functions, so the translation context is given by hand; translations
// of these texts are looked up under "QObject".
QString tr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QFont font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Pixels, not points: the text keeps its size relative to the fixed layout whatever resolution
    // the image reports.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill has to come before any drawing.
    image.fill(Qt::white);
    return image;
}

// Percentile curves of one measure: x over ages 15 to 85, y from 0 to the axes' top value.
QImage graph(const GraphAxes &axes, Sex sex, bool distensibility)
{
    // The margins hold the labels: the level texts end 140 pixels right of the plot, within the
    // 150, and the axis title ends 100 pixels below axes.bottom, within the 110.
    QImage image = canvas(axes.left + axes.width + 150, axes.bottom + 110);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double step = distensibility ? 10.0 : 0.2;
    // Image y grows downwards, hence the 1 - v / top: the top value maps to axes.top and 0 to
    // axes.height below it. xOf spreads 70 years over the width, so age 50 falls in the middle.
    auto yOf = [&axes](double v) { return axes.top + (1 - v / axes.top_value) * axes.height; };
    auto xOf = [&axes](double age) { return axes.left + (age - 15) * axes.width / 70.0; };

    // Grid and value labels.
    p.setFont(font(28));
    // Adding 0.2 repeatedly is inexact (three steps give slightly more than 0.6); the small
    // tolerance keeps the line at the top value from being lost to rounding.
    for (double v = 0; v <= axes.top_value + 1e-9; v += step) {
        const double y = yOf(v);
        p.setPen(QPen(kGrid, 2));
        p.drawLine(QPointF(axes.left, y), QPointF(axes.left + axes.width, y));
        p.setPen(kInk);
        const QString label = distensibility ? QString::number(v, 'f', 0) : QString::number(v, 'f', 1);
        p.drawText(QRectF(0, y - 20, axes.left - 20, 40), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (int age = 15; age <= 85; age += 10) {
        const double x = xOf(age);
        p.setPen(QPen(kGrid, 2));
        p.drawLine(QPointF(x, axes.top), QPointF(x, axes.bottom));
        p.setPen(kInk);
        p.drawText(QRectF(x - 50, axes.bottom + 10, 100, 40), Qt::AlignCenter, QString::number(age));
    }
    p.setPen(QPen(kInk, 3));
    p.drawLine(axes.left, axes.bottom, axes.left + axes.width, axes.bottom);
    p.drawLine(axes.left, axes.top, axes.left, axes.bottom);
    p.setFont(font(30, true));
    p.drawText(QRectF(axes.left, axes.bottom + 55, axes.width, 45), Qt::AlignCenter, tr("Age [years]"));
    // The axis title is written around a shifted origin turned by 90 degrees, so it reads upwards.
    // The restore below is needed because the curves are drawn in plain image coordinates again.
    p.save();
    p.translate(30, axes.top + axes.height / 2.0);
    p.rotate(-90);
    p.drawText(QRectF(-300, -25, 600, 50), Qt::AlignCenter,
               distensibility ? tr("Distensibility [10-3 kPa-1]") : tr("cIMT [mm]"));
    p.restore();

    // The curves, the 50th in bold; their levels at the right end.
    p.setFont(font(26));
    for (size_t i = 0; i < kLevels.size(); ++i) {
        QPainterPath path;
        bool first = true;
        for (int age = 15; age <= 85; ++age) {
            const References refs = distensibility ? distensibilityReferences(sex, age) : imtReferences(sex, age);
            // Clamped to the axes, so a curve that leaves the value range runs along the plot's
            // edge instead of across the labels.
            const double v = std::max(0.0, std::min(double(refs[i]), axes.top_value));
            const QPointF point(xOf(age), yOf(v));
            // The first point must be a moveTo: a lineTo on an empty path would start at the
            // image's origin (0, 0).
            if (first)
                path.moveTo(point);
            else
                path.lineTo(point);
            first = false;
        }
        const bool median = kLevels[i] == 50;
        p.setPen(QPen(median ? kAccent : kInk, median ? 5 : 2, median ? Qt::SolidLine : Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(median ? kAccent : kInk);
        // The path ends at age 85, so each level is written beside the right end of its own curve.
        const QPointF end = path.currentPosition();
        p.drawText(QRectF(end.x() + 10, end.y() - 16, 130, 32), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::asprintf("%.1f", kLevels[i]) + QLatin1Char('%'));
    }
    return image;
}

// A bar from 0 to 100 percent (x 68 to 1422, y 10 to 174) with the percentile levels marked.
QImage stripe(bool highIsGood)
{
    QImage image = canvas(1490, 230);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(68, 0, 1422, 0);
    const QColor good(0x2e, 0xa0, 0x4f), middle(0xf2, 0xc1, 0x2e), bad(0xd6, 0x3a, 0x2f);
    gradient.setColorAt(0, highIsGood ? bad : good);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1, highIsGood ? good : bad);
    p.fillRect(QRect(68, 10, 1354, 164), gradient);
    p.setPen(QPen(kInk, 2));
    p.drawRect(QRect(68, 10, 1354, 164));
    p.setFont(font(24));
    for (double level : kLevels) {
        // The ticks use the same conversion as the marker: level 2.5 gives 2.5 * 1354 / 100 + 68 =
        // 101.85, cut to x = 101.
        const int x = stripeX(float(level));
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(x, 130, x, 174);
        p.setPen(kInk);
        p.drawText(QRect(x - 60, 180, 120, 40), Qt::AlignCenter, QString::asprintf("%.1f", level));
    }
    return image;
}

// The stenosis scale from 0 to 100 percent (x 170 to 1555, y 190 to 610) in four stages.
QImage plaqueStages()
{
    QImage image = canvas(1640, 700);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    struct Stage {
        double from, to;
        QColor colour;
        const char *name;
    };
    // The names are only marked for translation here; tr(s.name) looks them up when the stage is
    // drawn.
    const Stage stages[] = {{0, 50, QColor(0x2e, 0xa0, 0x4f), QT_TRANSLATE_NOOP("QObject", "mild")},
                            {50, 70, QColor(0xf2, 0xc1, 0x2e), QT_TRANSLATE_NOOP("QObject", "moderate")},
                            {70, 100, QColor(0xd6, 0x3a, 0x2f), QT_TRANSLATE_NOOP("QObject", "severe")}};
    const QColor wall(0xe8, 0xc4, 0xb8), plaque(0xf0, 0xe6, 0xc8), blood(0xb0, 0x1c, 0x2e);
    for (const Stage &s : stages) {
        // Neighbouring stages share the converted limit, so they meet without gap or overlap: 0,
        // 50, 70 and 100 percent become x = 170, 862, 1139 and 1555.
        const int x0 = plaqueStageX(s.from);
        const int x1 = plaqueStageX(s.to);
        p.fillRect(QRect(x0, 190, x1 - x0, 420), s.colour.lighter(170));
        p.fillRect(QRect(x0, 190, x1 - x0, 56), s.colour);
        p.setPen(Qt::white);
        p.setFont(font(40, true));
        p.drawText(QRect(x0, 190, x1 - x0, 56), Qt::AlignCenter, tr(s.name));
    }
    // A vessel in a longitudinal view, narrowed from left to right by a growing plaque: the
    // picture illustrates the scale, it shows no patient's artery.
    QPainterPath lumen;
    const int top = 290, bottom = 550;
    lumen.moveTo(170, top);
    for (int x = 170; x <= 1555; x += 5) {
        const double stenosis = (x - 170) / 1385.0;
        // The lumen's upper edge sinks in proportion to the stenosis. The factor 0.98 leaves a
        // thin channel at the right end: 290 + 260 * 0.98 = 544.8, about 5 pixels above the lower
        // wall. The step of 5 divides the 1385 pixels evenly, so the last point is exactly x =
        // 1555.
        lumen.lineTo(x, top + (bottom - top) * stenosis * 0.98);
    }
    lumen.lineTo(1555, bottom);
    lumen.lineTo(170, bottom);
    lumen.closeSubpath();
    p.fillRect(QRect(170, top - 30, 1385, 30), wall);
    p.fillRect(QRect(170, bottom, 1385, 30), wall);
    // The plaque first fills the whole space between the walls and the blood is painted over it;
    // what stays visible above the sinking edge is the plaque. In the other order the lumen would
    // be hidden.
    p.fillRect(QRect(170, top, 1385, bottom - top), plaque);
    p.fillPath(lumen, blood);
    p.setPen(QPen(kInk, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(170, 190, 1385, 420));
    p.setFont(font(40));
    for (int v : {0, 25, 50, 70, 100}) {
        const int x = plaqueStageX(v);
        p.drawLine(x, 610, x, 625);
        p.drawText(QRect(x - 80, 628, 160, 50), Qt::AlignCenter, QString::number(v) + QLatin1Char('%'));
    }
    return image;
}

QImage dummy(const QString &text)
{
    QImage image = canvas(640, 480);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0xee, 0xee, 0xee));
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 4, Qt::DashLine));
    p.drawRect(image.rect().adjusted(10, 10, -10, -10));
    p.setPen(QColor(0x66, 0x66, 0x66));
    p.setFont(font(36));
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace

// Keep this list in step with referenceImage: each name here has to match one of its branches.
QStringList referenceImageNames()
{
    return {QStringLiteral("imtGraphMale.png"),   QStringLiteral("imtGraphFemale.png"),
            QStringLiteral("imtGraphNoGender.png"), QStringLiteral("distGraphMale.png"),
            QStringLiteral("distGraphFemale.png"), QStringLiteral("distGraphNoGender.png"),
            QStringLiteral("stripe1.png"),        QStringLiteral("stripe2.png"),
            QStringLiteral("plaqueStages.png"),   QStringLiteral("imt_dummy.png"),
            QStringLiteral("stiffness_dummy.png"), QStringLiteral("plaque_dummy.png")};
}

QImage referenceImage(const QString &name)
{
    // The match is case-sensitive, so "Female" does not also count as "Male". Names with neither
    // word, such as the NoGender ones, get the mean curves of both sexes.
    auto sexOfName = [&name]() {
        return name.contains(QLatin1String("Female")) ? Sex::Female
            : name.contains(QLatin1String("Male"))    ? Sex::Male
                                                      : Sex::Other;
    };
    if (name.startsWith(QLatin1String("imtGraph")))
        return graph(kImtAxes, sexOfName(), false);
    if (name.startsWith(QLatin1String("distGraph")))
        return graph(kDistAxes, sexOfName(), true);
    if (name == QLatin1String("stripe1.png"))
        return stripe(false); // a high cIMT percentile is the worse
    if (name == QLatin1String("stripe2.png"))
        return stripe(true); // a high distensibility percentile is the better
    if (name == QLatin1String("plaqueStages.png"))
        return plaqueStages();
    if (name.endsWith(QLatin1String("_dummy.png")))
        return dummy(tr("No image"));
    return QImage();
}

// The point is in image pixels and must have been computed with the same axes as the graph. The
// dot comes last, so it covers the place where the two guides meet.
void drawGraphMarker(QImage &image, const GraphAxes &axes, const QPoint &point)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(Qt::gray), 1, Qt::DashLine));
    p.drawLine(QPoint(point.x(), axes.bottom), point);
    p.drawLine(QPoint(axes.left, point.y()), point);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(Qt::blue));
    p.drawEllipse(QPointF(point), 10, 10);
}

void drawStripeMarker(QImage &image, int x)
{
    QPainter p(&image);
    // The flat cap ends the thick line at its end points, so the bar spans just the stripe's
    // height, 10 to 174, and stays off the level numbers below.
    p.setPen(QPen(QColor(Qt::blue), 10, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(x, 10, x, 174);
}

void drawPlaqueMarker(QImage &image, int x, const QString &title)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(Qt::blue), 12, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(x, 190, x, 610);
    p.setPen(Qt::black);
    QFont f = font(64);
    p.setFont(f);
    // The point is the start of the text's baseline, which puts the title above the scale that
    // begins at y = 190.
    p.drawText(QPoint(170, 110), title);
}

} // namespace orvella::report
