#include "StudyFixture.h"

#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVStream.h"
#include "ProtocolsQueryFilter.h"
#include "TagsQueryFilter.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {
// A module that makes no document at all (a study of another module's documents, seen by it).
class NoDocumentsModule : public FakeModule
{
public:
    StudyDocument *createPluginStudyDocument(const QString &) const override { return nullptr; }
};

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

// The sync of a document's data file (<storage>/<study>/<document>) fails; markers and folders sync.
int failDataFileSync(const QString &path)
{
    const QFileInfo info(path);
    return isNumber(info.fileName()) && isNumber(info.dir().dirName()) ? EIO : 0;
}

// Another program starts reading the archive just before a copy's rows are committed: the commit
// cannot take the archive and fails.
void readerAtDuplicateCommit(const char *step)
{
    if (qstrcmp(step, "duplicate: commit rows") != 0)
        return;
    QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    reader.setDatabaseName(storage::databasePath());
    if (!reader.open())
        return;
    QSqlQuery query(reader);
    query.exec(QStringLiteral("BEGIN"));
    query.exec(QStringLiteral("SELECT COUNT(*) FROM documents"));
    query.next();
}

void endReader()
{
    if (QSqlDatabase::contains(QStringLiteral("reader"))) {
        {
            QSqlDatabase reader = QSqlDatabase::database(QStringLiteral("reader"));
            QSqlQuery(reader).exec(QStringLiteral("ROLLBACK"));
            reader.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }
}

const char *kStudyTables[][2] = {
    {"documents", "study_id = ?"},
    {"files", "study_id = ?"},
    {"studies_protocols", "study_id = ?"},
    {"studies", "id = ?"},
};
} // namespace

class TestStudyEntity : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    FakeModule module;

    QList<int> documentIds(int studyId)
    {
        QList<int> ids;
        for (const QVariantList &row : FakeArchive::rows("SELECT id FROM documents WHERE study_id = ? ORDER BY id", {studyId}))
            ids << row.first().toInt();
        return ids;
    }

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        rows.make();
    }
    void cleanupTestCase() { delete archive; }
    void init() { archive->writeArchives = true; archive->readArchives = true; }

    // --- media files ---------------------------------------------------------------------------

    void fileNameParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("ext");
        QTest::newRow("plain") << "clip.avi" << "clip" << "avi";
        QTest::newRow("two dots") << "archive.tar.gz" << "archive.tar" << "gz";
        QTest::newRow("no dot") << "noext" << "noext" << "noext";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("url") << "file:///home/u/videos/clip.avi" << "clip" << "avi";
        QTest::newRow("climbing path") << "../../etc/passwd.avi" << "passwd" << "avi";
        QTest::newRow("windows path") << "C:\\data\\scan.dcm" << "scan" << "dcm";
    }
    void fileNameParts()
    {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        QFETCH(QString, ext);
        StudyFile file(nullptr, name);
        QCOMPARE(file.namePrefix(), prefix);
        QCOMPARE(file.ext(), ext);
    }

    void fileNamePartsStayInFolder()
    {
        StudyFile file(nullptr, "a.avi");
        file.setNamePrefix("../../x");
        file.setExt("y/z");
        const QString path = file.computePath();
        QVERIFY(!path.contains('/'));
        QVERIFY(!path.contains('\\'));
        StudyEntity study;
        QVERIFY(study.filePath("../escape").isEmpty());
        QVERIFY(study.filePath("a/b").isEmpty());
        QVERIFY(study.filePath("..").isEmpty());
        QVERIFY(study.fileUrl("../escape").isEmpty());
    }

    // Stored names must fit 255 bytes: the prefix gives way, identifier and extension stay.
    void longNamesAreShortened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("laterExt");
        QTest::newRow("245 ASCII") << QString(245, QLatin1Char('a')) + ".avi" << QString();
        QTest::newRow("80 CJK") << QString(80, QChar(0x75C5)) + ".png" << QString();
        QTest::newRow("CJK, extension changed later") << QString(80, QChar(0x75C5)) + ".avi" << "mp4";
        QTest::newRow("surrogate pairs") << QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(70)) + ".dcm" << "mp4";
    }
    void longNamesAreShortened()
    {
        QFETCH(QString, name);
        QFETCH(QString, laterExt);
        StudyFile file(nullptr, name);
        if (!laterExt.isEmpty()) {
            file.setNamePrefix(name.section('.', 0, 0));
            file.setExt(laterExt);
        }
        const QString ext = laterExt.isEmpty() ? name.section('.', -1) : laterExt;
        const QString path = file.computePath();
        QVERIFY2(path.toUtf8().size() <= 255, qPrintable(QString::number(path.toUtf8().size())));
        QVERIFY(path.toUtf8().size() > 240);
        QVERIFY(path.endsWith(file.idLmv() + "." + ext));
        QCOMPARE(file.namePrefix() + file.idLmv() + "." + ext, path);
        QVERIFY(name.startsWith(file.namePrefix()));
        // Written and read back on this file system.
        QTemporaryDir dir;
        QFile stored(dir.filePath(path));
        QVERIFY2(stored.open(QIODevice::WriteOnly), qPrintable(stored.errorString()));
    }

    void computePathStampsOnce()
    {
        StudyFile file(nullptr, "clip.avi");
        QSignalSpy created(&file, &LMVModel::creationDateChanged);
        const QString first = file.computePath();
        QCOMPARE(created.count(), 1);
        QVERIFY(file.creation_date().isValid());
        QCOMPARE(file.idLmv().size(), 15);
        QCOMPARE(first, "clip" + file.idLmv() + ".avi");
        QCOMPARE(file.computePath(), first);
        QCOMPARE(created.count(), 1);
    }

    void fileWithoutStudy()
    {
        StudyFile file(nullptr, "clip.avi");
        file.setStudyId(12345);
        QVERIFY(file.fileUrl().isEmpty());
        StudyFile orphan(nullptr, "clip.avi");
        QVERIFY(!orphan.study());
    }

    void fileCountsDocumentsAndCopies()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        StudyFile *file = study->fileList().first();
        QCOMPARE(file->countDocuments(), 2);
        archive->loggedIn = false;
        QCOMPARE(file->countDocuments(), -1);
        archive->loggedIn = true;

        const QString src = study->filePath("source.bin");
        const QString dst = study->filePath("target.bin");
        QFile s(src);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("new");
        s.close();
        QFile d(dst);
        QVERIFY(d.open(QIODevice::WriteOnly));
        d.write("old");
        d.close();
        QVERIFY(!file->exportTo(QUrl::fromLocalFile(src), QUrl::fromLocalFile(dst)));
        QCOMPARE(readAll(dst), QByteArray("old"));
        QVERIFY(study->remove());
    }

    // --- study with documents and files --------------------------------------------------------

    void roundTripAndRemove()
    {
        QScopedPointer<StudyEntity> made(rows.makeStudy());
        const int id = made->id();
        QVERIFY(id > 0);
        const QList<int> docs = documentIds(id);
        QCOMPARE(docs.size(), 2);
        for (int doc : docs)
            QVERIFY(QFile::exists(StudyEntity::documentDataFilePath(id, doc)));

        StudyEntity loaded;
        QVERIFY(loaded.loadWithFactory(&module, id));
        QCOMPARE(loaded.plugin_uuid(), FakeModule::Uuid.toString());
        QCOMPARE(loaded.notes(), QString("notes"));
        QCOMPARE(loaded.documentList().size(), 2);
        QCOMPARE(loaded.fileList().size(), 2);
        QCOMPARE(loaded.fileList().at(0)->namePrefix(), QString("clip"));
        QCOMPARE(loaded.fileList().at(1)->ext(), QString("png"));
        for (int i = 0; i < 2; ++i) {
            auto *doc = qobject_cast<FakeDocument *>(loaded.documentList().at(i));
            QVERIFY(doc);
            QCOMPARE(doc->id(), docs.at(i));
            QCOMPARE(doc->study_id(), id);
            QCOMPARE(doc->fileList().size(), 2);
            QCOMPARE(doc->label(), QString()); // data not read yet
            QVERIFY(doc->load(-1));
            QCOMPARE(doc->label(), QStringLiteral("doc%1").arg(i));
            QCOMPARE(doc->samples(), (QVariantList{1, 2.5, "x"}));
        }

        ProtocolsQueryFilter protocols;
        const int protocol = FakeArchive::addProtocol("roundtrip");
        QVERIFY(protocols.associateProtocolToStudy(QString::number(protocol), QString::number(id)));
        TagsQueryFilter tags;
        QVERIFY(tags.associateTagToDocument("-1", QString::number(docs.first())));

        QVERIFY(loaded.remove());
        QCOMPARE(loaded.id(), -1);
        QVERIFY(loaded.documentList().isEmpty());
        for (const auto &t : kStudyTables)
            QCOMPARE(countRows(t[0], t[1], {id}), 0);
        for (int doc : docs) {
            QCOMPARE(countRows("documents_tags", "document_id = ?", {doc}), 0);
            QCOMPARE(countRows("documents_files", "document_id = ?", {doc}), 0);
            QCOMPARE(countRows("documents_previews", "document_id = ?", {doc}), 0);
        }
        QVERIFY(!QDir(storage::storageDir().absoluteFilePath(QString::number(id))).exists());
    }

    void failedRemoveKeepsEverything()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const int id = study->id();
        QVERIFY(FakeArchive::exec("CREATE TRIGGER keep_studies BEFORE DELETE ON studies BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        QVERIFY(!study->remove());
        QVERIFY(FakeArchive::exec("DROP TRIGGER keep_studies"));
        QVERIFY2(study->lastError().contains("kept"), qPrintable(study->lastError()));
        QCOMPARE(study->id(), id);
        QCOMPARE(countRows("studies", "id = ?", {id}), 1);
        QCOMPARE(countRows("documents", "study_id = ?", {id}), 2);
        QCOMPARE(countRows("files", "study_id = ?", {id}), 2);
        QCOMPARE(study->documentList().size(), 2);
        QVERIFY(QDir(storage::storageDir().absoluteFilePath(QString::number(id))).exists());

        // A reader's deletion says why.
        archive->writeArchives = false;
        QVERIFY(!study->remove());
        archive->writeArchives = true;
        QCOMPARE(study->lastError(), QString("You are not allowed to perform this operation!"));
        QCOMPARE(countRows("studies", "id = ?", {id}), 1);
        QVERIFY(study->remove());
    }

    // A link planted as the study's folder: removing the study removes the link, never what it
    // points to.
    void removalDoesNotFollowAFolderLink()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const QString folder = storage::storageDir().absoluteFilePath(QString::number(study->id()));
        QVERIFY(QDir(folder).removeRecursively());
        QTemporaryDir outside;
        QFile precious(outside.filePath("precious.txt"));
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep me");
        precious.close();
        QVERIFY(QDir(outside.path()).mkdir("sub"));
        QVERIFY(QFile::link(outside.path(), folder));

        QVERIFY(study->remove());
        QVERIFY(!QFileInfo(folder).exists());
        QVERIFY(!QFileInfo(folder).isSymLink());
        QVERIFY(QFile::exists(outside.filePath("precious.txt")));
        QVERIFY(QDir(outside.filePath("sub")).exists());
    }

    void savingWithoutDocumentsKeepsThem()
    {
        QScopedPointer<StudyEntity> made(rows.makeStudy());
        const int id = made->id();
        const QList<int> docs = documentIds(id);

        StudyEntity plain;
        QVERIFY(plain.load(id));
        QVERIFY(plain.save());
        QCOMPARE(documentIds(id), docs);

        NoDocumentsModule other;
        StudyEntity foreign;
        QVERIFY(foreign.loadWithFactory(&other, id));
        QVERIFY(foreign.documentList().isEmpty());
        QVERIFY(foreign.save());
        QCOMPARE(documentIds(id), docs);
        for (int doc : docs)
            QVERIFY(QFile::exists(StudyEntity::documentDataFilePath(id, doc)));
        QVERIFY(made->remove());
    }

    void removedDocumentGoesWithTheSave()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const int id = study->id();
        StudyDocument *gone = study->documentList().at(0);
        StudyDocument *kept = study->documentList().at(1);
        const int goneId = gone->id();
        TagsQueryFilter tags;
        QVERIFY(tags.associateTagToDocument("-2", QString::number(goneId)));
        QVERIFY(tags.associateTagToDocument("-2", QString::number(kept->id())));

        QVERIFY(study->removeDocument(gone));
        QVERIFY(!study->removeDocument(gone));
        QCOMPARE(countRows("documents", "id = ?", {goneId}), 1);
        QCOMPARE(countRows("documents_tags", "document_id = ?", {goneId}), 1);

        archive->writeArchives = false; // a refused save loses nothing
        QVERIFY(!study->save());
        archive->writeArchives = true;
        QCOMPARE(countRows("documents_tags", "document_id = ?", {goneId}), 1);

        QVERIFY(study->save());
        QCOMPARE(countRows("documents", "id = ?", {goneId}), 0);
        QCOMPARE(countRows("documents_tags", "document_id = ?", {goneId}), 0);
        QCOMPARE(countRows("documents_files", "document_id = ?", {goneId}), 0);
        QCOMPARE(countRows("documents_previews", "document_id = ?", {goneId}), 0);
        QVERIFY(!QFile::exists(StudyEntity::documentDataFilePath(id, goneId)));
        QCOMPARE(countRows("documents", "id = ?", {kept->id()}), 1);
        QCOMPARE(countRows("documents_tags", "document_id = ?", {kept->id()}), 1);
        QVERIFY(QFile::exists(StudyEntity::documentDataFilePath(id, kept->id())));

        // Taken out and put back before the save: stays.
        QVERIFY(study->removeDocument(kept));
        study->addDocument(kept);
        QVERIFY(study->save());
        QCOMPARE(countRows("documents", "id = ?", {kept->id()}), 1);
        QVERIFY(study->remove());
    }

    void nullIdsRoundTrip()
    {
        StudyEntity study;
        study.setPluginUUID(FakeModule::Uuid.toString());
        study.setStudyType(FakeModule::PluginType);
        QVERIFY(study.save());
        const QString nulls = "SELECT patient_id IS NULL, institute_id IS NULL, creator_id IS NULL FROM studies WHERE id = ?";
        QCOMPARE(FakeArchive::rows(nulls, {study.id()}).first(), (QVariantList{1, 1, 1}));
        StudyEntity loaded;
        QVERIFY(loaded.load(study.id()));
        QCOMPARE(loaded.patient_id(), -1);
        QCOMPARE(loaded.institute_id(), -1);
        QCOMPARE(loaded.creator_id(), -1);
        QCOMPARE(loaded.last_modifier_id(), archive->userId);
        QVERIFY(!loaded.patient());
        QVERIFY(loaded.save());
        QCOMPARE(FakeArchive::rows(nulls, {study.id()}).first(), (QVariantList{1, 1, 1}));
        QVERIFY(study.remove());
    }

    void valueCopyLeavesTheOriginalWhole()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        QPointer<StudyDocument> doc = study->documentList().first();
        QPointer<StudyFile> file = study->fileList().first();
        {
            QVariant copy = QVariant::fromValue(*study);
            StudyEntity inner = copy.value<StudyEntity>();
            QCOMPARE(inner.documentList().size(), 2);
            QCOMPARE(inner.plugin_uuid(), study->plugin_uuid());
        }
        QVERIFY(doc);
        QVERIFY(file);
        QVERIFY(study->remove());
    }

    void loadWithFactoryRefusesAndSkips()
    {
        QScopedPointer<StudyEntity> made(rows.makeStudy());
        const int id = made->id();
        QObject notAModule;
        StudyEntity study;
        QVERIFY(!study.loadWithFactory(&notAModule, id));
        QVERIFY(!study.loadWithFactory(nullptr, id));

        QVERIFY(FakeArchive::exec("INSERT INTO documents (id_lmv, study_id, document_type, creation_date, modification_date) "
                                  "VALUES ('D1', ?, 'OtherType', '2021-01-01', '2021-01-01')", {id}));
        QVERIFY(study.loadWithFactory(&module, id));
        QCOMPARE(study.documentList().size(), 2);
        QVERIFY(study.save());
        QCOMPARE(countRows("documents", "study_id = ? AND document_type = 'OtherType'", {id}), 1);
        QVERIFY(study.remove());
        QCOMPARE(countRows("documents", "study_id = ?", {id}), 0);
    }

    void duplicateDocCopiesEverything()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *source = study->documentList().first();
        const int custom = FakeArchive::addTag("dup-a");
        TagsQueryFilter tags;
        for (const QString &tag : {QString("-1"), QString("-3"), QString::number(custom)})
            QVERIFY(tags.associateTagToDocument(tag, QString::number(source->id())));
        const QString expectedId = LMVModel::getAvailableID("documents", source->idLmv());
        QVERIFY(expectedId != source->idLmv());

        QVERIFY(study->duplicateDoc(&module, source->id()));
        QCOMPARE(study->documentList().size(), 3);
        auto *copy = qobject_cast<FakeDocument *>(study->documentList().last());
        QVERIFY(copy && copy->id() > 0 && copy->id() != source->id());
        QCOMPARE(copy->idLmv(), expectedId);
        QCOMPARE(copy->label(), QString("doc0"));
        QCOMPARE(FakeArchive::value("SELECT id_lmv FROM documents WHERE id = ?", {copy->id()}).toString(), expectedId);
        QCOMPARE(readAll(copy->dataFilePath()), readAll(source->dataFilePath()));
        QCOMPARE(countRows("documents_files", "document_id = ?", {copy->id()}), 2);
        QCOMPARE(tags.countTagsForDocument(QString::number(copy->id())), 3);
        QVERIFY(study->remove());
    }

    // Document numbers taken for a long way above the copied document's (documents made right
    // after it, earlier copies) in a large archive: each copy gets the first free number above,
    // found without reading every number in the archive per copy. Timed against one such read.
    void duplicatePastTakenDocumentNumbers()
    {
        constexpr qint64 kFirst = 310000000000000LL;
        constexpr int kCopies = 20, kTaken = 2000, kFar = 100000;
        auto number = [](qint64 n) { return QStringLiteral("D%1").arg(n); };
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        QScopedPointer<StudyEntity> crowd(rows.makeStudy());
        StudyDocument *source = study->documentList().first();
        StudyDocument *lone = study->documentList().last();
        // The second document's number has a free one right above it.
        const std::pair<StudyDocument *, qint64> numbered[] = {{source, kFirst}, {lone, kFirst + 500000000LL}};
        for (const auto &item : numbered) {
            item.first->setIdLmv(number(item.second));
            QVERIFY(FakeArchive::exec("UPDATE documents SET id_lmv = ? WHERE id = ?", {item.first->idLmv(), item.first->id()}));
        }
        for (const auto &range : {std::make_pair(kFirst + 1, kFirst + kTaken),
                                  std::make_pair(kFirst + 1000000000LL, kFirst + 1000000000LL + kFar - 1)})
            QVERIFY(FakeArchive::addNumberedDocuments(crowd->id(), rows.creator, range.first, range.second));

        QVector<double> reads;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            QCOMPARE(LMVModel::getAvailableID("documents", number(kFirst)), number(kFirst + kTaken + 1));
            reads << timer.nsecsElapsed() / 1e6;
        }
        std::sort(reads.begin(), reads.end());
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCopies; ++i)
            QVERIFY(study->duplicateDoc(&module, source->id()));
        const double duplicateMs = timer.nsecsElapsed() / 1e6;
        QVERIFY(study->duplicateDoc(&module, lone->id()));

        QStringList numbers, expected;
        for (int i = 2; i < study->documentList().size(); ++i)
            numbers << study->documentList().at(i)->idLmv();
        for (int i = 0; i < kCopies; ++i)
            expected << number(kFirst + kTaken + 1 + i);
        expected << number(kFirst + 500000001LL);
        QCOMPARE(numbers, expected);
        QStringList stored;
        for (const QVariantList &row : FakeArchive::rows("SELECT id_lmv FROM documents WHERE study_id = ? AND id NOT IN (?, ?) "
                                                         "ORDER BY id_lmv",
                                                         {study->id(), source->id(), lone->id()}))
            stored << row.value(0).toString();
        QCOMPARE(stored, expected);
        // One read of every number per copy would be 20 of them; the copies' own writes and syncs,
        // which a busy disk stretches (20 copies took 5.7 reads beside the other tests), stay below 10.
        QVERIFY2(duplicateMs < 10 * reads.at(1), qPrintable(QStringLiteral("%1 copies %2 ms, one read of all numbers %3 ms")
                                                               .arg(kCopies).arg(duplicateMs).arg(reads.at(1))));

        QVERIFY(crowd->remove());
        QVERIFY(study->remove());
    }

    void duplicateDocFailsCleanly()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *source = study->documentList().first();
        const int before = countRows("documents", "1", {});
        QObject notAModule;
        QVERIFY(!study->duplicateDoc(&notAModule, source->id()));
        QVERIFY(!study->duplicateDoc(&module, 999999));
        // The copy's data file cannot be written (a folder holds its name): nothing of the copy
        // is stored, neither its row nor its tags, and the reason is kept.
        TagsQueryFilter tags;
        QVERIFY(tags.associateTagToDocument(QStringLiteral("-1"), QString::number(source->id())));
        const int nextId = FakeArchive::value("SELECT max(id) + 1 FROM documents").toInt();
        const QString blocked = QFileInfo(source->dataFilePath()).dir().filePath(QString::number(nextId));
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
        QVERIFY(!study->duplicateDoc(&module, source->id()));
        QVERIFY2(!study->lastError().isEmpty(), "no reason kept");
        QCOMPARE(countRows("documents", "1", {}), before);
        QCOMPARE(countRows("documents_tags", "document_id = ?", {nextId}), 0);
        QCOMPARE(study->documentList().size(), 2);
        QVERIFY(QDir(blocked).removeRecursively());
        QVERIFY(study->duplicateDoc(&module, source->id()));
        QCOMPARE(countRows("documents", "1", {}), before + 1);

        QVERIFY(QFile::remove(source->dataFilePath()));
        QVERIFY(!study->duplicateDoc(&module, source->id()));
        QCOMPARE(countRows("documents", "1", {}), before + 1);
        QCOMPARE(study->documentList().size(), 3);
        QVERIFY(study->remove());
    }

    // The copy made off the window: the same copy as one made at once (rows, data file, file
    // links, tags, number), or, refused, nothing of it in the archive or the study, with why.
    void duplicateDocInBackground_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("stored") << "";
        QTest::newRow("the source's data file is gone") << "no source file";
        QTest::newRow("the copy's data file cannot be written") << "blocked";
        QTest::newRow("no such document") << "no document";
    }
    void duplicateDocInBackground()
    {
        QFETCH(QString, fault);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *source = study->documentList().first();
        TagsQueryFilter tags;
        for (const QString &tag : {QString("-1"), QString("-3")})
            QVERIFY(tags.associateTagToDocument(tag, QString::number(source->id())));
        const int before = countRows("documents", "1", {});
        const QString expectedId = LMVModel::getAvailableID("documents", source->idLmv());
        const int nextId = FakeArchive::value("SELECT max(id) + 1 FROM documents").toInt();
        const QString blocked = QFileInfo(source->dataFilePath()).dir().filePath(QString::number(nextId));
        if (fault == "blocked")
            QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inside")));
        if (fault == "no source file")
            QVERIFY(QFile::remove(source->dataFilePath()));
        auto undo = qScopeGuard([&] { QDir(blocked).removeRecursively(); });

        QSignalSpy ended(study.data(), &StudyEntity::documentDuplicated);
        QSignalSpy duplicating(study.data(), &StudyEntity::duplicatingChanged);
        const int sourceId = fault == "no document" ? 999999 : source->id();
        if (fault == "no document") {
            QVERIFY(!study->duplicateDocInBackground(&module, sourceId));
            QVERIFY(!study->lastError().isEmpty());
            QCOMPARE(ended.count(), 0);
            QVERIFY(!study->duplicating());
            return;
        }
        QVERIFY2(study->duplicateDocInBackground(&module, sourceId), qPrintable(study->lastError()));
        QVERIFY(study->duplicating());
        QCOMPARE(ended.count(), 0); // the outcome always comes later
        // The study's note changed meanwhile through another object stays: the copy writes only
        // its own rows, not the study's as it was when it began.
        StudyEntity other;
        QVERIFY(other.load(study->id()));
        other.setNotes("changed meanwhile");
        QVERIFY2(other.save(), qPrintable(other.lastError()));
        QVERIFY(ended.wait(10000));
        QVERIFY(!study->duplicating());
        QCOMPARE(duplicating.count(), 2);
        const QVariantList outcome = ended.first();
        QCOMPARE(outcome.at(0).toInt(), sourceId);
        if (!fault.isEmpty()) {
            QVERIFY(!outcome.at(2).toBool());
            QVERIFY(!outcome.at(3).toString().isEmpty());
            QCOMPARE(outcome.at(1).toInt(), -1);
            QCOMPARE(countRows("documents", "1", {}), before);
            QCOMPARE(countRows("documents_tags", "document_id = ?", {nextId}), 0);
            QCOMPARE(study->documentList().size(), 2);
            QVERIFY(study->remove());
            return;
        }
        QVERIFY2(outcome.at(2).toBool(), qPrintable(outcome.at(3).toString()));
        QCOMPARE(FakeArchive::value("SELECT notes FROM studies WHERE id = ?", {study->id()}).toString(),
                 QString("changed meanwhile"));
        const int copyId = outcome.at(1).toInt();
        QCOMPARE(study->documentList().size(), 3);
        auto *copy = qobject_cast<FakeDocument *>(study->documentList().last());
        QVERIFY(copy && copy->id() == copyId && copyId != source->id());
        QCOMPARE(copy->idLmv(), expectedId);
        QCOMPARE(FakeArchive::value("SELECT id_lmv FROM documents WHERE id = ?", {copyId}).toString(), expectedId);
        QCOMPARE(readAll(copy->dataFilePath()), readAll(source->dataFilePath()));
        QCOMPARE(countRows("documents_files", "document_id = ?", {copyId}), 2);
        QCOMPARE(tags.countTagsForDocument(QString::number(copyId)), 2);
        FakeDocument back;
        QVERIFY(back.load(copyId));
        QCOMPARE(back.label(), QString("doc0"));
        QVERIFY(study->remove());
    }

    // A copy refused after its rows were written (the data file's sync or the commit fails) is
    // rolled back, and the archive hands its row id to the next document stored in the study,
    // through the same study object or another one (a module's, a review's). That document stays,
    // with its row, its file links and its data file, through the next save or duplicate.
    void refusedDuplicateLeavesNoIdBehind_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("sameObject");
        QTest::addColumn<bool>("thenDuplicate");
        for (const char *fault : {"sync", "commit"})
            for (const bool same : {true, false})
                for (const bool duplicate : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 fails, next document through %2, then %3")
                                                 .arg(fault, same ? "the same object" : "another object",
                                                      duplicate ? "duplicate" : "save")))
                        << fault << same << duplicate;
    }
    void refusedDuplicateLeavesNoIdBehind()
    {
        QFETCH(QString, fault);
        QFETCH(bool, sameObject);
        QFETCH(bool, thenDuplicate);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const int id = study->id();
        const int sourceId = study->documentList().first()->id();
        // The id the archive hands out next (the table counts its ids on).
        const int nextId = FakeArchive::value("SELECT max(ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'documents'), 0), "
                                              "ifnull((SELECT max(id) FROM documents), 0)) + 1").toInt();

        auto undo = [] {
            storage::setSyncFaultForTesting(nullptr);
            storage::setStepHookForTesting(nullptr);
            storage::setBusyTimeoutForTesting(0);
            endReader();
        };
        auto undoAtExit = qScopeGuard(undo);
        if (fault == "sync") {
            storage::setSyncFaultForTesting(failDataFileSync);
        } else {
            storage::setBusyTimeoutForTesting(200);
            storage::setStepHookForTesting(readerAtDuplicateCommit);
        }
        const bool duplicated = study->duplicateDoc(&module, sourceId);
        undo();
        QVERIFY(!duplicated);
        QVERIFY(!study->lastError().isEmpty());
        QCOMPARE(study->documentList().size(), 2);
        QCOMPARE(documentIds(id).size(), 2);
        QVERIFY(!QFile::exists(StudyEntity::documentDataFilePath(id, nextId)));

        StudyEntity other;
        StudyEntity *through = study.data();
        if (!sameObject) {
            QVERIFY(other.loadWithFactory(&module, id));
            through = &other;
        }
        auto *next = new FakeDocument(nullptr, -1, -1, rows.creator);
        next->setLabel(QStringLiteral("stored next"));
        next->addFile(through->fileList().first());
        through->addDocument(next);
        QVERIFY2(next->save(), qPrintable(next->lastError()));
        QCOMPARE(next->id(), nextId); // the id the refused copy had

        if (thenDuplicate)
            QVERIFY2(study->duplicateDoc(&module, sourceId), qPrintable(study->lastError()));
        else
            QVERIFY2(study->save(), qPrintable(study->lastError()));

        const QList<int> stored = documentIds(id);
        QCOMPARE(stored.size(), thenDuplicate ? 4 : 3);
        QVERIFY(stored.contains(nextId));
        for (int documentId : stored) {
            QVERIFY2(QFile::exists(StudyEntity::documentDataFilePath(id, documentId)), qPrintable(QString::number(documentId)));
            QVERIFY(countRows("documents_files", "document_id = ?", {documentId}) > 0);
        }
        FakeDocument back;
        QVERIFY(back.load(nextId));
        QCOMPARE(back.label(), QStringLiteral("stored next"));
        QVERIFY(study->remove());
    }

    // A document taken out of the study before a duplicate that is refused at its commit: its
    // removal is stored whole (rows and data file) or not at all, never rows without a data file.
    void refusedDuplicateKeepsEarlierRemovalWhole()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const int id = study->id();
        StudyDocument *source = study->documentList().first();
        StudyDocument *gone = study->documentList().last();
        const int goneId = gone->id();
        QVERIFY(study->removeDocument(gone));
        delete gone;

        auto undoAtExit = qScopeGuard([] {
            storage::setStepHookForTesting(nullptr);
            storage::setBusyTimeoutForTesting(0);
            endReader();
        });
        storage::setBusyTimeoutForTesting(200);
        storage::setStepHookForTesting(readerAtDuplicateCommit);
        QVERIFY(!study->duplicateDoc(&module, source->id()));
        storage::setStepHookForTesting(nullptr);
        storage::setBusyTimeoutForTesting(0);
        endReader();

        for (int documentId : documentIds(id))
            QVERIFY2(QFile::exists(StudyEntity::documentDataFilePath(id, documentId)), qPrintable(QString::number(documentId)));
        QVERIFY2(study->save(), qPrintable(study->lastError()));
        QCOMPARE(documentIds(id), QList<int>{source->id()});
        QVERIFY(!QFile::exists(StudyEntity::documentDataFilePath(id, goneId)));
        QVERIFY(study->duplicateDoc(&module, source->id()));
        QCOMPARE(documentIds(id).size(), 2);
        QVERIFY(study->remove());
    }

    // --- version-1 streams, collisions ---------------------------------------------------------

    void versionOneImport_data()
    {
        QTest::addColumn<QString>("oldType");
        QTest::addColumn<QString>("type");
        QTest::newRow("carotid") << "Carotid" << "Orvella";
        QTest::newRow("other") << "FMD" << "Tesmira";
        QTest::newRow("empty") << "" << "Tesmira";
    }
    void versionOneImport()
    {
        QFETCH(QString, oldType);
        QFETCH(QString, type);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            storage::prepareStream(out);
            const QDateTime when(QDate(2015, 3, 4), QTime(5, 6, 7), Qt::UTC);
            out << qint32(StudyEntity::ClassMagic) << qint32(1) << QVariant(QString("obj")) << QVariant(17)
                << QVariant(when) << QVariant(when) << QVariant(QString("{uuid-1}")) << QVariant(oldType)
                << QVariant(QString("clip.avi")) << QVariant(7) << QVariant(8) << QVariant(9);
        }
        QDataStream in(bytes);
        storage::prepareStream(in);
        StudyEntity study;
        study.setNotes("to be cleared");
        unsigned int magic = 0, version = 0;
        QVERIFY(LMVModel::importObject(in, &study, magic, version));
        QCOMPARE(version, 1u);
        QCOMPARE(study.plugin_uuid(), QString("{uuid-1}"));
        QCOMPARE(study.study_type(), type);
        QCOMPARE(study.patient_id(), 7);
        QCOMPARE(study.creator_id(), 8);
        QCOMPARE(study.last_modifier_id(), 8);
        QCOMPARE(study.institute_id(), 9);
        QCOMPARE(study.notes(), QString());
        QCOMPARE(study.legacyValues.value("study_type_v3").toString(), oldType);
        QCOMPARE(study.legacyValues.value("file").toString(), QString("clip.avi"));
        QVERIFY(!study.importVersion(in, 0));
    }

    // An export cut short anywhere is refused, as for the other entities, and changes nothing.
    void truncatedVersionOneImportIsRefused()
    {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            storage::prepareStream(out);
            const QDateTime when(QDate(2015, 3, 4), QTime(5, 6, 7), Qt::UTC);
            out << qint32(StudyEntity::ClassMagic) << qint32(1) << QVariant(QString("obj")) << QVariant(17)
                << QVariant(when) << QVariant(when) << QVariant(QString("{uuid-1}")) << QVariant(QString("Carotid"))
                << QVariant(QString("clip.avi")) << QVariant(7) << QVariant(8) << QVariant(9);
        }
        for (int length = 8; length < bytes.size(); ++length) {
            QDataStream in(bytes.left(length));
            storage::prepareStream(in);
            StudyEntity study;
            study.setPluginUUID("kept");
            study.setPatientId(3);
            unsigned int magic = 0, version = 0;
            QVERIFY2(!LMVModel::importObject(in, &study, magic, version), qPrintable(QString::number(length)));
            QCOMPARE(study.plugin_uuid(), QString("kept"));
            QCOMPARE(study.patient_id(), 3);
            QVERIFY(study.legacyValues.isEmpty());
        }
    }

    void collidingStudies()
    {
        const QDateTime when(QDate(2021, 11, 5), QTime(14, 7, 9, 123), Qt::UTC);
        StudyEntity stored;
        stored.setPluginUUID(FakeModule::Uuid.toString());
        stored.setStudyType(FakeModule::PluginType);
        stored.set_creation_date(when);
        stored.set_modification_date(when);
        QVERIFY(stored.save(true));

        StudyEntity incoming;
        incoming.setPluginUUID(FakeModule::Uuid.toString());
        incoming.setStudyType(FakeModule::PluginType);
        incoming.set_creation_date(when);
        QCOMPARE(StudyEntity::getCollidingStudies(&incoming), QList<int>{stored.id()});
        incoming.set_creation_date(when.addMSecs(1));
        QVERIFY(StudyEntity::getCollidingStudies(&incoming).isEmpty());
        incoming.set_creation_date(when);
        incoming.setStudyType("Other");
        QVERIFY(StudyEntity::getCollidingStudies(&incoming).isEmpty());
        QVERIFY(stored.remove());
    }

    // --- studies log, age ---------------------------------------------------------------------

    void studiesLog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("row");
        QTest::newRow("English") << "en_US"
            << "Study ID,Study Type,Study Date,Study Time,Study Protocols,Institute name,Operator First Name,"
               "Operator Middle Name,Operator Last Name,Patient ID,Patient First Name,Patient Middle Name,Patient Last Name\n"
            << "S211105233005123,FakeType,11/5/21,23:30:05,\"Carotid A\tFollow, up\",Clinic,John,Q,Doe,"
               "P210101000000001,Anna,Maria,Rossi\n";
        QTest::newRow("German") << "de_DE"
            << "Study ID;Study Type;Study Date;Study Time;Study Protocols;Institute name;Operator First Name;"
               "Operator Middle Name;Operator Last Name;Patient ID;Patient First Name;Patient Middle Name;Patient Last Name\n"
            << "S211105233005123;FakeType;05.11.21;23:30:05;Carotid A\tFollow, up;Clinic;John;Q;Doe;"
               "P210101000000001;Anna;Maria;Rossi\n";
    }
    void studiesLog()
    {
        QFETCH(QString, locale);
        QFETCH(QString, header);
        QFETCH(QString, row);
        StudyEntity study;
        study.setPluginUUID(FakeModule::Uuid.toString());
        study.setStudyType(FakeModule::PluginType);
        study.setPatientId(rows.patient);
        study.setInstituteId(rows.institute);
        study.setCreatorId(rows.creator);
        const QDateTime when(QDate(2021, 11, 5), QTime(23, 30, 5, 123), Qt::UTC);
        study.set_creation_date(when);
        study.set_modification_date(when);
        QVERIFY(study.save(true));
        ProtocolsQueryFilter protocols;
        for (const QString &name : {QString("Carotid A"), QString("Follow, up")}) {
            int pid = FakeArchive::value("SELECT id FROM protocols WHERE name = ?", {name}).toInt();
            if (pid == 0)
                pid = FakeArchive::addProtocol(name);
            QVERIFY(protocols.associateProtocolToStudy(QString::number(pid), QString::number(study.id())));
        }
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString gotHeader = StudyEntity::exportLogGetHeader();
        const QString gotRow = study.exportLogGetData();
        QLocale::setDefault(previous);
        QCOMPARE(gotHeader, header);
        QCOMPARE(gotRow, row);
        QVERIFY(study.remove());
    }

    void csvFieldQuoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("separator") << "a,b" << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
        QTest::newRow("other separator") << "a;b" << "a;b";
        // Text a spreadsheet would run as a formula is shown as text.
        QTest::newRow("formula") << "=1+1" << "'=1+1";
        QTest::newRow("plus") << "+39 06 123" << "'+39 06 123";
        QTest::newRow("minus text") << "-Smith" << "'-Smith";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx" << "'\tx";
        QTest::newRow("carriage return") << "\rx" << "\"'\rx\"";
        QTest::newRow("formula with separator") << "=A1,B1" << "\"'=A1,B1\"";
        QTest::newRow("negative number") << "-12.5" << "-12.5";
        QTest::newRow("signed number") << "+3" << "+3";
        QTest::newRow("inside") << "a=b" << "a=b";
    }
    void csvFieldQuoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(StudyEntity::csvField(field, ','), written);
    }

    void patientAge_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("studyDate");
        QTest::addColumn<int>("age");
        QTest::newRow("day before birthday") << QDate(1970, 6, 15) << QDate(2021, 6, 14) << 50;
        QTest::newRow("birthday") << QDate(1970, 6, 15) << QDate(2021, 6, 15) << 51;
        QTest::newRow("born that day") << QDate(2021, 6, 15) << QDate(2021, 6, 15) << 0;
        QTest::newRow("leap day, not yet") << QDate(2000, 2, 29) << QDate(2021, 2, 28) << 20;
        QTest::newRow("leap day, passed") << QDate(2000, 2, 29) << QDate(2021, 3, 1) << 21;
        QTest::newRow("new year's eve") << QDate(2000, 1, 1) << QDate(2020, 12, 31) << 20;
        QTest::newRow("no birth date") << QDate() << QDate(2021, 1, 1) << 0;
    }
    void patientAge()
    {
        QFETCH(QDate, birth);
        QFETCH(QDate, studyDate);
        QFETCH(int, age);
        const int patient = FakeArchive::addPatient("P" + QString::number(QDateTime::currentMSecsSinceEpoch())
                                                    + QTest::currentDataTag(), "A", "B", birth);
        StudyEntity study;
        study.setPatientId(patient);
        study.set_creation_date(QDateTime(studyDate, QTime(10, 0), Qt::UTC));
        QCOMPARE(study.patientAgeAtStudyTime(), age);
    }
};

QTEST_MAIN(TestStudyEntity)
#include "tst_studyentity.moc"
