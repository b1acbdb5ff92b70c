/*
 * Checks the query filters behind the archive lists (studies, documents, patients, tags,
 * protocols, files and previews) against one archive shared by the whole test class. The set-up
 * saves three studies with two documents each, one of them under a module UUID that is not
 * registered, and the tests compare rows, column texts and counts with these entities. Qt Test
 * runs the slots in the order they are declared, and documentSearch leaves a fourth study behind,
 * so the exact document counts (6, or 7 with a row added) belong to tests placed before it. A test
 * that adds rows or links to the shared entities has to undo them, or later comparisons change.
 * The last tests read lists longer than one page and compare them with the complete result of the
 * same statement.
 */
#include "StudyFixture.h"

#include "DocumentQueryFilter.h"
#include "DocumentsPreviewsQueryFilter.h"
#include "FilesQueryFilter.h"
#include "PatientQueryFilter.h"
#include "ProtocolsQueryFilter.h"
#include "SettingsManager.h"
#include "StudyQueryFilter.h"
#include "TagsQueryFilter.h"

#include <QScopeGuard>


namespace {
// Gives the role names in ascending order of role number. A QHash has no defined order, so the
// numbers are sorted first; two roles with the same name both stay in the list.
QStringList roles(const LMVQueryModel &model)
{
    const QHash<int, QByteArray> names = model.roleNames();
    QList<int> keys = names.keys();
    std::sort(keys.begin(), keys.end());
    QStringList list;
    for (int key : keys)
        list << QString::fromUtf8(names.value(key));
    return list;
}

// Collects one column over rowCount() rows, which are the rows loaded so far. For a paged list
// this can be fewer than count(), so callers that want the whole column fetch all pages first. A
// name the row lacks gives an invalid QVariant.
QVariantList column(LMVQueryModel &model, const QString &name)
{
    QVariantList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.get(row).value(name);
    return values;
}

// A free-text search condition, as opposed to the "single_value" conditions built further down,
// which compare one table column with a value.
QVariantMap custom(const QString &pattern)
{
    return {{"data_type", "custom"}, {"pattern", pattern}};
}
} // namespace

// The archive and the entities live from initTestCase() to cleanupTestCase(). QVERIFY and QCOMPARE
// return from the slot on failure, so clean-up at the end of a test does not run after a failed
// check unless a guard does it.
class TestArchiveFilters : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    // After initTestCase() the patient in here is Luca Verdi, so studies made from it later belong
    // to him.
    StudyRows rows;
    // The study hidden has an unregistered module UUID. The pointer unnamed stays null until
    // documentSearch() first runs, so code that uses it elsewhere checks it, for instance when a
    // single test is run on its own.
    QScopedPointer<StudyEntity> rossi, verdi, hidden, unnamed;
    // The id of the "custom" tag once the set-up has run. System tags have negative ids, and -1 is
    // itself one of them ("Anterior Left"), so this initial value must not be used as a tag id.
    int customTag = -1;

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        rows.make();
        // Studies are saved in the order rossi, verdi, hidden, each with its documents. Their ids
        // therefore ascend in that order, which the comparisons by position rely on.
        rossi.reset(rows.makeStudy());
        const int patient = FakeArchive::addPatient("P210101000000002", "Luca", "Verdi");
        // Makes makeStudy() use the second patient from here on: both verdi and hidden are Luca
        // Verdi's, while rossi keeps Anna Rossi.
        rows.patient = patient;
        verdi.reset(rows.makeStudy());
        hidden.reset(rows.makeStudy());
        // A study left by a module that is no longer registered (older archives do not enforce
        // the reference).
        QVERIFY(FakeArchive::exec("PRAGMA foreign_keys = OFF"));
        hidden->setPluginUUID("{00000000-0000-0000-0000-00000000dead}");
        QVERIFY(hidden->save());
        QVERIFY(FakeArchive::exec("PRAGMA foreign_keys = ON"));
        customTag = FakeArchive::addTag("custom");
        TagsQueryFilter tags;
        // Only this document gets tags, one system tag (-1) and the custom one. The other five
        // stay untagged and serve as the cases without tags.
        const int doc = rossi->documentList().first()->id();
        QVERIFY(tags.associateTagToDocument("-1", QString::number(doc)));
        QVERIFY(tags.associateTagToDocument(QString::number(customTag), QString::number(doc)));
    }
    void cleanupTestCase()
    {
        // Removing the study needs the open archive, so it comes first; the entities are then
        // released before the archive they were saved in is deleted.
        if (unnamed)
            QVERIFY(unnamed->remove());
        unnamed.reset();
        rossi.reset();
        verdi.reset();
        hidden.reset();
        delete archive;
    }
    // Runs before every test function and every data row. It restores the write permission when
    // writesNeedThePermission() stops at a failed check before switching it back on.
    void init() { archive->writeArchives = true; }

    void studyList()
    {
        StudyQueryFilter studies;
        // Pins the names together with their order by role number. The name "id" belongs to two
        // roles, so it is expected twice.
        QCOMPARE(roles(studies), (QStringList{"patient_id_lmv", "patient_fullname", "sex", "study_id_lmv", "numdocs", "name",
                                              "plugin_uuid", "study_type", "study_id", "creator_fullname", "institute_name",
                                              "id", "id", "study_creation_date", "study_modification_date", "protocol_id",
                                              "protocol_name", "all_protocols"}));
        // The checks below go by row position, so the order is fixed by id: rossi was saved first
        // and is row 0.
        studies.setSortColumn("study_id");
        QCOMPARE(studies.count(), 2); // the study of an unregistered module is hidden
        QCOMPARE(column(studies, "study_id"), (QVariantList{rossi->id(), verdi->id()}));
        const QVariantMap first = studies.get(0);
        QCOMPARE(first.value("patient_fullname").toString(), QString("Rossi, Anna"));
        QCOMPARE(first.value("creator_fullname").toString(), QString("Doe, John"));
        QCOMPARE(first.value("institute_name").toString(), QString("Clinic"));
        QCOMPARE(first.value("numdocs").toInt(), 2);
        QCOMPARE(first.value("name").toString(), QString("Fake"));
        QCOMPARE(first.value("study_id_lmv").toString(), rossi->idLmv());

        const QVariantMap single = studies.getSingleStudy(QString::number(rossi->id()));
        QCOMPARE(single.value("id").toInt(), rossi->id());
        QCOMPARE(single.value("plugin_uuid").toString(), FakeModule::Uuid.toString());
        // An id that matches nothing gives a map holding only id -1, not an empty map, so callers
        // test the id rather than isEmpty().
        QCOMPARE(studies.getSingleStudy(""), (QVariantMap{{"id", -1}}));
    }

    void documentList()
    {
        DocumentQueryFilter documents;
        QCOMPARE(roles(documents), (QStringList{"document_id", "document_id_lmv", "sd_studyID", "tag_id", "tag_name", "all_tags",
                                                "study_id_lmv", "study_type", "doc_patient_id_lmv", "doc_patient_fullname",
                                                "doc_creator_fullname", "doc_creation_date", "document_type"}));
        documents.setSortColumn("document_id");
        // Three studies with two documents each. Unlike the study list, the document list includes
        // the documents of the study whose module is not registered.
        QCOMPARE(documents.count(), 6);
        const QVariantMap first = documents.get(0);
        QCOMPARE(first.value("document_id").toInt(), rossi->documentList().first()->id());
        QCOMPARE(first.value("doc_patient_fullname").toString(), QString("Rossi, Anna"));
        QCOMPARE(first.value("doc_creator_fullname").toString(), QString("Doe, John"));
        QCOMPARE(first.value("document_type").toString(), QString("FakeDocument"));
        // The tags come as one comma-separated text whose order is not relied on, so the parts are
        // sorted before comparing.
        QStringList tags = first.value("all_tags").toString().split(',');
        tags.sort();
        QCOMPARE(tags, (QStringList{"Anterior Left", "custom"}));
        QCOMPARE(documents.get(1).value("all_tags").toString(), QString());

        // The lookup is by the document's code (idLmv()), whereas getSingleStudy() is given the
        // numeric id as text.
        const QVariantMap single = documents.getSingleDocument(rossi->documentList().first()->idLmv());
        QCOMPARE(single.value("study_id").toString(), QString::number(rossi->id()));
        QCOMPARE(documents.getSingleDocument("D000"), (QVariantMap{{"id", -1}}));
    }

    // Without custom tags in use, the tags column the archive shows keeps only the system tags; the
    // id and name columns still list every tag of the document.
    // A document saved without a creator, or whose creator is no longer an operator, is listed
    // with an empty creator name, and found by its code.
    void documentWithoutItsCreatorIsListed_data()
    {
        QTest::addColumn<QVariant>("creator");
        QTest::newRow("none") << QVariant();
        QTest::newRow("deleted") << QVariant(999999);
    }
    // Inserts the document with plain SQL, since 999999 is no operator's id and the row can only
    // be written with foreign keys off. The list must keep such a row: the missing creator empties
    // one column and leaves the patient's name, which comes through the study, intact.
    void documentWithoutItsCreatorIsListed()
    {
        QFETCH(QVariant, creator);
        const QString stamp = QStringLiteral("2021-01-01T00:00:00.000Z");
        QVERIFY(FakeArchive::exec("PRAGMA foreign_keys = OFF")); // as in an archive opened again
        const int id = FakeArchive::insert("INSERT INTO documents (id_lmv, study_id, document_type, creator_id, "
                                           "creation_date, modification_date) VALUES (?, ?, 'FakeDocument', ?, ?, ?)",
                                           {"D210101000000999", verdi->id(), creator, stamp, stamp});
        QVERIFY(FakeArchive::exec("PRAGMA foreign_keys = ON"));
        // Checked only after foreign keys are on again, so a failed insert does not leave them off
        // for the following tests.
        QVERIFY(id > 0);
        // Deletes the row on every way out, including the early return of a failed check. Left in
        // place, it would raise the document counts of the next data row and of later tests.
        auto removeAtExit = qScopeGuard([id] { FakeArchive::exec("DELETE FROM documents WHERE id = ?", {id}); });
        DocumentQueryFilter documents;
        documents.setSortColumn("document_id");
        // The six documents of the set-up plus the one just inserted.
        QCOMPARE(documents.count(), 7);
        documents.setConditions({custom("D210101000000999")});
        QCOMPARE(column(documents, "document_id"), QVariantList{id});
        QCOMPARE(documents.get(0).value("doc_creator_fullname").toString(), QString());
        QCOMPARE(documents.get(0).value("doc_patient_fullname").toString(), QString("Verdi, Luca"));
    }

    // The setting is overridden only while the filter is constructed and cleared before the first
    // query. The result still leaves out the custom tag in all_tags, so the filter takes the
    // setting at construction; changing it later is not covered here.
    void documentListWithoutCustomTags()
    {
        SettingsManager::overrideConfigSettingForTesting("USE_CUSTOM_TAGS", false);
        DocumentQueryFilter documents;
        SettingsManager::clearConfigSettingOverridesForTesting();
        documents.setSortColumn("document_id");
        const QVariantMap first = documents.get(0);
        QCOMPARE(first.value("document_id").toInt(), rossi->documentList().first()->id());
        QCOMPARE(first.value("all_tags").toString(), QString("Anterior Left"));
        QStringList names = first.value("tag_name").toString().split(',');
        names.sort();
        QCOMPARE(names, (QStringList{"Anterior Left", "custom"}));
        // Ids are sorted as text. The minus sign sorts before the digits, so "-1" comes ahead of
        // the positive custom tag id.
        QStringList ids = first.value("tag_id").toString().split(',');
        ids.sort();
        QCOMPARE(ids, (QStringList{"-1", QString::number(customTag)}));
        QCOMPARE(documents.get(1).value("all_tags").toString(), QString());
    }

    // Uses the statement last run by one list as the inner clause of the other, first studies
    // restricting documents, then the reverse. Because the SQL itself is handed over, the first
    // list must have run with its new conditions before its statement is taken.
    void listsRestrictEachOther()
    {
        StudyQueryFilter studies;
        DocumentQueryFilter documents;
        studies.setConditions({custom("verdi")});
        QCOMPARE(studies.count(), 1);
        documents.setInnerClause(studies.getLastExecutedQuery());
        documents.refresh();
        // Luca Verdi has two studies with four documents, but the study list leaves out the one of
        // the unregistered module, and the documents follow that list: 2, not 4.
        QCOMPARE(documents.count(), 2);
        for (const QVariant &study : column(documents, "sd_studyID"))
            QCOMPARE(study.toInt(), verdi->id());

        // Without clearing the old clause the documents would still be limited to verdi, and the
        // search for a document of rossi would find nothing.
        documents.setInnerClause(QString());
        documents.setConditions({custom(rossi->documentList().last()->idLmv())});
        // The study list drops its own search for "verdi" too, so that only the inner clause
        // decides which study remains.
        studies.setConditions({});
        studies.setInnerClause(documents.getLastExecutedQuery());
        studies.refresh();
        QCOMPARE(column(studies, "study_id"), QVariantList{rossi->id()});
    }

    // For tags, protocols and files in turn: a first link succeeds, a second identical one returns
    // false and adds nothing, and removing it brings the count back. The links made here are
    // undone and the file link removed is made again, so the fixture ends as it began.
    void associationsRefuseDuplicatesAndCount()
    {
        const QString doc = QString::number(verdi->documentList().first()->id());
        const QString study = QString::number(verdi->id());
        TagsQueryFilter tags;
        QVERIFY(tags.associateTagToDocument("-4", doc));
        QVERIFY(!tags.associateTagToDocument("-4", doc));
        QCOMPARE(tags.countTagsForDocument(doc), 1);
        const QVariantList list = tags.getAssociatedTags(doc).toList();
        QCOMPARE(list, (QVariantList{QVariantMap{{"id", -4}, {"name", "Posterior Right"}, {"system", true}}}));
        // The argument order is reversed between the calls: associating takes the tag first,
        // removing takes the document first. Both are strings, so swapping them still compiles.
        // The protocol calls below differ in the same way.
        tags.removeDocumentTagAssociation(doc, "-4");
        QCOMPARE(tags.countTagsForDocument(doc), 0);
        QCOMPARE(tags.getDocumentTypeTags("IMT").toList().size(), 6);

        ProtocolsQueryFilter protocols;
        const QString protocol = QString::number(FakeArchive::addProtocol("assoc"));
        QVERIFY(protocols.associateProtocolToStudy(protocol, study));
        QVERIFY(!protocols.associateProtocolToStudy(protocol, study));
        QCOMPARE(protocols.countProtocolsForStudy(study), 1);
        QCOMPARE(protocols.getAssociatedProtocols(study).toList(),
                 (QVariantList{QVariantMap{{"id", protocol}, {"name", "assoc"}}}));
        protocols.removeStudyProtocolAssociation(study, protocol);
        QCOMPARE(protocols.countProtocolsForStudy(study), 0);

        FilesQueryFilter files;
        const int docId = doc.toInt();
        const int fileId = verdi->fileList().first()->id();
        // makeStudy() links each document to both files of its study, so the count starts at 2 and
        // creating one of these links again is refused.
        QCOMPARE(files.countFilesForDocument(docId), 2);
        QVERIFY(!FilesQueryFilter::createDocumentFileAssociation(docId, fileId));
        files.removeDocumentFileAssociation(docId, fileId);
        QCOMPARE(files.countFilesForDocument(docId), 1);
        QVERIFY(FilesQueryFilter::createDocumentFileAssociation(docId, fileId));
        QCOMPARE(files.getAssociatedFiles(docId).toStringList().size(), 2);
        QCOMPARE(files.getAssociatedDocuments(fileId).toStringList().size(), 2);
    }

    void writesNeedThePermission()
    {
        const QString doc = QString::number(verdi->documentList().first()->id());
        archive->writeArchives = false;
        TagsQueryFilter tags;
        QVERIFY(!tags.associateTagToDocument("-5", doc));
        ProtocolsQueryFilter protocols;
        QVERIFY(!protocols.associateProtocolToStudy(QString::number(FakeArchive::addProtocol("denied")), QString::number(verdi->id())));
        QVERIFY(!DocumentsPreviewsQueryFilter::addPreview(999, "x"));
        QVERIFY(!FilesQueryFilter::createDocumentFileAssociation(doc.toInt(), 999));
        archive->writeArchives = true;
        // A false result alone does not show that nothing was stored. The counts are read after
        // the permission is back and must still be zero, which also requires that
        // associationsRefuseDuplicatesAndCount() removed its own links.
        QCOMPARE(tags.countTagsForDocument(doc), 0);
        QCOMPARE(protocols.countProtocolsForStudy(QString::number(verdi->id())), 0);
    }

    void previews()
    {
        DocumentsPreviewsQueryFilter previews;
        const int doc = verdi->documentList().last()->id();
        // Starts from a known state without a preview, so that the update below has to insert the
        // row.
        QVERIFY(DocumentsPreviewsQueryFilter::removePreview(doc));
        QCOMPARE(previews.getPreview(doc), QString(""));
        // QString compares a null and an empty string as equal, so the check above cannot tell
        // them apart. A missing preview must be empty but not null.
        QVERIFY(!previews.getPreview(doc).isNull());
        QVERIFY(DocumentsPreviewsQueryFilter::updatePreview(doc, "restored")); // a missing row is inserted
        QCOMPARE(previews.getPreview(doc), QString("restored"));
        // addPreview() refuses a document that already has a preview, while updatePreview()
        // replaces the text. After both calls there is still one row for the document.
        QVERIFY(!DocumentsPreviewsQueryFilter::addPreview(doc, "again"));
        QVERIFY(DocumentsPreviewsQueryFilter::updatePreview(doc, "updated"));
        QCOMPARE(countRows("documents_previews", "document_id = ?", {doc}), 1);
        QCOMPARE(previews.getPreview(doc), QString("updated"));
    }

    void patientSearch()
    {
        PatientQueryFilter patients;
        patients.setConditions({custom("ROSSI")});
        QCOMPARE(column(patients, "patient_fullname"), QVariantList{"Rossi, Anna"});
        // Looks the patient up by code. The birth date comes as ISO text, so QDate(1970, 6, 15)
        // reads "1970-06-15".
        const QVariantMap single = patients.getSinglePatient("P210101000000001");
        QCOMPARE(single.value("first_name").toString(), QString("Anna"));
        QCOMPARE(single.value("birthdate").toString(), QString("1970-06-15"));
        QCOMPARE(patients.getSinglePatient("nobody"), (QVariantMap{{"id", -1}}));
    }

    // Last, as it adds a study: one without a patient whose documents were made by an operator
    // without a first name.
    void documentSearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected"); // whose documents are found
        QTest::newRow("patient name, any case") << "ROSSI" << "rossi";
        QTest::newRow("patient first name") << "luca" << "luca";
        // Texts in angle brackets are placeholders. The codes are only known at run time, and this
        // study does not exist yet when the rows are set up, so documentSearch() puts them in.
        QTest::newRow("study code of a study without patient") << "<unnamed study>" << "unnamed";
        QTest::newRow("creator full name") << "doe, j" << "doe";
        QTest::newRow("document code") << "<one document>" << "one";
        // The operator's last name does contain the text, but without a first name the full name
        // is NULL, and a NULL name matches no search.
        QTest::newRow("creator without first name") << "solo" << "none";
        QTest::newRow("nothing") << "nobody" << "none";
        QTest::newRow("empty text") << "" << "all";
    }

    void documentSearch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // Made by whichever data row runs first and kept for the others and for studySearch();
        // cleanupTestCase() removes it.
        if (!unnamed) {
            const int solo = FakeArchive::addOperator("solo", QString(), "Solo");
            // Stores a real NULL, whatever the null string became in the insert. The full name is
            // NULL because of it, which the "unnamed" row checks at the end.
            QVERIFY(FakeArchive::exec("UPDATE operators SET first_name = NULL WHERE id = ?", {solo}));
            // Works on a copy, so the shared rows keep their patient and creator. makeStudy()
            // passes patient id -1, which newStudy() replaces by the patient of the rows; as that
            // is -1 here too, the study has no patient.
            StudyRows noPatient = rows;
            noPatient.patient = -1;
            noPatient.creator = solo;
            unnamed.reset(noPatient.makeStudy());
            QVERIFY(unnamed->id() > 0);
            QCOMPARE(unnamed->documentList().size(), 2);
        }
        // Keeps the order of documentList(). The documents were saved one after another, so this
        // is also ascending id order, the order the filter is set to below.
        auto ids = [](StudyEntity *study) {
            QVariantList list;
            for (StudyDocument *doc : study->documentList())
                list << doc->id();
            return list;
        };
        // Expected ids by group name: 2 for "rossi", 4 for "luca" (the unregistered module's study
        // counts here), 6 for "doe", 8 for "all". Studies are joined in the order they were saved,
        // which keeps the ids ascending. A new data row must use one of these keys, because
        // value() gives an empty list for any other name, the same as "none".
        const QMap<QString, QVariantList> groups{
            {"rossi", ids(rossi.data())},
            {"luca", ids(verdi.data()) + ids(hidden.data())},
            {"unnamed", ids(unnamed.data())},
            {"doe", ids(rossi.data()) + ids(verdi.data()) + ids(hidden.data())},
            {"one", QVariantList{verdi->documentList().last()->id()}},
            {"none", QVariantList{}},
            {"all", ids(rossi.data()) + ids(verdi.data()) + ids(hidden.data()) + ids(unnamed.data())}};
        pattern.replace("<unnamed study>", unnamed->idLmv());
        pattern.replace("<one document>", verdi->documentList().last()->idLmv());

        DocumentQueryFilter documents;
        documents.setSortColumn("document_id");
        documents.setConditions({custom(pattern)});
        QCOMPARE(column(documents, "document_id"), groups.value(expected));
        if (expected == "unnamed") {
            const QVariantMap first = documents.get(0);
            QCOMPARE(first.value("study_id_lmv").toString(), unnamed->idLmv());
            QCOMPARE(first.value("doc_patient_fullname").toString(), QString());
            QVERIFY(first.value("doc_patient_id_lmv").isNull());
            QVERIFY(first.value("doc_creator_fullname").isNull());
        }
    }

    // The study list's search text: the study code, the patient's name and the creator's name,
    // in any case; studies without a patient or of a module not loaded are not listed.
    void studySearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected"); // which studies are found
        QTest::newRow("patient name, any case") << "ROSSI" << "rossi";
        QTest::newRow("patient first name") << "luca" << "luca";
        QTest::newRow("creator full name") << "doe, j" << "named";
        QTest::newRow("study code") << "<verdi study>" << "verdi";
        QTest::newRow("nothing") << "nobody" << "none";
        QTest::newRow("empty text") << "" << "named";
    }
    void studySearch()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        // Differs from the groups of documentSearch(): "luca" finds one study, because the one of
        // the unregistered module is not listed, and the empty text finds only rossi and verdi.
        const QMap<QString, QVariantList> groups{{"rossi", {rossi->id()}},
                                                 {"luca", {verdi->id()}},
                                                 {"verdi", {verdi->id()}},
                                                 {"none", {}},
                                                 {"named", {rossi->id(), verdi->id()}}};
        pattern.replace("<verdi study>", verdi->idLmv());
        StudyQueryFilter studies;
        studies.setSortColumn("study_id");
        studies.setConditions({custom(pattern)});
        QVariantList found = column(studies, "study_id");
        // Studies other tests of this class made without a patient never show.
        if (unnamed)
            QVERIFY(!found.contains(unnamed->id()));
        QCOMPARE(found, groups.value(expected));
    }

    // A condition on tags or protocols keeps one row per document or study; the tag_id/tag_name
    // (protocol_id/protocol_name) columns list the ones that meet it, all_tags (all_protocols) all.
    void linkedConditionsKeepOneRowPerItem()
    {
        // Skipping empty parts makes an empty or NULL column an empty list instead of a list with
        // one empty string.
        auto sortedList = [](const QVariant &value) {
            QStringList list = value.toString().split(',', Qt::SkipEmptyParts);
            list.sort();
            return list;
        };
        auto tagIs = [](int id) {
            return QVariantMap{{"data_type", "single_value"}, {"table", "tags"}, {"table_column", "id"},
                               {"comparison_type", "equal"}, {"value", id}};
        };
        // The tagged document has the lowest id of all, so with ascending ids it is row 0 even
        // without a condition.
        const int tagged = rossi->documentList().first()->id();
        DocumentQueryFilter documents;
        documents.setSortColumn("document_id");
        documents.setConditions({tagIs(-1)});
        QCOMPARE(column(documents, "document_id"), QVariantList{tagged});
        QCOMPARE(documents.get(0).value("tag_id").toString(), QString("-1"));
        QCOMPARE(documents.get(0).value("tag_name").toString(), QString("Anterior Left"));
        QCOMPARE(sortedList(documents.get(0).value("all_tags")), (QStringList{"Anterior Left", "custom"}));
        documents.setConditions({tagIs(-1), tagIs(customTag)}); // either tag: still once
        QCOMPARE(column(documents, "document_id"), QVariantList{tagged});
        QCOMPARE(sortedList(documents.get(0).value("tag_id")), sortedList(QString::number(customTag) + ",-1"));
        // No document carries this tag, so the condition empties the list instead of keeping
        // documents with an empty tag column.
        documents.setConditions({tagIs(-6)});
        QCOMPARE(documents.count(), 0);
        documents.setConditions({});
        // With no tag condition, tag_name lists all the tags of the document again.
        QCOMPARE(sortedList(documents.get(0).value("tag_name")), (QStringList{"Anterior Left", "custom"}));
        QVERIFY(documents.get(1).value("tag_id").isNull());

        const int first = FakeArchive::addProtocol("first");
        const int second = FakeArchive::addProtocol("second");
        ProtocolsQueryFilter protocols;
        QVERIFY(protocols.associateProtocolToStudy(QString::number(first), QString::number(verdi->id())));
        QVERIFY(protocols.associateProtocolToStudy(QString::number(second), QString::number(verdi->id())));
        auto protocolIs = [](int id) {
            return QVariantMap{{"data_type", "single_value"}, {"table", "protocols"}, {"table_column", "id"},
                               {"comparison_type", "equal"}, {"value", id}};
        };
        StudyQueryFilter studies;
        studies.setSortColumn("study_id");
        // Two conditions on the same column mean either one. The study meets both and still takes
        // one row, with both names in protocol_name.
        studies.setConditions({protocolIs(first), protocolIs(second)});
        QCOMPARE(column(studies, "study_id"), QVariantList{verdi->id()});
        QCOMPARE(sortedList(studies.get(0).value("protocol_name")), (QStringList{"first", "second"}));
        studies.setConditions({protocolIs(second)});
        QCOMPARE(column(studies, "study_id"), QVariantList{verdi->id()});
        QCOMPARE(studies.get(0).value("protocol_name").toString(), QString("second"));
        QCOMPARE(sortedList(studies.get(0).value("all_protocols")), (QStringList{"first", "second"}));
        // Leaves verdi without protocols, as it was before this test.
        protocols.removeStudyProtocolAssociation(QString::number(verdi->id()), QString::number(first));
        protocols.removeStudyProtocolAssociation(QString::number(verdi->id()), QString::number(second));
    }

    // A long list comes a page at a time, each page its own statement: documents of equal
    // creation time in both directions, neither repeated nor skipped; the count follows the first
    // page in the event loop, and a count asked for an older statement never lands.
    void longListsComeInPages()
    {
        const int total = 150;
        // A study of its own lets the condition on study_id pick out exactly the 150 new
        // documents, apart from those of the set-up.
        QScopedPointer<StudyEntity> big(rows.newStudy());
        QVERIFY(big->save());
        // The recursive query counts i from 1 to 150 and writes one document for each, with codes
        // D300000000000001 to D300000000000150. The parentheses around the sum matter, because in
        // SQLite || binds tighter than +. All rows share one creation time, so the sort column
        // cannot order them and only the id separates them.
        QVERIFY(FakeArchive::exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO documents (id_lmv, study_id, document_type, creator_id, last_modifier_id, creation_date, "
            "modification_date) SELECT 'D' || (300000000000000 + i), ?, 'FakeDocument', ?, ?, "
            "'2024-05-05T10:00:00.000Z', '2024-05-05T10:00:00.000Z' FROM n").arg(total),
                                  {big->id(), rows.creator, rows.creator}));
        const QVariantMap ofBig{{"data_type", "single_value"}, {"table", "documents"}, {"table_column", "study_id"},
                                {"comparison_type", "equal"}, {"value", big->id()}};
        DocumentQueryFilter documents;
        documents.setSortColumn("doc_creation_date");
        for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            documents.setSortOrder(order);
            documents.setConditions({ofBig});
            documents.refresh();
            // The first page must be shorter than the list, or the test would not reach a second
            // one.
            QVERIFY(documents.rowCount() < total);
            QVERIFY(documents.canFetchMore());
            // The count arrives through the event loop, which has not run since refresh(), so a
            // spy set up here still sees the signal. QTRY_COMPARE then runs the loop until the
            // count is 150, and a single change must have been signalled.
            QSignalSpy counted(&documents, &LMVQueryModel::countChanged);
            QTRY_COMPARE(documents.count(), total);
            QCOMPARE(counted.count(), 1);
            if (order == Qt::DescendingOrder) {
                // A row within the count is read when asked for.
                QVERIFY(!documents.get(total - 1).value("document_id").isNull());
                // Row numbers run from 0 to 149, so 150 is the first one past the end and gives an
                // empty value.
                QVERIFY(documents.get(total).value("document_id").isNull());
            }
            while (documents.canFetchMore())
                documents.fetchMore();
            QCOMPARE(documents.rowCount(), total);
            const QVariantList ids = column(documents, "document_id");
            // Strictly falling or rising ids over exactly 150 rows exclude both a repeated and a
            // skipped document. They also show that rows of equal time follow the direction of the
            // sort.
            for (int i = 1; i < ids.size(); ++i) {
                if (order == Qt::DescendingOrder)
                    QVERIFY2(ids.at(i).toInt() < ids.at(i - 1).toInt(), qPrintable(QString::number(i)));
                else
                    QVERIFY2(ids.at(i).toInt() > ids.at(i - 1).toInt(), qPrintable(QString::number(i)));
            }
            documents.setConditions({});
        }

        // A new statement before the count of the old one has come back (it comes after it).
        documents.setConditions({ofBig});
        // The event loop has not run since the previous call, so the count of 150 for the big
        // study is still on its way when this search for rossi's two documents replaces it.
        documents.setConditions({custom(rossi->idLmv())});
        QCOMPARE(documents.count(), 2);
        QVERIFY(LMVQueryModel::waitForCounts(10000));
        // Lets the event loop deliver whatever is still queued once the counts are done; the count
        // must stay 2 and not turn into 150.
        QTest::qWait(20);
        QCOMPARE(documents.count(), 2);
        QVERIFY(!documents.canFetchMore());

        // A statement that fails leaves an empty list.
        documents.setInnerClause("SELECT nothing FROM nowhere");
        documents.refresh();
        QCOMPARE(documents.rowCount(), 0);
        QCOMPARE(documents.count(), 0);
        QVERIFY(!documents.canFetchMore());
        QVERIFY(big->remove());
    }

    // Each page continues after the last row read: whatever the sort column and direction, a list
    // read to its end in pages is the list its statement gives whole, and a row written meanwhile
    // before the rows read moves none of the rows still to come.
    void deepPagesMatchTheWholeList()
    {
        const int total = 2000;
        // Every third document goes to first and the others to second: of 2000, i % 3 is 0 for 666
        // and not 0 for 1334. Codes pair up through i / 2, so i = 2 and i = 3 give
        // D310000000000001 and d310000000000001. The day is 1 + i % 5, so i = 7 falls on
        // 2024-06-03.
        QScopedPointer<StudyEntity> first(rows.newStudy()), second(rows.newStudy());
        QVERIFY(first->save());
        QVERIFY(second->save());
        // Five creation times; untagged documents (no tags: NULL) among tagged ones; document
        // codes equal but for their case in pairs. Every page ends inside a run of equal values.
        QVERIFY(FakeArchive::exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO documents (id_lmv, study_id, document_type, creator_id, last_modifier_id, creation_date, "
            "modification_date) SELECT (CASE i % 2 WHEN 0 THEN 'D' ELSE 'd' END) || (310000000000000 + i / 2), "
            "CASE i % 3 WHEN 0 THEN ? ELSE ? END, 'FakeDocument', ?, ?, '2024-06-0' || (1 + i % 5) || 'T10:00:00.000Z', "
            "'2024-06-01T10:00:00.000Z' FROM n").arg(total),
                                  {first->id(), second->id(), rows.creator, rows.creator}));
        // Picks by database id, not by the counter i, so about a third of the documents are
        // tagged, and the other rows sort on NULL in all_tags.
        QVERIFY(FakeArchive::exec("INSERT INTO documents_tags (document_id, tag_id) SELECT id, -3 FROM documents "
                                  "WHERE study_id IN (?, ?) AND id % 3 = 0", {first->id(), second->id()}));
        auto ofStudy = [](int id) {
            return QVariantMap{{"data_type", "single_value"}, {"table", "documents"}, {"table_column", "study_id"},
                               {"comparison_type", "equal"}, {"value", id}};
        };
        // Conditions on the same column are alternatives, so this covers all 2000 documents. The
        // list below instead joins a study with a text search, and both must hold: the 666
        // documents of first, whose creator is "Doe, John".
        const QVariantList both{ofStudy(first->id()), ofStudy(second->id())};
        const QVariantList searched{ofStudy(first->id()), custom("Doe")};
        // Covers sorting by role name, by qualified table column, by a tag list that can be NULL,
        // with and without regard to case, and with no column at all. All studies here have the
        // same type, so sorting by study_type makes the whole list one run of equal values that
        // only the tie-break can order.
        const struct {
            const char *sort;
            bool caseSensitive;
            QVariantList conditions;
        } cases[] = {
            {"doc_creation_date", true, both},       {"documents.creation_date", true, both},
            {"all_tags", true, both},                {"document_id_lmv", false, both},
            {"document_id_lmv", true, both},         {"study_type", true, both},
            {"", true, both},                        {"doc_creation_date", true, searched},
        };
        for (const auto &c : cases) {
            for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
                // Labels a failure with the column and the number of the Qt::SortOrder value:
                // "all_tags 1" is the descending case.
                const QString name = QStringLiteral("%1 %2").arg(c.sort).arg(order);
                DocumentQueryFilter documents;
                documents.setSortCaseSensitive(c.caseSensitive);
                documents.setSortColumn(c.sort);
                documents.setSortOrder(order);
                documents.setConditions(c.conditions);
                documents.refresh();
                QVERIFY2(documents.canFetchMore(), qPrintable(name));
                while (documents.canFetchMore())
                    documents.fetchMore();
                QVariantList whole;
                // Runs the filter's statement in one go as the reference. After all pages were
                // read it must still be the statement of the whole list, not of the last page, and
                // its first column must be the document id.
                for (const QVariantList &row : FakeArchive::rows(documents.getLastExecutedQuery()))
                    whole << row.first();
                // Guards against two short lists that merely agree. The smallest case, the search
                // within first, has exactly 666 rows, and 2000 / 3 in integers is 666.
                QVERIFY2(whole.size() >= total / 3, qPrintable(name));
                QVERIFY2(column(documents, "document_id") == whole, qPrintable(name));
            }
        }

        // A document written before the rows read (the newest) while the list is read.
        DocumentQueryFilter documents;
        documents.setSortColumn("doc_creation_date");
        documents.setSortOrder(Qt::DescendingOrder);
        documents.setConditions(both);
        documents.refresh();
        // The reference has to be taken before the insert below, as the same statement would
        // include the new document afterwards.
        const QVariantList whole = [&] {
            QVariantList ids;
            for (const QVariantList &row : FakeArchive::rows(documents.getLastExecutedQuery()))
                ids << row.first();
            return ids;
        }();
        // Dated after all the June documents, it belongs at the top of the descending list, ahead
        // of the page already read. Pages counted by offset would shift by one and repeat a row;
        // pages that continue after the last row read do not.
        QVERIFY(FakeArchive::exec("INSERT INTO documents (id_lmv, study_id, document_type, creator_id, "
                                  "last_modifier_id, creation_date, modification_date) VALUES ('D319999999999999', ?, "
                                  "'FakeDocument', ?, ?, '2024-07-01T10:00:00.000Z', '2024-07-01T10:00:00.000Z')",
                                  {first->id(), rows.creator, rows.creator}));
        while (documents.canFetchMore())
            documents.fetchMore();
        // Equal to the earlier reference: no row is repeated or lost, and the new document does
        // not appear, since its place was already passed.
        QCOMPARE(column(documents, "document_id"), whole);
        QVERIFY(first->remove());
        QVERIFY(second->remove());
    }
};

// Provides the application object and event loop that the counts of the paged lists are delivered
// through.
QTEST_MAIN(TestArchiveFilters)
#include "tst_archivefilters.moc"
