// Gives the plaque QML tests what a screen gets from its document and image: knots for the traced
// curves, plaque records and the frame under the canvas.

#include "PlaqueFixture.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {
QPolygonF pointsOf(const QVariantList &xy)
{
    QPolygonF knots;
    for (int i = 0; i + 1 < xy.size(); i += 2)
        knots << QPointF(xy[i].toDouble(), xy[i + 1].toDouble());
    return knots;
}
} // namespace

class PlaqueQmlFixture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Knots as x, y, x, y, ...
    Q_INVOKABLE void trace(QObject *element, const QVariantList &xy)
    {
        if (auto *spline = qobject_cast<ElementSpline *>(element))
            spline->setPolygon(pointsOf(xy));
    }
    // A plaque record whose ends lie on the given border.
    Q_INVOKABLE QVariant plaqueRecord(QObject *border, const QVariantList &xy)
    {
        PlaqueData data;
        const auto *spline = qobject_cast<ElementSpline *>(border);
        if (!spline)
            return QVariant();
        data.borderName = spline->name();
        data.knots = pointsOf(xy);
        data.startPos = plaquefixture::arcOf(spline, data.knots.first());
        data.endPos = plaquefixture::arcOf(spline, data.knots.last());
        return QVariant::fromValue(data);
    }
    Q_INVOKABLE QImage image() const { return plaquefixture::stripedImage(false); }
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("plaqueFixture"), new PlaqueQmlFixture(engine));
}

#include "PlaqueQmlFixture.moc"
