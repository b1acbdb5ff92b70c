#pragma once

#include <QChar>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Free identifiers of one table (a letter and 15 digits) for the rows one action stores. Only the
// ranges it reaches are read, through the table's identifier index: the archive may hold hundreds
// of thousands of rows, and reading all of them for each new row cost a quarter of a second per
// row in such an archive. The whole table is read only for an identifier not of that form.
class IdentifierPool
{
public:
    // `wanted`: the identifiers about to be asked for; the range they span is read at once.
    IdentifierPool(const QString &table, QChar prefix, const QStringList &wanted);

    // The identifier itself when it is free, else the first free one above it; taken from now on.
    QString take(const QString &id);

private:
    qint64 number(const QString &id) const;
    QString form(qint64 n) const;
    bool isRead(qint64 n) const;
    bool read(qint64 low, qint64 high);

    QString m_table;
    QChar m_prefix;
    qint64 m_step;
    QMap<qint64, qint64> m_read; // ranges read: first -> last
    QSet<qint64> m_taken;
};
