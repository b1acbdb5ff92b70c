// Names the shell's screens need in the QML tests, besides the library's stand-ins: the shell's
// own types and "shellSupport", the manual's URL, a real plug-in manager over the test plug-ins
// (with its "plugins" icons), a way to set build flags for one test ("buildFlags": test builds
// only, with a way to forget the logins, and text files to pick), an operator who may only read the archive ("reader" /
// "readerpass") and one with no rights at all ("guest" / "guestpass").
#include "LMVDatabase.h"
#include "PasswordHash.h"
#include "PictureProvider.h"
#include "PluginManager.h"
#include "SettingsManager.h"
#include "ShellSupport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlQuery>
#include <QUrl>

namespace {

class BuildFlags : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void set(const QString &key, const QVariant &value)
    {
        SettingsManager::overrideConfigSettingForTesting(key, value);
    }
    Q_INVOKABLE void clear() { SettingsManager::clearConfigSettingOverridesForTesting(); }
    // Makes the archive look as if nobody had ever logged in.
    Q_INVOKABLE void clearLogins()
    {
        QSqlQuery query(storage::db());
        query.exec(QStringLiteral("DELETE FROM lastlog"));
    }
    // A text file in the test's temporary folder, as a URL (a file the user picks).
    Q_INVOKABLE QUrl textFile(const QString &name, const QString &text)
    {
        QFile file(QDir::temp().filePath(name));
        QDir::temp().mkpath(QStringLiteral("."));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
            qWarning() << "test file cannot be written:" << file.fileName();
        return QUrl::fromLocalFile(file.fileName());
    }
};

bool addOperator(const QString &idLmv, const QString &name, const QString &password, int permissions)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO operators (id_lmv, username, password, first_name, last_name, "
                                 "permissions, password_hint, creation_date, modification_date) VALUES "
                                 "(:id_lmv, :username, :password, 'Test', :username, :permissions, '', "
                                 "'2020-01-01T00:00:00', '2020-01-01T00:00:00')"));
    query.bindValue(QStringLiteral(":id_lmv"), idLmv);
    query.bindValue(QStringLiteral(":username"), name);
    query.bindValue(QStringLiteral(":password"), storage::hashPassword(password));
    query.bindValue(QStringLiteral(":permissions"), permissions);
    return query.exec();
}

void addOperators()
{
    if (!addOperator(QStringLiteral("X2"), QStringLiteral("reader"), QStringLiteral("readerpass"), 4)
        || !addOperator(QStringLiteral("X3"), QStringLiteral("guest"), QStringLiteral("guestpass"), 0))
        qFatal("test operators: cannot be added");
}

} // namespace

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    ShellSupport::registerShell(context);
    context->setContextProperty(QStringLiteral("htmlManual"), QUrl::fromLocalFile(QStringLiteral("/nonexistent/manual/en/index.html")));
    auto *manager = new PluginManager(engine, context, QStringLiteral(LMV_TEST_PLUGIN_DIR));
    // The engine takes the provider; the manager stays an engine child until then.
    manager->setParent(nullptr);
    engine->addImageProvider(QStringLiteral("plugins"), manager);
    if (!engine->imageProvider(QStringLiteral("provider")))
        engine->addImageProvider(QStringLiteral("provider"), PictureProvider::pictureProvider());
    context->setContextProperty(QStringLiteral("buildFlags"), new BuildFlags(engine));
    addOperators();
}

#include "ShellQmlSetup.moc"
