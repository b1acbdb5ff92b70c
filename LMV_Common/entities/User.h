/*
 * Presents one operator both to the user interface and to the archive code. Views write through
 * the properties and the set_ methods, which announce each real change; code that fills an object
 * can use the plain setters, after which bound views are not told. The overrides of LMVModel
 * supply statements, values and read-out for the stored row. Rights are single bits in one number,
 * and the small query methods test them one at a time.
 */
#pragma once

#include "LMVModel.h"

// Only pointers to the model appear in this header, so the full type is needed just where
// getDataModel() is implemented.
class LMVQueryModel;

// An operator who logs in (table operators): login name, permission bits, personal data and an
// active flag. The password itself is never held by the object; the column keeps a salted hash.
class LMV_COMMON_EXPORT User : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString username READ username WRITE set_username NOTIFY usernameChanged)
    Q_PROPERTY(QString first_name READ first_name WRITE set_first_name NOTIFY firstNameChanged)
    Q_PROPERTY(QString middle_name READ middle_name WRITE set_middle_name NOTIFY middleNameChanged)
    Q_PROPERTY(QString last_name READ last_name WRITE set_last_name NOTIFY lastNameChanged)
    Q_PROPERTY(uint permissions READ permissions WRITE set_permissions NOTIFY permissionChanged)
    Q_PROPERTY(QString password_hint READ password_hint WRITE set_password_hint NOTIFY passwordHintChanged)
    Q_PROPERTY(QDate birthdate READ birthdate WRITE set_birthdate NOTIFY birthDateChanged)
    Q_PROPERTY(QString telephone_number READ telephone_number WRITE set_telephone_number NOTIFY telephoneNumberChanged)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY emailChanged)

public:
    // Each right is a power of two, so that they add up in one column: 5 is IS_ADMIN plus
    // CAN_READ_ARCHIVES, for which isAdmin() and canReadArchives() are true and the other two
    // false. The numbers are stored in the rows; renumbering would change the rights of existing
    // operators.
    enum Permissions {
        IS_ADMIN = 1,
        CAN_EDIT_SETTINGS = 2,
        CAN_READ_ARCHIVES = 4,
        CAN_WRITE_ARCHIVES = 8,
    };
    // Has to come after the enum, and lets the meta-object system know its names.
    Q_ENUM(Permissions)

    explicit User(QObject *parent = nullptr);
    using LMVModel::save;

    // The set_ methods signal a change, while the similarly named ones further down, such as
    // setUsername(), do not. Pick by whether a view may be bound to the object.
    void set_username(const QString &value);
    QString first_name() const { return m_first_name; }
    void set_first_name(const QString &value);
    QString middle_name() const { return m_middle_name; }
    void set_middle_name(const QString &value);
    QString last_name() const { return m_last_name; }
    void set_last_name(const QString &value);
    uint permissions() const { return m_permissions; }
    void set_permissions(uint value);
    QString password_hint() const { return m_password_hint; }
    void set_password_hint(const QString &value);
    QDate birthdate() const { return m_birthdate; }
    void set_birthdate(const QDate &value);
    QString telephone_number() const { return m_telephone_number; }
    void set_telephone_number(const QString &value);
    QString email() const { return m_email; }
    void set_email(const QString &value);

    // Not open to everyone who can call it: the implementation refuses anyone but an
    // administrator, and him too for his own row.
    Q_INVOKABLE bool remove() override;
    Q_INVOKABLE bool deleteFromLastLog(QString username);
    Q_INVOKABLE QString username() const { return m_username; }
    Q_INVOKABLE bool isActive() const { return m_active; }
    Q_INVOKABLE bool isAdmin() const { return m_permissions & IS_ADMIN; }
    Q_INVOKABLE bool isCurrentLogged() const;
    // Tests its own bit only. The administrator bit does not imply the others: with permissions 1
    // this returns false.
    Q_INVOKABLE bool canEditSettings() const { return m_permissions & CAN_EDIT_SETTINGS; }
    Q_INVOKABLE bool canReadArchives() const { return m_permissions & CAN_READ_ARCHIVES; }
    Q_INVOKABLE bool canWriteArchives() const { return m_permissions & CAN_WRITE_ARCHIVES; }
    Q_INVOKABLE void setActive(bool bActivate);
    // Administrator's reset.
    Q_INVOKABLE bool setPassword(QString password, QString passwordhint);
    // The operator's own change; needs the old password.
    Q_INVOKABLE bool setPassword(QString oldpassword, QString password, QString passwordhint);
    // Writes the bits to the archive; the object keeps its value until reloaded.
    Q_INVOKABLE bool setPermissions(Permissions permissions);
    Q_INVOKABLE int countStudies();
    Q_INVOKABLE bool saveImage(QUrl url) override;

    // Plain accessors and setters for code: no signal, no archive write.
    QString getUsername() const { return m_username; }
    QString getFirst_name() const { return m_first_name; }
    QString getMiddle_name() const { return m_middle_name; }
    QString getLast_name() const { return m_last_name; }
    QString getPassword_hint() const { return m_password_hint; }
    uint getPermissions() const { return m_permissions; }
    QDate getBirthdate() const { return m_birthdate; }
    QString getTelephone_number() const { return m_telephone_number; }
    QString getEmail() const { return m_email; }
    void setUsername(const QString &v) { m_username = v; }
    void setFirst_name(const QString &v) { m_first_name = v; }
    void setMiddle_name(const QString &v) { m_middle_name = v; }
    void setLast_name(const QString &v) { m_last_name = v; }
    void setPassword_hint(const QString &v) { m_password_hint = v; }
    // Shares its name with the overload that writes to the archive, and the argument type decides.
    // Two flags joined with | give an int, which selects this one, so the bits change in memory
    // only; to store a combination, cast it to Permissions.
    void setPermissions(const uint &v) { m_permissions = v; }
    void setBirthdate(const QDate &v) { m_birthdate = v; }
    void setTelephone_number(const QString &v) { m_telephone_number = v; }
    void setEmail(const QString &v) { m_email = v; }

    // Overriding one save() would hide the base's other overloads; the using declaration above
    // keeps them callable on a User.
    bool save(bool preserveDates) override;
    unsigned int getClassMagic() const override { return 0xD0E687B0; }
    // One above the layout that importVersion() understands. Whoever changes the streamed fields
    // must raise this and teach importVersion() the layout left behind.
    unsigned int getClassVersion() const override { return 2; }
    bool importVersion(QDataStream &stream, int version) override;
    const QString getTable() const override { return QStringLiteral("operators"); }
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

    static int search(const User *user);
    // Find-or-create by personal data (study import).
    bool import();
    static LMVQueryModel *getDataModel(QObject *parent);

signals:
    // The active flag is no property, so a view has to listen to this signal and ask isActive()
    // again.
    void activeStateChanged();
    void usernameChanged();
    void firstNameChanged();
    void middleNameChanged();
    void lastNameChanged();
    void permissionChanged();
    void passwordHintChanged();
    void birthDateChanged();
    void telephoneNumberChanged();
    void emailChanged();

protected:
    // Checks for an administrator once more through deleteFromLastLog(), so it fails on its own if
    // reached without that right.
    bool removeDependentRows() override;

private:
    // A new object is inactive and, with m_permissions at 0, has no rights until values are loaded
    // or set.
    bool m_active = false;
    QString m_username;
    QString m_first_name;
    QString m_middle_name;
    QString m_last_name;
    uint m_permissions = 0;
    QString m_password_hint;
    QDate m_birthdate;
    QString m_telephone_number;
    QString m_email;
};
