#pragma once

#include "lmvglobal.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>

class QMetaProperty;
class QSqlQuery;

// Base of every object kept in the archive: row id, archive identifier, UTC dates, the SQL life
// cycle (load, insert, update, remove, picture) and the two stream forms.
//
// Export form (studies exported to folders): magic, version, then every stored property (FINAL
// ones included) in meta-object order as one QVariant each.
// Data-file form (document data files): magic, version, every stored non-FINAL property, then
// whatever CustomSave writes.
class LMV_COMMON_EXPORT LMVModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id WRITE setId NOTIFY idChanged STORED true FINAL)
    Q_PROPERTY(QString id_lmv READ idLmv WRITE setIdLmv NOTIFY idLmvChanged STORED true FINAL)
    Q_PROPERTY(QDateTime creation_date READ creation_date WRITE set_creation_date NOTIFY creationDateChanged STORED true FINAL)
    Q_PROPERTY(QDateTime modification_date READ modification_date WRITE set_modification_date NOTIFY modificationDateChanged STORED true FINAL)

public:
    explicit LMVModel(QObject *parent = nullptr, int id = -1);
    ~LMVModel() override;

    int id() const { return m_id; }
    void setId(int id);
    QString idLmv() const { return m_idLmv; }
    void setIdLmv(const QString &idLmv);
    QDateTime creation_date() const { return m_creationDate; }
    void set_creation_date(QDateTime date);
    QDateTime modification_date() const { return m_modificationDate; }
    void set_modification_date(QDateTime date);

    Q_INVOKABLE virtual bool load(int id);
    Q_INVOKABLE virtual void unload();
    virtual bool loadInternal(int id);
    Q_INVOKABLE virtual bool save(bool preserveDates);
    Q_INVOKABLE bool save() { return save(false); }
    Q_INVOKABLE virtual bool saveImage(QUrl url);
    Q_INVOKABLE virtual bool remove();

    virtual unsigned int getClassMagic() const = 0;
    virtual unsigned int getClassVersion() const = 0;
    virtual bool importVersion(QDataStream &stream, int version);
    virtual QString computeIdDate() const;
    virtual const QString getTable() const;
    virtual QString getInsertQuery() const = 0;
    virtual QString getUpdateQuery() const = 0;
    virtual QString getSelectQuery() const = 0;
    virtual QString getDeleteQuery() const = 0;
    virtual void bindObjectValues(QSqlQuery &query) const = 0;
    virtual void fillObjectValues(QSqlQuery &query) = 0;
    virtual bool deserialize(QDataStream &stream);
    virtual bool handleDeserializeMismatch(QDataStream &stream, unsigned int magic, unsigned int version);
    virtual QDataStream &CustomSave(QDataStream &stream) const;
    virtual QDataStream &CustomLoad(QDataStream &stream);

    Q_INVOKABLE QString getIdDate();
    Q_INVOKABLE static QDate getInvalidDate() { return QDate(); }
    Q_INVOKABLE static double nullValue() { return lmv::NullValue; }
    Q_INVOKABLE static bool isValid(double value) { return value != lmv::NullValue; }
    Q_INVOKABLE bool hasValidData() const { return m_hasValidData; }
    // Why the last save or removal of this object failed, in words for the operator (what the
    // archive or the file system said); empty after one that succeeded.
    Q_INVOKABLE QString lastError() const { return m_lastError; }

    // The reasons the archive's writes give: a refused right, and a statement or commit the
    // database refused (with the database's own words, e.g. "database or disk is full").
    static QString notAllowedReason();
    static QString archiveWriteReason(const QString &databaseText);
    static QString archiveWriteReason(const QSqlQuery &query);
    // A row that is no longer there (another program deleted it).
    static QString goneReason();

    static bool exportObject(QDataStream &stream, const LMVModel *object);
    static bool exportObject(const QString &path, const LMVModel *object);
    static bool importObject(QDataStream &stream, LMVModel *object, unsigned int &magic, unsigned int &version);
    static bool importObject(const QString &path, LMVModel *object);
    static bool importObjectSameVersion(QDataStream &stream, LMVModel *object);

    // The first free archive identifier at or after `id` in `table` (same prefix, the numeric part
    // counted up past every stored number). Reads every identifier of the table: IdentifierPool
    // reads only the ranges it needs and falls back on this for identifiers not of the table's form.
    static QString getAvailableID(const QString &table, const QString &id);

    // A table or column name that may be written into a statement: a plain identifier, optionally
    // qualified as table.column.
    static bool isSqlIdentifier(const QString &name, bool allowQualified = true);

    // Reads a stored date-time column and labels it UTC (values are written in UTC).
    static QDateTime utcFromColumn(const QVariant &value);

    // A reference to another row: -1 (none) is stored as NULL and NULL reads back as -1.
    static QVariant idOrNull(int id);
    static int idFromColumn(const QVariant &value);

signals:
    void idChanged();
    void idLmvChanged();
    void creationDateChanged();
    void modificationDateChanged();

protected:
    QString getIdDateNumericPart() const;
    void setLastError(const QString &reason) { m_lastError = reason; }
    void clearLastError() { m_lastError.clear(); }
    void setHasValidData(bool valid) { m_hasValidData = valid; }
    // Sets the row id without idChanged (find-or-create imports).
    void setIdSilently(int id) { m_id = id; }

    // Deletes the rows of other tables that refer to this object; runs inside the transaction of
    // remove() after the object's own row is gone. Foreign keys are off after the first run, so
    // nothing else would clean them up.
    virtual bool removeDependentRows();
    // Runs "DELETE FROM <table> WHERE <column> = :id" with this object's row id, when the table
    // exists (older archives lack some of the remembered-value tables). Reports with `label`.
    bool deleteLinkRows(const QString &table, const QString &column, const QString &label) const;

    // Runs a "SELECT COUNT(*) ... :id" statement for this row: -1 without read permission, on a
    // failed statement (reported with `label`) or when no number comes back.
    int countRows(const QString &statement, const QString &label) const;

    // Child lists for QML: every entry as a QObject pointer (a deleted one stays as null, so
    // positions keep matching the list's indices).
    template <typename T>
    static QVariantList objectVariants(const QList<QPointer<T>> &items)
    {
        QVariantList list;
        for (const auto &item : items)
            list << QVariant::fromValue(static_cast<QObject *>(item.data()));
        return list;
    }
    // Child lists for C++: only the objects still alive.
    template <typename T>
    static QList<T *> liveObjects(const QList<QPointer<T>> &items)
    {
        QList<T *> list;
        for (const auto &item : items) {
            if (item)
                list << item.data();
        }
        return list;
    }

    // Takes the row of the select statement the query stands on (id_lmv, the dates, then the
    // class's columns) as the object's, with `id` as row id.
    void fillFromRow(QSqlQuery &query, int id);

    // The data-file form (operator>>). With `only`, the stored properties not named there are
    // passed over in the stream without being built (see storage::skipVariant) and keep their
    // values: the object then holds part of its data and must not be written back.
    QDataStream &readDataFile(QDataStream &stream, const QSet<QByteArray> *only);

    // Reads one QVariant and writes it into the property; false on a stream error.
    static bool readProperty(QDataStream &stream, QObject *object, const char *name);

    // Reads one QVariant per stored property that `take` accepts, in meta-object order, and writes
    // it into the property; false on a stream error. `before`, when given, runs ahead of every
    // property (stored or not) so older layouts can read a field the current one no longer has.
    bool readStoredProperties(QDataStream &stream, const std::function<bool(const QMetaProperty &)> &take,
                              const std::function<bool(const QMetaProperty &)> &before = {});

    int m_id;
    QString m_idLmv;
    bool m_hasValidData = true;
    QDateTime m_creationDate;
    QDateTime m_modificationDate;

private:
    QString m_lastError;

    bool insert(bool preserveDates);
    bool update(bool preserveDates);
    void bindCommonValues(QSqlQuery &query);

    friend LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, LMVModel &object);
};

LMV_COMMON_EXPORT QDataStream &operator<<(QDataStream &stream, const LMVModel &object);
LMV_COMMON_EXPORT QDataStream &operator>>(QDataStream &stream, LMVModel &object);
