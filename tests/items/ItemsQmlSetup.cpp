// Stand-ins of the QML tests of the graph item and the file dialogs. The dialogs are answered
// without a person: a dialog whose title starts with "accept " chooses the local paths named by the
// rest of the title; any other title cancels. "pixelProbe" reads pixels of a grabbed item.

#include "FileDialogItem.h"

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
    FileDialogItem::setTestAnswer([](FileDialogItem *dialog, QList<QUrl> &selection) {
        const QString title = dialog->title();
        if (!title.startsWith(QLatin1String("accept ")))
            return false;
        for (const QString &path : title.mid(7).split(QLatin1Char(' ')))
            selection << QUrl::fromLocalFile(path);
        return true;
    });
    engine->rootContext()->setContextProperty(QStringLiteral("pixelProbe"), new PixelProbe(engine));
}

#include "ItemsQmlSetup.moc"
