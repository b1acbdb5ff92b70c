/*
 * Loads the module libraries from one folder and serves them to the rest of the program. The
 * constructor runs loadPlugins(), which passes each usable library through registerPlugin() and
 * appends its root object to m_plugins. Lookups, memory release, the import probe and the icon
 * provider all work on that list, so after unloadPlugins() they find no module. The list's order
 * matters as well: a dashboard icon can be requested by its position.
 */
#include "PluginManager.h"

#include "LMVDatabase.h"
#include "LMVPluginInterface.h"
#include "LMVStream.h"
#include "StringsManager.h"
#include "StudyDocument.h"
#include "StudyEntity.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QPainter>
#include <QPluginLoader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlQuery>
#include <QUuid>

namespace {

// The prefix keeps the other libraries in the program's folder from being opened as modules.
QString pluginFilePattern()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("LMV_*.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("LMV_*.dylib");
#else
    return QStringLiteral("LMV_*.so");
#endif
}

// The key of the `plugins` table, braces included. The SELECT and the INSERT must use the same
// form, or a known module would be recorded again.
QString uuidText(const LMVPluginInterface *plugin)
{
    return plugin->getPluginUUID().toString(QUuid::WithBraces);
}

} // namespace

PluginManager::PluginManager(QObject *parent, QQmlContext *context)
    : PluginManager(parent, context, QCoreApplication::applicationDirPath())
{
}

// The Image type makes Qt Quick call requestImage(). The folder is made absolute, so a later
// change of working directory does not move it. A null context only skips publishing the name.
PluginManager::PluginManager(QObject *parent, QQmlContext *context, const QString &pluginsDir)
    : QObject(parent)
    , QQuickImageProvider(QQuickImageProvider::Image)
    , m_pluginsDir(QDir(pluginsDir).absolutePath())
{
    if (context)
        context->setContextProperty(QStringLiteral("pluginManager"), this);
    loadPlugins(context);
}

// The list only: the plug-in objects stay loaded until the process ends.
PluginManager::~PluginManager() = default;

QString PluginManager::pluginsDir() const
{
    return m_pluginsDir;
}

void PluginManager::loadPlugins(QQmlContext *context)
{
    const QDir dir(pluginsDir());
    qDebug() << "plugins dir:" << dir.path();
    // Sorted by name without regard to case, so a module's index, and the icon served for it, does
    // not depend on the file system's order.
    const QStringList files = dir.entryList({pluginFilePattern()}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &fileName : files) {
        // Destroying the loader does not unload the library, so the root object outlives this loop
        // pass.
        QPluginLoader loader(dir.absoluteFilePath(fileName));
        QObject *root = loader.instance();
        if (!root) {
            qDebug().noquote() << "QPluginLoader failed for " + fileName + ": " + loader.errorString();
            continue;
        }
        auto *plugin = qobject_cast<LMVPluginInterface *>(root);
        if (!plugin) {
            qDebug().noquote() << "Plugin interface does not match: " + fileName;
            continue;
        }
        // getPlugin() and getPluginByType() return these objects to QML; without this mark the
        // JavaScript engine could take ownership of a parentless one and delete it.
        QQmlEngine::setObjectOwnership(plugin, QQmlEngine::CppOwnership);
        if (registerPlugin(plugin, context))
            qDebug() << "loaded plugin:" << fileName;

        if (StringsManager *names = stringsManager()) {
            names->addConversionEntry(plugin->getPluginType(), plugin->getPluginName());
            const QStringList types = plugin->getPluginDocumentTypes();
            const QStringList friendlyTypes = plugin->getPluginDocumentFriendlyTypes();
            // Types and friendly names are paired by position. value() yields an empty string past
            // the end, so with three types and two friendly names the third type is entered with
            // an empty name.
            for (int i = 0; i < types.size(); ++i)
                names->addConversionEntry(types.at(i), friendlyTypes.value(i));
            const QStringList modalities = plugin->getPluginModalities();
            const QStringList friendlyModalities = plugin->getPluginModalitiesFriendlyNames();
            for (int i = 0; i < modalities.size(); ++i)
                names->addConversionEntry(modalities.at(i), friendlyModalities.value(i));
        }
        m_plugins.append(plugin);
        emit pluginsChanged();
    }
}

// Writes the module's row only when its UUID is not in the table yet; an existing row keeps the
// name and version first stored. A failed query returns before registerProperties(), so the
// module's QML names are not set up then.
bool PluginManager::registerPlugin(LMVPluginInterface *plugin, QQmlContext *context)
{
    const QString uuid = uuidText(plugin);
    QSqlQuery select(storage::db());
    select.prepare(QStringLiteral("SELECT uuid FROM plugins WHERE uuid = :uuid"));
    select.bindValue(QStringLiteral(":uuid"), uuid);
    if (!select.exec()) {
        storage::queryFailed(QStringLiteral("loadPlugin (SELECT)"), select);
        return false;
    }
    if (!select.next()) {
        QSqlQuery insert(storage::db());
        insert.prepare(QStringLiteral("INSERT INTO plugins (uuid, name, version) VALUES (:uuid, :name, :version)"));
        insert.bindValue(QStringLiteral(":uuid"), uuid);
        // The name column holds the module's code, not the display name given to the strings
        // manager.
        insert.bindValue(QStringLiteral(":name"), plugin->getPluginCode());
        insert.bindValue(QStringLiteral(":version"), plugin->getPluginVersionNumber());
        // One retry: a busy archive at start-up is usually free a moment later.
        if (!insert.exec() && !insert.exec()) {
            storage::queryFailed(QStringLiteral("loadPlugin (INSERT)"), insert);
            return false;
        }
    }
    plugin->registerProperties(context);
    return true;
}

// Walks the current study of each module and unloads its stored documents. The result counts the
// documents told to unload, whether or not their data was in memory.
int PluginManager::releaseStudyDocuments()
{
    int released = 0;
    for (LMVPluginInterface *plugin : qAsConst(m_plugins)) {
        StudyEntity *study = plugin ? plugin->currentStudy() : nullptr;
        if (!study)
            continue;
        for (const QVariant &entry : study->documents()) {
            auto *document = qobject_cast<StudyDocument *>(entry.value<QObject *>());
            // A document never stored has nothing to be read back from.
            if (!document || document->id() == -1)
                continue;
            document->unload();
            ++released;
        }
    }
    return released;
}

void PluginManager::releaseScreenData()
{
    for (LMVPluginInterface *plugin : qAsConst(m_plugins))
        if (plugin)
            plugin->releaseScreenData();
}

// Copied into variants because QML cannot read the typed pointer list; the objects themselves are
// shared.
QVariantList PluginManager::plugins() const
{
    QVariantList list;
    for (LMVPluginInterface *plugin : m_plugins)
        list << QVariant::fromValue(plugin);
    return list;
}

void PluginManager::unloadPlugins()
{
    // Empties the list only; pointers already handed out stay valid because the objects are not
    // deleted.
    m_plugins.clear();
    emit pluginsChanged();
    qDebug("unloadPlugins DONE");
}

// Compares parsed UUIDs, not text, so letter case and missing braces make no difference. Malformed
// text parses to the null UUID and so finds no module that has a real one.
LMVPluginInterface *PluginManager::getPlugin(QString uuid) const
{
    if (uuid.isNull())
        return nullptr;
    const QUuid wanted(uuid);
    for (LMVPluginInterface *plugin : m_plugins)
        if (plugin->getPluginUUID() == wanted)
            return plugin;
    return nullptr;
}

// The match is exact, case included; if two modules share a type, the one loaded first wins.
LMVPluginInterface *PluginManager::getPluginByType(QString type) const
{
    for (LMVPluginInterface *plugin : m_plugins)
        if (plugin->getPluginType() == type)
            return plugin;
    return nullptr;
}

// Finds the module of an exported study by reading its "study" file up to plugin_uuid. Any failure
// on the way yields a variant holding a null plug-in pointer, the same answer as for a module that
// is not installed.
QVariant PluginManager::pluginForStudyImport(QUrl studyUrl) const
{
    LMVPluginInterface *found = nullptr;
    QFile file(QDir(studyUrl.toLocalFile()).filePath(QStringLiteral("study")));
    if (!file.open(QIODevice::ReadOnly))
        return QVariant::fromValue(found);
    // The file comes from outside: only its head is read, and every read is checked.
    QByteArray head = file.read(kStudyProbeLimit);
    file.close();
    QBuffer buffer(&head);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    storage::prepareStream(stream);

    quint32 magic = 0;
    quint32 version = 0;
    stream >> magic >> version;
    // A file shorter than the two 4-byte numbers fails on the stream status, a file of another
    // kind on the magic.
    if (stream.status() != QDataStream::Ok || magic != StudyEntity::ClassMagic)
        return QVariant::fromValue(found);

    // The values carry no names in the stream; their place is given by StudyEntity's property
    // order. The blank study supplies that order, the types and which properties are stored, so
    // reordering its properties changes what this loop reads.
    StudyEntity blank;
    const QMetaObject *meta = blank.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isStored(&blank))
            continue;
        // A version 1 record is read as having no id_lmv. Reading one would consume the next
        // property's bytes and shift everything after it.
        if (version == 1 && qstrcmp(property.name(), "id_lmv") == 0)
            continue;
        // Not Qt's own variant reader: a count in the data would size a list before any of it is read.
        QVariant value;
        // Each earlier value has to be read, even though it is dropped, to reach the next one. A
        // value cut off by the probe limit ends the search with no module.
        if (!storage::readVariant(stream, value, property.userType()))
            break;
        if (qstrcmp(property.name(), "plugin_uuid") == 0) {
            found = getPlugin(value.toString());
            break;
        }
    }
    return QVariant::fromValue(found);
}

// The id is either a decimal position in the list or a percent-encoded UUID: "0" gives the first
// module's icon. A number outside the list gives a null image and is not tried as a UUID.
QImage PluginManager::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(size)
    QImage icon;
    bool isIndex = false;
    const int index = id.toInt(&isIndex, 10);
    if (isIndex) {
        if (index >= 0 && index < m_plugins.size())
            icon = m_plugins.at(index)->getPluginDashboardIcon();
    } else if (LMVPluginInterface *plugin = getPlugin(QUrl::fromPercentEncoding(id.toUtf8()))) {
        icon = plugin->getPluginDashboardIcon();
    }
    if (icon.isNull())
        return icon;
    return fitImageToSize(icon, requestedSize);
}

// With both sides given, the result has exactly that size, with the image centred on a transparent
// ground. With one side zero, the other sets the scale: 200x100 asked for as 50x0 becomes 50x25.
QImage PluginManager::fitImageToSize(const QImage &image, const QSize &requestedSize)
{
    // Catches 0x0 and any negative side, so below at least one side is positive and the
    // single-side branch never scales to nothing.
    if (!requestedSize.isValid() || requestedSize.isNull())
        return image;
    QImage scaled;
    QSize canvasSize;
    if (requestedSize.width() > 0 && requestedSize.height() > 0) {
        scaled = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The proportions already match, so no canvas is needed.
        if (scaled.size() == requestedSize)
            return scaled;
        canvasSize = requestedSize;
    } else {
        scaled = requestedSize.width() > 0 ? image.scaledToWidth(requestedSize.width(), Qt::SmoothTransformation)
                                           : image.scaledToHeight(requestedSize.height(), Qt::SmoothTransformation);
        canvasSize = scaled.size();
    }
    QImage canvas(canvasSize, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without the fill the margins would show garbage.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Half of the spare space goes on each side: 200x100 fitted into 100x100 scales to 100x50 and
    // is drawn at (0, 25).
    painter.drawImage(QPointF((canvas.width() - scaled.width()) / 2.0, (canvas.height() - scaled.height()) / 2.0), scaled);
    // Painting has to end before the canvas is handed out, since copying an image still being
    // painted on forces a deep copy.
    painter.end();
    return canvas;
}
