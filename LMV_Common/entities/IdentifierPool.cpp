/*
 * Hands out identifiers from two records: the number ranges already read from the table, and the
 * numbers found or given out in them. The constructor reads the span of the wanted identifiers,
 * and take() walks upward from the asked number, reading a further range whenever it leaves the
 * known ones. When a read fails or an identifier has another form, LMVModel::getAvailableID()
 * answers instead.
 */
#include "IdentifierPool.h"

#include "LMVDatabase.h"
#include "LMVModel.h"

#include <QSqlQuery>

#include <algorithm>

namespace {
constexpr qint64 kLargest = 999999999999999LL;
} // namespace

IdentifierPool::IdentifierPool(const QString &table, QChar prefix, const QStringList &wanted)
    : m_table(table), m_prefix(prefix), m_step(4 * qint64(wanted.size()) + 16)
{
    qint64 low = -1, high = -1;
    for (const QString &id : wanted) {
        const qint64 n = number(id);
        if (n < 0)
            continue;
        low = low == -1 ? n : std::min(low, n);
        high = std::max(high, n);
    }
    if (low != -1)
        read(low, high + m_step);
}

QString IdentifierPool::take(const QString &id)
{
    qint64 n = number(id);
    if (n < 0)
        return LMVModel::getAvailableID(m_table, id); // not of this table's form
    for (;; ++n) {
        if (n > kLargest)
            return LMVModel::getAvailableID(m_table, id);
        if (!isRead(n)) {
            // Past what was read: the next range, wider each time.
            if (!read(n, n + m_step))
                return LMVModel::getAvailableID(m_table, form(n));
            // One wanted identifier gives a step of 4 * 1 + 16 = 20, so successive reads reach 20,
            // 40, then 80 numbers ahead, up to 1 << 20.
            m_step = std::min<qint64>(2 * m_step, 1 << 20);
        }
        if (!m_taken.contains(n))
            break;
    }
    m_taken.insert(n);
    return form(n);
}

qint64 IdentifierPool::number(const QString &id) const
{
    if (id.size() != 16 || id.at(0) != m_prefix)
        return -1;
    for (int i = 1; i < id.size(); ++i) {
        if (id.at(i) < QLatin1Char('0') || id.at(i) > QLatin1Char('9'))
            return -1;
    }
    return id.midRef(1).toLongLong();
}

QString IdentifierPool::form(qint64 n) const
{
    // Zero padding to 15 digits makes text order equal number order, which the BETWEEN in read()
    // relies on.
    return m_prefix + QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0'));
}

bool IdentifierPool::isRead(qint64 n) const
{
    // Steps back from the first range starting after n to the last one starting at or before it,
    // whose end decides.
    auto next = m_read.upperBound(n);
    return next != m_read.constBegin() && n <= (--next).value();
}

// Marks the stored identifiers from `low` to `high` as taken; false when they cannot be read.
bool IdentifierPool::read(qint64 low, qint64 high)
{
    high = std::min(high, kLargest);
    QSqlQuery query(storage::db());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id_lmv FROM %1 WHERE id_lmv BETWEEN :low AND :high").arg(m_table));
    query.bindValue(QStringLiteral(":low"), form(low));
    query.bindValue(QStringLiteral(":high"), form(high));
    if (!query.exec())
        return false;
    while (query.next()) {
        const qint64 stored = number(query.value(0).toString());
        if (stored >= 0)
            m_taken.insert(stored);
    }
    m_read.insert(low, std::max(high, m_read.value(low, -1)));
    return true;
}
