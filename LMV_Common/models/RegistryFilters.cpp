/*
 * Supplies the patient, protocol and tag lists with their SELECT and free-text condition, and
 * reads and changes the links that tie protocols to studies and tags to documents. The link
 * methods do not use the rows the list model holds: they run their own statements on
 * storage::db(), with values bound through run(), and none of them rebuilds a list afterwards.
 * Methods that write ask mayWrite() first, and the invokable tag writers then ask
 * tagsLockedBySave(), before any statement is prepared. Only replaceTags() needs several
 * statements to succeed together, so it alone deals with transactions and savepoints.
 */
#include "PatientQueryFilter.h"
#include "ProtocolsQueryFilter.h"
#include "TagsQueryFilter.h"

#include "LMVDatabase.h"
#include "LMVModel.h"
#include "PermissionHook.h"
#include "StudyDocument.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The aliases are the names by which getSinglePatient() reads the row, so an alias and its reader
// must change together.
const char *kSinglePatient =
    "SELECT patients.id as patient_id, patients.id_lmv as patient_id_lmv, patients.first_name as first_name, "
    "patients.middle_name as middle_name, patients.last_name as last_name, patients.birthdate as birthdate, "
    "patients.sex as sex FROM patients WHERE patients.id_lmv = :id_lmv";

// A link is stored only between rows that exist, in every session: foreign keys are enforced only
// in the run that created the archive, and a tag or protocol may have been deleted after it was
// chosen. No row inserted means one of the two is gone.
const char *kTagLink = "INSERT INTO documents_tags (tag_id, document_id) SELECT tags.id, documents.id FROM tags, documents "
                       "WHERE tags.id = :tag_id AND documents.id = :document_id";
// With one id fixed in each table, the cross product has a row only when both sides exist:
// protocol 4 and study 9 give the pair (4, 9), but if study 9 is gone the product is empty and
// nothing is inserted.
const char *kProtocolLink = "INSERT INTO studies_protocols (protocol_id, study_id) SELECT protocols.id, studies.id "
                            "FROM protocols, studies WHERE protocols.id = :protocol_id AND studies.id = :study_id";

// The query belongs to the caller, who can still read its rows, its affected row count or its
// error after the call. Keys in `values` carry their leading colon, exactly as the placeholder is
// written in the statement. True means only that the statement ran, not that it found or changed a
// row.
bool run(QSqlQuery &query, const QString &sql, const QVariantMap &values, const QString &label)
{
    query.prepare(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        storage::queryFailed(label, query);
        return false;
    }
    return true;
}

// Returns -1 when the statement fails or its result is not a number, so that 0 keeps its meaning
// of "no links". Callers must not treat the result as a plain truth value, since -1 counts as
// true.
int countOf(const QString &sql, const QVariantMap &values, const QString &label)
{
    QSqlQuery query(storage::db());
    if (!run(query, sql, values, label) || !query.next())
        return -1;
    bool ok = false;
    const int n = query.value(0).toInt(&ok);
    return ok ? n : -1;
}

// Changing an association changes the archive: only for an operator who may write it.
bool mayWrite(const char *operation)
{
    if (guards::canWriteArchives())
        return true;
    qWarning() << operation << "refused: the operator may not write archives";
    return false;
}

// Reads by position: the query must stand on a row, and its SELECT must give the id first and the
// name second. A negative id marks a system tag, so id -3 is reported as system even without
// `forceSystem`, while id 12 is so only with it.
QVariantMap tagMap(QSqlQuery &query, bool forceSystem)
{
    const int id = query.value(0).toInt();
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), query.value(1).toString()},
            {QStringLiteral("system"), forceSystem || id < 0}};
}
} // namespace

// --- patients -------------------------------------------------------------------------------------

PatientQueryFilter::PatientQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    // The extra column joins the names as "Doe, Jane". In SQL, || gives NULL as soon as one
    // operand is NULL, so a patient lacking either name has a NULL patient_fullname.
    setBaseQuery(QStringLiteral("SELECT *,patients.last_name || ', ' || patients.first_name as patient_fullname FROM patients"));
    clear();
}

PatientQueryFilter::~PatientQueryFilter() = default;

QVariantMap PatientQueryFilter::getSinglePatient(QString lmv_pat)
{
    // The -1 stays in place when the statement fails or no patient matches; the map then holds no
    // other key, so callers should test "id" before reading the rest.
    QVariantMap result{{QStringLiteral("id"), -1}};
    QSqlQuery query(storage::db());
    if (!run(query, QString::fromLatin1(kSinglePatient), {{QStringLiteral(":id_lmv"), lmv_pat}},
             QStringLiteral("PatientQueryFilter::getSinglePatient")))
        return result;
    if (query.next()) {
        result.insert(QStringLiteral("id"), query.value(QStringLiteral("patient_id")).toInt());
        result.insert(QStringLiteral("id_lmv"), query.value(QStringLiteral("patient_id_lmv")).toString());
        // Each string serves both as column alias in kSinglePatient and as key in the result, so a
        // field added here needs an alias of the same name there. A NULL column arrives as an
        // empty string.
        for (const char *key : {"first_name", "middle_name", "last_name", "birthdate", "sex"})
            result.insert(QString::fromLatin1(key), query.value(QString::fromLatin1(key)).toString());
    }
    return result;
}

QString PatientQueryFilter::getCustomCondition(QString placeholder)
{
    // arg() replaces every %1, so one placeholder such as ":pattern1" stands in all four
    // comparisons and needs just one bound value. The outer parentheses hold the ORs together when
    // the condition is combined with others by AND. A NULL middle_name does no harm: its
    // comparison is NULL, and NULL OR true is still true.
    return QStringLiteral("(first_name LIKE %1 OR middle_name LIKE %1 OR last_name LIKE %1 OR id_lmv LIKE %1)").arg(placeholder);
}

// --- protocols ------------------------------------------------------------------------------------

ProtocolsQueryFilter::ProtocolsQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    setBaseQuery(QStringLiteral("SELECT * FROM protocols"));
    clear();
}

ProtocolsQueryFilter::~ProtocolsQueryFilter() = default;

QVariant ProtocolsQueryFilter::getAssociatedProtocols(QString id)
{
    return associatedProtocols(id);
}

// An empty list can mean either that the study has no protocols or that the statement failed;
// countProtocolsForStudy() tells the two apart by returning -1 on failure.
QVariantList ProtocolsQueryFilter::associatedProtocols(const QString &id)
{
    QVariantList list;
    QSqlQuery query(storage::db());
    if (!run(query,
             QStringLiteral("SELECT protocols.id, protocols.name FROM studies_protocols JOIN protocols ON "
                            "(studies_protocols.protocol_id = protocols.id) WHERE studies_protocols.study_id = :id "),
             {{QStringLiteral(":id"), id}}, QStringLiteral("ProtocolsQueryFilter::getAssociatedProtocols()")))
        return list;
    // Ids are handed out as strings here, whereas tagMap() gives tag ids as integers, which
    // matters to callers that compare them strictly.
    while (query.next())
        list << QVariantMap{{QStringLiteral("id"), query.value(0).toString()},
                            {QStringLiteral("name"), query.value(1).toString()}};
    return list;
}

// Removing a link that does not exist is no error, as the DELETE then matches no row. The caller
// gets no result, whether the link was removed, the operator was refused or the statement failed.
void ProtocolsQueryFilter::removeStudyProtocolAssociation(QString studyId, QString protocolId)
{
    if (!mayWrite("ProtocolsQueryFilter::removeStudyProtocolAssociation()"))
        return;
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("DELETE FROM studies_protocols WHERE (protocol_id = :protocol_id AND study_id = :study_id)"),
        {{QStringLiteral(":protocol_id"), protocolId}, {QStringLiteral(":study_id"), studyId}},
        QStringLiteral("ProtocolsQueryFilter::removeStudyProtocolAssociation()"));
}

bool ProtocolsQueryFilter::associateProtocolToStudy(QString protocolId, QString studyId)
{
    if (!mayWrite("ProtocolsQueryFilter::associateProtocolToStudy()"))
        return false;
    QSqlQuery query(storage::db());
    if (!run(query, QString::fromLatin1(kProtocolLink),
             {{QStringLiteral(":protocol_id"), protocolId}, {QStringLiteral(":study_id"), studyId}},
             QStringLiteral("ProtocolsQueryFilter::associateProtocolToStudy()")))
        return false;
    // An INSERT fed by an empty SELECT still executes successfully, so run() returning true does
    // not prove that a link was stored; the row count decides.
    if (query.numRowsAffected() < 1) {
        qWarning() << "ProtocolsQueryFilter::associateProtocolToStudy(): protocol" << protocolId << "or study" << studyId
                   << "is not in the archive";
        return false;
    }
    return true;
}

int ProtocolsQueryFilter::countProtocolsForStudy(QString studyId)
{
    return countOf(QStringLiteral("SELECT COUNT(*) FROM studies_protocols WHERE study_id = :study_id"),
                 {{QStringLiteral(":study_id"), studyId}}, QStringLiteral("ProtocolsQueryFilter::countProtocolsForStudy()"));
}

QString ProtocolsQueryFilter::getCustomCondition(QString placeholder)
{
    // The parentheses are needed for the same reason as in the patient list: without them an AND
    // beside this condition would bind to only one of the two comparisons.
    return QStringLiteral("(name LIKE %1 OR description LIKE %1)").arg(placeholder);
}

// --- tags -------------------------------------------------------------------------------------------

TagsQueryFilter::TagsQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    setBaseQuery(QStringLiteral("SELECT * FROM tags"));
    clear();
}

TagsQueryFilter::~TagsQueryFilter() = default;

QVariant TagsQueryFilter::getAssociatedTags(QString document_id)
{
    return associatedTags(document_id);
}

// The join drops links whose tag no longer exists, so the list can be shorter than
// countTagsForDocument(), which counts rows of documents_tags alone.
QVariantList TagsQueryFilter::associatedTags(const QString &document_id)
{
    QVariantList list;
    QSqlQuery query(storage::db());
    if (!run(query,
             QStringLiteral("SELECT tags.id, tags.name FROM documents_tags JOIN tags ON (documents_tags.tag_id = tags.id) "
                            "WHERE documents_tags.document_id = :id "),
             {{QStringLiteral(":id"), document_id}}, QStringLiteral("TagsQueryFilter::getAssociatedTags()")))
        return list;
    while (query.next())
        list << tagMap(query, false);
    return list;
}

// One statement returns a flat list of document and tag pairs, which is then grouped by document.
// The sort by tag_id fixes the order of the names within each document; the order of the documents
// themselves is lost in the hash. A failed statement gives an empty hash, just like a study
// without tagged documents.
QHash<int, QStringList> TagsQueryFilter::tagNamesOfStudy(int studyId)
{
    QHash<int, QStringList> names;
    QSqlQuery query(storage::db());
    if (!run(query,
             QStringLiteral("SELECT documents_tags.document_id, tags.name FROM documents_tags JOIN tags ON "
                            "(documents_tags.tag_id = tags.id) WHERE documents_tags.document_id IN (SELECT documents.id "
                            "FROM documents WHERE documents.study_id = :study_id) ORDER BY documents_tags.document_id, "
                            "documents_tags.tag_id"),
             {{QStringLiteral(":study_id"), studyId}}, QStringLiteral("TagsQueryFilter::tagNamesOfStudy()")))
        return names;
    // operator[] creates the list at a document's first row: the rows (7, "a"), (7, "b"), (9, "a")
    // become 7 -> [a, b] and 9 -> [a].
    while (query.next())
        names[query.value(0).toInt()] << query.value(1).toString();
    return names;
}

namespace {

// A document whose save is under way on a worker gets its tags from that save's commit: a change
// made meanwhile would be overwritten after it was reported done.
bool tagsLockedBySave(const QString &documentId, const char *label)
{
    // The flag is needed because toInt() gives 0 for text that is not a number, which would
    // otherwise be looked up as document 0. Such an id counts as not locked.
    bool number = false;
    const int id = documentId.toInt(&number);
    if (!number || !StudyDocument::documentSaveUnderWay(id))
        return false;
    qWarning() << label << "refused: the document" << id << "is being saved";
    return true;
}

} // namespace

void TagsQueryFilter::removeAssociatedTags(QString documentId)
{
    // The permission is tested first, and || stops there, so an operator without write access is
    // refused without the save state being looked up.
    if (!mayWrite("TagsQueryFilter::removeAssociatedTags()") || tagsLockedBySave(documentId, "TagsQueryFilter::removeAssociatedTags()"))
        return;
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("DELETE FROM documents_tags WHERE (document_id = :document_id)"),
        {{QStringLiteral(":document_id"), documentId}}, QStringLiteral("TagsQueryFilter::removeAssociatedTags()"));
}

void TagsQueryFilter::removeDocumentTagAssociation(QString documentId, QString tagId)
{
    if (!mayWrite("TagsQueryFilter::removeDocumentTagAssociation()")
        || tagsLockedBySave(documentId, "TagsQueryFilter::removeDocumentTagAssociation()"))
        return;
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("DELETE FROM documents_tags WHERE (tag_id = :tag_id AND document_id = :document_id)"),
        {{QStringLiteral(":document_id"), documentId}, {QStringLiteral(":tag_id"), tagId}},
        QStringLiteral("TagsQueryFilter::removeDocumentTagAssociation()"));
}

// False covers four cases: no permission, a save under way, a failed statement, and a tag or
// document that is gone. The reason goes to the log and not to lastError(), which belongs to
// replaceAssociatedTags() alone.
bool TagsQueryFilter::associateTagToDocument(QString tagId, QString documentId)
{
    if (!mayWrite("TagsQueryFilter::associateTagToDocument()")
        || tagsLockedBySave(documentId, "TagsQueryFilter::associateTagToDocument()"))
        return false;
    QSqlQuery query(storage::db());
    if (!run(query, QString::fromLatin1(kTagLink), {{QStringLiteral(":document_id"), documentId}, {QStringLiteral(":tag_id"), tagId}},
             QStringLiteral("TagsQueryFilter::associateTagToDocument()")))
        return false;
    if (query.numRowsAffected() < 1) {
        qWarning() << "TagsQueryFilter::associateTagToDocument(): tag" << tagId << "or document" << documentId
                   << "is not in the archive";
        return false;
    }
    return true;
}

bool TagsQueryFilter::replaceAssociatedTags(QString documentId, QVariantList tagIds)
{
    // Cleared before anything can fail, so that a reason from an earlier call does not outlast a
    // later success.
    m_lastError.clear();
    // This test is made here and not in replaceTags(), so code that calls the static method
    // directly gets the permission check only.
    if (tagsLockedBySave(documentId, "TagsQueryFilter::replaceAssociatedTags()")) {
        m_lastError = StudyDocument::tagsWhileSavingReason();
        return false;
    }
    return replaceTags(documentId, tagIds, &m_lastError);
}

bool TagsQueryFilter::replaceTags(const QString &documentId, const QVariantList &tagIds, QString *reason)
{
    // Stores the reason if the caller asked for one (`reason` may be null) and returns false, so
    // that an early exit can be written as a single return.
    auto because = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (!mayWrite("TagsQueryFilter::replaceAssociatedTags()"))
        return because(LMVModel::notAllowedReason());
    const QString label = QStringLiteral("TagsQueryFilter::replaceAssociatedTags()");
    // Inside a caller's transaction the caller commits or rolls back.
    const bool own = !storage::inTransaction();
    if (own && !storage::transaction())
        return because(LMVModel::archiveWriteReason(storage::transactionError())); // nothing was written
    // Inside a caller's transaction the links are replaced whole or not at all all the same: a
    // refused link takes back the removal of the earlier ones before the caller goes on.
    if (!own) {
        QSqlQuery savepoint(storage::db());
        if (!savepoint.exec(QStringLiteral("SAVEPOINT replace_tags"))) {
            storage::queryFailed(label, savepoint);
            return because(LMVModel::archiveWriteReason(savepoint));
        }
    }
    // One query object runs the DELETE and all the INSERTs, and the loop stops at the first
    // failure, so its error afterwards is that of the statement that failed. With an empty
    // `tagIds` only the DELETE runs, and the document ends up without tags.
    QSqlQuery query(storage::db());
    bool ok = run(query, QStringLiteral("DELETE FROM documents_tags WHERE (document_id = :document_id)"),
                  {{QStringLiteral(":document_id"), documentId}}, label);
    // Separates a tag or document that is missing from a statement that failed, because the first
    // leaves no SQL error from which to build a reason.
    bool gone = false;
    // For tags 3, 8 and 5 with 8 deleted, the link to 3 is inserted, 8 affects no row and sets
    // `gone`, and 5 is not tried. The undo below then takes back the link to 3 and restores the
    // removed ones.
    for (int i = 0; ok && i < tagIds.size(); ++i) {
        ok = run(query, QString::fromLatin1(kTagLink),
                 {{QStringLiteral(":document_id"), documentId}, {QStringLiteral(":tag_id"), tagIds.at(i)}}, label);
        if (ok && query.numRowsAffected() < 1) {
            qWarning() << label << "tag" << tagIds.at(i) << "or document" << documentId << "is not in the archive";
            ok = false;
            gone = true;
        }
    }
    // Called only to store the reason; its result is ignored because the transaction or savepoint
    // still has to be ended before returning.
    if (!ok)
        because(gone ? tr("A chosen tag is no longer in the archive (it was deleted); choose the tags again.")
                     : LMVModel::archiveWriteReason(query));
    if (!own) {
        QSqlQuery end(storage::db());
        // ROLLBACK TO undoes the work but leaves the savepoint itself open, so the RELEASE below
        // must follow on failure as well as on success. Releasing it inside the outer transaction
        // commits nothing.
        if (!ok && !end.exec(QStringLiteral("ROLLBACK TO replace_tags")))
            storage::queryFailed(label, end);
        if (!end.exec(QStringLiteral("RELEASE replace_tags"))) {
            storage::queryFailed(label, end);
            // If an earlier step had already failed, its reason is the more useful one and is
            // kept.
            if (ok)
                because(LMVModel::archiveWriteReason(end));
            return false;
        }
        return ok;
    }
    if (ok && storage::commit())
        return true;
    // `ok` can still be true here only if the commit itself failed. Any earlier failure has stored
    // its reason already, and both cases go on to the rollback.
    if (ok)
        because(LMVModel::archiveWriteReason(storage::commitError()));
    storage::rollback();
    return false;
}

int TagsQueryFilter::countTagsForDocument(QString documentId)
{
    return countOf(QStringLiteral("SELECT COUNT(*) FROM documents_tags WHERE document_id = :document_id"),
                 {{QStringLiteral(":document_id"), documentId}}, QStringLiteral("TagsQueryFilter::countTagsForDocument()"));
}

QVariant TagsQueryFilter::getDocumentTypeTags(QString documentType)
{
    QVariantList list;
    QSqlQuery query(storage::db());
    if (!run(query,
             QStringLiteral("SELECT tags.id, tags.name FROM systemtags_doctypes JOIN tags ON "
                            "(systemtags_doctypes.systag_id = tags.id) WHERE systemtags_doctypes.doctype = :doc_type "),
             {{QStringLiteral(":doc_type"), documentType}}, QStringLiteral("TagsQueryFilter::getDocumentTypeTags()")))
        return list;
    // Every tag linked to a document type is reported as a system tag whatever its id: tag 12 has
    // "system" true here but false in associatedTags().
    while (query.next())
        list << tagMap(query, true);
    return list;
}

QString TagsQueryFilter::getCustomCondition(QString placeholder)
{
    return QStringLiteral("(name LIKE %1 OR description LIKE %1)").arg(placeholder);
}
