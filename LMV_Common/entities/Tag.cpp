/*
 * Stores tags as rows of "tags" and guards their writing. Saving a tag or its image first asks
 * whether archives may be written, then hands over to LMVModel, which works with the queries and
 * value bindings given here. Links from documents and document types live in two other tables and
 * have their own removal step.
 */
#include "Tag.h"

#include "LMVDatabase.h"
#include "LMVQueryModel.h"
#include "PermissionHook.h"

#include <QSqlQuery>

Tag::Tag(QObject *parent) : LMVModel(parent, -1) {}

bool Tag::save(bool preserveDates)
{
    // Checked before anything is written; the reason goes to lastError so that the caller can show
    // it.
    if (!guards::canWriteArchives()) {
        setLastError(notAllowedReason());
        return false;
    }
    return LMVModel::save(preserveDates);
}

bool Tag::saveImage(QUrl url)
{
    if (!guards::canWriteArchives())
        return false;
    return LMVModel::saveImage(url);
}

QString Tag::getInsertQuery() const
{
    return QStringLiteral("INSERT INTO tags (id_lmv, name, description, creation_date, modification_date) "
                          "VALUES (:id_lmv, :name, :description, :creation_date, :modification_date)");
}

QString Tag::getUpdateQuery() const
{
    // id_lmv is not updated: the identifier stays the one given at the insert.
    return QStringLiteral("UPDATE tags SET name = :name, description = :description, "
                          "creation_date = :creation_date, modification_date = :modification_date WHERE id = :id");
}

QString Tag::getSelectQuery() const
{
    return QStringLiteral("SELECT id_lmv, creation_date, modification_date, name, description, id FROM tags WHERE id = :id");
}

QString Tag::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM tags WHERE id = :id");
}

void Tag::bindObjectValues(QSqlQuery &query) const
{
    query.bindValue(QStringLiteral(":name"), m_name);
    query.bindValue(QStringLiteral(":description"), m_description);
}

void Tag::fillObjectValues(QSqlQuery &query)
{
    m_name = query.value(3).toString();
    m_description = query.value(4).toString();
    // The sign of the row id decides: -3 is a system tag, 12 is not. This is why getSelectQuery
    // also asks for id, as its last column.
    m_system = query.value(5).toInt() < 0;
    emit nameChanged();
    emit descriptionChanged();
}

bool Tag::removeDependentRows()
{
    // The second table is reached only when the first deletion succeeded; false means that links
    // may remain.
    return deleteLinkRows(QStringLiteral("documents_tags"), QStringLiteral("tag_id"), QStringLiteral("Tag::remove()"))
           && deleteLinkRows(QStringLiteral("systemtags_doctypes"), QStringLiteral("systag_id"), QStringLiteral("Tag::remove()"));
}

int Tag::countDocuments()
{
    return countRows(QStringLiteral("SELECT COUNT(*) FROM documents_tags WHERE tag_id = :id"), QStringLiteral("Tag::countDocuments()"));
}

LMVQueryModel *Tag::getDataModel(QObject *parent)
{
    auto *model = new LMVQueryModel(parent);
    // On failure the model is deleted at once and the caller gets null, so the result must be
    // checked before use.
    if (!model->setBaseQuery(QStringLiteral("SELECT * from tags"))) {
        delete model;
        return nullptr;
    }
    return model;
}

void Tag::set_name(const QString &value)
{
    // An unchanged value emits nothing, which keeps bound properties from triggering each other
    // again.
    if (m_name == value)
        return;
    m_name = value;
    emit nameChanged();
}

void Tag::set_description(const QString &value)
{
    if (m_description == value)
        return;
    m_description = value;
    emit descriptionChanged();
}
