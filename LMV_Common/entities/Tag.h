/*
 * Adds a name, a description and a system flag to the row handling of LMVModel. Name and
 * description travel to and from the row through the bind and fill methods, while the flag is
 * never written and is worked out from the row id on reading.
 */
#pragma once

#include "LMVModel.h"

class LMVQueryModel;

// A label that documents carry (table tags). The six system tags have the ids -1 to -6.
class LMV_COMMON_EXPORT Tag : public LMVModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE set_description NOTIFY descriptionChanged)
    Q_PROPERTY(bool system READ isSystem WRITE setSystem)

public:
    explicit Tag(QObject *parent = nullptr);
    using LMVModel::save;

    QString name() const { return m_name; }
    void set_name(const QString &value);
    QString description() const { return m_description; }
    void set_description(const QString &value);

    Q_INVOKABLE int countDocuments();
    bool isSystem() const { return m_system; }
    // Changes the flag in memory only; the next fillObjectValues replaces it.
    void setSystem(bool system) { m_system = system; }

    // Declaring this overload hides the base class's other save overloads, hence the using
    // declaration above.
    bool save(bool preserveDates) override;
    bool saveImage(QUrl url) override;
    unsigned int getClassMagic() const override { return 0xEFFBC850; }
    unsigned int getClassVersion() const override { return 1; }
    const QString getTable() const override { return QStringLiteral("tags"); }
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
    bool removeDependentRows() override;

private:
    QString m_name;
    QString m_description;
    bool m_system = false;
};
