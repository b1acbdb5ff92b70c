#include "DocumentQueryFilter.h"
#include "StudyQueryFilter.h"

#include "LMVDatabase.h"
#include "SettingsManager.h"

#include <QDebug>
#include <QSqlQuery>

// The names the lists show and search, one expression each ("last, first"; a patient without a
// last name is shown by the first name alone).
#define LMV_PATIENT_FULLNAME "ifnull(nullif(ifnull(patients.last_name,'') || ', ',', '),'') || ifnull(patients.first_name,'')"
#define LMV_OPERATOR_FULLNAME "operators.last_name || ', ' || operators.first_name"

namespace {
// A document is listed whether or not its creator is still an operator of the archive (its creator
// column is then empty). Both lists give one row per item without grouping: linked tags and protocols are sub-selects,
// and a condition on them tests the links (EXISTS), so the rows come in the order of an index on
// the sort column and a page stops after its rows. tag_id/tag_name (protocol_id/protocol_name)
// list the tags (protocols) that meet the list's conditions on them, all when there are none.
const char *kMatchingTags = "/*matching tags*/1";
const char *kMatchingProtocols = "/*matching protocols*/1";

const char *kDocumentList =
    "SELECT documents.id as document_id, documents.id_lmv as document_id_lmv, documents.study_id as sd_studyID, "
    "(SELECT group_concat(tags.id) FROM documents_tags JOIN tags ON tags.id = documents_tags.tag_id "
    "WHERE documents_tags.document_id = documents.id AND (/*matching tags*/1)) as tag_id, "
    "(SELECT group_concat(tags.name) FROM documents_tags JOIN tags ON tags.id = documents_tags.tag_id "
    "WHERE documents_tags.document_id = documents.id AND (/*matching tags*/1)) as tag_name, "
    "(SELECT group_concat(tags.name) FROM (tags JOIN documents_tags ON tags.id = documents_tags.tag_id) "
    "where documents_tags.document_id = documents.id %1 GROUP BY documents_tags.document_id) as all_tags, "
    "(SELECT studies.id_lmv FROM studies where studies.id = documents.study_id) as study_id_lmv, "
    "(SELECT studies.study_type FROM studies where studies.id = documents.study_id) as study_type, "
    "patients.id_lmv as doc_patient_id_lmv, "
    LMV_PATIENT_FULLNAME " as doc_patient_fullname, "
    LMV_OPERATOR_FULLNAME " as doc_creator_fullname, "
    "documents.creation_date as doc_creation_date, document_type "
    "FROM documents LEFT JOIN operators ON (operators.id = documents.creator_id) "
    "LEFT JOIN studies ON (studies.id = documents.study_id AND EXISTS (SELECT 1 FROM patients WHERE patients.id = studies.patient_id)) "
    "LEFT JOIN patients ON (patients.id = studies.patient_id)";

const char *kStudyList =
    "SELECT patients.id_lmv as patient_id_lmv, "
    LMV_PATIENT_FULLNAME " as patient_fullname, "
    "patients.sex, studies.id_lmv as study_id_lmv, "
    "(select count(*)  from documents where documents.study_id=studies.id group by documents.study_id) as numdocs, "
    "plugins.name, studies.plugin_uuid, studies.study_type, studies.id as study_id, "
    LMV_OPERATOR_FULLNAME " as creator_fullname, institutes.name as institute_name, "
    "operators.id, institutes.id, studies.creation_date as study_creation_date, "
    "studies.modification_date as study_modification_date, "
    "(SELECT group_concat(protocols.id) FROM studies_protocols JOIN protocols ON protocols.id = studies_protocols.protocol_id "
    "WHERE studies_protocols.study_id = studies.id AND (/*matching protocols*/1)) as protocol_id, "
    "(SELECT group_concat(protocols.name) FROM studies_protocols JOIN protocols ON protocols.id = studies_protocols.protocol_id "
    "WHERE studies_protocols.study_id = studies.id AND (/*matching protocols*/1)) as protocol_name, "
    "(SELECT group_concat(protocols.name) FROM (protocols join studies_protocols ON protocols.id = studies_protocols.protocol_id) "
    "where studies_protocols.study_id = studies.id  GROUP BY studies_protocols.study_id) as all_protocols "
    "FROM studies JOIN patients ON (patients.id = studies.patient_id) JOIN operators ON (operators.id = studies.creator_id) "
    "JOIN institutes ON (institutes.id = studies.institute_id) JOIN plugins ON (studies.plugin_uuid = plugins.uuid)";

const char *kTagLinks =
    "EXISTS (SELECT 1 FROM documents_tags JOIN tags ON tags.id = documents_tags.tag_id "
    "WHERE documents_tags.document_id = documents.id AND (%1))";
const char *kProtocolLinks =
    "EXISTS (SELECT 1 FROM studies_protocols JOIN protocols ON protocols.id = studies_protocols.protocol_id "
    "WHERE studies_protocols.study_id = studies.id AND (%1))";

// The names are matched over the patients and operators once, not over every study or document.
// A study missing its patient has an empty patient name, which only the empty text matches, and
// that matches every study code anyway.
const char *kDocumentSearch =
    "(document_id_lmv LIKE %1 OR documents.creator_id IN (SELECT operators.id FROM operators WHERE "
    LMV_OPERATOR_FULLNAME " LIKE %1) OR documents.study_id IN (SELECT studies.id FROM "
    "studies WHERE studies.id_lmv LIKE %1 OR studies.patient_id IN (SELECT patients.id FROM patients WHERE "
    LMV_PATIENT_FULLNAME " LIKE %1)))";

// The same matches as the study's own code, patient name and creator name columns, but the names
// are matched over the patients and operators once, not on every study read before a page fills.
const char *kStudySearch =
    "(studies.id_lmv LIKE %1 OR studies.patient_id IN (SELECT patients.id FROM patients WHERE "
    LMV_PATIENT_FULLNAME " LIKE %1) "
    "OR studies.creator_id IN (SELECT operators.id FROM operators WHERE "
    LMV_OPERATOR_FULLNAME " LIKE %1))";

const char *kSingleDocument =
    "SELECT documents.id as document_id, documents.id_lmv as document_id_lmv, documents.study_id as study_id "
    "FROM documents WHERE documents.id_lmv = :id_lmv";

const char *kSingleStudy =
    "SELECT studies.id as study_id, studies.id_lmv as study_id_lmv, studies.study_type as study_type, "
    "studies.plugin_uuid as plugin_uuid FROM studies WHERE studies.id = :id";
} // namespace

// --- documents ------------------------------------------------------------------------------------

DocumentQueryFilter::DocumentQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    QString additionalCondition = QStringLiteral(" AND tags.id < 0 ");
    if (SettingsManager::configSetting(QStringLiteral("USE_CUSTOM_TAGS")).toBool())
        additionalCondition.clear();
    const QString statement = QString::fromLatin1(kDocumentList).arg(additionalCondition);
    qDebug() << "DocumentQueryFilter::DocumentQueryFilter() query additionalCondition = " << additionalCondition;
    setBaseColumns(statement);
    clear();
    setLinkedTable(QStringLiteral("tags"), QString::fromLatin1(kTagLinks), QString::fromLatin1(kMatchingTags));
    setPaged(QStringLiteral("documents.id"));
    // The archive screen's document filters: type, tag, operator and the creation dates.
    setFilterColumns({QStringLiteral("documents.id"), QStringLiteral("documents.document_type"),
                      QStringLiteral("documents.creation_date"), QStringLiteral("documents.study_id"),
                      QStringLiteral("tags.id"), QStringLiteral("operators.id")});
}

DocumentQueryFilter::~DocumentQueryFilter() = default;

QVariantMap DocumentQueryFilter::getSingleDocument(QString lmv_doc)
{
    QVariantMap result{{QStringLiteral("id"), -1}};
    QSqlQuery query(storage::db());
    query.prepare(QString::fromLatin1(kSingleDocument));
    query.bindValue(QStringLiteral(":id_lmv"), lmv_doc);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("DocumentQueryFilter::getSingleDocument"), query);
        return result;
    }
    if (query.next()) {
        result.insert(QStringLiteral("id"), query.value(0).toInt());
        result.insert(QStringLiteral("id_lmv"), query.value(1).toString());
        result.insert(QStringLiteral("study_id"), query.value(2).toString());
    }
    return result;
}

QString DocumentQueryFilter::getInnerClauseCondition()
{
    if (innerClause().isEmpty())
        return QString();
    return QStringLiteral(" AND sd_studyID IN (SELECT study_id FROM ( ") + innerClause() + QStringLiteral(" ) rs)");
}

QString DocumentQueryFilter::getCustomCondition(QString placeholder)
{
    // The same matches as the document's own study code, patient name and creator name, but the
    // studies and operators are searched once each, not once per document.
    return QString::fromLatin1(kDocumentSearch).arg(placeholder);
}

// --- studies ----------------------------------------------------------------------------------

StudyQueryFilter::StudyQueryFilter(QObject *parent)
    : LMVQueryModel(parent)
{
    setBaseColumns(QString::fromLatin1(kStudyList));
    clear();
    setLinkedTable(QStringLiteral("protocols"), QString::fromLatin1(kProtocolLinks), QString::fromLatin1(kMatchingProtocols));
    setPaged(QStringLiteral("studies.id"));
    // The archive screen's study filters: protocol, sex, patient, institute, operator and age.
    setFilterColumns({QStringLiteral("studies.id"), QStringLiteral("studies.plugin_uuid"),
                      QStringLiteral("studies.study_type"), QStringLiteral("studies.creation_date"),
                      QStringLiteral("studies.modification_date"), QStringLiteral("protocols.id"),
                      QStringLiteral("patients.id"), QStringLiteral("patients.id_lmv"), QStringLiteral("patients.sex"),
                      QStringLiteral("patients.birthdate"), QStringLiteral("institutes.id"),
                      QStringLiteral("operators.id")});
}

StudyQueryFilter::~StudyQueryFilter() = default;

QVariantMap StudyQueryFilter::getSingleStudy(QString id)
{
    QVariantMap result{{QStringLiteral("id"), -1}};
    QSqlQuery query(storage::db());
    query.prepare(QString::fromLatin1(kSingleStudy));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("StudyQueryFilter::getSingleStudy"), query);
        return result;
    }
    if (query.next()) {
        result.insert(QStringLiteral("id"), query.value(QStringLiteral("study_id")).toInt());
        result.insert(QStringLiteral("id_lmv"), query.value(QStringLiteral("study_id_lmv")).toString());
        result.insert(QStringLiteral("study_type"), query.value(QStringLiteral("study_type")).toString());
        result.insert(QStringLiteral("plugin_uuid"), query.value(QStringLiteral("plugin_uuid")).toString());
    }
    return result;
}

QString StudyQueryFilter::getInnerClauseCondition()
{
    if (innerClause().isEmpty())
        return QString();
    // Tested per study (the documents of one study through their index), so that the studies
    // still come in their order and a page stops early; an IN would read the whole document list.
    return QStringLiteral(" AND EXISTS (SELECT 1 FROM ( ") + innerClause() + QStringLiteral(" ) rs WHERE rs.sd_studyID = studies.id)");
}

QString StudyQueryFilter::getCustomCondition(QString placeholder)
{
    return QString::fromLatin1(kStudySearch).arg(placeholder);
}
