#pragma once

// The stand-in camera of the picture tools: 640 x 480 at 25 fps, a test card (grey ramp, colour
// bars, a marker that moves from frame to frame).

#include "../../common/FakeCamera.h"

#include <QPainter>

#include <memory>

inline QImage testCard(int frame)
{
    QImage card(640, 480, QImage::Format_ARGB32);
    QPainter p(&card);
    for (int x = 0; x < 640; ++x) {
        p.setPen(QColor(x * 255 / 639, x * 255 / 639, x * 255 / 639));
        p.drawLine(x, 0, x, 239);
    }
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * 80, 240, 80, 160, bars[i]);
    p.fillRect(0, 400, 640, 80, QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(40 + (frame * 8) % 560, 440), 24, 24);
    return card;
}

inline std::unique_ptr<LiveCamera> testCardCamera()
{
    return std::make_unique<FakeCamera>(QSize(640, 480), testCard);
}
