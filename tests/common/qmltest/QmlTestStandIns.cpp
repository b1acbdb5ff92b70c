/*
 * Publishes the context names that tested QML components look up, backed by small fakes and one
 * loaded QML file. The QmlTestStandIns constructor does the work in order: the fake plug-in and
 * its manager go into the root context first, then StandIns.qml is created, and its root and four
 * of that root's properties become the remaining names. The objects hang on the engine through
 * QObject parents, so they live as long as it does. attachTo() comes later, once a window exists.
 */
#include "QmlTestStandIns.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

FakePlugin::FakePlugin(QObject *parent)
    : QObject(parent)
    , m_uuid(QStringLiteral("{5d3c1f0e-2a4b-4c6d-8e9f-0a1b2c3d4e5f}"))
{
}

QString FakePlugin::getPluginReviewQMLFile(const QString &documentType) const
{
    return QStringLiteral("qrc:/qmltest/Review_%1.qml").arg(documentType);
}

FakePluginManager::FakePluginManager(FakePlugin *plugin, QObject *parent)
    : QObject(parent)
    , m_plugin(plugin)
{
}

QObject *FakePluginManager::getPlugin(const QString &uuid) const
{
    // Comparing as QUuid ignores letter case in the text. An unknown id gives null, which QML sees
    // as null.
    if (uuid.isEmpty() || QUuid(uuid) != m_plugin->getPluginUUID())
        return nullptr;
    return m_plugin;
}

PluginIconProvider::PluginIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage PluginIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Each side falls back on its own: a request of 0 x 32 gives 64 x 32.
    const QSize s(requestedSize.width() > 0 ? requestedSize.width() : 64,
                  requestedSize.height() > 0 ? requestedSize.height() : 64);
    QImage image(s, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the rounded corners are never painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(id.isEmpty() ? "#888888" : "#3c7fb1"));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(s)).adjusted(2, 2, -2, -2), s.width() / 6.0, s.height() / 6.0);
    if (size)
        *size = s;
    return image;
}

QmlTestStandIns::QmlTestStandIns(QQmlEngine *engine)
    : QObject(engine)
{
    auto *plugin = new FakePlugin(this);
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("fakePlugin"), plugin);
    context->setContextProperty(QStringLiteral("pluginManager"), new FakePluginManager(plugin, this));
    // The engine takes ownership of the provider, so it gets no parent here.
    engine->addImageProvider(QStringLiteral("plugins"), new PluginIconProvider);

    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qmltest/StandIns.qml")));
    QObject *root = component.create();
    if (!root) {
        qFatal("QML test stand-ins: %s", qPrintable(component.errorString()));
        return;
    }
    root->setParent(this);
    m_mainItem = qobject_cast<QQuickItem *>(root);
    context->setContextProperty(QStringLiteral("mainItem"), root);
    for (const char *name : {"lmvGlobalStyle", "carGlobalStyle", "overlayLMVDialog", "errorGeneric"})
        context->setContextProperty(QString::fromLatin1(name), root->property(name).value<QObject *>());
}

void QmlTestStandIns::attachTo(QQuickWindow *window)
{
    // Only the first window gets the item; later calls leave it where it is.
    if (m_mainItem && !m_mainItem->window())
        m_mainItem->setParentItem(window->contentItem());
}
