/*
 * Copies the fields of a user, an institute and a patient into the map of values that fills a
 * report template. The functions share nothing but that map and may be called in any order.
 * Inserting replaces a value already stored under the same key, so two operators in one report
 * need different prefixes.
 */
#include "ReportValues.h"

#include "Institute.h"
#include "Patient.h"
#include "User.h"

namespace reportvalues {

void addOperator(QVariantMap &values, const QString &prefix, const User *user)
{
    // Leaves the keys out of the map instead of storing empty texts: fillTemplate() replaces a
    // placeholder when its key is present and leaves the others as they stand.
    if (!user)
        return;
    values.insert(prefix + QStringLiteral("first_name"), user->first_name());
    values.insert(prefix + QStringLiteral("middle_name"), user->middle_name());
    values.insert(prefix + QStringLiteral("last_name"), user->last_name());
    // The birth date goes in as the user object gives it; unlike the patient's below, it is not
    // formatted for a locale here.
    values.insert(prefix + QStringLiteral("birthdate"), user->birthdate());
    values.insert(prefix + QStringLiteral("telephone"), user->telephone_number());
    values.insert(prefix + QStringLiteral("email"), user->email());
}

void addInstitute(QVariantMap &values, const Institute *institute)
{
    // As with a missing user, the institute's placeholders then keep what the template holds.
    if (!institute)
        return;
    values.insert(QStringLiteral("institute_name"), institute->name());
    values.insert(QStringLiteral("institute_street"), institute->address_street());
    values.insert(QStringLiteral("institute_number"), institute->address_number());
    values.insert(QStringLiteral("institute_city"), institute->address_city());
    values.insert(QStringLiteral("institute_zip"), institute->address_zip());
    values.insert(QStringLiteral("institute_region"), institute->address_region());
    values.insert(QStringLiteral("institute_country"), institute->address_country());
    values.insert(QStringLiteral("institute_telephone"), institute->telephone_number());
    values.insert(QStringLiteral("institute_fax"), institute->fax_number());
    values.insert(QStringLiteral("institute_email"), institute->email());
}

void addPatientContact(QVariantMap &values, const Patient &patient, const QLocale &locale)
{
    // An invalid date would format to an empty text, so validity is tested first and the report
    // shows "--". The patient comes by reference, so these keys are set in every case.
    const QDate birth = patient.birthdate();
    values.insert(QStringLiteral("patient_birthdate"),
                  birth.isValid() ? locale.toString(birth, QLocale::ShortFormat) : QStringLiteral("--"));
    values.insert(QStringLiteral("patient_street"), patient.address_street());
    values.insert(QStringLiteral("patient_number"), patient.address_number());
    values.insert(QStringLiteral("patient_city"), patient.address_city());
    values.insert(QStringLiteral("patient_zip"), patient.address_zip());
    values.insert(QStringLiteral("patient_region"), patient.address_region());
    values.insert(QStringLiteral("patient_country"), patient.address_country());
    values.insert(QStringLiteral("patient_telephone"), patient.telephone_number());
    values.insert(QStringLiteral("patient_email"), patient.email());
}

} // namespace reportvalues
