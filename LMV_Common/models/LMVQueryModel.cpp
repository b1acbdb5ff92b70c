#include "LMVQueryModel.h"

#include "LMVDatabase.h"
#include "LMVModel.h"

#include <QDate>
#include <QDebug>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {
const int kFirstRole = Qt::UserRole + 1;
const int kPrefetchRows = 512;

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
} // namespace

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
    if (role < Qt::UserRole)
        return QSqlQueryModel::data(item, role);
    const QModelIndex cell = index(item.row(), role - kFirstRole);
    return QSqlQueryModel::data(cell, Qt::DisplayRole);
}

QVariantMap LMVQueryModel::get(int idx) const
{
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
                terms += op + key + QStringLiteral(" LIKE ") + placeholder + kLikeEscape;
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
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        where += QStringLiteral(" AND (") + it.value() + QStringLiteral(")");
    where += QStringLiteral("%1");
    if (!m_bindings.isEmpty())
        where += QStringLiteral(" COLLATE NOCASE");

    QString statement = baseQuery + QStringLiteral(" WHERE ") + where + m_querySuffix;
    if (!m_sortColumn.isEmpty() && allowedRole(m_sortColumn)) {
        statement += QStringLiteral(" ORDER BY ") + m_sortColumn;
        if (!m_sortCaseSensitive)
            statement += QStringLiteral(" COLLATE NOCASE");
        statement += m_sortOrder == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    }
    return statement;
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
