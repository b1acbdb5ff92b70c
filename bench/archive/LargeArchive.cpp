/*
 * Fills the archive by letting SQLite generate the rows: the main inserts select from a recursive
 * counter, so ids and references are computed, not looked up. Patients, studies, documents and
 * tags follow in that order, inside one transaction. Ids count from 1, so the tables must not hold
 * those ids yet.
 */
#include "LargeArchive.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

bool fillLargeArchive(QSqlDatabase &db, int studies, int documentsPerStudy, int patients, const QString &pluginUuid,
                      int institute, int creator)
{
    // Counts from 1 to the limit; the first SELECT has no condition, so even a limit of 0 yields
    // one row.
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    // One study a minute from 2020; a study's documents share its time.
    const QString stamp = QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', '2020-01-01', '+' || (%1 * 60) || ' seconds')");
    // Integer division groups the documents: with 10 per study, document 10 gives 9 / 10 + 1 = 1
    // and document 11 gives 2.
    const QString studyOfDocument = QStringLiteral("((i - 1) / %1 + 1)").arg(documentsPerStudy);
    // Studies go round the patients: with 50 patients, study 49 belongs to patient 50 and study 50
    // to patient 1. Tag ids run from -1 to -6, and the second tag is shifted by one so that it
    // differs from the first: document 3 gets -4 and -5.
    const QStringList statements{
        count.arg(patients)
            + QStringLiteral("INSERT INTO patients (id, id_lmv, first_name, last_name, creation_date, modification_date) "
                             "SELECT i, 'P' || substr('00000000000000' || i, -15, 15), 'First' || i, 'Last' || i, "
                             "'2021-01-01', '2021-01-01' FROM n"),
        count.arg(studies)
            + QStringLiteral("INSERT INTO studies (id, id_lmv, plugin_uuid, study_type, patient_id, institute_id, creator_id, "
                             "last_modifier_id, creation_date, modification_date) SELECT i, 'S' || substr('00000000000000' "
                             "|| i, -15, 15), '%1', 'FakeType', 1 + i % %2, %3, %4, %4, %5, %5 FROM n")
                  .arg(pluginUuid).arg(patients).arg(institute).arg(creator).arg(stamp.arg(QStringLiteral("i"))),
        count.arg(studies * documentsPerStudy)
            + QStringLiteral("INSERT INTO documents (id, id_lmv, study_id, document_type, creator_id, last_modifier_id, "
                             "creation_date, modification_date) SELECT i, 'D' || substr('00000000000000' || i, -15, 15), "
                             "%1, 'FakeDocument', %2, %2, %3, %3 FROM n")
                  .arg(studyOfDocument).arg(creator).arg(stamp.arg(studyOfDocument)),
        QStringLiteral("INSERT INTO documents_tags (document_id, tag_id) SELECT id, -1 - id % 6 FROM documents"),
        QStringLiteral("INSERT INTO documents_tags (document_id, tag_id) SELECT id, -1 - (id + 1) % 6 FROM documents "
                       "WHERE id % 3 = 0"),
    };
    if (!db.transaction())
        return false;
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            std::fprintf(stderr, "fillLargeArchive: %s\n", qPrintable(query.lastError().text()));
            db.rollback();
            return false;
        }
    }
    return db.commit();
}
