#pragma once

#include <QDate>
#include <QString>

namespace entities {
// The operator row a set of personal data belongs to: by first and last name, narrowed by the
// middle name and then by the birth date when several rows match. -1 when none matches.
// Failures are reported with `labelPrefix` + "::search(...)".
int searchOperator(const QString &firstName, const QString &middleName, const QString &lastName,
                   const QDate &birthdate, const QString &labelPrefix);

// Distinct studies holding at least one document created by the operator.
extern const char *const kOperatorStudyCount;
} // namespace entities
