#include "LMVQueryModel.h"

#include "LMVDatabase.h"
#include "LMVModel.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QFutureWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const int kFirstRole = Qt::UserRole + 1;
const int kPrefetchRows = 512;
// Paged lists: the first page fills a screen of the tallest window; later pages come as the view
// scrolls.
const int kFirstPageRows = 64;
const int kPageRows = 256;

const QStringList &knownTables()
{
    static const QStringList tables = {QStringLiteral("studies"),   QStringLiteral("documents"),
                                       QStringLiteral("patients"),  QStringLiteral("operators"),
                                       QStringLiteral("institutes"), QStringLiteral("protocols"),
                                       QStringLiteral("tags")};
    return tables;
}

// An absolute bound is written into the statement text, so it must be a real date (optionally
// with a time of day) and nothing else.
bool isDateBound(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?Z?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    return m.hasMatch() && QDate::fromString(m.captured(1), Qt::ISODate).isValid();
}
// A searched text matches as typed: LIKE's wildcards and the escape character itself are
// escaped (every LIKE of the models carries ESCAPE '\'), and NUL characters, which would cut
// the text short, are dropped.
QString literalLikePattern(QString text)
{
    text.remove(QChar(0));
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('%'), QLatin1String("\\%"));
    text.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

const QString kLikeEscape = QStringLiteral(" ESCAPE '\\'");

QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

// One thread counts for every list: a count asked for while another runs waits its turn, and is
// skipped when its list has had a newer statement meanwhile, so a burst of filter changes runs
// at most one count beside the screen's own reads. The application owns the thread, which ends
// (closing its archive connection) before the application does.
QThreadPool *countPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

struct ResultColumn {
    QString expression;
    QString name; // empty for an expression SQLite names after its text
};

// The result columns of the model's own "SELECT a, (SELECT ...) as b, t.c FROM ..." in order:
// each one's expression and name (its alias, or a plain column's own name). Empty when the text
// is not of that form.
QVector<ResultColumn> resultColumns(const QString &select)
{
    static const QRegularExpression head(QStringLiteral("^\\s*SELECT\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aliased(QStringLiteral("^(.*\\S)\\s+AS\\s+([A-Za-z_][A-Za-z0-9_]*)$"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression plain(QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression quantifier(QStringLiteral("^(DISTINCT|ALL)\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = head.match(select);
    if (!start.hasMatch() || quantifier.match(select.midRef(start.capturedEnd())).hasMatch())
        return {};
    QStringList items;
    const int n = select.size();
    int depth = 0;
    int from = start.capturedEnd();
    bool ended = false;
    for (int i = from; i < n && !ended; ++i) {
        const QChar c = select.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = select.indexOf(c, i + 1);
            if (close < 0)
                return {};
            i = close;
        } else if (c == QLatin1Char('/') && i + 1 < n && select.at(i + 1) == QLatin1Char('*')) {
            const int close = select.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return {};
            i = close + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && select.at(i + 1) == QLatin1Char('-')) {
            return {};
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && c == QLatin1Char(',')) {
            items << select.mid(from, i - from);
            from = i + 1;
        } else if (depth == 0 && (i == 0 || !isNameChar(select.at(i - 1)))
                   && select.midRef(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0
                   && (i + 4 == n || !isNameChar(select.at(i + 4)))) {
            items << select.mid(from, i - from);
            ended = true;
        }
    }
    if (!ended)
        return {};
    QVector<ResultColumn> columns;
    for (const QString &item : qAsConst(items)) {
        const QString text = item.trimmed();
        QRegularExpressionMatch m = aliased.match(text);
        if (m.hasMatch()) {
            columns.append({m.captured(1).trimmed(), m.captured(2)});
            continue;
        }
        m = plain.match(text);
        columns.append({text, m.hasMatch() ? m.captured(1) : QString()});
    }
    return columns;
}

// The one column with this name (or, for "table.column", this expression), else -1.
int uniqueColumn(const QVector<ResultColumn> &columns, const QString &name)
{
    const bool qualified = name.contains(QLatin1Char('.'));
    int found = -1;
    for (int i = 0; i < columns.size(); ++i) {
        const bool same = qualified ? columns.at(i).expression.compare(name, Qt::CaseInsensitive) == 0
                                    : columns.at(i).name == name;
        if (!same)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}
} // namespace

// Rows after the last one read, in display order: its sort value is compared with the sort
// column's own expression (a result name in a WHERE clause could mean a table's column of the
// same name), with the list's collation.
struct LMVQueryModel::PageKey {
    QString value;   // "(expression)" of the sort column; empty when the list is in row id order
    QString collate; // " COLLATE NOCASE" for a case-insensitive sort
    bool descending = false;
    int valueColumn = -1;
    int idColumn = -1;
};

LMVQueryModel::LMVQueryModel(QObject *parent) : QSqlQueryModel(parent)
{
    connectRebuildQuery();
}

LMVQueryModel::~LMVQueryModel() = default;

void LMVQueryModel::connectRebuildQuery()
{
    m_rebuildConnections << connect(this, &LMVQueryModel::sortColumnChanged, this, &LMVQueryModel::rebuildQuery, Qt::DirectConnection)
                         << connect(this, &LMVQueryModel::sortOrderChanged, this, &LMVQueryModel::rebuildQuery, Qt::DirectConnection)
                         << connect(this, &LMVQueryModel::sortCaseSensitiveChanged, this, &LMVQueryModel::rebuildQuery, Qt::DirectConnection)
                         << connect(this, &LMVQueryModel::andPolicyChanged, this, &LMVQueryModel::rebuildQuery, Qt::DirectConnection)
                         << connect(this, &LMVQueryModel::conditionsChanged, this, &LMVQueryModel::rebuildQuery, Qt::DirectConnection);
}

void LMVQueryModel::disconnectRebuildQuery()
{
    for (const QMetaObject::Connection &c : qAsConst(m_rebuildConnections))
        disconnect(c);
    m_rebuildConnections.clear();
}

void LMVQueryModel::refresh()
{
    rebuildQuery();
}

void LMVQueryModel::setSortColumn(const QString &column)
{
    if (column == m_sortColumn)
        return;
    if (!column.isEmpty() && !LMVModel::isSqlIdentifier(column)) {
        qDebug() << "Invalid sort column: " << column;
        return;
    }
    m_sortColumn = column;
    emit sortColumnChanged();
}

void LMVQueryModel::setSortOrder(Qt::SortOrder order)
{
    if (order == m_sortOrder)
        return;
    m_sortOrder = order;
    emit sortOrderChanged();
}

void LMVQueryModel::setSortCaseSensitive(bool sensitive)
{
    if (sensitive == m_sortCaseSensitive)
        return;
    m_sortCaseSensitive = sensitive;
    emit sortCaseSensitiveChanged();
}

void LMVQueryModel::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    emit countChanged();
}

void LMVQueryModel::setConditions(const QVariantList &conditions)
{
    if (conditions == m_conditions)
        return;
    m_conditions = conditions;
    emit conditionsChanged();
}

void LMVQueryModel::setAndPolicy(bool andPolicy)
{
    if (andPolicy == m_andPolicy)
        return;
    m_andPolicy = andPolicy;
    emit andPolicyChanged();
}

void LMVQueryModel::setInnerClause(const QString &clause)
{
    if (clause == m_innerClause)
        return;
    m_innerClause = clause;
    emit innerClauseChanged();
}

void LMVQueryModel::clear()
{
    if (!m_conditions.isEmpty()) {
        m_conditions.clear();
        emit conditionsChanged();
    }
    if (!m_andPolicy) {
        m_andPolicy = true;
        emit andPolicyChanged();
    }
}

void LMVQueryModel::queryChange()
{
    emit updated();
}

void LMVQueryModel::buildRoleNames()
{
    m_roleNames.clear();
    const QSqlRecord rec = record();
    for (int i = 0; i < rec.count(); ++i)
        m_roleNames.insert(kFirstRole + i, rec.fieldName(i).toUtf8());
}

QHash<int, QByteArray> LMVQueryModel::roleNames() const
{
    return m_roleNames;
}

QVariant LMVQueryModel::data(const QModelIndex &item, int role) const
{
    if (isPaged()) {
        if (!item.isValid() || item.row() >= m_rows.size())
            return QVariant();
        int column = item.column();
        if (role >= Qt::UserRole)
            column = role - kFirstRole;
        else if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        const QVector<QVariant> &row = m_rows.at(item.row());
        return column >= 0 && column < row.size() ? row.at(column) : QVariant();
    }
    if (role < Qt::UserRole)
        return QSqlQueryModel::data(item, role);
    const QModelIndex cell = index(item.row(), role - kFirstRole);
    return QSqlQueryModel::data(cell, Qt::DisplayRole);
}

int LMVQueryModel::rowCount(const QModelIndex &parent) const
{
    if (!isPaged())
        return QSqlQueryModel::rowCount(parent);
    return parent.isValid() ? 0 : m_rows.size();
}

bool LMVQueryModel::canFetchMore(const QModelIndex &parent) const
{
    if (!isPaged())
        return QSqlQueryModel::canFetchMore(parent);
    return !parent.isValid() && !m_atEnd;
}

void LMVQueryModel::fetchMore(const QModelIndex &parent)
{
    if (!isPaged()) {
        QSqlQueryModel::fetchMore(parent);
        return;
    }
    if (parent.isValid() || m_atEnd)
        return;
    QVector<QVector<QVariant>> rows;
    const bool read = readNextPage(kPageRows, rows);
    m_atEnd = !read || rows.size() < kPageRows;
    if (!rows.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + rows.size() - 1);
        m_rows += rows;
        endInsertRows();
    }
    // Read to the end: the rows are the count, whether or not the COUNT has run yet.
    if (read && m_atEnd && m_count != m_rows.size()) {
        m_count = m_rows.size();
        emit countChanged();
    }
}

void LMVQueryModel::setLinkedTable(const QString &table, const QString &existsTemplate, const QString &marker)
{
    m_linkedTables.insert(table, {existsTemplate, marker});
}

QString LMVQueryModel::linkedCondition(const QString &table, const QString &clause) const
{
    const auto it = m_linkedTables.constFind(table);
    return it == m_linkedTables.constEnd() ? clause : it->existsTemplate.arg(clause);
}

QVariantMap LMVQueryModel::get(int idx) const
{
    // A row of a paged list within its count is read when asked for (a window that steps through
    // the list's rows goes past the rows a view has shown).
    if (isPaged()) {
        auto *self = const_cast<LMVQueryModel *>(this);
        while (idx >= m_rows.size() && idx < m_count && canFetchMore())
            self->fetchMore();
    }
    QVariantMap map;
    for (auto it = m_roleNames.cbegin(); it != m_roleNames.cend(); ++it)
        map[QString::fromUtf8(it.value())] = data(index(idx, 0), it.key());
    return map;
}

bool LMVQueryModel::setBaseQuery(const QString &sql)
{
    return takeBaseQuery(sql, true);
}

bool LMVQueryModel::setBaseColumns(const QString &sql)
{
    return takeBaseQuery(sql, false);
}

bool LMVQueryModel::takeBaseQuery(const QString &sql, bool readRows)
{
    m_baseQuery.clear();
    QSqlQuery query(storage::db());
    // Without rows SQLite stops before the first one, yet names the columns the same way.
    if (!query.exec(readRows ? sql : sql + QStringLiteral(" LIMIT 0"))) {
        storage::queryFailed(QStringLiteral("LMVQueryModel::setBaseQuery()"), query);
        return false;
    }
    // Read to the end (the rows stay cached): a statement left half-read keeps the archive's read
    // lock, and every write from another connection would wait for it and fail.
    query.last();
    query.seek(QSql::BeforeFirstRow);
    setQuery(query);
    if (lastError().isValid())
        return false;
    m_baseQuery = sql;
    buildRoleNames();
    return true;
}

QString LMVQueryModel::sqlLiteral(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString LMVQueryModel::writeValuesIn(const QString &text, const QHash<QString, QString> &bindings)
{
    // One pass over the text: placeholders are whole names outside quoted literals; what is
    // written in is never scanned again.
    QString out;
    out.reserve(text.size() + 64);
    bool inQuote = false;
    const int n = text.size();
    int i = 0;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            out += c;
            ++i;
            continue;
        }
        if (!inQuote && c == QLatin1Char(':') && i + 1 < n && isNameStart(text.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            const QString name = text.mid(i, j - i);
            auto it = bindings.constFind(name);
            if (it != bindings.constEnd()) {
                out += sqlLiteral(it.value());
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

bool LMVQueryModel::columnAllowed(const QString &table, const QString &column) const
{
    // The password (its hash) never takes part in a condition or an order, whatever a model lists.
    if (column.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
        return false;
    if (!table.isEmpty() && m_filterColumns.contains(table + QLatin1Char('.') + column))
        return true;
    for (const QByteArray &role : m_roleNames) {
        if (QString::fromUtf8(role) == column)
            return true;
    }
    return false;
}

QString LMVQueryModel::modifyQueryString(QString baseQuery)
{
    // "table.column" or "column", checked against the model's own columns.
    auto allowedRole = [this](const QString &role) {
        const int dot = role.indexOf(QLatin1Char('.'));
        const bool allowed = dot < 0 ? columnAllowed(QString(), role) : columnAllowed(role.left(dot), role.mid(dot + 1));
        if (!allowed)
            qDebug() << "Column not offered by this list: " << role;
        return allowed;
    };
    const QString op = m_andPolicy ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
    m_bindings.clear();
    QString terms;                 // date ranges and LIKE conditions, joined by the policy
    QMap<QString, QString> groups; // per column (and the free text), always joined by AND
    int n = 0;

    for (const QVariant &element : qAsConst(m_conditions)) {
        const QVariantMap c = element.toMap();
        const QString type = c.value(QStringLiteral("data_type")).toString();

        if (type == QLatin1String("date_range_relative")) {
            const int min = c.contains(QStringLiteral("min")) ? c.value(QStringLiteral("min")).toInt() : -1;
            const int max = c.contains(QStringLiteral("max")) ? c.value(QStringLiteral("max")).toInt() : -1;
            const QString column = c.value(QStringLiteral("table_role")).toString();
            if (!LMVModel::isSqlIdentifier(column)) {
                qDebug() << "Invalid column: " << column;
                continue;
            }
            if (!allowedRole(column))
                continue;
            if (min < 0 && max < 0) {
                qDebug() << "Invalid range: the limits cannot be read";
            } else if (min < 0) {
                terms += op + column + QStringLiteral(" > date('now', :age_to)");
                m_bindings[QStringLiteral(":age_to")] = QString::number(-(max + 1)) + QStringLiteral(" years");
            } else if (max < 0) {
                terms += op + column + QStringLiteral(" <= date('now', :age_from)");
                m_bindings[QStringLiteral(":age_from")] = QString::number(-min) + QStringLiteral(" years");
            } else if (max < min) {
                qDebug() << "Invalid range";
            } else {
                terms += op + QStringLiteral("(") + column
                         + QStringLiteral(" BETWEEN date('now', :age_to, :age_plus) AND date('now', :age_from))");
                m_bindings[QStringLiteral(":age_to")] = QString::number(-(max + 1)) + QStringLiteral(" years");
                m_bindings[QStringLiteral(":age_plus")] = QStringLiteral("+1 day");
                m_bindings[QStringLiteral(":age_from")] = QString::number(-min) + QStringLiteral(" years");
            }
        } else if (type == QLatin1String("date_range_absolute")) {
            const QString column = c.value(QStringLiteral("table_role")).toString();
            const QString from = c.value(QStringLiteral("dateFrom")).toString();
            const QString to = c.value(QStringLiteral("dateTo")).toString();
            if (!LMVModel::isSqlIdentifier(column)) {
                qDebug() << "Invalid column: " << column;
                continue;
            }
            if (!allowedRole(column))
                continue;
            if (!isDateBound(from) || !isDateBound(to)) {
                qDebug() << "Invalid date range: " << from << to;
                continue;
            }
            terms += op + QStringLiteral("(") + column + QStringLiteral(" BETWEEN '") + from
                     + QStringLiteral("' AND '") + to + QStringLiteral("')");
        } else if (type == QLatin1String("single_value")) {
            const QString table = c.value(QStringLiteral("table")).toString();
            if (!knownTables().contains(table)) {
                qDebug() << "Invalid table: " << table;
                continue;
            }
            const QString column = c.value(QStringLiteral("table_column")).toString();
            if (!LMVModel::isSqlIdentifier(column, false)) {
                qDebug() << "Invalid column: " << column;
                continue;
            }
            if (!columnAllowed(table, column)) {
                qDebug() << "Column not offered by this list: " << table + QLatin1Char('.') + column;
                continue;
            }
            const QString key = table + QLatin1Char('.') + column;
            const QString comparison = c.value(QStringLiteral("comparison_type")).toString();
            const QString placeholder = QStringLiteral(":pattern") + QString::number(n++);
            const QString value = withoutNul(c.value(QStringLiteral("value")).toString());
            QString sqlOp;
            if (comparison == QLatin1String("equal"))
                sqlOp = QStringLiteral(" = ");
            else if (comparison == QLatin1String("greater"))
                sqlOp = QStringLiteral(" > ");
            else if (comparison == QLatin1String("smaller"))
                sqlOp = QStringLiteral(" < ");

            if (!sqlOp.isEmpty()) {
                QString &group = groups[key];
                if (!group.isEmpty())
                    group += QStringLiteral(" OR ");
                group += key + sqlOp + placeholder;
                m_bindings[placeholder] = value;
            } else if (comparison == QLatin1String("like")) {
                terms += op + linkedCondition(table, key + QStringLiteral(" LIKE ") + placeholder + kLikeEscape);
                m_bindings[placeholder] = literalLikePattern(value);
            } else {
                qDebug().noquote() << "Invalid comparison_type '" + comparison + "' for data type '"
                                          + QStringLiteral("single_value") + "'";
            }
        } else if (type == QLatin1String("custom")) {
            const QString placeholder = QStringLiteral(":pattern") + QString::number(n);
            // The free-text clauses put the placeholder right after LIKE: the escape goes with it.
            const QString condition = getCustomCondition(placeholder + kLikeEscape);
            // A list without a free-text clause adds nothing (not an empty "AND ()").
            if (condition.trimmed().isEmpty())
                continue;
            ++n;
            QString &group = groups[QStringLiteral("<custom>")];
            if (!group.isEmpty())
                group += QStringLiteral(" OR ");
            group += condition;
            m_bindings[placeholder] = literalLikePattern(c.value(QStringLiteral("pattern")).toString());
        }
    }

    // With the OR policy the alternatives are grouped, so that the column groups and the inner
    // clause still restrict every one of them.
    QString where;
    if (m_andPolicy)
        where = QStringLiteral("1") + terms;
    else
        where = terms.isEmpty() ? QStringLiteral("1") : QStringLiteral("(0") + terms + QStringLiteral(")");
    // A linked table's conditions test its links (EXISTS) and also choose what its columns list.
    QHash<QString, QString> linkedClauses;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString table = it.key().section(QLatin1Char('.'), 0, 0);
        if (m_linkedTables.contains(table)) {
            QString &clause = linkedClauses[table];
            clause += (clause.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + it.value() + QStringLiteral(")");
        }
        where += QStringLiteral(" AND (") + linkedCondition(table, it.value()) + QStringLiteral(")");
    }
    for (auto it = m_linkedTables.cbegin(); it != m_linkedTables.cend(); ++it) {
        const QString clause = linkedClauses.value(it.key());
        baseQuery.replace(it->marker, clause.isEmpty() ? QStringLiteral("1") : clause);
    }
    where += QStringLiteral("%1");
    if (!m_bindings.isEmpty())
        where += QStringLiteral(" COLLATE NOCASE");

    QString statement = baseQuery + QStringLiteral(" WHERE ");
    m_whereAt = statement.size();
    statement += where + m_querySuffix;
    m_orderClause.clear();
    m_sortedBy.clear();
    const QString direction = m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    if (!m_sortColumn.isEmpty() && allowedRole(m_sortColumn)) {
        m_orderClause = QStringLiteral(" ORDER BY ") + m_sortColumn;
        m_sortedBy = m_sortColumn;
        if (!m_sortCaseSensitive)
            m_orderClause += QStringLiteral(" COLLATE NOCASE");
        m_orderClause += direction;
        // In the same direction, so that an index on the sort column serves both.
        if (isPaged())
            m_orderClause += QStringLiteral(", ") + m_tieBreak + direction;
    } else if (isPaged()) {
        m_orderClause = QStringLiteral(" ORDER BY ") + m_tieBreak + QStringLiteral(" ASC");
    }
    return statement + m_orderClause;
}

void LMVQueryModel::bindValues(QSqlQuery &query)
{
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it)
        query.bindValue(it.key(), QVariant(it.value()));
}

QString LMVQueryModel::getInnerClauseCondition()
{
    return QString();
}

QString LMVQueryModel::getCustomCondition(QString)
{
    return QString();
}


void LMVQueryModel::rebuildQuery()
{
    m_lastExecutedQuery.clear();
    if (m_baseQuery.isEmpty()) {
        qDebug() << "No base query set!";
        return;
    }
    if (m_roleNames.isEmpty()) {
        qDebug() << "No roles available!";
        return;
    }

    const QString text = modifyQueryString(m_baseQuery);
    if (isPaged()) {
        rebuildPaged(text);
        return;
    }
    QSqlQuery query(storage::db());
    query.prepare(text.arg(getInnerClauseCondition(), 0, QLatin1Char(' ')));
    bindValues(query);

    // The statement other models may take as their inner clause: without this model's own inner
    // clause (so two models never nest) and with the values written in as literals.
    m_lastExecutedQuery = writeValuesIn(text.arg(QString(), 0, QLatin1Char(' ')), m_bindings);

    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVQueryModel::rebuildQuery()"), query);
        // Rows of the previous filter would pass for the result of this one.
        qWarning() << "LMVQueryModel: the list is empty because its statement failed";
        QSqlQueryModel::clear();
        m_count = 0;
        emit countChanged();
        return;
    }

    // Moving to the last row also finishes the statement (the rows stay cached), so the model
    // never holds the archive's read lock.
    m_count = query.last() ? query.at() + 1 : 0;
    query.seek(QSql::BeforeFirstRow);
    if (storage::db().driver()->hasFeature(QSqlDriver::QuerySize))
        m_count = query.size();
    emit countChanged();

    setQuery(query);
    while (rowCount() < kPrefetchRows && canFetchMore())
        fetchMore();
    emit queryChanged();
}

void LMVQueryModel::rebuildPaged(const QString &text)
{
    m_lastExecutedQuery = writeValuesIn(text.arg(QString(), 0, QLatin1Char(' ')), m_bindings);
    planPageKey(text);
    m_pageStatement = text.arg(getInnerClauseCondition(), 0, QLatin1Char(' '));
    m_pageBindings = m_bindings;
    // The count needs no order.
    m_countStatement = m_pageStatement;
    if (!m_orderClause.isEmpty() && m_countStatement.endsWith(m_orderClause))
        m_countStatement.chop(m_orderClause.size());

    QVector<QVector<QVariant>> rows;
    if (!readPage(QString(), {}, kFirstPageRows, rows)) {
        qWarning() << "LMVQueryModel: the list is empty because its statement failed";
        beginResetModel();
        m_rows.clear();
        m_atEnd = true;
        ++m_generation;
        endResetModel();
        m_count = 0;
        emit countChanged();
        return;
    }
    // Until the COUNT has run, the rows read are the count.
    m_count = rows.size();
    emit countChanged();
    // The new rows take the places of the old ones: a view keeps its row items and only
    // rebinds them, which costs a fraction of making them anew.
    const int before = m_rows.size();
    const int after = rows.size();
    const int kept = qMin(before, after);
    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rows.resize(after);
        endRemoveRows();
    }
    for (int i = 0; i < kept; ++i)
        m_rows[i] = rows.at(i);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_rows += rows.mid(before);
        endInsertRows();
    }
    m_atEnd = rows.size() < kFirstPageRows;
    const int generation = ++m_generation;
    queryChange();
    if (!m_atEnd)
        countPagedRows(generation);
    emit queryChanged();
}

void LMVQueryModel::planPageKey(const QString &statement)
{
    m_pageKey.reset();
    // Only the model's own statement form is keyed: a suffix may group rows, which a condition
    // on the rows cannot page.
    const QString where = QStringLiteral(" WHERE ");
    if (!m_querySuffix.isEmpty() || m_whereAt < where.size()
        || statement.midRef(m_whereAt - where.size(), where.size()) != where)
        return;
    const QVector<ResultColumn> columns = resultColumns(statement.left(m_whereAt - where.size()));
    // The columns as read must be the columns as SQLite names them, one for one.
    if (columns.isEmpty() || columns.size() != m_roleNames.size())
        return;
    for (int i = 0; i < columns.size(); ++i) {
        if (!columns.at(i).name.isEmpty() && m_roleNames.value(kFirstRole + i) != columns.at(i).name.toUtf8())
            return;
    }
    auto key = std::make_unique<PageKey>();
    key->idColumn = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).expression.compare(m_tieBreak, Qt::CaseInsensitive) != 0)
            continue;
        if (key->idColumn >= 0)
            return;
        key->idColumn = i;
    }
    if (key->idColumn < 0)
        return;
    if (!m_sortedBy.isEmpty()) {
        key->valueColumn = uniqueColumn(columns, m_sortedBy);
        if (key->valueColumn < 0)
            return;
        key->value = QLatin1Char('(') + columns.at(key->valueColumn).expression + QLatin1Char(')');
        if (!m_sortCaseSensitive)
            key->collate = QStringLiteral(" COLLATE NOCASE");
        key->descending = m_sortOrder == Qt::DescendingOrder;
    }
    m_pageKey = std::move(key);
}

bool LMVQueryModel::readNextPage(int size, QVector<QVector<QVariant>> &rows)
{
    if (m_rows.isEmpty())
        return readPage(QString(), {}, size, rows);
    if (!m_pageKey) {
        const QString offset = QStringLiteral(" OFFSET %1").arg(m_rows.size());
        return readPage(offset, {}, size, rows);
    }
    const PageKey &key = *m_pageKey;
    const QVector<QVariant> &last = m_rows.constLast();
    const QString id = m_tieBreak;
    const QString beyond = key.descending ? QStringLiteral(" < ") : QStringLiteral(" > ");
    QHash<QString, QVariant> keys{{QStringLiteral(":lmv_after_id"), last.at(key.idColumn)}};
    if (key.value.isEmpty())
        return readPage(id + beyond + QStringLiteral(":lmv_after_id"), keys, size, rows);

    // Rows without a sort value come first in ascending order and last in descending order: the
    // rest of the last row's group, then, if the page is not full, the other group from its start.
    QString rest;
    QString next;
    const QVariant value = last.at(key.valueColumn);
    if (value.isNull()) {
        rest = key.value + QStringLiteral(" IS NULL AND ") + id + beyond + QStringLiteral(":lmv_after_id");
        if (!key.descending)
            next = key.value + QStringLiteral(" IS NOT NULL");
    } else {
        keys.insert(QStringLiteral(":lmv_after_value"), value);
        const QString sorted = key.value + key.collate;
        const QString op = key.descending ? QStringLiteral(" <") : QStringLiteral(" >");
        // The bound on the value alone lets an index on the sort column start at the last row.
        rest = sorted + op + QStringLiteral("= :lmv_after_value AND (") + sorted + op
               + QStringLiteral(" :lmv_after_value OR ") + id + beyond + QStringLiteral(":lmv_after_id)");
        if (key.descending)
            next = key.value + QStringLiteral(" IS NULL");
    }
    if (!readPage(rest, keys, size, rows))
        return false;
    if (rows.size() < size && !next.isEmpty())
        return readPage(next, {}, size - rows.size(), rows);
    return true;
}

// Appends up to `size` rows of the page statement; `after` is a condition on the rows (a page's
// start) or " OFFSET n".
bool LMVQueryModel::readPage(const QString &after, const QHash<QString, QVariant> &keys, int size,
                             QVector<QVector<QVariant>> &rows)
{
    QString statement = m_pageStatement;
    const bool offset = after.startsWith(QLatin1String(" OFFSET"));
    if (!after.isEmpty() && !offset)
        statement.insert(m_whereAt, QLatin1Char('(') + after + QStringLiteral(") AND "));
    statement += QStringLiteral(" LIMIT %1").arg(size);
    if (offset)
        statement += after;
    QSqlQuery query(storage::db());
    query.setForwardOnly(true);
    query.prepare(statement);
    for (auto it = m_pageBindings.cbegin(); it != m_pageBindings.cend(); ++it)
        query.bindValue(it.key(), QVariant(it.value()));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVQueryModel::rebuildQuery()"), query);
        return false;
    }
    const int columns = query.record().count();
    while (query.next()) {
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = query.value(c);
        rows << row;
    }
    return true;
}

// The count of a long list is read on a worker thread with its own connection, so the screen
// stays free while SQLite counts; it lands only if the list still shows that statement.
bool LMVQueryModel::waitForCounts(int msecs)
{
    return countPool()->waitForDone(msecs);
}

void LMVQueryModel::countPagedRows(int generation)
{
    if (!m_countGeneration)
        m_countGeneration = std::make_shared<QAtomicInt>(0);
    m_countGeneration->storeRelease(generation);
    const std::shared_ptr<QAtomicInt> newest = m_countGeneration;
    const QString statement = QStringLiteral("SELECT count(*) FROM (") + m_countStatement + QStringLiteral(")");
    const QHash<QString, QString> bindings = m_pageBindings;
    auto *watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        const int count = watcher->result();
        watcher->deleteLater();
        // A newer statement, or the rows read to the end, have the say.
        if (count < 0 || generation != m_generation || m_atEnd || count == m_count)
            return;
        m_count = count;
        emit countChanged();
    });
    watcher->setFuture(QtConcurrent::run(countPool(), [statement, bindings, newest, generation] {
        // Counts asked for while this one waited for a thread are older news: skip them.
        if (newest->loadAcquire() != generation)
            return -1;
        QSqlQuery query(storage::db());
        query.setForwardOnly(true);
        query.prepare(statement);
        for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
            query.bindValue(it.key(), QVariant(it.value()));
        if (!query.exec() || !query.next()) {
            storage::queryFailed(QStringLiteral("LMVQueryModel::countPagedRows()"), query);
            return -1;
        }
        return query.value(0).toInt();
    }));
}
