// Stand-in of the overlay tests: "pixelProbe" reads pixels of a grabbed item.

#include <QColor>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>

class PixelProbe : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // image: the "image" of an Item.grabToImage() result
    Q_INVOKABLE QColor pixel(const QVariant &image, int x, int y) const
    {
        const QImage i = image.value<QImage>();
        return i.valid(x, y) ? i.pixelColor(x, y) : QColor();
    }
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("pixelProbe"), new PixelProbe(engine));
}

#include "OverlaysQmlSetup.moc"
