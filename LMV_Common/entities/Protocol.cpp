/*
 * Supplies the SQL and value mapping for protocols rows, while LMVModel carries out the saving.
 * Saving a row or its image first asks the permission guards. Studies refer to a protocol through
 * link rows, which are counted here and deleted along with it.
 */
#include "Protocol.h"

#include "LMVDatabase.h"
#include "LMVQueryModel.h"
#include "PermissionHook.h"

#include <QSqlQuery>

Protocol::Protocol(QObject *parent) : LMVModel(parent, -1) {}

bool Protocol::save(bool preserveDates)
{
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::save(preserveDates);
}

bool Protocol::saveImage(QUrl url)
{
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::saveImage(url);
}

QString Protocol::getInsertQuery() const
{
    return QStringLiteral("INSERT INTO protocols (id_lmv, name, description, creation_date, modification_date) "
                          "VALUES (:id_lmv, :name, :description, :creation_date, :modification_date)");
}

QString Protocol::getUpdateQuery() const
{
    return QStringLiteral("UPDATE protocols SET name = :name, description = :description, "
                          "creation_date = :creation_date, modification_date = :modification_date WHERE id = :id");
}

QString Protocol::getSelectQuery() const
{
    // fillObjectValues() reads by position, so name must stay column 3 and description column 4,
    // counted from 0.
    return QStringLiteral("SELECT id_lmv, creation_date, modification_date, name, description FROM protocols WHERE id = :id");
}

QString Protocol::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM protocols WHERE id = :id");
}

void Protocol::bindObjectValues(QSqlQuery &query) const
{
    // The remaining placeholders, :id_lmv, the two dates and :id, are not bound here.
    query.bindValue(QStringLiteral(":name"), m_name);
    query.bindValue(QStringLiteral(":description"), m_description);
}

void Protocol::fillObjectValues(QSqlQuery &query)
{
    m_name = query.value(3).toString();
    m_description = query.value(4).toString();

    // Emitted after both members are set, so a slot reacting to the first signal already sees the
    // whole new row.
    emit nameChanged();
    emit descriptionChanged();
}

bool Protocol::removeDependentRows()
{
    // The second deletion runs only if the first succeeded, and a failure of either is returned to
    // the caller.
    return deleteLinkRows(QStringLiteral("studies_protocols"), QStringLiteral("protocol_id"), QStringLiteral("Protocol::remove()"))
           && deleteLinkRows(QStringLiteral("lastprotocols"), QStringLiteral("protocol_id"), QStringLiteral("Protocol::remove()"));
}

int Protocol::countStudies()
{
    return countRows(QStringLiteral("SELECT COUNT(*) FROM studies_protocols WHERE protocol_id = :id"), QStringLiteral("Protocol::countStudies()"));
}

LMVQueryModel *Protocol::getDataModel(QObject *parent)
{
    auto *model = new LMVQueryModel(parent);
    // On failure the half-made model is freed and the caller gets null, so the result needs a
    // check before use.
    if (!model->setBaseQuery(QStringLiteral("SELECT * from protocols"))) {
        delete model;
        return nullptr;
    }
    return model;
}

void Protocol::set_name(const QString &value)
{
    // Setting the same value again emits nothing, which keeps two-way bindings from triggering
    // each other endlessly.
    if (m_name == value)
        return;
    m_name = value;
    emit nameChanged();
}

void Protocol::set_description(const QString &value)
{
    if (m_description == value)
        return;
    m_description = value;
    emit descriptionChanged();
}
