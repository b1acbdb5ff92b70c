#pragma once

#include "lmvglobal.h"

#include <QLocale>
#include <QString>
#include <QVariantMap>

class Institute;
class Patient;
class User;

// Report values that the document reports and the modules' study reports fill alike.
namespace reportvalues {

// "<prefix>first_name", "middle_name", "last_name", "birthdate", "telephone", "email"; nothing
// without a user.
LMV_COMMON_EXPORT void addOperator(QVariantMap &values, const QString &prefix, const User *user);
// "institute_name", its address, telephone, fax and e-mail; nothing without an institute.
LMV_COMMON_EXPORT void addInstitute(QVariantMap &values, const Institute *institute);
// "patient_birthdate" (short date in `locale`, "--" when unknown), the patient's address,
// "patient_telephone" and "patient_email".
LMV_COMMON_EXPORT void addPatientContact(QVariantMap &values, const Patient &patient, const QLocale &locale);

} // namespace reportvalues
