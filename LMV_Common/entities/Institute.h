/*
 * Declares the institute record as Qt properties, from which LMVModel derives both the stream form
 * and, by name, the values bound to SQL. Properties travel in streams in the order of their
 * declaration, so moving, adding or removing one changes the stream layout and calls for a new
 * class version. The overrides are the points where the base's load, save, remove and import reach
 * this table.
 */
#pragma once

#include "LMVModel.h"

class LMVQueryModel;

// An institute where studies are made (table institutes).
class LMV_COMMON_EXPORT Institute : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged)
    Q_PROPERTY(QString address_street READ address_street WRITE set_address_street NOTIFY addressStreetChanged)
    Q_PROPERTY(QString address_number READ address_number WRITE set_address_number NOTIFY addressNumberChanged)
    Q_PROPERTY(QString address_city READ address_city WRITE set_address_city NOTIFY addressCityChanged)
    Q_PROPERTY(QString address_zip READ address_zip WRITE set_address_zip NOTIFY addressZipChanged)
    Q_PROPERTY(QString address_region READ address_region WRITE set_address_region NOTIFY addressRegionChanged)
    Q_PROPERTY(QString address_country READ address_country WRITE set_address_country NOTIFY addressCountryChanged)
    Q_PROPERTY(QString telephone_number READ telephone_number WRITE set_telephone_number NOTIFY telephoneNumberChanged)
    Q_PROPERTY(QString fax_number READ fax_number WRITE set_fax_number NOTIFY faxNumberChanged)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY emailChanged)

public:
    explicit Institute(QObject *parent = nullptr);
    using LMVModel::save;

    QString name() const { return m_name; }
    void set_name(const QString &value);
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
    QString fax_number() const { return m_fax_number; }
    void set_fax_number(const QString &value);
    QString email() const { return m_email; }
    void set_email(const QString &value);

    // Returns the row id, or -1 when no row has that name or the query fails.
    Q_INVOKABLE static int searchByName(const QString &institute_name);
    Q_INVOKABLE int countStudies();
    // Compares the name only; a null institute gives -1.
    static int search(const Institute *institute);
    // Find-or-create by name (study import).
    bool import();
    bool importVersion(QDataStream &stream, int version) override;

    // An override hides the base's other overloads of the same name; the using-declaration above
    // keeps them callable.
    bool save(bool preserveDates) override;
    bool saveImage(QUrl url) override;
    // Heads each exported stream and is compared on reading, so changing it makes existing exports
    // unreadable.
    unsigned int getClassMagic() const override { return 0xEFFBC850; }
    // Streams of a lower version go to importVersion(), which accepts only 1. Raising this to 3
    // would turn version 2 streams away until importVersion() handles them.
    unsigned int getClassVersion() const override { return 2; }
    // LMVModel::saveImage() builds its statement with this name and refuses one that is not a
    // plain SQL identifier.
    const QString getTable() const override { return QStringLiteral("institutes"); }
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

    // The model belongs to the given parent; null when its query cannot be set.
    static LMVQueryModel *getDataModel(QObject *parent);

signals:
    // Setters emit these on a real change only, while loading a row emits them regardless of the
    // old values.
    void nameChanged();
    void addressStreetChanged();
    void addressNumberChanged();
    void addressCityChanged();
    void addressZipChanged();
    void addressRegionChanged();
    void addressCountryChanged();
    void telephoneNumberChanged();
    void faxNumberChanged();
    void emailChanged();

protected:
    // Clears the rows of lastinstitute that point to this institute.
    bool removeDependentRows() override;

private:
    QString m_name;
    QString m_address_street;
    QString m_address_number;
    QString m_address_city;
    QString m_address_zip;
    QString m_address_region;
    QString m_address_country;
    QString m_telephone_number;
    QString m_fax_number;
    QString m_email;
};
