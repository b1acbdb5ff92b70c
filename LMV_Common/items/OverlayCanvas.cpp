#include "OverlayCanvas.h"

#include <QCoreApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSet>
#include <QtMath>
#include <QtQml/qqml.h>

#include <algorithm>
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

bool OverlayContext2D::circles(const QVariantList &points, qreal radius)
{
    return addCircles(points, radius, nullptr);
}

bool OverlayContext2D::circlesAtHeight(const QVariantList &points, qreal radius, qreal y)
{
    return addCircles(points, radius, &y);
}

bool OverlayContext2D::circlesOfSet(int set, qreal radius)
{
    return addCircles(m_canvas->pointSet(set), radius, nullptr);
}

bool OverlayContext2D::circlesOfSetAtHeight(int set, qreal radius, qreal y)
{
    return addCircles(m_canvas->pointSet(set), radius, &y);
}

bool OverlayContext2D::addCircles(const QVariantList &points, qreal radius, const qreal *y)
{
    QVector<QPointF> centres;
    centres.reserve(points.size());
    for (const QVariant &v : points) {
        switch (v.userType()) {
        case QMetaType::QPointF:
            centres.append(v.toPointF());
            break;
        case QMetaType::QPoint:
            centres.append(QPointF(v.toPoint()));
            break;
        case QMetaType::QVariantMap: {
            const QVariantMap m = v.toMap();
            const QVariant x = m.value(QStringLiteral("x")), py = m.value(QStringLiteral("y"));
            bool okX = false, okY = false;
            const qreal px = x.toDouble(&okX), pyv = py.toDouble(&okY);
            if (!okX || !okY || !(x.userType() == QMetaType::Double || x.userType() == QMetaType::Int)
                || !(py.userType() == QMetaType::Double || py.userType() == QMetaType::Int))
                return false;
            centres.append(QPointF(px, pyv));
            break;
        }
        default:
            return false; // left to the caller's own loop
        }
    }
    for (const QPointF &p : qAsConst(centres))
        ellipse(p.x() - radius, (y ? *y : p.y()) - radius, 2 * radius, 2 * radius);
    return true;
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

namespace {

using Command = OverlayContext2D::Command;
using Dot = OverlayContext2D::Dot;

// Where a small dot is stamped (the top left of its pre-rendered image, whole item pixels) and
// the key of that image: the colour (32 bits), the radius in sixteenths (up to 12 bits) and the
// centre's place in its pixel in eighths (3 + 3 bits, kept in 4 + 4). False for dots drawn one by
// one (large, or far outside any item).
struct Stamp {
    QPoint topLeft;
    quint64 key;
};

bool stampOf(const Dot &d, const QColor &color, Stamp *stamp)
{
    if (!(d.radius > 0) || d.radius > kMaxSpriteRadius || !(std::fabs(d.centre.x()) < 1e6)
        || !(std::fabs(d.centre.y()) < 1e6))
        return false;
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
    const int margin = radius16 / 16 + 2;
    stamp->topLeft = QPoint(int(bx) - margin, int(by) - margin);
    stamp->key = (quint64(color.rgba()) << 32) | (quint64(radius16) << 8) | quint64(qx << 4) | quint64(qy);
    return true;
}

QImage spriteImage(quint64 key)
{
    const QColor color = QColor::fromRgba(QRgb(key >> 32));
    const int radius16 = int((key >> 8) & 0xFFFFFF);
    const int qx = int((key >> 4) & 0xF), qy = int(key & 0xF);
    const int margin = radius16 / 16 + 2;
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
    return image;
}

// What a command covers, with room for antialiasing.
QRectF boundsOf(const Command &c)
{
    QRectF bounds;
    if (c.kind != Command::Clear) {
        const qreal pad = c.width / 2 + 2;
        bounds = c.path.controlPointRect().adjusted(-pad, -pad, pad, pad);
    }
    for (const Dot &d : c.dots)
        bounds |= QRectF(d.centre.x() - d.radius - 2, d.centre.y() - d.radius - 2, 2 * d.radius + 4, 2 * d.radius + 4);
    return bounds;
}

// Draws commands [first, last). With `sprites`, small dots are stamped from images kept there.
void paintCommands(QPainter *painter, const QVector<Command> &commands, int first, int last,
                   QHash<quint64, QImage> *sprites)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (sprites && sprites->size() > kMaxSprites)
        sprites->clear();
    for (int i = first; i < last; ++i) {
        const Command &c = commands.at(i);
        switch (c.kind) {
        case Command::FillPath:
            painter->fillPath(c.path, c.color);
            break;
        case Command::StrokePath:
            painter->strokePath(c.path, QPen(c.color, c.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            break;
        case Command::FillDots:
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.color);
            for (const Dot &d : c.dots) {
                Stamp stamp;
                if (sprites && stampOf(d, c.color, &stamp)) {
                    auto sprite = sprites->constFind(stamp.key);
                    if (sprite == sprites->constEnd())
                        sprite = sprites->insert(stamp.key, spriteImage(stamp.key));
                    painter->drawImage(stamp.topLeft, *sprite);
                } else if (d.radius > 0 && std::isfinite(d.radius)) {
                    painter->drawEllipse(d.centre, d.radius, d.radius);
                }
            }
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

// An image of commands [first, last) over `rect` (item pixels), transparent elsewhere.
QImage paintedImage(const QVector<Command> &commands, int first, int last, const QRect &rect,
                    QHash<quint64, QImage> *sprites)
{
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(-rect.topLeft());
    paintCommands(&p, commands, first, last, sprites);
    p.end();
    return image;
}

bool hasPartialClear(const QVector<Command> &commands)
{
    return std::any_of(commands.cbegin(), commands.cend(), [](const Command &c) { return c.kind == Command::Clear; });
}

// Software scene graph: the commands are drawn straight onto the window's surface when the
// renderer reaches the item, small dots stamped from pre-rendered images. Nothing frame-sized
// is filled or copied, and the renderer repaints only what the drawing covered before and now.
class OverlayPainterNode : public QSGRenderNode
{
public:
    explicit OverlayPainterNode(QQuickWindow *window)
        : m_window(window)
    {
    }

    void setCommands(const QVector<Command> &commands, const QRectF &area)
    {
        m_commands = commands;
        QRectF bounds;
        for (const Command &c : commands)
            bounds |= boundsOf(c);
        m_bounds = bounds.toAlignedRect() & area.toAlignedRect();
        m_partlyCleared = hasPartialClear(commands);
        markDirty(QSGNode::DirtyMaterial);
    }

    void render(const RenderState *state) override
    {
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter || m_bounds.isEmpty())
            return;
        painter->setTransform(QTransform());
        const QRegion *clip = state->clipRegion();
        if (clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::IntersectClip);
        QTransform t = matrix()->toTransform();
        // An item shown at its own size (the overlays undo their parent's scale) is stamped pixel
        // for pixel, not resampled.
        if (t.type() <= QTransform::TxScale && std::fabs(t.m11() - 1) < 1e-9 && std::fabs(t.m22() - 1) < 1e-9)
            t = QTransform::fromTranslate(t.dx(), t.dy());
        painter->setTransform(t);
        painter->setOpacity(inheritedOpacity());
        if (m_partlyCleared) {
            // A clear erases only what this item drew: drawn in an image of its own first.
            painter->drawImage(m_bounds.topLeft(),
                               paintedImage(m_commands, 0, m_commands.size(), m_bounds, &m_sprites));
        } else {
            paintCommands(painter, m_commands, 0, m_commands.size(), &m_sprites);
        }
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_bounds; }

private:
    QQuickWindow *m_window;
    QVector<Command> m_commands;
    QRect m_bounds;
    bool m_partlyCleared = false;
    QHash<quint64, QImage> m_sprites;
};

// Hardware scene graphs: an image node per stamped dot, all sharing one cached texture per dot
// style (batched by the renderer), and per run of other commands an image only as large as what
// the run covers, in drawing order.
class OverlayImagesNode : public QSGNode
{
public:
    ~OverlayImagesNode() override
    {
        qDeleteAll(m_sprites);
        qDeleteAll(m_painted);
    }

    void setCommands(QQuickWindow *window, const QVector<Command> &commands, const QRectF &area, bool smooth)
    {
        m_used = 0;
        // A clear of part of the item erases whatever lies under it, dots included: then all of
        // it is painted in one image.
        const bool partlyCleared = hasPartialClear(commands);
        const QRect visible = area.toAlignedRect();
        int i = 0;
        while (i < commands.size()) {
            const Command &c = commands.at(i);
            if (!partlyCleared && c.kind == Command::FillDots) {
                QVector<Dot> large;
                for (const Dot &d : c.dots) {
                    Stamp stamp;
                    if (!stampOf(d, c.color, &stamp)) {
                        large.append(d);
                        continue;
                    }
                    QSGTexture *&texture = m_sprites[stamp.key];
                    if (!texture)
                        texture = window->createTextureFromImage(spriteImage(stamp.key),
                                                                 QQuickWindow::CreateTextureOptions(
                                                                     QQuickWindow::TextureCanUseAtlas
                                                                     | QQuickWindow::TextureHasAlphaChannel));
                    const QRect rect(stamp.topLeft, texture->textureSize());
                    if (rect.intersects(visible))
                        show(window, texture, rect, false, smooth);
                }
                if (!large.isEmpty()) {
                    Command dots = c;
                    dots.dots = large;
                    const QRect rect = boundsOf(dots).toAlignedRect() & visible;
                    if (!rect.isEmpty())
                        show(window, window->createTextureFromImage(paintedImage({dots}, 0, 1, rect, nullptr)), rect,
                             true, smooth);
                }
                ++i;
                continue;
            }
            int end = i;
            QRectF bounds;
            while (end < commands.size() && (partlyCleared || commands.at(end).kind != Command::FillDots))
                bounds |= boundsOf(commands.at(end++));
            const QRect rect = bounds.toAlignedRect() & visible;
            if (!rect.isEmpty())
                show(window, window->createTextureFromImage(paintedImage(commands, i, end, rect, nullptr)), rect, true,
                     smooth);
            i = end;
        }
        // Nodes no longer needed.
        while (m_nodes.size() > m_used) {
            QSGImageNode *node = m_nodes.takeLast();
            removeChildNode(node);
            delete node;
            delete m_painted.take(node);
        }
        if (m_sprites.size() > kMaxSprites) {
            // Forget the dots no node shows.
            QSet<QSGTexture *> shown;
            for (QSGImageNode *node : qAsConst(m_nodes))
                shown.insert(node->texture());
            for (auto it = m_sprites.begin(); it != m_sprites.end();) {
                if (shown.contains(it.value())) {
                    ++it;
                } else {
                    delete it.value();
                    it = m_sprites.erase(it);
                }
            }
        }
    }

private:
    // Shows `texture` over `rect` on the next image node, reused from the last paint when there
    // is one. A node joins the tree only once it has its texture (the renderers read it then).
    // `owned`: a painted image's texture, deleted with its node; otherwise a shared dot's.
    void show(QQuickWindow *window, QSGTexture *texture, const QRect &rect, bool owned, bool smooth)
    {
        const bool reused = m_used < m_nodes.size();
        QSGImageNode *node = reused ? m_nodes.at(m_used) : window->createImageNode();
        QSGTexture *old = m_painted.take(node);
        node->setTexture(texture);
        if (owned)
            m_painted.insert(node, texture);
        delete old;
        node->setRect(rect);
        node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        node->setFiltering(smooth ? QSGTexture::Linear : QSGTexture::Nearest);
        if (!reused) {
            appendChildNode(node);
            m_nodes.append(node);
        }
        ++m_used;
    }

    QHash<quint64, QSGTexture *> m_sprites;
    QHash<QSGImageNode *, QSGTexture *> m_painted; // textures of painted runs and large dots
    QVector<QSGImageNode *> m_nodes;              // children, in order
    int m_used = 0;
};

} // namespace

OverlayCanvas::OverlayCanvas(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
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

void OverlayCanvas::setPointSet(int set, const QVariantList &points)
{
    if (points.isEmpty())
        m_pointSets.remove(set);
    else
        m_pointSets.insert(set, points);
    requestPaint();
}

void OverlayCanvas::clearPointSet(int set)
{
    if (m_pointSets.remove(set) > 0)
        requestPaint();
}

void OverlayCanvas::requestPaint()
{
    // Marked for the next window update now: the drawing made while the window polishes shows in
    // that same update. An update asked for while polishing would ask the window for another one,
    // two window updates for each new set of points.
    polish();
    update();
}

void OverlayCanvas::updatePolish()
{
    QQuickItem::updatePolish();
    emit paint(QRect(0, 0, int(std::ceil(width())), int(std::ceil(height()))));
}

void OverlayCanvas::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        requestPaint();
}

QSGNode *OverlayCanvas::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QQuickWindow *w = window();
    if (!w)
        return oldNode;
    const QVector<Command> commands = m_context ? m_context->commands() : QVector<Command>();
    const QRectF area(0, 0, width(), height());
    if (w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = static_cast<OverlayPainterNode *>(oldNode);
        if (!node)
            node = new OverlayPainterNode(w);
        node->setCommands(commands, area);
        return node;
    }
    auto *node = static_cast<OverlayImagesNode *>(oldNode);
    if (!node)
        node = new OverlayImagesNode;
    node->setCommands(w, commands, area, smooth());
    return node;
}
