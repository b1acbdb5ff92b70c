/*
 * Gives QML tests access to the test archive, logins, setting overrides, file dialogs and
 * temporary files, mostly by forwarding to FakeArchive, SettingsManager and the authentication
 * manager. Overrides and logins are held outside the fixture, so a test that changes them has to
 * clear or replace them itself.
 */
#include "QmlFixture.h"

#include "FakeArchive.h"

#include "AuthenticationManager.h"
#include "FileDialogItem.h"
#include "SettingsManager.h"

#include <QFile>

void QmlFixture::setFlag(const QString &name, const QVariant &value)
{
    SettingsManager::overrideConfigSettingForTesting(name, value);
}

void QmlFixture::clearFlags()
{
    SettingsManager::clearConfigSettingOverridesForTesting();
}

bool QmlFixture::loginAdmin()
{
    authenticationManager()->logout();
    return authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
}

int QmlFixture::addOperator(const QString &username, const QString &password, int permissions)
{
    // The username also serves as the first name.
    return FakeArchive::addOperator(username, username, QStringLiteral("Tester"), QString(), permissions, password);
}

bool QmlFixture::loginOperator(const QString &username, int permissions)
{
    // The password is derived from the name, "Review-anna-pass" for "anna", so later calls can log
    // in without storing it. For an operator that already exists the permissions argument has no
    // effect, and the login works just if the account has this same password.
    const QString password = QStringLiteral("Review-%1-pass").arg(username);
    if (FakeArchive::value(QStringLiteral("SELECT COUNT(*) FROM operators WHERE username = ?"), {username}).toInt() == 0)
        addOperator(username, password, permissions);
    authenticationManager()->logout();
    return authenticationManager()->login(username, password);
}

int QmlFixture::addPatient(const QString &idLmv, const QString &first, const QString &middle, const QString &last,
                           const QDate &birthdate)
{
    // The middle name moves to the end, as FakeArchive takes it last.
    return FakeArchive::addPatient(idLmv, first, last, birthdate, middle);
}

int QmlFixture::count(const QString &sql) const
{
    const QVariant v = FakeArchive::value(sql);
    return v.isValid() ? v.toInt() : -1;
}

bool QmlFixture::exec(const QString &sql)
{
    return FakeArchive::exec(sql);
}

void QmlFixture::answerFileDialog(const QUrl &file)
{
    // Returning false stands for a cancelled dialog. The answer serves one dialog, so set it again
    // before the next.
    FileDialogItem::setTestAnswer([file](FileDialogItem *, QList<QUrl> &selection) {
        FileDialogItem::setTestAnswer(nullptr);
        if (file.isEmpty())
            return false;
        selection = {file};
        return true;
    });
}

QUrl QmlFixture::tempFile(const QString &name) const
{
    // Gives just the address; no file is made. The folder is removed along with the fixture.
    return QUrl::fromLocalFile(m_temp.filePath(name));
}

QString QmlFixture::readFile(const QUrl &url) const
{
    QFile file(url.toLocalFile());
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
