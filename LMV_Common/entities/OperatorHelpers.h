#pragma once

// Operator-row helpers shared by User and Operator (personal-data search, study count) and by the
// login (password check).

#include <QDate>
#include <QString>

namespace entities {
// The operator row a set of personal data belongs to: by first and last name, narrowed by the
// middle name and then by the birth date when several rows match. -1 when none matches.
// Failures are reported with `labelPrefix` + "::search(...)".
int searchOperator(const QString &firstName, const QString &middleName, const QString &lastName,
                   const QDate &birthdate, const QString &labelPrefix);

// Whether `password` matches the stored password column. An old-form digest was made from the
// Latin-1 bytes, where every other character became "?": such a password cannot match it, or
// different passwords would.
bool passwordMatches(const QString &password, const QString &stored);

// Distinct studies holding at least one document created by the operator.
extern const char *const kOperatorStudyCount;
} // namespace entities
