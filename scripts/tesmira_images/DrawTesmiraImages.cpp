// Draws the FMD module's pictures: the dashboard icon and the partner report's charts and legend
// images. Run by scripts/draw_tesmira_images.sh; the PNGs are committed.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// Only the icon uses the blue. Teal goes to the square legend and the stage bars, green to the
// rising-trend panel.
const QColor kBlue(0x00, 0x4E, 0x82);
const QColor kTeal(0x85, 0xcb, 0xc0);
const QColor kGreen(0x1d, 0x8c, 0x75);

// The fill defaults to transparent, so the icon and the legend marks take the background of
// whatever page shows them. The charts and panels pass an opaque colour.
QImage canvas(int w, int h, const QColor& fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // A QImage built from a size has uninitialised pixels, so anything not painted later would be
    // noise without this fill.
    image.fill(fill);
    return image;
}

void icon(const QString& path)
{
    QImage image = canvas(200, 200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kBlue);
    p.setPen(Qt::NoPen);
    // The plate covers 8 to 192 on both axes, which leaves a transparent margin of 8 px around it.
    p.drawRoundedRect(QRectF(8, 8, 184, 184), 36, 36);
    // An artery seen along its length, its walls bulging where it dilates.
    QPainterPath upper, lower;
    // The two walls mirror each other about y 94: they start 48 px apart (70 and 118) and end 72
    // px apart (58 and 130). Moving a point of one wall needs the opposite move in the other.
    upper.moveTo(30, 70);
    upper.cubicTo(80, 70, 110, 52, 170, 58);
    lower.moveTo(30, 118);
    lower.cubicTo(80, 118, 110, 136, 170, 130);
    // The blue brush of the plate is still set here. Left on, it would fill the area between each
    // open curve and its chord.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(upper);
    p.drawPath(lower);
    p.setPen(QPen(QColor(255, 255, 255, 150), 4, Qt::DashLine, Qt::RoundCap));
    // The dashed line crosses the vessel from wall to wall, also centred on y 94.
    p.drawLine(QPointF(100, 66), QPointF(100, 122));
    QFont f("DejaVu Sans", 30, QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 140, 200, 50), Qt::AlignCenter, "FMD");
    p.end();
    image.save(path);
}

// FMD in per cent against age: x 80 + 10 px per year from age 20, y 335 - 20 px per per-cent point.
void fmdChart(const QString& path)
{
    QImage image = canvas(640, 361, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Age 20 to 70 maps to x 80 to 580 and FMD 0 to 16.5 to y 335 to 5. The rest of the 640 x 361
    // canvas holds the labels to the left and below.
    auto x = [](double age) { return 80.0 + (age - 20.0) * 10.0; };
    auto y = [](double fmd) { return 335.0 - fmd * 20.0; };
    QFont f("DejaVu Sans", 9);
    p.setFont(f);
    for (int a = 20; a <= 70; a += 10) {
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.drawLine(QPointF(x(a), y(0)), QPointF(x(a), y(16.5)));
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(x(a) - 20, 340, 40, 16), Qt::AlignCenter, QString::number(a));
    }
    // Each label box is 16 px high and starts 8 px above its grid line, so the number is centred
    // on the line. It ends at x 74, just left of the axis.
    for (int v = 0; v <= 16; v += 2) {
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.drawLine(QPointF(x(20), y(v)), QPointF(x(70), y(v)));
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(40, y(v) - 8, 34, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    // The axes come after the grid so that black covers the grey lines at age 20 and at 0 per
    // cent.
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(x(20), y(0)), QPointF(x(70), y(0)));
    p.drawLine(QPointF(x(20), y(0)), QPointF(x(20), y(16.5)));
    p.drawText(QRectF(590, 340, 50, 16), Qt::AlignLeft, "age");
    p.drawText(QRectF(10, 0, 80, 16), Qt::AlignLeft, "FMD [%]");
    // Reference lines: FMD falls with age, later in women.
    p.setPen(QPen(QColor(0xe0, 0x60, 0x90), 3));
    // This pink and the blue below are repeated in main for women.png and men.png. Change them
    // together, or the legend no longer matches the chart.
    p.drawLine(QPointF(x(20), y(11.0)), QPointF(x(70), y(5.0)));
    p.setPen(QPen(QColor(0x30, 0x70, 0xc0), 3));
    p.drawLine(QPointF(x(20), y(9.5)), QPointF(x(70), y(4.0)));
    p.end();
    image.save(path);
}

// Blood-pressure categories: x 80 + diastolic 60..120 over 425 px, y 15 + systolic 200..110 over 315 px.
void pressureChart(const QString& path)
{
    QImage image = canvas(640, 380, Qt::white);
    QPainter p(&image);
    // The plot spans x 80 to 505 and y 15 to 330, so one mmHg is about 7.08 px across and 3.5 px
    // up.
    auto x = [](double d) { return 80.0 + (d - 60.0) * 425.0 / 60.0; };
    auto y = [](double s) { return 15.0 + (200.0 - s) * 315.0 / 90.0; };
    // Every zone is given by its upper limits and painted from the common lower left corner, so
    // the list must run from the largest to the smallest. In another order a large zone would hide
    // the smaller ones.
    const struct { double d, s; QColor c; const char* label; } zones[] = {
        {120, 200, QColor(0xf4, 0xa0, 0xa0), "III"}, {110, 180, QColor(0xf8, 0xc0, 0x90), "II"},
        {100, 160, QColor(0xfb, 0xe0, 0x90), "I"},   {90, 140, QColor(0xe0, 0xf0, 0xa0), "high normal"},
        {85, 130, QColor(0xc0, 0xe8, 0xc0), "normal"}, {80, 120, QColor(0xa0, 0xd8, 0xe0), "optimal"}};
    QFont f("DejaVu Sans", 9);
    p.setFont(f);
    for (const auto& z : zones) {
        // For "normal" (85, 130) the rectangle runs from (80, 260) to about (257, 330). "Optimal"
        // then covers its lower left part up to y 295.
        const QRectF r(QPointF(x(60), y(z.s)), QPointF(x(z.d), y(110)));
        p.fillRect(r, z.c);
        p.setPen(Qt::darkGray);
        // The label sits at the top right of its zone, in the strip that the smaller zones painted
        // later leave free. The narrowest strip is 35 px high, enough for the 18 px used here.
        p.drawText(QRectF(x(z.d) - 80, y(z.s) + 2, 76, 16), Qt::AlignRight, z.label);
    }
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(x(60), y(110)), QPointF(x(120), y(110)));
    p.drawLine(QPointF(x(60), y(110)), QPointF(x(60), y(200)));
    for (int d = 60; d <= 120; d += 10)
        p.drawText(QRectF(x(d) - 20, y(110) + 4, 40, 16), Qt::AlignCenter, QString::number(d));
    for (int s = 110; s <= 200; s += 10)
        p.drawText(QRectF(30, y(s) - 8, 44, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(s));
    p.drawText(QRectF(520, 352, 120, 16), Qt::AlignLeft, "diastolic [mmHg]");
    p.drawText(QRectF(5, 0, 120, 14), Qt::AlignLeft, "systolic [mmHg]");
    p.end();
    image.save(path);
}

// Draws either a black-rimmed dot of 18 px centred in the 40 x 20 image, or a horizontal stroke 4
// px thick.
void legend(const QString& path, const QColor& colour, bool dot)
{
    QImage image = canvas(40, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (dot) {
        p.setBrush(colour);
        p.setPen(Qt::black);
        p.drawEllipse(QRectF(11, 1, 18, 18));
    } else {
        p.setPen(QPen(colour, 4));
        p.drawLine(2, 10, 38, 10);
    }
    p.end();
    image.save(path);
}

// The sign of direction picks the picture: 0 gives four growing bars, a positive value a rising
// line, a negative one a falling line.
void panel(const QString& path, const QColor& colour, int direction)
{
    QImage image = canvas(120, 80, QColor(0xeb, 0xf5, 0xf2));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
    if (direction == 0) {
        // Top and height change by the same 14 px, so all bars stand on y 70: the first is 60 +
        // 10, the last 18 + 52. The first keeps the given colour, and later ones get lighter.
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(15 + i * 24, 60 - i * 14, 18, 10 + i * 14), colour.lighter(100 + i * 20));
    } else {
        // Image y grows downwards, so a rising line starts at 65 and ends at 15.
        const double y0 = direction > 0 ? 65 : 15, y1 = direction > 0 ? 15 : 65;
        p.drawLine(QPointF(15, y0), QPointF(100, y1));
    }
    p.end();
    image.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing text needs the application object. It also takes Qt's own options out of argc and
    // argv, so it has to come before argv[1] is read as the target folder.
    QGuiApplication app(argc, argv);
    const QDir module(argc > 1 ? argv[1] : "LMV_Tesmira");
    // QImage::save creates no folders, so they are made first. mkpath also makes missing parents
    // and accepts folders that exist.
    module.mkpath("images");
    module.mkpath("reports/report_keldor/img");
    module.mkpath("reports/report_keldor/img_edit");
    icon(module.filePath("images/icon.png"));
    fmdChart(module.filePath("reports/report_keldor/img_edit/fmd_graph.png"));
    pressureChart(module.filePath("reports/report_keldor/img_edit/pressure_graph.png"));
    legend(module.filePath("reports/report_keldor/img/point.png"), Qt::red, true);
    legend(module.filePath("reports/report_keldor/img/women.png"), QColor(0xe0, 0x60, 0x90), false);
    legend(module.filePath("reports/report_keldor/img/men.png"), QColor(0x30, 0x70, 0xc0), false);
    legend(module.filePath("reports/report_keldor/img/square.png"), kTeal, false);
    panel(module.filePath("reports/report_keldor/img/stages.png"), kTeal, 0);
    panel(module.filePath("reports/report_keldor/img/fmd_trend_up.png"), kGreen, 1);
    panel(module.filePath("reports/report_keldor/img/fmd_trend_down.png"), QColor(0xc0, 0x40, 0x40), -1);
    return 0;
}
