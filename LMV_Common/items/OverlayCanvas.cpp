#include "OverlayCanvas.h"

#include <QCoreApplication>
#include <QPainter>
#include <QtMath>
#include <QtQml/qqml.h>

#include <cmath>

namespace {

// Dots up to this radius (item pixels) are stamped from pre-rendered ones, placed to an eighth
// of a pixel; larger ones are drawn one by one.
constexpr qreal kMaxSpriteRadius = 12;
constexpr int kSubpixels = 8;
constexpr int kMaxSprites = 1024;

void registerOverlayCanvas()
{
    qmlRegisterType<OverlayCanvas>("LMVCommon.Drawing", 1, 0, "OverlayCanvas");
    qmlRegisterUncreatableType<OverlayContext2D>("LMVCommon.Drawing", 1, 0, "OverlayContext2D",
                                                 QStringLiteral("the context of an OverlayCanvas"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOverlayCanvas)

OverlayContext2D::OverlayContext2D(OverlayCanvas *canvas)
    : QObject(canvas)
    , m_canvas(canvas)
{
}

QObject *OverlayContext2D::canvas() const
{
    return m_canvas;
}

bool OverlayContext2D::toColor(const QVariant &style, QColor *color)
{
    QColor c;
    if (style.userType() == QMetaType::QColor)
        c = style.value<QColor>();
    else if (style.canConvert<QString>())
        c = QColor(style.toString());
    if (!c.isValid())
        return false; // as a Canvas: an unknown style leaves the current one
    *color = c;
    return true;
}

void OverlayContext2D::setFillStyle(const QVariant &style)
{
    toColor(style, &m_state.fill);
}

void OverlayContext2D::setStrokeStyle(const QVariant &style)
{
    toColor(style, &m_state.stroke);
}

void OverlayContext2D::setLineWidth(qreal width)
{
    if (width > 0 && std::isfinite(width))
        m_state.lineWidth = width;
}

void OverlayContext2D::setGlobalAlpha(qreal alpha)
{
    if (alpha >= 0 && alpha <= 1)
        m_state.alpha = alpha;
}

void OverlayContext2D::save()
{
    m_saved.append(m_state);
}

void OverlayContext2D::restore()
{
    if (!m_saved.isEmpty())
        m_state = m_saved.takeLast();
}

void OverlayContext2D::translate(qreal x, qreal y)
{
    m_state.transform = QTransform::fromTranslate(x, y) * m_state.transform;
}

void OverlayContext2D::scale(qreal x, qreal y)
{
    m_state.transform = QTransform::fromScale(x, y) * m_state.transform;
}

void OverlayContext2D::rotate(qreal angle)
{
    QTransform r;
    r.rotateRadians(angle);
    m_state.transform = r * m_state.transform;
}

void OverlayContext2D::resetTransform()
{
    m_state.transform.reset();
}

void OverlayContext2D::beginPath()
{
    m_path = QPainterPath();
    m_dots.clear();
}

void OverlayContext2D::closePath()
{
    m_path.closeSubpath();
}

void OverlayContext2D::moveTo(qreal x, qreal y)
{
    m_path.moveTo(m_state.transform.map(QPointF(x, y)));
}

void OverlayContext2D::lineTo(qreal x, qreal y)
{
    const QPointF p = m_state.transform.map(QPointF(x, y));
    if (m_path.elementCount() == 0)
        m_path.moveTo(p);
    else
        m_path.lineTo(p);
}

void OverlayContext2D::rect(qreal x, qreal y, qreal w, qreal h)
{
    m_path.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    m_path.closeSubpath();
}

void OverlayContext2D::ellipse(qreal x, qreal y, qreal w, qreal h)
{
    const QTransform &t = m_state.transform;
    // A circle on screen (no rotation, equal axes) is a dot.
    if (t.type() <= QTransform::TxScale && qFuzzyCompare(std::fabs(t.m11() * w), std::fabs(t.m22() * h))) {
        m_dots.append({t.map(QPointF(x + w / 2, y + h / 2)), std::fabs(t.m11() * w) / 2});
        return;
    }
    QPainterPath e;
    e.addEllipse(QRectF(x, y, w, h).normalized());
    m_path.addPath(t.map(e));
}

void OverlayContext2D::arc(qreal x, qreal y, qreal radius, qreal startAngle, qreal endAngle, bool anticlockwise)
{
    if (!(radius >= 0))
        return;
    // Angles clockwise on screen from the x axis, in radians; QPainterPath counts degrees the
    // other way round.
    qreal sweep = endAngle - startAngle;
    if (!anticlockwise && sweep < 0)
        sweep = std::fmod(sweep, 2 * M_PI) + 2 * M_PI;
    else if (anticlockwise && sweep > 0)
        sweep = std::fmod(sweep, 2 * M_PI) - 2 * M_PI;
    sweep = qBound(-2 * M_PI, sweep, 2 * M_PI);
    QPainterPath a;
    const QPointF start(x + radius * std::cos(startAngle), y + radius * std::sin(startAngle));
    a.moveTo(start);
    a.arcTo(QRectF(x - radius, y - radius, 2 * radius, 2 * radius), -qRadiansToDegrees(startAngle),
            -qRadiansToDegrees(sweep));
    const QPainterPath mapped = m_state.transform.map(a);
    if (m_path.elementCount() == 0)
        m_path = mapped;
    else
        m_path.connectPath(mapped);
}

QPainterPath OverlayContext2D::pathWithDots() const
{
    QPainterPath path = m_path;
    addDotsTo(path);
    return path;
}

void OverlayContext2D::addDotsTo(QPainterPath &path) const
{
    for (const Dot &d : m_dots)
        path.addEllipse(d.centre, d.radius, d.radius);
}

void OverlayContext2D::fill()
{
    QColor color = m_state.fill;
    color.setAlphaF(color.alphaF() * m_state.alpha);
    if (!m_path.isEmpty()) {
        Command c{Command::FillPath, m_path, {}, color, 0, {}};
        m_commands.append(c);
    }
    if (!m_dots.isEmpty()) {
        Command c{Command::FillDots, {}, m_dots, color, 0, {}};
        m_commands.append(c);
    }
}

void OverlayContext2D::stroke()
{
    const QPainterPath path = pathWithDots();
    if (path.isEmpty())
        return;
    QColor color = m_state.stroke;
    color.setAlphaF(color.alphaF() * m_state.alpha);
    const qreal width = m_state.lineWidth * std::sqrt(std::fabs(m_state.transform.determinant()));
    m_commands.append(Command{Command::StrokePath, path, {}, color, width, {}});
}

void OverlayContext2D::clearRect(qreal x, qreal y, qreal w, qreal h)
{
    const QRectF area = m_state.transform.mapRect(QRectF(x, y, w, h).normalized());
    // Clearing all of it forgets what was drawn before.
    if (m_state.transform.type() <= QTransform::TxScale
        && area.contains(QRectF(0, 0, m_canvas->width(), m_canvas->height()))) {
        m_commands.clear();
        return;
    }
    QPainterPath path;
    path.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    m_commands.append(Command{Command::Clear, path, {}, {}, 0, {}});
}

void OverlayContext2D::fillRect(qreal x, qreal y, qreal w, qreal h)
{
    QColor color = m_state.fill;
    color.setAlphaF(color.alphaF() * m_state.alpha);
    QPainterPath path;
    path.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    path.closeSubpath();
    m_commands.append(Command{Command::FillPath, path, {}, color, 0, {}});
}

void OverlayContext2D::strokeRect(qreal x, qreal y, qreal w, qreal h)
{
    QColor color = m_state.stroke;
    color.setAlphaF(color.alphaF() * m_state.alpha);
    QPainterPath path;
    path.addPolygon(m_state.transform.map(QPolygonF(QRectF(x, y, w, h))));
    path.closeSubpath();
    const qreal width = m_state.lineWidth * std::sqrt(std::fabs(m_state.transform.determinant()));
    m_commands.append(Command{Command::StrokePath, path, {}, color, width, {}});
}

void OverlayContext2D::replay(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const Command &c : qAsConst(m_commands)) {
        switch (c.kind) {
        case Command::FillPath:
            painter->fillPath(c.path, c.color);
            break;
        case Command::StrokePath:
            painter->strokePath(c.path, QPen(c.color, c.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            break;
        case Command::FillDots:
            stampDots(painter, c.dots, c.color);
            break;
        case Command::Clear:
            painter->save();
            painter->setCompositionMode(QPainter::CompositionMode_Clear);
            painter->fillPath(c.path, Qt::black);
            painter->restore();
            break;
        }
    }
}

void OverlayContext2D::stampDots(QPainter *painter, const QVector<Dot> &dots, const QColor &color)
{
    if (m_sprites.size() > kMaxSprites)
        m_sprites.clear();
    for (const Dot &d : dots) {
        if (!(d.radius > 0) || d.radius > kMaxSpriteRadius || !std::isfinite(d.centre.x())
            || !std::isfinite(d.centre.y()) || std::fabs(d.centre.x()) > 1e6 || std::fabs(d.centre.y()) > 1e6) {
            if (d.radius > 0 && std::isfinite(d.radius)) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(color);
                painter->drawEllipse(d.centre, d.radius, d.radius);
            }
            continue;
        }
        // The whole pixel left of and above the centre, and the centre's place in it.
        qreal bx = std::floor(d.centre.x()), by = std::floor(d.centre.y());
        int qx = qRound((d.centre.x() - bx) * kSubpixels), qy = qRound((d.centre.y() - by) * kSubpixels);
        if (qx == kSubpixels) {
            qx = 0;
            bx += 1;
        }
        if (qy == kSubpixels) {
            qy = 0;
            by += 1;
        }
        const int radius16 = qRound(d.radius * 16);
        const int margin = int(std::ceil(radius16 / 16.0)) + 1;
        const quint64 key = (quint64(color.rgba()) << 32) | (quint64(radius16) << 8) | quint64(qx << 4) | quint64(qy);
        auto sprite = m_sprites.constFind(key);
        if (sprite == m_sprites.constEnd()) {
            const int size = 2 * margin + 2;
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            const qreal r = radius16 / 16.0;
            p.drawEllipse(QPointF(margin + qreal(qx) / kSubpixels, margin + qreal(qy) / kSubpixels), r, r);
            p.end();
            sprite = m_sprites.insert(key, image);
        }
        painter->drawImage(QPointF(bx - margin, by - margin), *sprite);
    }
}

OverlayCanvas::OverlayCanvas(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void OverlayCanvas::setContextType(const QString &type)
{
    if (type == m_contextType)
        return;
    m_contextType = type;
    emit contextTypeChanged();
    getContext(type);
}

QObject *OverlayCanvas::getContext(const QString &type)
{
    if (type.compare(QLatin1String("2d"), Qt::CaseInsensitive) != 0)
        return nullptr;
    if (!m_context) {
        m_context = new OverlayContext2D(this);
        emit contextChanged();
    }
    return m_context;
}

void OverlayCanvas::requestPaint()
{
    polish();
}

void OverlayCanvas::updatePolish()
{
    QQuickPaintedItem::updatePolish();
    emit paint(QRect(0, 0, int(std::ceil(width())), int(std::ceil(height()))));
    update();
}

void OverlayCanvas::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        requestPaint();
}

void OverlayCanvas::paint(QPainter *painter)
{
    if (m_context)
        m_context->replay(painter);
}
