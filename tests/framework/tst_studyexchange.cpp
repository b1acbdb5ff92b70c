// Study folders: the exported bytes, export/import round trips, the older folder layout and
// folders that must be refused.
#include "../entities/StreamBytes.h"
#include "../study/StudyFixture.h"

#include "Institute.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVStream.h"
#include "Patient.h"
#include "Protocol.h"
#include "Tag.h"
#include "User.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMultiMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <tuple>

namespace {

// The milliseconds matter because the expected bytes are compared exactly. The number
// "S211105140709123" used below spells the same moment: 21-11-05, 14:07:09, 123 ms.
const QDateTime kFixed(QDate(2021, 11, 5), QTime(14, 7, 9, 123), Qt::UTC);

// A document class the module knows only by the class magic of an older study folder.
class LegacyDocument : public FakeDocument
{
public:
    // versionOneFolder() installs a factory that answers to this magic and returns null for
    // others, so the class is reached through the record's magic and not through a type name.
    static constexpr unsigned int Magic = 0x1502BA35;
    unsigned int getClassMagic() const override { return Magic; }
    // A record of this class is therefore written with version 2; versionOneFolder() lowers the
    // version in the finished bytes.
    unsigned int getClassVersion() const override { return 2; }
};

// Gives the bytes one object has in a study folder. They serve as expected content where a whole
// file is compared, and as building blocks where a test puts a "study" file together by hand.
QByteArray record(const LMVModel *object)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(stream);
    LMVModel::exportObject(stream, object);
    return bytes;
}

// Creates missing parent folders and truncates a file that is already there, so the same call adds
// a file, replaces one or damages one. False means that the file did not open or took fewer bytes
// than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below a folder, as relative paths.
QStringList tree(const QString &root)
{
    QStringList files;
    // Folders are listed as well as files, so an empty folder left behind shows up too. Hidden
    // entries are included because unfinished work could sit under a name that begins with a dot.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order. Sorting makes two listings comparable with a plain list
    // comparison, and expected lists must therefore be written in sorted order.
    files.sort();
    return files;
}

// The document-to-file map at the end of a "study" file.
QMultiMap<int, int> readMap(const QString &folder)
{
    // The map has no offset of its own, so the five records before it must be read in the order
    // they were written: study, patient, creator, last modifier, institute. allocate() comes first
    // because the related objects are read into through the study's pointers.
    StudyEntity study;
    study.allocate();
    QFile file(QDir(folder).filePath("study"));
    file.open(QIODevice::ReadOnly);
    QDataStream stream(&file);
    storage::prepareStream(stream);
    unsigned int magic = 0, version = 0;
    LMVModel::importObject(stream, &study, magic, version);
    LMVModel::importObject(stream, study.patient(), magic, version);
    LMVModel::importObject(stream, study.creator(), magic, version);
    LMVModel::importObject(stream, study.lastModifier(), magic, version);
    LMVModel::importObject(stream, study.institute(), magic, version);
    // A multimap, because one document can refer to several files: two documents with two files
    // each give four entries, where a plain map would keep two.
    QMultiMap<int, int> map;
    stream >> map;
    return map;
}

} // namespace

// The tests share one archive, one fake module and one output directory. A typical test exports a
// study, alters the folder or the archive, imports the folder and compares row counts and the
// storage tree with those taken before. Tests remove the studies they made, since later counts
// cover whole tables. documentCreatorsTravel() may replace the archive, so fixture ids have to be
// read from rows at the time of use.
class TestStudyExchange : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    FakeModule module;
    QTemporaryDir out;

    // A saved study of the fake module whose media files exist in its storage folder.
    StudyEntity *makeStudyWithMedia()
    {
        StudyEntity *study = rows.makeStudy();
        // The content is made from the file's own name prefix, so a media file that ended up under
        // another file's name would be noticed when the bytes are compared. The caller owns the
        // returned study.
        for (StudyFile *file : study->fileList())
            writeFile(study->getStorageDir().filePath(file->computePath()), "media of " + file->namePrefix().toUtf8());
        return study;
    }

    bool exportTo(StudyEntity *study, const QString &folder)
    {
        // The spy is created before the export starts, so its signal cannot be missed. The result
        // is false both when the signal reports failure and when none arrives within 10 seconds.
        QSignalSpy done(&module, &LMVPluginInterface::studyExportComplete);
        module.exportStudy(QUrl::fromLocalFile(folder), study);
        return done.wait(10000) && done.at(0).at(0).toBool();
    }

    int importFrom(const QString &folder, bool overwrite)
    {
        // A positive result is the new study's row id and -1 is what a failed import signals. -2
        // means importStudy() refused to start, and -3 that no signal came within 10 seconds.
        // Tests compare with the exact number, so the stage that refuses is part of what they
        // check.
        QSignalSpy done(&module, &LMVPluginInterface::studyImportComplete);
        if (!module.importStudy(QUrl::fromLocalFile(folder), overwrite))
            return -2;
        return done.wait(10000) ? done.at(0).at(0).toInt() : -3;
    }

    static int count(const QString &table)
    {
        // A table name cannot be bound as a parameter, so it is put into the statement's text. The
        // callers pass literals.
        return FakeArchive::value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        rows.make();
        // A second module's UUID has to be known to the archive because otherModuleFolder() saves
        // a study under it.
        QVERIFY(FakeArchive::registerPlugin("{00000000-0000-0000-0000-000000000001}", "Other"));
        QVERIFY(out.isValid());
    }
    void cleanupTestCase() { delete archive; }

    // The "study" file is read by other installations: its bytes are fixed.
    void goldenStudyFile()
    {
        QScopedPointer<StudyEntity> study(rows.newStudy());
        // One media file is shared by both documents created below, which is what later separates
        // "one copy per file" from "one copy per document".
        StudyFile *file = study->addStudyFile("clip.avi");
        QVERIFY(study->save());
        writeFile(study->getStorageDir().filePath(file->computePath()), "clip");
        QList<int> docIds;
        for (int i = 0; i < 2; ++i) {
            auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
            doc->addFile(file);
            study->addDocument(doc);
            QVERIFY(doc->save());
            docIds << doc->id();
        }
        // Number, dates and notes are set on the object after its last save and are not stored.
        // The expected bytes contain them, so the export must take them from the object it is
        // given and not read the row again.
        study->setIdLmv("S211105140709123");
        study->set_creation_date(kFixed);
        study->set_modification_date(kFixed.addSecs(60));
        study->setNotes("n");

        const QString folder = out.filePath("golden");
        QVERIFY(exportTo(study.data(), folder));

        Bytes expected;
        // Spelled out field by field instead of through record(), so that a change in the layout
        // of the study record fails here and is not repeated in the expected value.
        expected.u32(StudyEntity::ClassMagic).u32(2);
        expected.vString(QString()).vInt(study->id()).vString("S211105140709123").vUtc(kFixed).vUtc(kFixed.addSecs(60));
        expected.vString(FakeModule::Uuid.toString()).vString("FakeType");
        // The ids follow the order patient, creator, last modifier, institute. The last modifier
        // is the archive's current operator, who saved the study above.
        expected.vInt(rows.patient).vInt(rows.creator).vInt(archive->userId).vInt(rows.institute).vString("n");
        QByteArray bytes = expected.data;
        bytes += record(study->patient()) + record(study->creator()) + record(study->lastModifier())
            + record(study->institute());
        // The map: one entry per (document, file), largest document first.
        Bytes map;
        // The count is followed by pairs of 4-byte numbers. With documents 5 and 6 and file 3 the
        // map would be 2, then 6 3, then 5 3: 20 bytes in all.
        map.u32(2);
        map.u32(quint32(docIds[1])).u32(quint32(file->id()));
        map.u32(quint32(docIds[0])).u32(quint32(file->id()));
        bytes += map.data;
        // Compared as hex text so that a failure shows the differing bytes in readable form.
        QCOMPARE(readAll(QDir(folder).filePath("study")).toHex(), bytes.toHex());

        // Two documents sharing one file: one media copy, one file record, two document records.
        QCOMPARE(tree(folder), (QStringList{file->computePath(), "documents", "documents/" + QString::number(docIds[0]),
                                            "documents/" + QString::number(docIds[1]), "files",
                                            "files/" + QString::number(file->id()), "study"}));
        QCOMPARE(readAll(QDir(folder).filePath(file->computePath())), QByteArray("clip"));
        // The record's name in the folder is the file's row id, while the media copy is named by
        // computePath(). The record must equal what exportObject() writes for the object itself.
        QCOMPARE(readAll(QDir(folder).filePath("files/" + QString::number(file->id()))), record(file));
        QVERIFY(study->remove());
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("added beside") << false;
        QTest::newRow("overwrite") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, overwrite);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        // Fixed dates in the archive, so new dates show.
        QVERIFY(FakeArchive::exec("UPDATE studies SET creation_date = ?, modification_date = ? WHERE id = ?",
                                  {kFixed, kFixed, study->id()}));
        // The object gets the same dates as the row because the export writes the object's values,
        // while the comparison after the import is with what the archive held.
        study->set_creation_date(kFixed);
        study->set_modification_date(kFixed);
        // Gives a number with 15 digits that is unique to the study: row id 7 becomes
        // "S100000000000007". The number after it is then predictable for the import beside the
        // original.
        study->setIdLmv(QStringLiteral("S%1").arg(study->id() + 100000000000000LL));
        QVERIFY(FakeArchive::exec("UPDATE studies SET id_lmv = ? WHERE id = ?", {study->idLmv(), study->id()}));
        const QString folder = out.filePath(QStringLiteral("round_%1").arg(overwrite));
        QVERIFY(exportTo(study.data(), folder));
        // Each document has both files: four map entries, nothing lost.
        QCOMPARE(readMap(folder).size(), 4);
        // A record that is no document is skipped.
        QVERIFY(writeFile(QDir(folder).filePath("documents/999999"), "not a document"));

        // The archived study still has the folder's number, so the folder is not unique at this
        // point.
        QVERIFY(!module.checkImportStudyUnique(QUrl::fromLocalFile(folder)));
        const int studiesBefore = count("studies");
        const int oldId = study->id();
        QList<int> oldDocs;
        for (StudyDocument *doc : study->documentList())
            oldDocs << doc->id();

        const int newId = importFrom(folder, overwrite);
        QVERIFY2(newId > 0, qPrintable(QString::number(newId)));
        // Overwriting is a replacement and not an update in place: the study gets a new row id in
        // both modes.
        QVERIFY(newId != oldId);
        // With overwrite one study goes and one comes, so the count stays. Beside the original it
        // grows by one.
        QCOMPARE(count("studies"), overwrite ? studiesBefore : studiesBefore + 1);

        StudyEntity imported;
        QVERIFY(imported.loadWithFactory(&module, newId));
        if (overwrite) {
            QCOMPARE(imported.creation_date(), kFixed);
            QCOMPARE(imported.idLmv(), study->idLmv());
            QVERIFY(FakeArchive::rows("SELECT id FROM studies WHERE id = ?", {oldId}).isEmpty());
            QVERIFY(!QDir(storage::storageDir().filePath(QString::number(oldId))).exists());
        } else {
            QVERIFY(imported.creation_date() != kFixed);
            // The folder's number is taken by the original, so the copy gets the next one: for row
            // id 7, "S100000000000008" instead of "S100000000000007".
            QCOMPARE(imported.idLmv(), QStringLiteral("S%1").arg(oldId + 100000000000000LL + 1));
            // The folder still collides with the study it came from.
            QVERIFY(!module.checkImportStudyUnique(QUrl::fromLocalFile(folder)));
        }
        QCOMPARE(imported.patient_id(), rows.patient);
        QCOMPARE(imported.institute_id(), rows.institute);
        QCOMPARE(imported.creator_id(), rows.creator);
        QCOMPARE(imported.fileList().size(), 2);
        for (StudyFile *file : imported.fileList())
            QCOMPARE(readAll(imported.getStorageDir().filePath(file->computePath())),
                     "media of " + file->namePrefix().toUtf8());
        QCOMPARE(imported.documentList().size(), 2);
        for (StudyDocument *doc : imported.documentList()) {
            // The documents must be new rows too. An old id here would mean that the imported
            // study shares a document with the study it came from.
            QVERIFY(!oldDocs.contains(doc->id()));
            QVERIFY(doc->load(-1));
            QCOMPARE(doc->fileList().size(), 2);
            QCOMPARE(doc->creator_id(), imported.creator_id());
            QVERIFY(doc->idLmv().startsWith('D'));
            // The samples are the document's own content, so this shows that its data came along
            // and not just its row.
            QCOMPARE(static_cast<FakeDocument *>(doc)->samples(), (QVariantList{1, 2.5, "x"}));
        }
        // An overwriting import has already removed the archived study, so removing it again
        // applies to the other mode alone.
        if (!overwrite)
            QVERIFY(study->remove());
        QVERIFY(imported.remove());
    }

    // The study's protocols and its documents' tags travel with the folder as named records: the
    // importing archive finds them by name (system tags by their row id) or stores them anew.
    void protocolsAndTags()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QList<StudyDocument *> docs = study->documentList();
        QCOMPARE(docs.size(), 2);
        // Stores one protocol and gives its row id, or -1 when the save fails. The dates are set
        // to a known value because the exported bytes are compared below.
        auto protocol = [](const QString &idLmv, const QString &name, const QString &description) {
            Protocol p;
            p.setIdLmv(idLmv);
            p.set_name(name);
            p.set_description(description);
            p.set_creation_date(kFixed);
            p.set_modification_date(kFixed);
            return p.save(true) ? p.id() : -1;
        };
        const int kept = protocol("X211105140709001", "Kept", "stays");
        const int gone = protocol("X211105140709002", "Brachial <b>", "gone");
        // The second protocol needs the higher row id, since the expected file lists the records
        // by row id with "Kept" first.
        QVERIFY(kept > 0 && gone > kept);
        Tag userTag;
        userTag.set_name("Follow-up");
        userTag.set_description("user tag");
        QVERIFY(userTag.save(false));
        // System tags are the ones with negative row ids; MAX picks the one closest to zero.
        const int systemTag = FakeArchive::value("SELECT MAX(id) FROM tags WHERE id < 0").toInt();
        QVERIFY(systemTag < 0);
        // Linked in the opposite order of their row ids, so a file written in the order of linking
        // would not match the expected bytes. The tags below are linked in the same way, the user
        // tag first.
        for (int id : {gone, kept})
            QVERIFY(FakeArchive::exec("INSERT INTO studies_protocols (protocol_id, study_id) VALUES (?, ?)", {id, study->id()}));
        for (int id : {userTag.id(), systemTag})
            QVERIFY(FakeArchive::exec("INSERT INTO documents_tags (tag_id, document_id) VALUES (?, ?)", {id, docs[0]->id()}));

        const QString folder = out.filePath("linked");
        QVERIFY(exportTo(study.data(), folder));
        // A count, then the records in the order of their row ids.
        Bytes protocols;
        protocols.u32(2);
        for (const auto &row : {std::make_tuple(kept, "X211105140709001", "Kept", "stays"),
                                std::make_tuple(gone, "X211105140709002", "Brachial <b>", "gone")}) {
            // The fields are written out by hand in the order of the record: version 1 after the
            // magic, an empty string, row id, number, the two dates, name and description.
            protocols.u32(0xEFFBC850).u32(1).vString(QString()).vInt(std::get<0>(row)).vString(std::get<1>(row));
            protocols.vUtc(kFixed).vUtc(kFixed).vString(std::get<2>(row)).vString(std::get<3>(row));
        }
        QCOMPARE(readAll(QDir(folder).filePath("protocols")), protocols.data);
        Tag system;
        QVERIFY(system.load(systemTag));
        Bytes tags;
        // The system tag comes first because its negative row id sorts before the user tag's.
        tags.u32(2).bytes(record(&system)).bytes(record(&userTag));
        QCOMPARE(readAll(QDir(folder).filePath("tags/" + QString::number(docs[0]->id()))), tags.data);
        // A document without tags gets no tag file at all, not one with a count of zero.
        QVERIFY(!tree(folder).contains("tags/" + QString::number(docs[1]->id())));
        // An export with tags is replaced by the next one.
        QVERIFY(exportTo(study.data(), folder));

        // The importing archive lacks the second protocol and the user tag.
        const QString taggedDocument = docs[0]->idLmv();
        QVERIFY(study->remove());
        QVERIFY(FakeArchive::exec("DELETE FROM protocols WHERE name = 'Brachial <b>'"));
        QVERIFY(userTag.remove());
        // Lists the protocols linked to a study as "name/description", ordered by name, so the
        // expected text does not depend on row ids that an import may have assigned anew.
        auto linkedProtocols = [](int studyId) {
            QStringList list;
            for (const QVariantList &row : FakeArchive::rows("SELECT protocols.name, protocols.description FROM studies_protocols "
                                                             "JOIN protocols ON protocols.id = protocol_id WHERE study_id = ? "
                                                             "ORDER BY protocols.name", {studyId}))
                list << row.at(0).toString() + "/" + row.at(1).toString();
            return list.join(", ");
        };
        // Lists the tags of a study's documents, each with its document's number. A system tag
        // appears with its row id, which must survive the import. A user tag appears as "user",
        // because the import stores it again and its new id is not known beforehand.
        auto linkedTags = [this](int studyId) {
            StudyEntity imported;
            if (!imported.loadWithFactory(&module, studyId))
                return QStringLiteral("study not loaded");
            QStringList list;
            for (StudyDocument *doc : imported.documentList()) {
                for (const QVariantList &row : FakeArchive::rows("SELECT tags.id, tags.name FROM documents_tags JOIN tags ON "
                                                                 "tags.id = tag_id WHERE document_id = ? ORDER BY tags.id", {doc->id()}))
                    list << doc->idLmv() + ":" + (row.at(0).toInt() < 0 ? row.at(0).toString() : "user") + " " + row.at(1).toString();
            }
            return list.join(", ");
        };
        // If the system tag had id -3, the text would be the document's number, ":-3" and the
        // tag's name, followed by the same number and ":user Follow-up".
        const QString expectedTags = QStringLiteral("%1:%2 %3, %1:user Follow-up").arg(taggedDocument).arg(systemTag).arg(system.name());
        for (int round = 0; round < 2; ++round) {
            // The second import replaces the first: nothing is stored twice.
            const int newId = importFrom(folder, true);
            QVERIFY2(newId > 0, qPrintable(QString::number(newId)));
            QCOMPARE(linkedProtocols(newId), QStringLiteral("Brachial <b>/gone, Kept/stays"));
            QCOMPARE(linkedTags(newId), expectedTags);
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM protocols WHERE name IN ('Kept', 'Brachial <b>')").toInt(), 2);
            QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM tags WHERE name = 'Follow-up'").toInt(), 1);
            // The whole table is counted: after the second round the replaced study's two links
            // must be gone, or there would be four.
            QCOMPARE(count("studies_protocols"), 2);
        }
        StudyEntity imported;
        QVERIFY(imported.loadWithFactory(&module, FakeArchive::value("SELECT MAX(id) FROM studies").toInt()));
        QVERIFY(imported.remove());

        // A damaged list brings in what it holds before the damage, and the study still imports.
        QVERIFY(writeFile(QDir(folder).filePath("protocols"), protocols.data.left(4 + 12)));
        // The warning is announced because it is part of the expected behaviour: Qt Test fails the
        // function if the message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unreadable record in"));
        const int damaged = importFrom(folder, false);
        QVERIFY(damaged > 0);
        // The shortened file still claims two records, but only 12 bytes of the first follow the
        // 4-byte count. No whole record precedes the damage, so no protocol is linked, while the
        // tags, read from their own files, all arrive.
        QCOMPARE(linkedProtocols(damaged), QString());
        QCOMPARE(linkedTags(damaged), expectedTags);
        StudyEntity second;
        QVERIFY(second.loadWithFactory(&module, damaged));
        QVERIFY(second.remove());
    }

    // Only an earlier export is replaced; any other folder stays as it is.
    void exportReplacesOnlyExports()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath("again");
        QVERIFY(exportTo(study.data(), folder));
        // The listing of the first export is the measure for the second: equal trees mean that
        // nothing was added beside the old content and nothing was left out.
        const QStringList first = tree(folder);
        QVERIFY(exportTo(study.data(), folder));
        QCOMPARE(tree(folder), first);

        const QString ordinary = out.filePath("ordinary");
        QVERIFY(writeFile(QDir(ordinary).filePath("letter.txt"), "keep me"));
        // The folder exists and has content but no "study" file, so it does not count as an
        // earlier export. Its letter must be left as the only entry.
        QVERIFY(!exportTo(study.data(), ordinary));
        QCOMPARE(tree(ordinary), QStringList{"letter.txt"});

        // A folder with a "study" file beside foreign sub-folders is not an export either.
        QVERIFY(writeFile(QDir(folder).filePath("photos/holiday.jpg"), "keep"));
        QVERIFY(!exportTo(study.data(), folder));
        QVERIFY(QFile::exists(QDir(folder).filePath("photos/holiday.jpg")));

        // A study never stored is not exported.
        StudyEntity unsaved;
        QVERIFY(!exportTo(&unsaved, out.filePath("unsaved")));
        QVERIFY(!QFileInfo::exists(out.filePath("unsaved")));

        // A media file missing from the storage fails the export and leaves no folder.
        QVERIFY(QFile::remove(study->getStorageDir().filePath(study->fileList().first()->computePath())));
        // A path that has not been used before, so that the folder's absence afterwards shows that
        // the failed export left nothing at its target.
        const QString broken = out.filePath("broken");
        QVERIFY(!exportTo(study.data(), broken));
        QVERIFY(!QFileInfo::exists(broken));
        QVERIFY(study->remove());
    }

    // A study of another module is refused before anything is written, also when overwriting.
    void otherModuleFolder_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("beside") << false;
        QTest::newRow("overwrite") << true;
    }
    void otherModuleFolder()
    {
        QFETCH(bool, overwrite);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        // The study now carries the UUID registered in initTestCase(). The fake module still
        // exports it, which gives a folder that is complete and differs from an accepted one only
        // in its owner.
        study->setPluginUUID("{00000000-0000-0000-0000-000000000001}");
        QVERIFY(study->save());
        const QString folder = out.filePath(QStringLiteral("other_%1").arg(overwrite));
        QVERIFY(exportTo(study.data(), folder));
        const int studies = count("studies"), documents = count("documents"), files = count("files");
        // Taken after the export, so the study itself is part of the state that the refused import
        // has to leave unchanged.
        const QStringList storage = tree(storage::storageDir().absolutePath());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Plugin uuid mismatch"));
        // The result is -1 in both modes: the import starts and then signals failure, unlike the
        // unreadable header with overwrite, which gives -2 before it starts.
        QCOMPARE(importFrom(folder, overwrite), -1);
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("documents"), documents);
        QCOMPARE(count("files"), files);
        QCOMPARE(tree(storage::storageDir().absolutePath()), storage);
        QVERIFY(study->remove());
    }

    void versionOneFolder()
    {
        // The module is shared by the tests, so the factory is put back to null right after the
        // import. Left in place, it would take part in the imports of later tests.
        module.documentFactory = [](uint magic) -> StudyDocument * {
            return magic == LegacyDocument::Magic ? new LegacyDocument : nullptr;
        };
        const QString folder = out.filePath("v1");
        Bytes study;
        study.u32(StudyEntity::ClassMagic).u32(1);
        study.vString(QString()).vInt(7).vUtc(kFixed).vUtc(kFixed);
        // In version 1 the study record itself holds the media file's name, here "old clip.avi".
        // It has neither a study number nor notes, and there is no "files" folder.
        study.vString(FakeModule::Uuid.toString()).vString("Carotid").vString("old clip.avi");
        // Three ids instead of the four of version 2: patient, operator and institute. There is no
        // separate last modifier.
        study.vInt(3).vInt(4).vInt(5);
        Patient patient;
        patient.setId(3);
        patient.setIdLmv("P199901010000001");
        patient.set_first_name("Olga");
        patient.set_last_name("Old");
        User op;
        op.setId(4);
        op.set_username("ignored");
        op.set_first_name("Otto");
        op.set_last_name("Older");
        // User name and permissions are given conspicuous values because the import must not take
        // them over: the operator it creates is expected to have no permissions and another user
        // name.
        op.set_permissions(0xFFFF);
        Institute institute;
        institute.setId(5);
        institute.set_name("Old Clinic");
        // The file ends after the institute's record. Version 1 has no map from documents to
        // files.
        QVERIFY(writeFile(QDir(folder).filePath("study"), study.data + record(&patient) + record(&op) + record(&institute)));
        QVERIFY(writeFile(QDir(folder).filePath("old clip.avi"), "old media"));
        LegacyDocument doc;
        doc.setIdLmv("D199901010000001");
        doc.setLabel("legacy");
        QByteArray docBytes = record(&doc);
        // The record starts with the 4-byte magic, followed by the 4-byte version with its highest
        // byte first. Byte 7 is therefore the version's lowest byte, and 00 00 00 02 becomes 00 00
        // 00 01.
        docBytes[7] = 1; // the version-1 record of the class
        // The name is not a row id, so the import has to accept whatever records it finds in
        // "documents" and may not expect numbers as names.
        QVERIFY(writeFile(QDir(folder).filePath("documents/anything"), docBytes));

        const int id = importFrom(folder, false);
        module.documentFactory = nullptr;
        QVERIFY2(id > 0, qPrintable(QString::number(id)));
        StudyEntity imported;
        QVERIFY(imported.loadWithFactory(&module, id));
        // The older folder's type "Carotid" is stored under another name, so the type is
        // translated on import and not copied.
        QCOMPARE(imported.study_type(), QString("Orvella"));
        QCOMPARE(imported.fileList().size(), 1);
        StudyFile *file = imported.fileList().first();
        // The single stored name was split at its extension: "old clip" became the prefix. The
        // space in it has to survive.
        QCOMPARE(file->namePrefix(), QString("old clip"));
        QCOMPARE(readAll(imported.getStorageDir().filePath(file->computePath())), QByteArray("old media"));
        QVERIFY(imported.patient() && imported.creator() && imported.institute());
        QCOMPARE(imported.patient()->first_name(), QString("Olga"));
        QCOMPARE(imported.creator()->first_name(), QString("Otto"));
        // The folder's user name "ignored" is dropped and the last name is used in its place.
        QCOMPARE(imported.creator()->username(), QString("Older"));
        QCOMPARE(imported.creator()->permissions(), 0u);
        QCOMPARE(imported.institute()->name(), QString("Old Clinic"));
        QCOMPARE(imported.documentList().size(), 1);
        StudyDocument *imp = imported.documentList().first();
        // With no map to consult, the document is tied to the study's one media file.
        QCOMPARE(imp->fileList(), QList<StudyFile *>{file});
        imp->load(-1); // the row; the data file is of the legacy class
        QCOMPARE(imp->creator_id(), imported.creator_id());
        QCOMPARE(imp->idLmv(), QString("D199901010000001"));
        QVERIFY(imported.remove());
    }

    // Stored names that would leave the storage folder: the import is refused and writes nothing.
    void traversal_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("idLmv");
        QTest::addColumn<QString>("ext");
        // A media name is made of prefix, number and extension, and a row spoils one of these
        // parts. The first row, for instance, gives "../../escaped211105140709123.avi", which
        // leads two levels up from the study's folder. Rows of version 1 leave the number empty
        // because that layout stores none.
        QTest::newRow("parent prefix") << 2 << "../../escaped" << "211105140709123" << "avi";
        QTest::newRow("slash ext") << 2 << "clip" << "211105140709123" << "avi/../../../escaped";
        QTest::newRow("backslash") << 2 << "..\\..\\escaped" << "211105140709123" << "avi";
        QTest::newRow("drive letter") << 2 << "C:escaped" << "211105140709123" << "avi";
        // QString keeps text after a NUL, but a C path ends there. A name could thus pass a check
        // in one form and be opened in another.
        QTest::newRow("nul") << 2 << QString("clip") + QChar(0) + "x" << "211105140709123" << "avi";
        QTest::newRow("identifier") << 2 << "clip" << "/../../escaped" << "avi";
        QTest::newRow("v1 parent") << 1 << "../../escaped" << "" << "avi";
        QTest::newRow("v1 backslash") << 1 << "..\\escaped" << "" << "avi";
    }
    void traversal()
    {
        QFETCH(int, version);
        QFETCH(QString, prefix);
        QFETCH(QString, idLmv);
        QFETCH(QString, ext);
        // The folder lies two levels below "evil", so "../../escaped" seen from it ends up
        // directly in "evil", where the listing taken before the import would show a new entry.
        const QString folder = out.filePath(QStringLiteral("evil/%1/folder").arg(QTest::currentDataTag()));
        Bytes study;
        study.u32(StudyEntity::ClassMagic).u32(version);
        if (version == 1) {
            study.vString(QString()).vInt(7).vUtc(kFixed).vUtc(kFixed);
            study.vString(FakeModule::Uuid.toString()).vString("FMD").vString(prefix + "." + ext);
            study.vInt(3).vInt(4).vInt(5);
        } else {
            study.vString(QString()).vInt(7).vString("S211105140709123").vUtc(kFixed).vUtc(kFixed);
            study.vString(FakeModule::Uuid.toString()).vString("FakeType");
            // The version 2 order is patient, creator, last modifier, institute and notes. One
            // operator fills both roles, which is why id 4 appears twice.
            study.vInt(3).vInt(4).vInt(4).vInt(5).vString("");
        }
        Patient patient;
        User op;
        Institute institute;
        QByteArray header = study.data + record(&patient) + record(&op);
        // Version 2 has a record for the creator and another for the last modifier, so the same
        // operator is written a second time. Without it the institute's record would be read as an
        // operator.
        if (version == 2)
            header += record(&op);
        header += record(&institute);
        // An empty map is a count of zero. It makes the header complete, so the refusal cannot
        // come from a "study" file that ends too early.
        if (version == 2)
            header += Bytes().u32(0).data;
        QVERIFY(writeFile(QDir(folder).filePath("study"), header));
        Bytes file;
        // The file record has the same start as the others: magic, version, a string, row id,
        // number and two dates. The prefix and the extension under test come last.
        file.u32(StudyFile::ClassMagic).u32(1).vString(QString()).vInt(9).vString(idLmv).vUtc(kFixed).vUtc(kFixed);
        file.vString(prefix).vString(ext);
        if (version == 2)
            QVERIFY(writeFile(QDir(folder).filePath("files/9"), file.data));
        // The media the names point at, wherever they lead, so only the check can stop the copy.
        QVERIFY(writeFile(QDir(folder).filePath("clip.avi"), "m"));

        const int studies = count("studies"), files = count("files"), patients = count("patients");
        const QStringList storage = tree(storage::storageDir().absolutePath());
        const QStringList around = tree(out.filePath("evil"));
        QCOMPARE(importFrom(folder, false), -1);
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("files"), files);
        // Patients are counted as well, because the folder brings a patient of its own. The names
        // must be checked before that patient is stored.
        QCOMPARE(count("patients"), patients);
        QCOMPARE(tree(storage::storageDir().absolutePath()), storage);
        QCOMPARE(tree(out.filePath("evil")), around);
        // The check reaches one level above the storage folder, since names with "../" lead out of
        // it and the listing of the storage alone would miss such a file.
        QCOMPARE(tree(QFileInfo(storage::storageDir().absolutePath()).absolutePath()).filter("escaped"), QStringList());
    }

    // Identifiers of the wrong form get fresh ones; the media still comes along.
    void malformedIdentifiers()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath("identifiers");
        QVERIFY(exportTo(study.data(), folder));
        StudyFile *file = study->fileList().first();
        StudyFile record;
        const QString recordPath = QDir(folder).filePath("files/" + QString::number(file->id()));
        // The exported record is read, changed and written back, so everything but the number
        // stays as the export made it.
        QVERIFY(LMVModel::importObject(recordPath, &record));
        record.setIdLmv("12");
        QVERIFY(LMVModel::exportObject(recordPath, &record));
        // The media's name contains the number, so the file is renamed to match the altered
        // record: prefix, "12", a dot and the extension. Otherwise the import would fail on
        // missing media and not reach the question of the number.
        QVERIFY(QFile::rename(QDir(folder).filePath(file->computePath()),
                              QDir(folder).filePath(file->namePrefix() + "12." + file->ext())));
        StudyDocument *doc = study->documentList().first();
        const QString docPath = QDir(folder).filePath("documents/" + QString::number(doc->id()));
        FakeDocument docRecord;
        QVERIFY(LMVModel::importObject(docPath, &docRecord));
        // The text begins like a document number but goes on as a statement. A form check on the
        // whole text rejects it, and a fresh number of "D" and 15 digits is expected instead.
        docRecord.setIdLmv("D12'; DROP TABLE documents");
        QVERIFY(LMVModel::exportObject(docPath, &docRecord));

        const int id = importFrom(folder, false);
        QVERIFY(id > 0);
        StudyEntity imported;
        QVERIFY(imported.loadWithFactory(&module, id));
        QCOMPARE(imported.fileList().size(), 2);
        const QRegularExpression fileId("^\\d{15}$"), docId("^D\\d{15}$");
        for (StudyFile *f : imported.fileList()) {
            QVERIFY2(fileId.match(f->idLmv()).hasMatch(), qPrintable(f->idLmv()));
            // The file must exist under its new name, which shows that the copy used the old
            // number to find the media and the new one to store it.
            QVERIFY(QFile::exists(imported.getStorageDir().filePath(f->computePath())));
        }
        for (StudyDocument *d : imported.documentList())
            QVERIFY2(docId.match(d->idLmv()).hasMatch(), qPrintable(d->idLmv()));
        QVERIFY(imported.remove());
        QVERIFY(study->remove());
    }

    // A media file of the folder that is a link takes nothing from where the link leads.
    void linkedMedia()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        // An export made here by an earlier test is replaced as a whole, so its shortened
        // "protocols" file does not get into this one.
        const QString folder = out.filePath("linked");
        QVERIFY(exportTo(study.data(), folder));
        const QString elsewhere = out.filePath("elsewhere.txt");
        QVERIFY(writeFile(elsewhere, "not part of the study"));
        const QString media = QDir(folder).filePath(study->fileList().first()->computePath());
        QVERIFY(QFile::remove(media));
        // The link has the media file's own name and its target can be read. A copy that followed
        // it would succeed, so a refusal has to come from noticing the link itself.
        QVERIFY(QFile::link(elsewhere, media));

        const int studies = count("studies"), files = count("files");
        const QStringList storage = tree(storage::storageDir().absolutePath());
        QCOMPARE(importFrom(folder, false), -1);
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("files"), files);
        QCOMPARE(tree(storage::storageDir().absolutePath()), storage);
        QVERIFY(study->remove());
    }

    // A folder with parts missing or damaged is refused before anything is written; with
    // overwrite the archived study stays whole (rows and files).
    void incompleteFolderKeepsArchivedStudy_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("overwrite");
        // Twelve kinds of damage in two modes make 24 rows. The damage is applied to a complete
        // export, so a refusal is due to the one part that was changed.
        for (bool overwrite : {false, true}) {
            const char *mode = overwrite ? "overwrite" : "beside";
            for (const char *damage : {"missing media", "missing file record", "damaged file record",
                                       "missing document", "study record only", "document is a pipe",
                                       "tag file is a pipe", "protocols file is a pipe",
                                       "study file cut in its map", "study file cut before its map",
                                       "study file cut in a record",
                                       "study file's map damaged"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(damage, mode))) << QString(damage) << overwrite;
        }
    }
    void incompleteFolderKeepsArchivedStudy()
    {
        QFETCH(QString, damage);
        QFETCH(bool, overwrite);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath(QStringLiteral("incomplete/%1").arg(QTest::currentDataTag()));
        QVERIFY(exportTo(study.data(), folder));
        const QDir dir(folder);
        QString expectedError;
        StudyFile *file = study->fileList().first();
        const QString document = "documents/" + QString::number(study->documentList().first()->id());
        const QString fileRecord = "files/" + QString::number(file->id());
        if (damage == "missing media") {
            QVERIFY(QFile::remove(dir.filePath(file->computePath())));
        } else if (damage == "missing file record") {
            QVERIFY(QFile::remove(dir.filePath(fileRecord)));
        } else if (damage == "damaged file record") {
            // Twenty bytes keep the magic and the version, which take up eight, but end before the
            // record does. The record is thus recognised and then found to be incomplete.
            QVERIFY(writeFile(dir.filePath(fileRecord), readAll(dir.filePath(fileRecord)).left(20)));
        } else if (damage == "missing document") {
            QVERIFY(QFile::remove(dir.filePath(document)));
        } else if (damage == "study record only") {
            // What a cut-short export used to leave.
            for (const QString &entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
                if (entry != "study")
                    QVERIFY(QFileInfo(dir.filePath(entry)).isDir() ? QDir(dir.filePath(entry)).removeRecursively()
                                                                    : QFile::remove(dir.filePath(entry)));
            }
        } else if (damage.startsWith("study file")) {
            // The map (document -> file row ids) is the file's last part: a count, then the pairs.
            const QByteArray bytes = readAll(dir.filePath("study"));
            // The size of the map is worked out from the study: 4 bytes for the count and 8 for
            // each pair of document and file. Two documents with two files each give 4 + 4 * 8 =
            // 36 bytes.
            int mapSize = 4;
            for (StudyDocument *doc : study->documentList())
                mapSize += 8 * doc->fileList().size();
            // By default three bytes are missing, which cuts the last pair of the map. The other
            // cases drop the whole map, drop 10 bytes of the last record as well, or replace the
            // map by one whose count claims 2147483647 pairs with two bytes behind it.
            QByteArray damaged = bytes.left(bytes.size() - 3);
            if (damage == "study file cut before its map")
                damaged = bytes.left(bytes.size() - mapSize);
            else if (damage == "study file cut in a record")
                damaged = bytes.left(bytes.size() - mapSize - 10);
            else if (damage == "study file's map damaged")
                damaged = bytes.left(bytes.size() - mapSize) + QByteArray::fromHex("7fffffff") + "\x01\x02";
            QVERIFY(writeFile(dir.filePath("study"), damaged));
        } else if (damage == "document is a pipe") {
            QVERIFY(QFile::remove(dir.filePath(document)));
            // Opening a pipe for reading blocks until somebody opens it for writing, and nobody
            // does. The import has to look at what kind of entry it is before opening it.
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(document)).constData(), 0600), 0);
        } else if (damage.endsWith("is a pipe")) {
            // In place of the document's tag list or the study's protocol list.
            const QString list = damage.startsWith("tag") ? "tags/" + QString::number(study->documentList().first()->id())
                                                          : QStringLiteral("protocols");
            // This study has neither tags nor protocols, so the export made no such files. The
            // pipe is an additional entry here, and the "tags" folder may have to be created for
            // it.
            QVERIFY(QDir(folder).mkpath(QFileInfo(dir.filePath(list)).absolutePath()));
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(list)).constData(), 0600), 0);
            // The message names the entry by its path relative to the folder, which tells the
            // operator what to look for.
            expectedError = "These parts of the folder are not plain files: " + list + ".";
        }

        const int studies = count("studies"), documents = count("documents"), files = count("files");
        const int patients = count("patients");
        const QStringList storage = tree(storage::storageDir().absolutePath());
        // A study file that cannot be read is refused before the import starts when it is to replace.
        const bool headerRefused = overwrite && damage.startsWith("study file");
        if (headerRefused)
            QTest::ignoreMessage(QtWarningMsg, "fail1");
        // The replacing import must read the header before it can start, so an unreadable "study"
        // file gives -2 there. In the other mode the same damage is found during the import and
        // gives -1.
        QCOMPARE(importFrom(folder, overwrite), headerRefused ? -2 : -1);
        if (damage.startsWith("study file"))
            QCOMPARE(module.exchangeError(), QString("The folder's \"study\" file is missing, cut short or damaged."));
        else if (!expectedError.isEmpty())
            QCOMPARE(module.exchangeError(), expectedError);
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("documents"), documents);
        QCOMPARE(count("files"), files);
        QCOMPARE(count("patients"), patients);
        QCOMPARE(tree(storage::storageDir().absolutePath()), storage);
        // Loaded afresh from the archive, so that the comparison covers what is stored and not the
        // object that the test still holds.
        StudyEntity kept;
        QVERIFY(kept.loadWithFactory(&module, study->id()));
        QCOMPARE(kept.documentList().size(), 2);
        for (StudyFile *f : kept.fileList())
            QCOMPARE(readAll(kept.getStorageDir().filePath(f->computePath())), "media of " + f->namePrefix().toUtf8());
        QVERIFY(study->remove());
    }

    // An operator who may only read is refused before anything of the folder is copied into the
    // storage, and is told why.
    void readerImportsNothing_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("beside") << false;
        QTest::newRow("overwrite") << true;
    }
    void readerImportsNothing()
    {
        QFETCH(bool, overwrite);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath(QStringLiteral("reader_%1").arg(overwrite));
        QVERIFY(exportTo(study.data(), folder));
        const int studies = count("studies"), documents = count("documents"), files = count("files");
        const QStringList storage = tree(storage::storageDir().absolutePath());
        // Every file the import writes is synced: what it was about to keep shows here.
        static QStringList synced;
        // The list is static so that the callback can reach it without a capture. It has to be
        // emptied because the second data row would otherwise still hold the names of the first.
        synced.clear();
        storage::setSyncFaultForTesting([](const QString &name) {
            synced << name;
            // Zero lets the sync go on. The callback serves as a recorder here and causes no
            // fault.
            return 0;
        });
        // A failed comparison returns from the function at once. Without the guard, later tests
        // would run with a read-only operator and with the recorder still installed.
        auto restore = qScopeGuard([this] {
            storage::setSyncFaultForTesting(nullptr);
            archive->writeArchives = true;
        });
        archive->writeArchives = false;
        QCOMPARE(importFrom(folder, overwrite), -1);
        QCOMPARE(module.exchangeError(), LMVModel::notAllowedReason());
        // Refusing at the end would leave the same counts and the same tree, because the work
        // would have been taken away again. The recorded names show that no file with ".import-"
        // in its path was written in between.
        QCOMPARE(synced.filter(".import-"), QStringList());
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("documents"), documents);
        QCOMPARE(count("files"), files);
        QCOMPARE(tree(storage::storageDir().absolutePath()), storage);
        // The state is restored by hand because the operator needs the right to write again for
        // the removal below, whereas the guard would run after it.
        restore.dismiss();
        storage::setSyncFaultForTesting(nullptr);
        archive->writeArchives = true;
        QVERIFY(study->remove());
    }

    // A named pipe as media would block the copy for ever: it is refused at once.
    void pipeAsMediaIsRefused()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath("pipe");
        QVERIFY(exportTo(study.data(), folder));
        const QString media = QDir(folder).filePath(study->fileList().first()->computePath());
        QVERIFY(QFile::remove(media));
        // The pipe takes the media file's place under the same name, so the folder's listing looks
        // complete and only the kind of the entry differs.
        QCOMPARE(::mkfifo(QFile::encodeName(media).constData(), 0600), 0);
        const int studies = count("studies");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(importFrom(folder, false), -1);
        // The limit lies far below the 10 seconds importFrom() waits, so a refusal that came after
        // some blocked read had been given up would fail here.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(count("studies"), studies);
        QVERIFY(study->remove());
    }

    // An export that fails keeps the earlier export of the folder as it was; a complete one
    // replaces it, and nothing of the work is left beside it.
    void failedExportKeepsEarlierExport()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString parent = out.filePath("keep");
        const QString folder = QDir(parent).filePath("export");
        QVERIFY(exportTo(study.data(), folder));
        const QStringList first = tree(folder);
        const QByteArray header = readAll(QDir(folder).filePath("study"));
        // The last media file of the list is taken, so that a failure may come after other media
        // have already been copied. That is the case in which unfinished work has to be taken
        // back.
        const QString media = study->getStorageDir().filePath(study->fileList().last()->computePath());
        const QByteArray mediaBytes = readAll(media);
        QVERIFY(QFile::remove(media));
        QVERIFY(!exportTo(study.data(), folder));
        QCOMPARE(tree(folder), first);
        QCOMPARE(readAll(QDir(folder).filePath("study")), header);
        // Hidden entries are listed as well: a work folder left beside the export would be seen
        // even if its name began with a dot.
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"export"});
        QVERIFY(writeFile(media, mediaBytes));
        // With the media back in place the same target is accepted again, so the failed attempt
        // did not leave anything that blocks the next one.
        QVERIFY(exportTo(study.data(), folder));
        QCOMPARE(tree(folder), first);
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"export"});
        QVERIFY(study->remove());
    }

    // A disk that does not take a file or a folder's new entry: the export or import fails (and
    // logs why), an earlier export stays as it was, and an import that was to replace the archived
    // study leaves it whole and adds nothing, rows or files.
    void diskThatDoesNotSyncStoresNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path"); // of what the disk does not sync
        // The pattern is matched against the path being synced. Media names end in the 15-digit
        // number and the extension, document records are plain digits below "documents", and
        // "/syncfault" is the parent folder, whose entry for the export changes when it is put in
        // place.
        QTest::newRow("export, a media file") << "export" << "\\d{15}\\.[^/]+$";
        QTest::newRow("export, a document record") << "export" << "/documents/\\d+$";
        QTest::newRow("export, the folder's name") << "export" << "/syncfault$";
        // Within the storage a media file is again known by its 15 digits and extension, and a
        // document's data by digits below a folder of digits. "/storage" itself is what gets the
        // new study folder's entry.
        QTest::newRow("import, a media file") << "import" << "/storage/[^/]+/[^/]*\\d{15}\\.[^/]+$";
        QTest::newRow("import, a document's data") << "import" << "/storage/\\d+/\\d+$";
        QTest::newRow("import, the study folder's name") << "import" << "/storage$";
    }
    void diskThatDoesNotSyncStoresNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString parent = out.filePath("syncfault");
        const QString folder = QDir(parent).filePath("export");
        QVERIFY(exportTo(study.data(), folder));
        const QStringList exported = tree(folder);
        const QByteArray header = readAll(QDir(folder).filePath("study"));
        const int studies = count("studies"), documents = count("documents"), files = count("files");
        const QStringList storage = tree(storage::storageDir().absolutePath());

        // Static for the same reason as the list in readerImportsNothing(): the callback below has
        // no capture. It is assigned separately because a static initialiser would run for the
        // first data row alone.
        static QRegularExpression unsynced;
        unsynced = QRegularExpression(path);
        // EIO is the error whose text, "Input/output error", is expected both in the log and in
        // the message for the operator.
        storage::setSyncFaultForTesting([](const QString &name) { return unsynced.match(name).hasMatch() ? EIO : 0; });
        auto restore = qScopeGuard([] { storage::setSyncFaultForTesting(nullptr); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Input/output error"));
        if (operation == "export")
            QVERIFY(!exportTo(study.data(), folder));
        else
            QCOMPARE(importFrom(folder, true), -1);
        // The fault ends here and not with the function, because the export below has to succeed.
        // The guard sets the same null again later, which changes nothing.
        storage::setSyncFaultForTesting(nullptr);
        // The person who asked is told why, and the next operation starts without it.
        QVERIFY2(module.exchangeError().contains("Input/output error"), qPrintable(module.exchangeError()));
        QVERIFY(exportTo(study.data(), out.filePath("syncfault-after")));
        QCOMPARE(module.exchangeError(), QString());
        QVERIFY(QDir(out.filePath("syncfault-after")).removeRecursively());

        // The earlier export is compared by its listing and by the bytes of its header, after the
        // failed export as well as after the failed import.
        QCOMPARE(tree(folder), exported);
        QCOMPARE(readAll(QDir(folder).filePath("study")), header);
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"export"});
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("documents"), documents);
        QCOMPARE(count("files"), files);
        QCOMPARE(tree(storage::storageDir().absolutePath()), storage);
        StudyEntity kept;
        QVERIFY(kept.loadWithFactory(&module, study->id()));
        QCOMPARE(kept.documentList().size(), 2);
        for (StudyFile *f : kept.fileList())
            QCOMPARE(readAll(kept.getStorageDir().filePath(f->computePath())), "media of " + f->namePrefix().toUtf8());
        QVERIFY(study->remove());
        // Removed so that the next data row starts without an earlier export, and its check that
        // "export" is the only entry means the same as in the first row.
        QVERIFY(QDir(parent).removeRecursively());
    }

    // Each import beside the others gives its documents their own numbers.
    void repeatedImportsGetOwnDocumentNumbers()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath("twice");
        QVERIFY(exportTo(study.data(), folder));
        const int first = importFrom(folder, false);
        const int second = importFrom(folder, false);
        QVERIFY(first > 0 && second > 0);
        // The original and the two imports have two documents each, so six rows are expected, and
        // six different numbers among them.
        const QList<QVariantList> numbers = FakeArchive::rows("SELECT id_lmv FROM documents WHERE study_id IN (?, ?, ?)",
                                                       {study->id(), first, second});
        QCOMPARE(numbers.size(), 6);
        QSet<QString> distinct;
        for (const QVariantList &row : numbers)
            distinct.insert(row.value(0).toString());
        QCOMPARE(distinct.size(), 6);
        for (int id : {first, second}) {
            StudyEntity copy;
            // The row id is all that is set: these studies are removed without being loaded first.
            copy.setId(id);
            QVERIFY(copy.remove());
        }
        QVERIFY(study->remove());
    }

    // Document numbers taken for a long way above the folder's (documents made right after them,
    // earlier copies): the import finds the first free ones without reading every number in the
    // archive for each document. Timed against one such read of this archive.
    void importPastTakenDocumentNumbers()
    {
        constexpr qint64 kFirst = 300000000000000LL;
        // The folder's documents take the numbers ending in 000 to 039, and the 2000 taken ones
        // end in 0040 to 2039. The first free number is therefore kFirst + 2040. The far block of
        // 100000 makes reading the whole table costly without changing that answer.
        constexpr int kDocuments = 40, kTaken = 2000, kFar = 100000;
        auto number = [](qint64 n) { return QStringLiteral("D%1").arg(n); };
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        // A second study holds the occupied numbers, so that they are not exported with the first
        // one.
        QScopedPointer<StudyEntity> crowd(rows.makeStudy());
        // The 38 additional documents are saved in one transaction, so that preparing them does
        // not need a commit for each.
        QVERIFY(storage::transaction());
        for (int i = study->documentList().size(); i < kDocuments; ++i) {
            auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
            doc->addFile(study->fileList().first());
            study->addDocument(doc);
            QVERIFY(doc->save());
        }
        QVERIFY(storage::commit());
        const QList<StudyDocument *> docs = study->documentList();
        QCOMPARE(docs.size(), kDocuments);
        for (int i = 0; i < kDocuments; ++i) {
            // Both the object and its row get the number: the export writes the object's, and the
            // search for free numbers looks at the rows.
            docs[i]->setIdLmv(number(kFirst + i));
            QVERIFY(FakeArchive::exec("UPDATE documents SET id_lmv = ? WHERE id = ?", {docs[i]->idLmv(), docs[i]->id()}));
        }
        const QString folder = out.filePath("taken_numbers");
        QVERIFY(exportTo(study.data(), folder));
        // Taken right above the folder's numbers, and a large archive's worth further up.
        for (const auto &range : {std::make_pair(kFirst + kDocuments, kFirst + kDocuments + kTaken - 1),
                                  std::make_pair(kFirst + 1000000000LL, kFirst + 1000000000LL + kFar - 1)})
            QVERIFY(FakeArchive::addNumberedDocuments(crowd->id(), rows.creator, range.first, range.second));

        QVector<double> reads;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            // This call is the measure for the time limit, and its result is checked as well: past
            // the 40 numbers of the folder and the 2000 taken ones comes kFirst + 2040.
            QCOMPARE(LMVModel::getAvailableID("documents", number(kFirst)), number(kFirst + kDocuments + kTaken));
            reads << timer.nsecsElapsed() / 1e6;
        }
        // After sorting, the middle one of the three times is used, so a single slow or unusually
        // quick read does not set the limit.
        std::sort(reads.begin(), reads.end());
        QElapsedTimer timer;
        timer.start();
        const int id = importFrom(folder, false);
        const double importMs = timer.nsecsElapsed() / 1e6;
        QVERIFY(id > 0);

        QStringList numbers, expected;
        for (const QVariantList &row : FakeArchive::rows("SELECT id_lmv FROM documents WHERE study_id = ? ORDER BY id_lmv", {id}))
            numbers << row.value(0).toString();
        // The imported documents continue from the first free number without gaps: the endings
        // 2040 to 2079 in the order of the query.
        for (int i = 0; i < kDocuments; ++i)
            expected << number(kFirst + kDocuments + kTaken + i);
        QCOMPARE(numbers, expected);
        // One read of every number per document would be 40 of them.
        QVERIFY2(importMs < 5 * reads.at(1), qPrintable(QStringLiteral("import %1 ms, one read of all numbers %2 ms")
                                                           .arg(importMs).arg(reads.at(1))));

        StudyEntity copy;
        copy.setId(id);
        QVERIFY(copy.remove());
        // The numbered rows are deleted with one statement before their study is removed, so that
        // the removal does not have to deal with 102000 documents.
        QVERIFY(FakeArchive::exec("DELETE FROM documents WHERE study_id = ?", {crowd->id()}));
        QVERIFY(crowd->remove());
        QVERIFY(study->remove());
    }

    // A patient ID that names another person in the archive: the study joins the archived patient
    // (matching is by ID) and the import says so.
    void patientMismatchIsReported()
    {
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath("otherperson");
        QVERIFY(exportTo(study.data(), folder));
        // The folder's patient record: same ID, another name and birth date.
        Patient other;
        // The patient's ID is the one field that agrees with the archive. It decides the match, so
        // the other name and birth date cannot lead to a new patient.
        other.setIdLmv(study->patient()->idLmv());
        other.set_first_name("Bruno");
        other.set_last_name("Bianchi");
        other.set_birthdate(QDate(1981, 2, 3));
        StudyEntity header;
        header.allocate();
        QFile file(QDir(folder).filePath("study"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        storage::prepareStream(in);
        unsigned int magic = 0, version = 0;
        // The two reads serve to move past the study and the patient, so that what is left in the
        // file begins with the creator's record. The file is put together again from the study,
        // the other patient and that remainder.
        QVERIFY(LMVModel::importObject(in, &header, magic, version));
        QVERIFY(LMVModel::importObject(in, header.patient(), magic, version));
        const QByteArray rest = file.readAll();
        file.close();
        QVERIFY(writeFile(QDir(folder).filePath("study"), record(&header) + record(&other) + rest));

        const int id = importFrom(folder, false);
        QVERIFY(id > 0);
        // The study belongs to the archived patient's row despite the other name in the folder.
        QCOMPARE(FakeArchive::value("SELECT patient_id FROM studies WHERE id = ?", {id}).toInt(), rows.patient);
        const QString notice = module.importNotice();
        QVERIFY2(notice.contains("Anna") && notice.contains("Rossi") && notice.contains("Bruno Bianchi")
                     && notice.contains("1981-02-03"),
                 qPrintable(notice));
        // The same person again: nothing to say.
        QVERIFY(exportTo(study.data(), folder));
        const int again = importFrom(folder, false);
        QVERIFY(again > 0);
        // The notice belongs to the latest import: the one left by the first must be gone after an
        // import whose patient agrees.
        QCOMPARE(module.importNotice(), QString());
        for (int imported : {id, again}) {
            StudyEntity copy;
            copy.setId(imported);
            QVERIFY(copy.remove());
        }
        QVERIFY(study->remove());
    }

    // Before an import replaces the archived study, it tells what the archived study holds that the
    // folder does not: documents added since the export, and documents changed since. Asking
    // changes nothing.
    void importLossesOfAFolder_data()
    {
        QTest::addColumn<QString>("archiveSince"); // what happened in the archive since the export
        QTest::addColumn<QStringList>("losses");   // reason per lost document, by label
        // The first column is searched for the words "imported", "added" and "changed", so one row
        // can combine several events. "removed" is compared as a whole and stands alone.
        QTest::newRow("nothing since") << "" << QStringList();
        QTest::newRow("a document added") << "added" << QStringList{"doc2 missing"};
        QTest::newRow("a document changed") << "changed" << QStringList{"doc0 changed"};
        QTest::newRow("fewer and older") << "added, changed" << QStringList{"doc0 changed", "doc2 missing"};
        QTest::newRow("no archived copy") << "removed" << QStringList();
        // The folder imported over the study, a document added to it, the folder again.
        QTest::newRow("imported, then a document added") << "imported, added" << QStringList{"doc2 missing"};
    }
    void importLossesOfAFolder()
    {
        QFETCH(QString, archiveSince);
        QFETCH(QStringList, losses);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const QString folder = out.filePath(QStringLiteral("losses/%1").arg(QTest::currentDataTag()));
        QVERIFY(exportTo(study.data(), folder));
        // The losses name documents by number, but numbers differ from run to run. The labels
        // translate them back into the fixed names of the data rows.
        QHash<QString, QString> labels; // document number -> label
        for (StudyDocument *d : study->documentList())
            labels.insert(d->idLmv(), static_cast<FakeDocument *>(d)->label());
        if (archiveSince.contains("imported")) {
            const int id = importFrom(folder, true);
            QVERIFY(id > 0);
            // The import has replaced the archived study, so the old object describes rows that
            // are gone. The test goes on with the study that took its place.
            study.reset(new StudyEntity);
            QVERIFY(study->loadWithFactory(&module, id));
            QCOMPARE(study->documentList().size(), 2);
        }
        if (archiveSince.contains("added")) {
            auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
            doc->setLabel("doc2");
            doc->addFile(study->fileList().first());
            study->addDocument(doc);
            QVERIFY(doc->save());
            labels.insert(doc->idLmv(), "doc2");
        }
        if (archiveSince.contains("changed")) {
            // The expected list names "doc0", so the changed document has to be that one. The
            // check fails at once if the order of the documents is different.
            StudyDocument *doc = study->documentList().first();
            QCOMPARE(static_cast<FakeDocument *>(doc)->label(), QString("doc0"));
            // A minute ahead of the clock, so the document counts as later than the export even if
            // both happen within the same moment.
            QVERIFY(FakeArchive::exec("UPDATE documents SET modification_date = ? WHERE id = ?",
                                      {QDateTime::currentDateTimeUtc().addSecs(60), doc->id()}));
        }
        if (archiveSince == "removed")
            QVERIFY(study->remove());
        const int studies = count("studies"), documents = count("documents"), files = count("files");

        QStringList found;
        for (const QVariant &entry : module.importLosses(QUrl::fromLocalFile(folder))) {
            const QVariantMap loss = entry.toMap();
            QCOMPARE(loss.value("type").toString(), QString("Fake document"));
            QVERIFY(loss.value("modified").toDateTime().isValid());
            // A number that belongs to no known document becomes "?", which matches none of the
            // expected entries.
            found << labels.value(loss.value("document").toString(), "?") + " " + loss.value("reason").toString();
        }
        // Sorted because the order of the losses is not part of what is checked. The expected
        // lists are written in sorted order.
        found.sort();
        QCOMPARE(found, losses);
        // Asking must not store, remove or copy anything, so the counts taken just before the
        // question have to be the same afterwards.
        QCOMPARE(count("studies"), studies);
        QCOMPARE(count("documents"), documents);
        QCOMPARE(count("files"), files);
        if (archiveSince != "removed")
            QVERIFY(study->remove());
    }

    // Each document keeps the operator who made it through an export and an import into the same
    // archive. In another archive the folder's row ids name whoever has those rows there: the
    // documents take the study's creator, never an operator the folder does not hold.
    void documentCreatorsTravel_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("byAdministrator"); // the study made by the archive's first operator
        // The same folder imported once more beside the first import (which gave the study a
        // new row id when it replaced the archived one).
        QTest::addColumn<bool>("again");
        QTest::newRow("same archive, overwrite") << false << true << false << false;
        QTest::newRow("same archive, beside") << false << false << false << false;
        QTest::newRow("fresh archive, overwrite") << true << true << false << false;
        QTest::newRow("fresh archive, beside") << true << false << false << false;
        QTest::newRow("same archive, beside, study by the administrator") << false << false << true << false;
        QTest::newRow("fresh archive, beside, study by the administrator") << true << false << true << false;
        QTest::newRow("same archive, overwrite, then beside again") << false << true << false << true;
        QTest::newRow("fresh archive, overwrite, then beside again") << true << true << false << true;
        QTest::newRow("same archive, beside, then beside again") << false << false << false << true;
    }
    void documentCreatorsTravel()
    {
        QFETCH(bool, fresh);
        QFETCH(bool, overwrite);
        QFETCH(bool, byAdministrator);
        QFETCH(bool, again);
        QScopedPointer<StudyEntity> study(makeStudyWithMedia());
        const int studyCreator = byAdministrator ? 1 : rows.creator;
        if (byAdministrator) {
            // The fixture relies on row 1 being the administrator. If another operator had that
            // id, the rows named after the administrator would test something else.
            QCOMPARE(FakeArchive::rows("SELECT id_lmv, first_name, last_name FROM operators WHERE id = 1").value(0),
                     (QVariantList{"X1234", "Admin", "Admin"}));
            QVERIFY(FakeArchive::exec("UPDATE studies SET creator_id = 1 WHERE id = ?", {study->id()}));
            QVERIFY(FakeArchive::exec("UPDATE documents SET creator_id = 1 WHERE study_id = ?", {study->id()}));
            const int id = study->id();
            // The creator was changed in the rows behind the object's back, so the study is loaded
            // again before it is exported.
            study.reset(new StudyEntity);
            QVERIFY(study->loadWithFactory(&module, id));
            QCOMPARE(study->creator_id(), 1);
        }
        // The user names end in the study's row id, which keeps them different between data rows
        // that run in the same archive.
        const int second = FakeArchive::addOperator(QStringLiteral("ann%1").arg(study->id()), "Ann", "Lee");
        const int third = FakeArchive::addOperator(QStringLiteral("bob%1").arg(study->id()), "Bob", "Kay");
        QVERIFY(second > 0 && third > 0);
        QList<StudyDocument *> docs = study->documentList();
        QCOMPARE(docs.size(), 2);
        auto *doc = new FakeDocument(nullptr, -1, -1, studyCreator);
        doc->setLabel("doc2");
        doc->addFile(study->fileList().first());
        study->addDocument(doc);
        QVERIFY(doc->save());
        // Three documents now have three creators: the study's own, the second and the third
        // operator. The changes are made in the rows, and the loop below loads them into the
        // objects.
        QVERIFY(FakeArchive::exec("UPDATE documents SET creator_id = ? WHERE id = ?", {second, docs[1]->id()}));
        QVERIFY(FakeArchive::exec("UPDATE documents SET creator_id = ? WHERE id = ?", {third, doc->id()}));
        QMap<QString, int> creators; // by label
        for (StudyDocument *d : study->documentList()) {
            QVERIFY(d->load(-1));
            creators.insert(static_cast<FakeDocument *>(d)->label(), d->creator_id());
        }
        // If two of the creators were the same, a document given the wrong one could go unnoticed,
        // so the three have to be distinct before the export.
        QCOMPARE(QSet<int>(creators.begin(), creators.end()), (QSet<int>{studyCreator, second, third}));
        // The "again" rows share a folder name with the rows they extend. An export found there is
        // replaced.
        const QString folder = out.filePath(QStringLiteral("creators_%1_%2_%3").arg(fresh).arg(overwrite).arg(byAdministrator));
        QVERIFY(exportTo(study.data(), folder));

        if (fresh) {
            // Another archive, where the folder's row ids belong to other people.
            study.reset();
            // The archive is closed before its files are deleted. The "-wal" and "-shm" files
            // belong to the SQLite database and go with it, because they could otherwise be taken
            // as part of the new one.
            delete archive;
            archive = nullptr;
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(storage::databasePath() + QLatin1String(suffix));
            QVERIFY(QDir(storage::storageDir().absolutePath()).removeRecursively());
            archive = new FakeArchive;
            QVERIFY(archive->ok());
            // Operators are added until the ids of the folder's second and third operator exist
            // here too, held by "Someone Else". An import that took the folder's ids as they are
            // would find a valid but wrong person instead of failing.
            while (FakeArchive::value("SELECT MAX(id) FROM operators").toInt() < third)
                QVERIFY(FakeArchive::addOperator(QStringLiteral("other%1").arg(FakeArchive::value("SELECT MAX(id) FROM operators").toInt()),
                                                 "Someone", "Else") > 0);
            // The fixture rows are made anew, so rows.creator and the other ids now refer to the
            // new archive.
            rows.make();
            QVERIFY(FakeArchive::registerPlugin("{00000000-0000-0000-0000-000000000001}", "Other"));
        }
        const int id = importFrom(folder, overwrite);
        QVERIFY2(id > 0, qPrintable(QString::number(id)));
        QList<int> importedIds{id};
        if (again) {
            // By now the archived study may have another row id than the one in the folder, yet
            // the documents' creators must still be recognised.
            const int second = importFrom(folder, false);
            QVERIFY2(second > 0 && second != id, qPrintable(QString::number(second)));
            importedIds << second;
        }
        for (int importedId : importedIds) {
            StudyEntity imported;
            QVERIFY(imported.loadWithFactory(&module, importedId));
            QCOMPARE(imported.documentList().size(), 3);
            for (StudyDocument *d : imported.documentList()) {
                if (fresh) {
                    // In the other archive the three documents share one creator, the study's. The
                    // name is looked up as well, because an id alone does not show whose row it
                    // is.
                    QCOMPARE(d->creator_id(), imported.creator_id());
                    const QList<QVariantList> who = FakeArchive::rows("SELECT first_name, last_name FROM operators WHERE id = ?",
                                                                      {d->creator_id()});
                    QCOMPARE(who.size(), 1);
                    QCOMPARE(who.first(), byAdministrator ? (QVariantList{"Admin", "Admin"}) : (QVariantList{"John", "Doe"}));
                } else {
                    QVERIFY(d->load(-1));
                    // In the same archive the creator is found by the document's label, since row
                    // ids and numbers may have changed with the import. A label that is not known
                    // gives -1 and fails.
                    QCOMPARE(d->creator_id(), creators.value(static_cast<FakeDocument *>(d)->label(), -1));
                }
            }
            QVERIFY(imported.remove());
        }
        // The original is left in the archive only after an import beside it. With a fresh archive
        // the pointer was reset and its rows went with the old database.
        if (!overwrite && study)
            QVERIFY(study->remove());
    }

    void unreadableFolder()
    {
        QCOMPARE(importFrom(out.filePath("missing"), false), -1);
        // An unreadable folder is reported as not unique, the same answer as for a study that is
        // already archived. False therefore does not prove that an archived copy exists.
        QVERIFY(!module.checkImportStudyUnique(QUrl::fromLocalFile(out.filePath("missing"))));
        QTest::ignoreMessage(QtWarningMsg, "fail1");
        // The two modes differ as in incompleteFolderKeepsArchivedStudy(): a replacing import
        // needs the header first and refuses to start.
        QCOMPARE(importFrom(out.filePath("missing"), true), -2);
        const QString folder = out.filePath("garbage");
        // The seven bytes are fewer than the eight that magic and version take up, so not even the
        // start of a record can be read.
        QVERIFY(writeFile(QDir(folder).filePath("study"), "garbage"));
        QCOMPARE(importFrom(folder, false), -1);
    }
};

QTEST_MAIN(TestStudyExchange)
#include "tst_studyexchange.moc"
