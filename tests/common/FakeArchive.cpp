/*
 * Builds a throwaway archive for tests and fills it with rows through plain SQL. The constructor
 * sets up folders and database, and the destructor closes the database, so the static helpers are
 * meant to be used while a FakeArchive exists. The row helpers go through insert or exec, reads go
 * through rows, and all of them use the connection from storage::db(). A failed statement is
 * logged with its SQL and reported by the return value.
 */
#include "FakeArchive.h"

#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "PasswordHash.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// One fixed time for created and modified, so fixture rows do not depend on when the test runs.
const QString kStamp = QStringLiteral("2021-01-01T00:00:00.000Z");
} // namespace

FakeArchive::FakeArchive()
{
    // The folders come first; if they fail, the database is not attempted and ok() returns false.
    m_ok = storage::initFolders() && storage::initDatabase();
}

FakeArchive::~FakeArchive()
{
    storage::closeDatabase();
}

int FakeArchive::addOperator(const QString &username, const QString &first, const QString &last, const QString &middle,
                             int permissions, const QString &password)
{
    // The values are bound by position and must follow the column list, where the middle name
    // stands before the last name, unlike in this method's parameters. The archive id is derived
    // from the user name: "anna" gets "Xanna". An empty password is stored as NULL, otherwise only
    // its hash is stored.
    return insert(QStringLiteral("INSERT INTO operators (id_lmv, username, password, first_name, middle_name, last_name, "
                                 "permissions, creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("X") + username, username,
                   password.isEmpty() ? QVariant() : QVariant(storage::hashPassword(password)), first, middle, last,
                   permissions, kStamp, kStamp});
}

int FakeArchive::addPatient(const QString &idLmv, const QString &first, const QString &last, const QDate &birthdate,
                            const QString &middle)
{
    // Unlike the other helpers, this one takes the archive id from the caller as it stands. An
    // invalid birthdate becomes NULL, a valid one ISO text such as "1980-05-17".
    return insert(QStringLiteral("INSERT INTO patients (id_lmv, first_name, middle_name, last_name, birthdate, "
                                 "creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {idLmv, first, middle, last, birthdate.isValid() ? QVariant(birthdate.toString(Qt::ISODate)) : QVariant(),
                   kStamp, kStamp});
}

int FakeArchive::addInstitute(const QString &name)
{
    return insert(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("X") + name, name, kStamp, kStamp});
}

int FakeArchive::addProtocol(const QString &name, const QString &description)
{
    return insert(QStringLiteral("INSERT INTO protocols (id_lmv, name, description, creation_date, modification_date) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {QStringLiteral("X") + name, name, description, kStamp, kStamp});
}

int FakeArchive::addTag(const QString &name, const QString &description)
{
    return insert(QStringLiteral("INSERT INTO tags (id_lmv, name, description, creation_date, modification_date) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {QStringLiteral("X") + name, name, description, kStamp, kStamp});
}

bool FakeArchive::registerPlugin(const QString &uuid, const QString &name)
{
    return exec(QStringLiteral("INSERT INTO plugins (uuid, name, version) VALUES (?, ?, '1.0')"), {uuid, name});
}

QList<QVariantList> FakeArchive::rows(const QString &sql, const QVariantList &values)
{
    QList<QVariantList> result;
    QSqlQuery query(storage::db());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        // A failed query returns an empty list, just like one that finds nothing; only this
        // warning tells them apart.
        qWarning() << "fixture query failed:" << sql << query.lastError().text();
        return result;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

QVariant FakeArchive::value(const QString &sql, const QVariantList &values)
{
    const QList<QVariantList> r = rows(sql, values);
    // The first row is checked before its first value is taken, so a query without results gives
    // an invalid QVariant.
    return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
}

bool FakeArchive::addNumberedDocuments(int studyId, int creatorId, qint64 first, qint64 last)
{
    // The recursive part counts from first up to last inside the database: 3 and 5 give D3, D4 and
    // D5. The starting number is produced before the limit is tested, so last must not be less
    // than first. The bounds are numbers put into the text, while the ids are bound, with the
    // creator also serving as last modifier.
    const QString fill = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                                        "INSERT INTO documents (id_lmv, study_id, document_type, creator_id, "
                                        "last_modifier_id, creation_date, modification_date) SELECT 'D' || i, ?, "
                                        "'FakeDocument', ?, ?, '2021-01-01', '2021-01-01' FROM n");
    return exec(fill.arg(first).arg(last), {studyId, creatorId, creatorId});
}

bool FakeArchive::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(storage::db());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    // A statement that cannot be prepared is reported here as well, since executing it fails. True
    // means that it ran, not that it changed a row.
    if (!query.exec()) {
        qWarning() << "fixture statement failed:" << sql << query.lastError().text();
        return false;
    }
    return true;
}

int FakeArchive::insert(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(storage::db());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning() << "fixture insert failed:" << sql << query.lastError().text();
        return -1;
    }
    // The id comes from the same query object that ran the INSERT, so it belongs to this row.
    return query.lastInsertId().toInt();
}
