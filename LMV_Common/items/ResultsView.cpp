/*
 * Draws the stored diameter lines and turns the two marked records into calibrated widths and a
 * text. The minimum is read from the lumen distances d0 and d1, the maximum from the border
 * distances t0 and t1, in the numbers as in the drawing. Lines and indices may be set in either
 * order, because the getters check an index against the lines at each call.
 */
#include "ResultsView.h"

#include <QPainter>
#include <cmath>

ResultsView::ResultsView(QQuickItem *parent)
    : GraphicalElement(parent)
{
    m_color = QColor(QStringLiteral("#FFFFFF"));
}

double ResultsView::getDiameterMin() const
{
    if (!isRecord(m_minIndex))
        return 0.0;
    const DiameterLine &l = m_lines[size_t(m_minIndex)];
    // Pixels over calibration, which must not be zero: d0 = -12 and d1 = 8 with a calibration of
    // 10 give 2.
    return std::fabs(l.d0 - l.d1) / m_calibration;
}

double ResultsView::getDiameterMax() const
{
    if (!isRecord(m_maxIndex))
        return 0.0;
    const DiameterLine &l = m_lines[size_t(m_maxIndex)];
    return std::fabs(l.t0 - l.t1) / m_calibration;
}

double ResultsView::lumenDiameterAt(int i) const
{
    if (!isRecord(i))
        return -1.0;
    const DiameterLine &l = m_lines[size_t(i)];
    return std::fabs(l.d0 - l.d1);
}

double ResultsView::vesselDiameterAt(int i) const
{
    if (!isRecord(i))
        return -1.0;
    const DiameterLine &l = m_lines[size_t(i)];
    // Adds the distances of both borders from the centre point: t0 = -15 and t1 = 20 give 35
    // pixels, uncalibrated.
    return std::fabs(l.t0) + std::fabs(l.t1);
}

QString ResultsView::getInfos()
{
    QString text;
    if (isRecord(m_minIndex) && isRecord(m_maxIndex)) {
        text += QStringLiteral("min = ") + QString::number(getDiameterMin(), 'g', 6) + QLatin1Char('\n');
        text += QStringLiteral("max = ") + QString::number(getDiameterMax(), 'g', 6);
    }
    return text + QLatin1Char('\n') + m_infoText;
}

void ResultsView::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    painter->save();
    const QPen plain(drawingColor(), 0.5 * m_scaleFactor, Qt::SolidLine);
    const QPen narrowest(QColor(QStringLiteral("#FF00FF")), m_scaleFactor, Qt::SolidLine);
    const QPen widest(QColor(QStringLiteral("#00FFFF")), m_scaleFactor, Qt::SolidLine);
    auto at = [](const DiameterLine &l, double t) { return l.point + (l.normal * float(t)).toPointF(); };
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const DiameterLine &l = m_lines[i];
        // A record that is both minimum and maximum is drawn as the minimum, since this test comes
        // first.
        if (int(i) == m_minIndex) {
            painter->setPen(narrowest);
            painter->drawLine(at(l, l.d0), at(l, l.d1));
        } else if (int(i) == m_maxIndex) {
            painter->setPen(widest);
            painter->drawLine(at(l, l.t0), at(l, l.t1));
        } else {
            painter->setPen(plain);
            painter->drawLine(at(l, l.d0), at(l, l.d1));
        }
    }
    painter->restore();
}
