#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QQuickImageProvider>
#include <QUrl>
#include <QVariant>

class LMVPluginInterface;
class QQmlContext;

// Finds and loads the analysis modules ("LMV_*.so" in the program's folder) once at start-up,
// records each in the archive table `plugins`, lets each register its QML names, and publishes the
// list to QML as "pluginManager". It is also the image provider "plugins" of the dashboard icons.
// The plug-in objects are never deleted nor their libraries unloaded: screens keep pointers to them.
class PluginManager : public QObject, public QQuickImageProvider
{
    Q_OBJECT
    Q_PROPERTY(QVariantList plugins READ plugins NOTIFY pluginsChanged)

public:
    PluginManager(QObject *parent, QQmlContext *context);
    // Loads from another folder (tests); the program uses its own folder.
    PluginManager(QObject *parent, QQmlContext *context, const QString &pluginsDir);
    ~PluginManager() override;

    void loadPlugins(QQmlContext *context);
    QString pluginsDir() const;
    bool registerPlugin(LMVPluginInterface *plugin, QQmlContext *context);

    QVariantList plugins() const;
    const QList<LMVPluginInterface *> &pluginList() const { return m_plugins; }

    Q_INVOKABLE LMVPluginInterface *getPlugin(QString uuid) const;
    Q_INVOKABLE LMVPluginInterface *getPluginByType(QString type) const;
    Q_INVOKABLE QVariant pluginForStudyImport(QUrl studyUrl) const;
    // The stored documents of the modules' current studies give back their data (after a
    // ten-minute FMD examination its series and per-frame lists are about 60 MB); each is read
    // again from its file when asked for. Called when the shell shows one of its own screens,
    // where no module screen holds them. Returns how many documents gave back their data.
    Q_INVOKABLE int releaseStudyDocuments();
    // Every module gives back what it kept for its analysis screen (the last frame it measured).
    // Called when the shell shows one of its own screens, where no module screen delivers frames.
    Q_INVOKABLE void releaseScreenData();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
    static QImage fitImageToSize(const QImage &image, const QSize &requestedSize);

    // The most of a "study" file that the import probe reads: the study record comes first and is
    // small; anything past this is not needed to find its module.
    static constexpr qint64 kStudyProbeLimit = 1024 * 1024;

public slots:
    void unloadPlugins();

signals:
    void pluginsChanged();

private:
    QString m_pluginsDir;
    QList<LMVPluginInterface *> m_plugins;
};
