/*
 * Declares an operator's personal data as properties that serve QML, the SQL binding and the
 * streams at once. The binding finds them by name, so a renamed property must be renamed in the
 * statements too. They are stored and not FINAL, which puts them in both stream forms in
 * declaration order; adding, removing or moving one changes those layouts. The setters change
 * memory only, and save() brings the values to the table.
 */
#pragma once

#include "LMVModel.h"

class LMVQueryModel;

// The personal data of an operator (table operators) without login data; operators are
// created and edited as User objects.
class LMV_COMMON_EXPORT Operator : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString first_name READ first_name WRITE set_first_name NOTIFY firstNameChanged)
    Q_PROPERTY(QString middle_name READ middle_name WRITE set_middle_name NOTIFY middleNameChanged)
    Q_PROPERTY(QString last_name READ last_name WRITE set_last_name NOTIFY lastNameChanged)
    Q_PROPERTY(QDate birthdate READ birthdate WRITE set_birthdate NOTIFY birthDateChanged)
    Q_PROPERTY(QString telephone_number READ telephone_number WRITE set_telephone_number NOTIFY telephoneNumberChanged)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY emailChanged)

public:
    // A new object has row id -1, the value that stands for no row.
    explicit Operator(QObject *parent = nullptr);
    using LMVModel::save;

    QString first_name() const { return m_first_name; }
    void set_first_name(const QString &value);
    QString middle_name() const { return m_middle_name; }
    void set_middle_name(const QString &value);
    QString last_name() const { return m_last_name; }
    void set_last_name(const QString &value);
    QDate birthdate() const { return m_birthdate; }
    void set_birthdate(const QDate &value);
    QString telephone_number() const { return m_telephone_number; }
    void set_telephone_number(const QString &value);
    QString email() const { return m_email; }
    void set_email(const QString &value);

    Q_INVOKABLE int countStudies();
    static int search(const Operator *op);
    // Find-or-create by personal data (study import).
    bool import();

    // Overriding this overload hides the base's save() without arguments; the using declaration
    // above brings it back.
    bool save(bool preserveDates) override;
    bool saveImage(QUrl url) override;
    // Leads both stream forms, ahead of the version, so a changed value would no longer match data
    // already written.
    unsigned int getClassMagic() const override { return 0xD0E687B0; }
    // Goes with the property layout: a changed set or order of properties needs a new number for
    // older streams to be told apart.
    unsigned int getClassVersion() const override { return 1; }
    const QString getTable() const override { return QStringLiteral("operators"); }
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

    // Null when the query fails; otherwise the model belongs to the given parent.
    static LMVQueryModel *getDataModel(QObject *parent);

signals:
    void firstNameChanged();
    void middleNameChanged();
    void lastNameChanged();
    void birthDateChanged();
    void telephoneNumberChanged();
    void emailChanged();

protected:

private:
    QString m_first_name;
    QString m_middle_name;
    QString m_last_name;
    // An invalid date means the birth date is not known, and the search then skips that step.
    QDate m_birthdate;
    QString m_telephone_number;
    QString m_email;
};
