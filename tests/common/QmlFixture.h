#pragma once

#include <QDate>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

// What the QML tests' fixtures share on the test's archive: build flags, logins, operators and
// patients, row counts, file dialogs answered at once and a temporary folder of their own.
class QmlFixture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void setFlag(const QString &name, const QVariant &value);
    Q_INVOKABLE void clearFlags();

    // The administrator of the schema script, logged in afresh.
    Q_INVOKABLE bool loginAdmin();
    // An operator with a password and permission bits; the new row id (-1 on failure).
    Q_INVOKABLE int addOperator(const QString &username, const QString &password, int permissions);
    // Logs in an operator with the given permission bits, made on first use.
    Q_INVOKABLE bool loginOperator(const QString &username, int permissions);
    Q_INVOKABLE int addPatient(const QString &idLmv, const QString &first, const QString &middle, const QString &last,
                               const QDate &birthdate);

    // The first value of a query as a number (-1 when there is none).
    Q_INVOKABLE int count(const QString &sql) const;
    // Runs a statement on the archive (a trigger that makes the store refuse, and its removal).
    Q_INVOKABLE bool exec(const QString &sql);

    // The next file dialog answers at once: accepted with this file, or cancelled (empty URL).
    Q_INVOKABLE void answerFileDialog(const QUrl &file);

    Q_INVOKABLE QUrl tempFile(const QString &name) const;
    Q_INVOKABLE QString readFile(const QUrl &url) const;

protected:
    QTemporaryDir m_temp;
};
