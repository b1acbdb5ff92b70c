#pragma once

#include "LoggedOperator.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A fresh archive in the test's own data folder (folders, database from the schema script),
// with an operator "logged in" through the permission hook; each permission can be withdrawn.
// Tests that use it also link lmv_program_resources (the schema scripts).
class FakeArchive : public LoggedOperator
{
public:
    FakeArchive();
    ~FakeArchive() override;

    bool ok() const { return m_ok; }

    // Fixture rows; each returns the new row id (-1 on failure). An operator without a password
    // cannot log in.
    static int addOperator(const QString &username, const QString &first, const QString &last,
                           const QString &middle = QString(), int permissions = 15,
                           const QString &password = QString());
    static int addPatient(const QString &idLmv, const QString &first, const QString &last,
                          const QDate &birthdate = QDate(), const QString &middle = QString());
    static int addInstitute(const QString &name);
    static int addProtocol(const QString &name, const QString &description = QString());
    static int addTag(const QString &name, const QString &description = QString());
    static bool registerPlugin(const QString &uuid, const QString &name);

    // Runs a statement with positional values; the rows as lists of values.
    static QList<QVariantList> rows(const QString &sql, const QVariantList &values = QVariantList());
    // The first value of the first row (invalid when none).
    static QVariant value(const QString &sql, const QVariantList &values = QVariantList());
    static bool exec(const QString &sql, const QVariantList &values = QVariantList());
    // Runs an INSERT with positional values: the new row id (-1 on failure).
    static int insert(const QString &sql, const QVariantList &values);
    // Documents of a study numbered "D<first>" to "D<last>" in one statement (a crowded archive).
    static bool addNumberedDocuments(int studyId, int creatorId, qint64 first, qint64 last);

private:
    bool m_ok = false;
};
