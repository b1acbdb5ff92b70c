#include "ShellSupport.h"

#include "InputCommandRunner.h"
#include "LMVDatabase.h"
#include "SettingsManager.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlQuery>
#include <QUrl>
#include <QtAV/VideoFrame.h>
#include <QtQml/qqml.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

ShellSupport::ShellSupport(QObject *parent)
    : QObject(parent)
{
}

void ShellSupport::registerShell(QQmlContext *context)
{
    qmlRegisterType<InputCommandRunner>("LMVShell", 1, 0, "InputCommandRunner");
    if (context)
        context->setContextProperty(QStringLiteral("shellSupport"), new ShellSupport(context));
}

bool ShellSupport::resourceExists(const QString &url) const
{
    QString path = url;
    if (path.startsWith(QLatin1String("qrc:")))
        path = QLatin1Char(':') + QUrl(url).path();
    return path.startsWith(QLatin1Char(':')) && QFile::exists(path);
}

QString ShellSupport::prefilledPassword() const
{
    if (SettingsManager::configSetting(QStringLiteral("AUTO_ADMIN_PASSWORD")) == QVariant(true))
        return SettingsManager::defaultAdministratorPassword();
    return QString();
}

QString ShellSupport::defaultAdministratorName() const
{
    QSqlQuery query(storage::db());
    if (query.exec(QStringLiteral("SELECT username FROM operators WHERE id = 1")) && query.next())
        return query.value(0).toString();
    return QString();
}

QString ShellSupport::firstLoginText() const
{
    const QString password = prefilledPassword();
    const QString credentials = password.isEmpty()
        ? tr("The default administrator's user name is \"%1\"; the password is given in the installation notes.")
              .arg(defaultAdministratorName())
        : tr("The default administrator's user name is \"%1\" and the password is \"%2\".")
              .arg(defaultAdministratorName(), password);
    return credentials + QLatin1Char(' ')
        + tr("Both can be changed in the archive: on the Operators tab, select the operator and press Edit; "
             "the password is changed there with \"Change Password...\".")
        + QStringLiteral("\n\n")
        + tr("Personal sensitive data must be processed according to the General Data Protection Regulation "
             "2016/679, with appropriate security against unauthorised or unlawful processing and against "
             "accidental loss, destruction or damage.")
        + QStringLiteral("\n\n") + tr("This message appears only at first login.");
}

void ShellSupport::limitHeldMemory()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ShellSupport::releaseMemory()
{
    auto *context = qobject_cast<QQmlContext *>(parent());
    // The compiled screens are left to the engine, which trims its own cache as it loads: its
    // trim, called from here, does not lock the cache against the loader thread, and the next
    // screen may be loading there already (a screen left at once, a quick Logout and Login).
    if (QQmlEngine *engine = context ? context->engine() : nullptr)
        engine->collectGarbage();
    // The players are gone: the pixel buffers kept for their next frames are not needed.
    QtAV::VideoFrame::releaseIdleBuffers();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
