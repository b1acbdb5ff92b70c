/*
 * Holds one patient's personal data in memory and gives the LMVModel base what it needs to store
 * it: table name, SQL text, value binding and row reading. Screens reach the fields through Qt
 * properties, whose NOTIFY signals tell bindings to read again. StudyEntity creates a Patient as
 * its child, loads it by row id, then reads fields by property name for the patient's age and the
 * studies log. Lookup and import go by patient ID instead of row id.
 */
#pragma once

#include "LMVModel.h"

class LMVQueryModel;

// One patient of the archive (table patients). Its archive identifier is the patient ID users see
// and search for: the text they enter, or "P" + the UTC creation time when none was set.
class LMV_COMMON_EXPORT Patient : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString first_name READ first_name WRITE set_first_name NOTIFY firstNameChanged)
    Q_PROPERTY(QString middle_name READ middle_name WRITE set_middle_name NOTIFY middleNameChanged)
    Q_PROPERTY(QString last_name READ last_name WRITE set_last_name NOTIFY lastNameChanged)
    Q_PROPERTY(QString sex READ sex WRITE set_sex NOTIFY sexChanged)
    Q_PROPERTY(QDate birthdate READ birthdate WRITE set_birthdate NOTIFY birthDateChanged)
    Q_PROPERTY(QString address_street READ address_street WRITE set_address_street NOTIFY addressStreetChanged)
    Q_PROPERTY(QString address_number READ address_number WRITE set_address_number NOTIFY addressNumberChanged)
    Q_PROPERTY(QString address_city READ address_city WRITE set_address_city NOTIFY addressCityChanged)
    Q_PROPERTY(QString address_zip READ address_zip WRITE set_address_zip NOTIFY addressZipChanged)
    Q_PROPERTY(QString address_region READ address_region WRITE set_address_region NOTIFY addressRegionChanged)
    Q_PROPERTY(QString address_country READ address_country WRITE set_address_country NOTIFY addressCountryChanged)
    Q_PROPERTY(QString telephone_number READ telephone_number WRITE set_telephone_number NOTIFY telephoneNumberChanged)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY emailChanged)
    Q_PROPERTY(QString fiscal_code READ fiscal_code WRITE set_fiscal_code NOTIFY fiscalCodeChanged)
    Q_PROPERTY(QString keywords READ keywords WRITE set_keywords NOTIFY keywordsChanged)
    Q_PROPERTY(QString notes READ notes WRITE set_notes NOTIFY notesChanged)

public:
    explicit Patient(QObject *parent = nullptr);
    using LMVModel::save;

    // StudyEntity's log export reads the three name fields through property() with the name as a
    // string. Renaming one of these properties would still compile, but leave its log column
    // empty.
    QString first_name() const { return m_first_name; }
    void set_first_name(const QString &value);
    QString middle_name() const { return m_middle_name; }
    void set_middle_name(const QString &value);
    QString last_name() const { return m_last_name; }
    void set_last_name(const QString &value);
    QString sex() const { return m_sex; }
    void set_sex(const QString &value);
    // Invalid until a date is set, and StudyEntity::patientAgeAtStudyTime() then answers 0. With a
    // birth on 2000-06-15 and a study on 2020-06-14 it takes 20 years from the calendar years,
    // then one off because the birthday is still ahead: 19.
    QDate birthdate() const { return m_birthdate; }
    void set_birthdate(const QDate &value);
    QString address_street() const { return m_address_street; }
    void set_address_street(const QString &value);
    QString address_number() const { return m_address_number; }
    void set_address_number(const QString &value);
    QString address_city() const { return m_address_city; }
    void set_address_city(const QString &value);
    QString address_zip() const { return m_address_zip; }
    void set_address_zip(const QString &value);
    QString address_region() const { return m_address_region; }
    void set_address_region(const QString &value);
    QString address_country() const { return m_address_country; }
    void set_address_country(const QString &value);
    QString telephone_number() const { return m_telephone_number; }
    void set_telephone_number(const QString &value);
    QString email() const { return m_email; }
    void set_email(const QString &value);
    QString fiscal_code() const { return m_fiscal_code; }
    void set_fiscal_code(const QString &value);
    QString keywords() const { return m_keywords; }
    void set_keywords(const QString &value);
    QString notes() const { return m_notes; }
    void set_notes(const QString &value);

    QString getFirstName() const { return m_first_name; }
    QString getMiddleName() const { return m_middle_name; }
    QString getLastName() const { return m_last_name; }
    QString getSex() const { return m_sex; }
    QDate getBirthDate() const { return m_birthdate; }

    Q_INVOKABLE bool checkPatientId() const;
    Q_INVOKABLE int countStudies();
    // Differs from getBirthDate() only in letter case and in Q_INVOKABLE, which lets QML call this
    // one by name.
    Q_INVOKABLE QDate getBirthdate() const { return m_birthdate; }

    // StudyEntity keeps the object only when this returns true; on false it deletes the object and
    // its patient() returns null.
    bool load(int id) override;
    // Declaring this overload alone would hide the other save() overloads of the base from callers
    // holding a Patient; the using declaration above keeps them visible.
    bool save(bool preserveDates) override;
    unsigned int getClassMagic() const override { return 0xDE5C57FF; }
    unsigned int getClassVersion() const override { return 2; }
    bool importVersion(QDataStream &stream, int version) override;
    QString computeIdDate() const override;
    const QString getTable() const override { return QStringLiteral("patients"); }
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    // The names bound here have to match the placeholders in the insert and update texts, so a new
    // column means changing those together with the select text and fillObjectValues().
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

    static int findPatientByPatientId(const QString &patientId);
    // Empty when the archived patient with this object's row id has the same names and birth
    // date; otherwise a sentence naming both, for the log and the person importing.
    QString differenceFromStored() const;
    // Find-or-create by patient ID (study import).
    bool import();
    static LMVQueryModel *getDataModel(QObject *parent);

signals:
    // No property of this class names this signal in its NOTIFY clause, unlike the signals below.
    // The ID itself is read as id_lmv, for instance by the studies log.
    void patientIdChanged();
    void firstNameChanged();
    void middleNameChanged();
    void lastNameChanged();
    void sexChanged();
    void birthDateChanged();
    void addressStreetChanged();
    void addressNumberChanged();
    void addressCityChanged();
    void addressZipChanged();
    void addressRegionChanged();
    void addressCountryChanged();
    void telephoneNumberChanged();
    void emailChanged();
    void fiscalCodeChanged();
    void keywordsChanged();
    void notesChanged();

private:
    QString m_first_name;
    QString m_middle_name;
    QString m_last_name;
    QString m_sex;
    QDate m_birthdate;
    QString m_address_street;
    QString m_address_number;
    // Kept as text, so a leading zero survives: 00184 stays 00184.
    QString m_address_city;
    QString m_address_zip;
    QString m_address_region;
    QString m_address_country;
    QString m_telephone_number;
    QString m_email;
    QString m_fiscal_code;
    QString m_keywords;
    QString m_notes;
};
