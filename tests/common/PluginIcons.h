#pragma once

#include "LMVPluginInterface.h"

#include <QQuickImageProvider>
#include <QUrl>
#include <QUuid>

// The "plugins" image provider as the program's plug-in manager answers it, for one real plug-in:
// its dashboard icon by its uuid (or by its index, 0), so that screens and pictures show the
// module's own logo where the program does.
class PluginIcons : public QQuickImageProvider
{
public:
    explicit PluginIcons(const LMVPluginInterface *plugin)
        : QQuickImageProvider(QQuickImageProvider::Image)
        , m_plugin(plugin)
    {
    }

    QImage requestImage(const QString &id, QSize *size, const QSize &requested) override
    {
        if (id != QLatin1String("0") && QUuid(QUrl::fromPercentEncoding(id.toUtf8())) != m_plugin->getPluginUUID())
            return QImage();
        QImage icon = m_plugin->getPluginDashboardIcon();
        if (size)
            *size = icon.size();
        if (requested.isValid() && !requested.isEmpty())
            icon = icon.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return icon;
    }

private:
    const LMVPluginInterface *m_plugin;
};
