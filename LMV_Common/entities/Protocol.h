/*
 * Describes an examination protocol as an archive row with two editable texts, exposed to QML as
 * properties. The overrides hand LMVModel the SQL and values for the protocols table, and
 * getDataModel() gives lists a model over the whole table.
 */
#pragma once

#include "LMVModel.h"

class LMVQueryModel;

// An examination protocol that studies are linked to (table protocols).
class LMV_COMMON_EXPORT Protocol : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE set_description NOTIFY descriptionChanged)

public:
    explicit Protocol(QObject *parent = nullptr);
    using LMVModel::save;

    QString name() const { return m_name; }
    void set_name(const QString &value);
    QString description() const { return m_description; }
    void set_description(const QString &value);

    Q_INVOKABLE int countStudies();

    // Returns false without touching the archive when the logged operator may not write;
    // saveImage() does the same.
    bool save(bool preserveDates) override;
    bool saveImage(QUrl url) override;
    unsigned int getClassMagic() const override { return 0xEFFBC850; }
    unsigned int getClassVersion() const override { return 1; }
    const QString getTable() const override { return QStringLiteral("protocols"); }
    QString getInsertQuery() const override;
    QString getUpdateQuery() const override;
    QString getSelectQuery() const override;
    QString getDeleteQuery() const override;
    void bindObjectValues(QSqlQuery &query) const override;
    void fillObjectValues(QSqlQuery &query) override;

    static LMVQueryModel *getDataModel(QObject *parent);

signals:
    void nameChanged();
    void descriptionChanged();

protected:
    // Deletes the link rows in studies_protocols and lastprotocols that point at this protocol;
    // the studies themselves stay.
    bool removeDependentRows() override;

private:
    QString m_name;
    QString m_description;
};
