// Painting a graph item: a 3000-frame series (two minutes at 25 fps, with gaps) into a 1280 x 300
// image, as a live screen repaints it and as a report draws it, in each visualize mode.

#include "UiBench.h"

#include "LMVGraphItem.h"
#include "LMVGraphValues.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kFrames = 3000;
const int kRounds = bench::pick(40, 8);
constexpr double kTargetMs = 4.0;

void fillSeries(LMVGraphValues *series)
{
    series->setFps(25);
    for (int i = 0; i < kFrames; ++i) {
        // a pulsating diameter with a short gap every 10 s
        const bool gap = i % 250 >= 245;
        series->append(gap ? LMVGraphValues::nullValue()
                           : 6.0 + 0.4 * std::sin(i * 2 * M_PI / 23.0) + 0.05 * std::sin(i * 0.7));
    }
}
} // namespace

LMV_UI_BENCH(20, "graph")
{
    const struct {
        const char *name;
        LMVGraphItem::Visualize mode;
    } modes[] = {
        {"fixed", LMVGraphItem::FixedVisualize},
        {"wrapped", LMVGraphItem::WrappedVisualize},
        {"wrapped_clear", LMVGraphItem::WrappedClearVisualize},
        {"scrolling", LMVGraphItem::ScrollingVisualize},
    };

    QList<UiFigure> figures;
    for (const auto &m : modes) {
        LMVGraphItem item;
        item.setSize(QSizeF(1280, 300));
        fillSeries(item.values());
        item.setVisualize(m.mode);
        item.setMarker(true);
        item.setIntervals({40, 40, 40});
        item.setTimedIntervals({QVariantList{10.0, 20.0}, QVariantList{70.0, 95.0}});
        item.setScaling(LMVGraphItem::ComputedOnVisibleScaling);

        QImage image(1280, 300, QImage::Format_ARGB32_Premultiplied);
        QList<double> times;
        for (int round = 0; round < kRounds; ++round) {
            image.fill(Qt::black);
            QElapsedTimer timer;
            timer.start();
            QPainter painter(&image);
            item.paint(&painter);
            painter.end();
            times << timer.nsecsElapsed() / 1e6;
        }
        UiFigure f;
        f.name = QStringLiteral("graph_paint_%1_3000_frames_1280x300").arg(QLatin1String(m.name));
        f.value = uiBenchMedian(times);
        f.unit = QStringLiteral("ms");
        f.hasTarget = true;
        f.met = f.value < kTargetMs;
        figures << f;
    }

    // A report graph: 1800 x 400 with a 2-pixel line, drawn once per report (no target).
    LMVGraphItem report;
    report.setSize(QSizeF(1800, 400));
    fillSeries(report.values());
    report.setThickness(2.0);
    report.setIntervals({40, 40, 40});
    QImage image(1800, 400, QImage::Format_ARGB32_Premultiplied);
    QList<double> times;
    for (int round = 0; round < kRounds / 4; ++round) {
        image.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&image);
        report.paint(&painter);
        painter.end();
        times << timer.nsecsElapsed() / 1e6;
    }
    figures << UiFigure{QStringLiteral("graph_paint_report_3000_frames_1800x400_width2"),
                        uiBenchMedian(times), QStringLiteral("ms")};
    return figures;
}
