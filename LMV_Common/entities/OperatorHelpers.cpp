/*
 * Finds operator rows from personal data, checks passwords against the stored column and holds the
 * statement that counts an operator's studies. The search starts from first and last name and
 * looks at further data only when several rows match, with each attempt run as a fresh query
 * through runSearch and evaluated by rowsOf. When the extra data do not settle it, the first row
 * of the name search stands.
 */
#include "OperatorHelpers.h"

#include "LMVDatabase.h"
#include "PasswordHash.h"

#include <QSqlQuery>
#include <QVariant>

namespace entities {

// The join gives one row per document, and GROUP BY folds them to one per study. With three
// documents in study 5 and one in study 8, four joined rows become two, and the count is 2.
const char *const kOperatorStudyCount =
    "SELECT COUNT(*) FROM (SELECT studies.id FROM studies JOIN documents ON (documents.study_id = studies.id) "
    "WHERE documents.creator_id = :id GROUP BY studies.id)";

bool passwordMatches(const QString &password, const QString &stored)
{
    if (storage::isLegacyPasswordDigest(stored)) {
        for (const QChar c : password) {
            // Latin-1 ends at 0xFF: é (0xE9) passes, while € (0x20AC) is refused before it could
            // be hashed as a question mark.
            if (c.unicode() > 0xFF)
                return false;
        }
    }
    return storage::verifyPassword(password, stored);
}

namespace {
const char *kBaseSearch = "SELECT id FROM operators WHERE first_name = :first_name AND last_name = :last_name";

// Runs the search with an optional extra condition; returns false on a failed statement.
bool runSearch(QSqlQuery &query, const QString &extra, const QString &first, const QString &last,
               const QString &extraName, const QVariant &extraValue)
{
    // Only the condition text is appended; the values travel as bound parameters, so quotes in a
    // name cannot break the statement.
    query.prepare(QLatin1String(kBaseSearch) + extra);
    query.bindValue(QStringLiteral(":first_name"), first);
    query.bindValue(QStringLiteral(":last_name"), last);
    if (!extraName.isEmpty())
        query.bindValue(extraName, extraValue);
    return query.exec();
}

// Number of rows and the first id of an executed search.
int rowsOf(QSqlQuery &query, int &firstId)
{
    int rows = 0;
    firstId = -1;
    // Reads the query to its end, so it can be evaluated only once. Rows with ids 4, 9 and 12 give
    // 3 and firstId 4; no rows give 0 and -1.
    while (query.next()) {
        if (rows == 0)
            firstId = query.value(0).toInt();
        ++rows;
    }
    return rows;
}
} // namespace

int searchOperator(const QString &firstName, const QString &middleName, const QString &lastName,
                   const QDate &birthdate, const QString &labelPrefix)
{
    QSqlQuery query(storage::db());
    if (!runSearch(query, QString(), firstName, lastName, QString(), QVariant())) {
        storage::queryFailed(labelPrefix + QStringLiteral("::search(first_name, last_name)"), query);
        return -1;
    }
    int result = -1;
    int rows = rowsOf(query, result);
    // No row leaves -1, and a single row is taken without comparing middle name or birth date.
    if (rows <= 1)
        return result;

    if (!middleName.isEmpty()) {
        QSqlQuery byMiddle(storage::db());
        if (!runSearch(byMiddle, QStringLiteral(" AND middle_name = :middle_name"), firstName, lastName,
                       QStringLiteral(":middle_name"), middleName)) {
            storage::queryFailed(labelPrefix + QStringLiteral("::search(first_name, last_name, m_middle_name)"), byMiddle);
            return result;
        }
        int id = -1;
        const int n = rowsOf(byMiddle, id);
        // No row with this middle name keeps the first name match, and the birth date is not
        // tried. Two or more go on to it.
        if (n == 0)
            return result;
        if (n == 1)
            return id;
    }

    if (birthdate.isValid()) {
        QSqlQuery byBirth(storage::db());
        if (!runSearch(byBirth, QStringLiteral(" AND birthdate = :birthdate"), firstName, lastName,
                       QStringLiteral(":birthdate"), birthdate)) {
            storage::queryFailed(labelPrefix + QStringLiteral("::search(first_name, last_name, birthdate)"), byBirth);
            return result;
        }
        int id = -1;
        // Only a unique birth date match replaces the result; none or several keep the first name
        // match.
        if (rowsOf(byBirth, id) == 1)
            result = id;
    }
    return result;
}

} // namespace entities
