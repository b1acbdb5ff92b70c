/*
 * Runs the SQL for the previews of documents and for the links between documents and files. Each
 * method prepares its own query on the connection from storage::db(), binds its ids by name and
 * runs it through one shared helper that reports failures. Methods that change rows ask for the
 * write permission first and leave the database untouched when it is refused; the reading methods
 * do not ask.
 */
#include "DocumentsPreviewsQueryFilter.h"
#include "FilesQueryFilter.h"

#include "LMVDatabase.h"
#include "PermissionHook.h"

#include <QDebug>
#include <QSqlQuery>

namespace {
// True means that the statement ran, not that it found or changed a row; callers that need a row
// still have to call next() or look at the affected count.
bool exec(QSqlQuery &query, const QString &label)
{
    if (!query.exec()) {
        storage::queryFailed(label, query);
        return false;
    }
    return true;
}

// The operation text only names the caller in the log; it plays no part in the decision.
bool mayWrite(const char *operation)
{
    if (guards::canWriteArchives())
        return true;
    qWarning() << operation << "refused: the operator may not write archives";
    return false;
}
} // namespace

// --- previews ---------------------------------------------------------------------------------------

DocumentsPreviewsQueryFilter::DocumentsPreviewsQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    setBaseColumns(QStringLiteral("SELECT * FROM documents_previews"));
    clear();
}

DocumentsPreviewsQueryFilter::~DocumentsPreviewsQueryFilter() = default;

// A failed query returns a null string, a document without a preview row an empty one that is not
// null: isNull() tells them apart, isEmpty() is true for both.
QString DocumentsPreviewsQueryFilter::getPreview(int document_id)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT documents_previews.preview FROM documents_previews WHERE "
                                 "documents_previews.document_id = :id "));
    query.bindValue(QStringLiteral(":id"), document_id);
    if (!exec(query, QStringLiteral("DocumentsPreviewsQueryFilter::getPreview()")))
        return QString();
    if (!query.next())
        return QStringLiteral("");
    return query.value(0).toString();
}

// Inserts without looking for an earlier row; updatePreview() is the call that copes with both
// cases.
bool DocumentsPreviewsQueryFilter::addPreview(int document_id, QString preview)
{
    if (!mayWrite("DocumentsPreviewsQueryFilter::addPreview()"))
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("INSERT INTO documents_previews (document_id, preview) VALUES (:document_id, :preview)"));
    query.bindValue(QStringLiteral(":document_id"), document_id);
    query.bindValue(QStringLiteral(":preview"), preview);
    return exec(query, QStringLiteral("DocumentsPreviewsQueryFilter::addPreview()"));
}

bool DocumentsPreviewsQueryFilter::updatePreview(int document_id, QString preview)
{
    if (!mayWrite("DocumentsPreviewsQueryFilter::updatePreview()"))
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("UPDATE documents_previews SET preview = :preview WHERE document_id = :document_id"));
    query.bindValue(QStringLiteral(":document_id"), document_id);
    query.bindValue(QStringLiteral(":preview"), preview);
    if (!exec(query, QStringLiteral("DocumentsPreviewsQueryFilter::updatePreview()")))
        return false;
    // Makes the update work for a first preview too: if document 7 has no row, the UPDATE matches
    // 0 rows and the INSERT adds one. The test counts on the driver reporting matched rows, even
    // when the text stays the same. A count of -1, which Qt gives when the number is unknown, is
    // taken as success.
    if (query.numRowsAffected() == 0)
        return addPreview(document_id, preview);
    return true;
}

// Removing a preview that does not exist also returns true, since a DELETE that matches nothing is
// no error.
bool DocumentsPreviewsQueryFilter::removePreview(int document_id)
{
    if (!mayWrite("DocumentsPreviewsQueryFilter::removePreview()"))
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("DELETE FROM documents_previews WHERE (document_id = :document_id)"));
    query.bindValue(QStringLiteral(":document_id"), document_id);
    return exec(query, QStringLiteral("DocumentsPreviewsQueryFilter::removePreview()"));
}

// --- document files -----------------------------------------------------------------------------

FilesQueryFilter::FilesQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    setBaseColumns(QStringLiteral("SELECT * FROM files"));
    clear();
}

FilesQueryFilter::~FilesQueryFilter() = default;

bool FilesQueryFilter::createDocumentFileAssociation(int documentId, int fileId)
{
    if (!mayWrite("FilesQueryFilter::createDocumentFileAssociation()"))
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("INSERT INTO documents_files ( document_id,  file_id) VALUES (:document_id, :file_id)"));
    query.bindValue(QStringLiteral(":document_id"), documentId);
    query.bindValue(QStringLiteral(":file_id"), fileId);
    return exec(query, QStringLiteral("FilesQueryFilter::createDocumentFileAssociation()"));
}

// False means either no link or a failed query, so it does not prove that the link is absent.
bool FilesQueryFilter::hasDocumentFileAssociation(int documentId, int fileId)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT 1 FROM documents_files WHERE document_id = :document_id AND file_id = :file_id"));
    query.bindValue(QStringLiteral(":document_id"), documentId);
    query.bindValue(QStringLiteral(":file_id"), fileId);
    return exec(query, QStringLiteral("FilesQueryFilter::hasDocumentFileAssociation()")) && query.next();
}

// The caller gets no result, so a refusal or a failure is not visible to it. The statement names
// only the link table, not the rows of the document and the file.
void FilesQueryFilter::removeDocumentFileAssociation(int documentId, int fileId)
{
    if (!mayWrite("FilesQueryFilter::removeDocumentFileAssociation()"))
        return;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("DELETE FROM documents_files WHERE (file_id = :file_id AND document_id = :document_id)"));
    query.bindValue(QStringLiteral(":document_id"), documentId);
    query.bindValue(QStringLiteral(":file_id"), fileId);
    exec(query, QStringLiteral("FilesQueryFilter::removeDocumentFileAssociation()"));
}

// Returns 0 for a document without files and -1 when the count could not be read, so callers must
// test for a negative number before using it. It counts link rows alone, without checking that the
// file row exists.
int FilesQueryFilter::countFilesForDocument(int documentId)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM documents_files WHERE document_id = :document_id"));
    query.bindValue(QStringLiteral(":document_id"), documentId);
    if (!exec(query, QStringLiteral("FilesQueryFilter::countFilesForDocument()")) || !query.next())
        return -1;
    bool ok = false;
    const int n = query.value(0).toInt(&ok);
    return ok ? n : -1;
}

// Each entry: the file's row id, "-" and its stored name (prefix, identifier, extension).
QVariant FilesQueryFilter::getAssociatedFiles(int documentId)
{
    // Stays empty on a failed query, which therefore looks the same as a document without files.
    QStringList list;
    QSqlQuery query(storage::db());
    // File id 12 with prefix "img_", identifier "A7" and extension "png" gives "12-img_A7.png";
    // split such an entry at its first dash only, as the name may hold others. The join leaves out
    // links whose file row is gone, so the list can be shorter than countFilesForDocument() says.
    // In SQL a null part makes the whole name null, which leaves just "12-".
    query.prepare(QStringLiteral("SELECT files.id, files.name_prefix || files.id_lmv || '.' || files.ext FROM documents_files "
                                 "JOIN files ON (documents_files.file_id = files.id) WHERE documents_files.document_id = :document_id"));
    query.bindValue(QStringLiteral(":document_id"), documentId);
    if (exec(query, QStringLiteral("FilesQueryFilter::getAssociatedFiles()"))) {
        while (query.next())
            list << query.value(0).toString() + QLatin1Char('-') + query.value(1).toString();
    }
    return list;
}

// Each entry: the document's row id, "-" and its archive identifier.
QVariant FilesQueryFilter::getAssociatedDocuments(int fileId)
{
    QStringList list;
    QSqlQuery query(storage::db());
    // The same link table read from the file's side; without an ORDER BY, callers must not rely on
    // the order of the entries.
    query.prepare(QStringLiteral("SELECT documents.id, documents.id_lmv FROM documents_files JOIN documents ON "
                                 "(documents_files.document_id = documents.id) WHERE documents_files.file_id = :file_id "));
    query.bindValue(QStringLiteral(":file_id"), fileId);
    if (exec(query, QStringLiteral("FilesQueryFilter::getAssociatedDocuments()"))) {
        while (query.next())
            list << query.value(0).toString() + QLatin1Char('-') + query.value(1).toString();
    }
    return list;
}
