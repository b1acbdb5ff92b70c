#pragma once

#include "lmvglobal.h"

#include <QAtomicInt>
#include <QHash>
#include <QMap>
#include <QSqlQueryModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include <memory>

// Read-only SQL list model for QML: one base SELECT extended on every rebuild by a WHERE clause
// built from declarative conditions, an inner clause (another model's last statement), a fixed
// suffix and an ORDER BY. Every result column is a role named after its alias.
//
// Outside input never reaches the statement text unchecked: condition values are bound, absolute
// dates must be valid dates, column, table and sort names must be plain identifiers of the
// model's own columns (or its listed filter columns), and searched text matches literally.
class LMV_COMMON_EXPORT LMVQueryModel : public QSqlQueryModel
{
    Q_OBJECT
    Q_PROPERTY(QString sortColumn READ sortColumn WRITE setSortColumn NOTIFY sortColumnChanged)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(bool sortCaseSensitive READ sortCaseSensitive WRITE setSortCaseSensitive NOTIFY sortCaseSensitiveChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(QVariantList conditions READ conditions WRITE setConditions NOTIFY conditionsChanged)
    Q_PROPERTY(bool andPolicy READ andPolicy WRITE setAndPolicy NOTIFY andPolicyChanged)
    Q_PROPERTY(QString innerClause READ innerClause WRITE setInnerClause NOTIFY innerClauseChanged)

public:
    explicit LMVQueryModel(QObject *parent = nullptr);
    ~LMVQueryModel() override;

    Q_INVOKABLE QVariant data(const QModelIndex &item, int role = Qt::DisplayRole) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE void clear() override;

    Q_INVOKABLE QVariantMap get(int idx) const;
    Q_INVOKABLE void connectRebuildQuery();
    Q_INVOKABLE void disconnectRebuildQuery();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE QString getLastExecutedQuery() const { return m_lastExecutedQuery; }

    bool setBaseQuery(const QString &sql);

    QString sortColumn() const { return m_sortColumn; }
    void setSortColumn(const QString &column);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(Qt::SortOrder order);
    bool sortCaseSensitive() const { return m_sortCaseSensitive; }
    void setSortCaseSensitive(bool sensitive);
    int count() const { return m_count; }
    void setCount(int count);
    QVariantList conditions() const { return m_conditions; }
    void setConditions(const QVariantList &conditions);
    bool andPolicy() const { return m_andPolicy; }
    void setAndPolicy(bool andPolicy);
    QString innerClause() const { return m_innerClause; }
    void setInnerClause(const QString &clause);

    // Writes bound values into a statement text as SQL literals (single quotes doubled). Each
    // placeholder is replaced as a whole name, so ":pattern1" never matches inside ":pattern10".
    static QString writeValuesIn(const QString &text, const QHash<QString, QString> &bindings);
    static QString sqlLiteral(const QString &value);

    // Waits until no list's count is running or waiting for its thread (tests and benchmarks);
    // false if they still were after `msecs`.
    static bool waitForCounts(int msecs = -1);

signals:
    void sortColumnChanged();
    void sortOrderChanged();
    void sortCaseSensitiveChanged();
    void updated();
    void countChanged();
    void conditionsChanged();
    void andPolicyChanged();
    void innerClauseChanged();
    void queryChanged();

public slots:
    void rebuildQuery();

protected:
    void queryChange() override;

    virtual QString modifyQueryString(QString baseQuery);
    virtual void bindValues(QSqlQuery &query);
    virtual QString getInnerClauseCondition();
    virtual QString getCustomCondition(QString placeholder);

    // Columns of joined tables ("table.column") that the model's conditions and sorting may use
    // beside its own result columns. Anything else (the operators' password above all) is refused.
    void setFilterColumns(const QStringList &qualifiedColumns) { m_filterColumns = qualifiedColumns; }
    bool columnAllowed(const QString &table, const QString &column) const;

    // setBaseQuery for a list that is filtered before anyone shows it: only its columns are read
    // (an archive-wide list costs seconds at start), and it holds no rows until the first rebuild.
    bool setBaseColumns(const QString &sql);

    // A list read a page at a time, each page its own short statement (nothing stays open to
    // hold the archive's read lock): a screenful first, the rest as the view scrolls. The order
    // ends with `tieBreak` (the row id, one of the result columns), so that pages neither repeat
    // nor skip rows of equal sort value; each page continues after the last row read (its sort
    // value and row id), so a page deep in the list costs what the first does. When the first
    // page is full, the count follows from a COUNT run on a worker thread.
    void setPaged(const QString &tieBreak) { m_tieBreak = tieBreak; }
    bool isPaged() const { return !m_tieBreak.isEmpty(); }

    // A table linked to the list's rows (several per row, as tags to documents): a condition on it
    // becomes `existsTemplate` with "%1" replaced by the condition, so the list keeps one row per
    // item without grouping; `marker` in the base statement is replaced by the same condition
    // (or by "1" when there is none), for columns that list the matching linked rows.
    void setLinkedTable(const QString &table, const QString &existsTemplate, const QString &marker);

    void setQuerySuffix(const QString &suffix) { m_querySuffix = suffix; }
    QString querySuffix() const { return m_querySuffix; }
    QString baseQuery() const { return m_baseQuery; }
    const QHash<QString, QString> &bindings() const { return m_bindings; }

private:
    struct LinkedTable {
        QString existsTemplate;
        QString marker;
    };

    struct PageKey;

    bool takeBaseQuery(const QString &sql, bool readRows);
    void buildRoleNames();
    void rebuildPaged(const QString &statement);
    void planPageKey(const QString &statement);
    bool readNextPage(int size, QVector<QVector<QVariant>> &rows);
    bool readPage(const QString &after, const QHash<QString, QVariant> &keys, int size,
                  QVector<QVector<QVariant>> &rows);
    void countPagedRows(int generation);
    QString linkedCondition(const QString &table, const QString &clause) const;

    QHash<int, QByteArray> m_roleNames;
    QString m_baseQuery;
    QString m_sortColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_sortCaseSensitive = true;
    int m_count = 0;
    QVariantList m_conditions;
    bool m_andPolicy = true;
    QHash<QString, QString> m_bindings;
    QString m_querySuffix;
    QString m_innerClause;
    QString m_lastExecutedQuery;
    QList<QMetaObject::Connection> m_rebuildConnections;
    QStringList m_filterColumns;
    QHash<QString, LinkedTable> m_linkedTables;
    QString m_orderClause; // the ORDER BY that modifyQueryString appended last
    int m_whereAt = -1;    // where modifyQueryString's WHERE clause begins
    QString m_sortedBy;    // the sort column in that ORDER BY, if any

    // Paged lists: the rows read so far, the statement and values that read them.
    QString m_tieBreak;
    QVector<QVector<QVariant>> m_rows;
    QString m_pageStatement;
    QString m_countStatement;
    QHash<QString, QString> m_pageBindings;
    bool m_atEnd = true;
    int m_generation = 0;
    // How a page continues after the last row read; without one (a sort column that is not a
    // plain result column) pages are read by their offset.
    std::unique_ptr<PageKey> m_pageKey;
    // The newest statement's generation, shared with the counts running on worker threads, which
    // skip their statement when a newer one has come meanwhile.
    std::shared_ptr<QAtomicInt> m_countGeneration;
};
