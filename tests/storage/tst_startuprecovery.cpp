// The start-up check of the storage folder on what a program that ended mid-write leaves, and on
// what only looks like it: it takes back only what a marker proves was never committed, keeps
// what is real (a study's notes, files on a disk it cannot read), and never goes through a link.
#include "../study/StudyFixture.h"

#include "ArchiveLock.h"
#include "LMVFileCopy.h"
#include "StartupRecovery.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString storagePath(const QString &name)
{
    return storage::storageDir().absoluteFilePath(name);
}

// What can be in the place of a study's folder.
enum class Place { Folder, Missing, LinkToNothing, NotAFolder, NoPermission, LinkToFolder };

} // namespace

Q_DECLARE_METATYPE(Place)

class TestStartupRecovery : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    StudyRows rows;
    QTemporaryDir outside; // a folder elsewhere that links point to

    // Puts `place` where study `studyId`'s folder goes; a folder (or the linked one) gets the
    // working file `working`. Returns the folder the working file is in, if any.
    QString makePlace(Place place, int studyId, const QString &working)
    {
        const QString path = storagePath(QString::number(studyId));
        QString holder;
        switch (place) {
        case Place::Folder:
        case Place::NoPermission:
            QDir().mkpath(path);
            holder = path;
            break;
        case Place::LinkToFolder:
            holder = outside.filePath(QString::number(studyId));
            QDir().mkpath(holder);
            writeFile(holder + "/keep.txt", "not the archive's");
            QFile::link(holder, path);
            break;
        case Place::LinkToNothing:
            QFile::link(outside.filePath("disk-not-mounted"), path); // a disk not mounted
            break;
        case Place::NotAFolder:
            writeFile(path, "a file in the folder's place");
            break;
        case Place::Missing:
            break;
        }
        if (!holder.isEmpty() && !working.isEmpty())
            writeFile(holder + "/" + working, "half a clip");
        if (place == Place::NoPermission)
            ::chmod(QFile::encodeName(path).constData(), 0);
        return holder;
    }

private slots:
    void initTestCase()
    {
        archive = openArchiveWithRows(rows);
        QVERIFY(archive->ok());
        QVERIFY(outside.isValid());
        QVERIFY(storage::ArchiveLock::isHeld());
    }
    void cleanupTestCase() { delete archive; }

    // A media file being added to a study (its rows stored, its file not yet whole) when the
    // program ended; the marker says whether the study was made for it.
    void creationLeftovers_data()
    {
        QTest::addColumn<QByteArray>("marker"); // "%1" is the study's row id; "folder" makes a folder
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("fileRowKept");
        QTest::addColumn<bool>("studyKept");
        QTest::addColumn<bool>("markerKept");
        QTest::addColumn<bool>("reported");
        // A study with notes and no files: only the added file goes.
        QTest::newRow("added, folder") << QByteArray("%1 added\n") << Place::Folder << false << true << false << false;
        QTest::newRow("new, folder") << QByteArray("%1 new\n") << Place::Folder << false << false << false << false;
        // What cannot be read is left as it is, marker included, and said.
        QTest::newRow("added, folder missing") << QByteArray("%1 added\n") << Place::Missing << true << true << true << true;
        QTest::newRow("new, folder missing") << QByteArray("%1 new\n") << Place::Missing << true << true << true << true;
        QTest::newRow("added, disk not mounted") << QByteArray("%1 added\n") << Place::LinkToNothing << true << true << true << true;
        QTest::newRow("new, a file in the folder's place") << QByteArray("%1 new\n") << Place::NotAFolder << true << true << true << true;
        QTest::newRow("new, no permission") << QByteArray("%1 new\n") << Place::NoPermission << true << true << true << true;
        // A folder reached through a link is read, but the link is all that goes.
        QTest::newRow("new, folder linked from elsewhere") << QByteArray("%1 new\n") << Place::LinkToFolder << false << false << false << false;
        // Cut short ("12 new\n" ended after "12 ne"): the file row it names by id_lmv goes, the study stays.
        QTest::newRow("cut short") << QByteArray("%1 ne") << Place::Folder << false << true << false << false;
        // Not a marker at all: proves nothing, takes nothing back, and stays.
        QTest::newRow("a folder named like the marker") << QByteArray("folder") << Place::Folder << true << true << true << false;
    }
    void creationLeftovers()
    {
        QFETCH(QByteArray, marker);
        QFETCH(Place, place);
        QFETCH(bool, fileRowKept);
        QFETCH(bool, studyKept);
        QFETCH(bool, markerKept);
        QFETCH(bool, reported);
        if (place == Place::NoPermission && ::geteuid() == 0)
            QSKIP("permissions do not hold for root");

        QScopedPointer<StudyEntity> study(rows.newStudy());
        study->setNotes("Follow-up in six months");
        QVERIFY(study->save());
        const int studyId = study->id();
        StudyFile *file = study->addStudyFile("clip.avi");
        file->computePath();
        QVERIFY(study->save());
        const int fileId = file->id();
        const QString idLmv = file->idLmv();
        const QString holder = makePlace(place, studyId, StudyFile::workingFileName(idLmv));
        const QString markerPath = StudyEntity::creationMarkerPath(idLmv);
        if (marker == "folder") {
            QVERIFY(QDir().mkpath(markerPath));
            QVERIFY(writeFile(markerPath + "/something", "x"));
        } else {
            QVERIFY(writeFile(markerPath, QString::fromLatin1(marker).arg(studyId).toLatin1()));
        }

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        if (place == Place::NoPermission)
            ::chmod(QFile::encodeName(storagePath(QString::number(studyId))).constData(), 0700);

        QCOMPARE(countRows("files", "id = ?", {fileId}), fileRowKept ? 1 : 0);
        QCOMPARE(countRows("studies", "id = ?", {studyId}), studyKept ? 1 : 0);
        if (studyKept)
            QCOMPARE(FakeArchive::value("SELECT notes FROM studies WHERE id = ?", {studyId}).toString(),
                     QString("Follow-up in six months"));
        QCOMPARE(QFileInfo::exists(markerPath), markerKept);
        const QString folder = QDir::toNativeSeparators(storagePath(QString::number(studyId)));
        QCOMPARE(report.unreadableFolders.contains(folder), reported);
        QCOMPARE(report.notice().isEmpty(), report.unreadableFolders.isEmpty());
        const QString working = holder + "/" + StudyFile::workingFileName(idLmv);
        if (place == Place::LinkToFolder) {
            // Only the link goes: nothing behind it is touched, the working file included.
            QVERIFY(!QFileInfo(storagePath(QString::number(studyId))).isSymLink());
            QCOMPARE(readAll(holder + "/keep.txt"), QByteArray("not the archive's"));
            QVERIFY(QFileInfo::exists(working));
        } else if (!holder.isEmpty()) {
            QCOMPARE(QFileInfo::exists(working), fileRowKept);
        }
        if (place == Place::LinkToNothing || place == Place::NotAFolder)
            QVERIFY(QFileInfo(folder).isSymLink() || QFileInfo(folder).isFile());

        // Clean for the next row.
        storage::removeTree(markerPath);
        storage::removeTree(storagePath(QString::number(studyId)));
        FakeArchive::exec("DELETE FROM files WHERE study_id = ?", {studyId});
        FakeArchive::exec("DELETE FROM studies WHERE id = ?", {studyId});
    }

    // A new document's first save: its row has its id, its data file is written, then the row is
    // committed; the marker lives from the id to the commit. A document's deletion: its marker
    // lives from before the removal of its rows is committed until its data file is gone.
    void newDocumentLeftovers_data()
    {
        QTest::addColumn<QString>("marker"); // "new", "deleted"
        QTest::addColumn<QString>("row"); // "none", "stored", "another study's"
        QTest::addColumn<QString>("left"); // what the save left in the folder: the data file, or QSaveFile's temporary
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<bool>("markerKept");
        QTest::newRow("not committed: its data file goes") << "new" << "none" << "data" << Place::Folder << false << false;
        QTest::newRow("not committed, killed while writing: the temporary goes") << "new" << "none" << "temporary" << Place::Folder << false << false;
        QTest::newRow("committed: the data file stays") << "new" << "stored" << "data" << Place::Folder << true << false;
        QTest::newRow("its id stored since in another study: the file goes") << "new" << "another study's" << "data" << Place::Folder << false << false;
        QTest::newRow("folder linked from elsewhere: nothing behind the link goes") << "new" << "none" << "data" << Place::LinkToFolder << true << false;
        QTest::newRow("disk not mounted: kept with its marker") << "new" << "none" << "data" << Place::LinkToNothing << false << true;
        QTest::newRow("deletion committed: its data file goes") << "deleted" << "none" << "data" << Place::Folder << false << false;
        QTest::newRow("deletion not committed: the document stays") << "deleted" << "stored" << "data" << Place::Folder << true << false;
        QTest::newRow("deletion, folder linked from elsewhere: nothing behind the link goes") << "deleted" << "none" << "data" << Place::LinkToFolder << true << false;
        QTest::newRow("deletion, disk not mounted: kept with its marker") << "deleted" << "none" << "data" << Place::LinkToNothing << false << true;
    }
    void newDocumentLeftovers()
    {
        QFETCH(QString, marker);
        QFETCH(QString, row);
        QFETCH(QString, left);
        QFETCH(Place, place);
        QFETCH(bool, fileKept);
        QFETCH(bool, markerKept);

        QScopedPointer<StudyEntity> study(rows.newStudy());
        QVERIFY(study->save());
        const int studyId = study->id();
        int documentId = FakeArchive::value("SELECT seq FROM sqlite_sequence WHERE name = 'documents'").toInt() + 1;
        QScopedPointer<StudyEntity> other(rows.newStudy());
        if (row != QLatin1String("none")) {
            auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
            StudyEntity *owner = row == QLatin1String("stored") ? study.data() : other.data();
            if (owner == other.data())
                QVERIFY(other->save());
            owner->addDocument(doc);
            QVERIFY(doc->save());
            documentId = doc->id();
        }
        const QString name = left == QLatin1String("data") ? QString::number(documentId) : QString::number(documentId) + ".aB3xYz";
        const QString holder = makePlace(place, studyId, name);
        if (!holder.isEmpty()) {
            // The user's files and other documents' beside it stay.
            QVERIFY(writeFile(holder + "/" + QString::number(documentId) + "-notes.txt", "kept"));
            QVERIFY(writeFile(holder + "/" + QString::number(documentId + 1), "another document's"));
        }
        const QString markerPath = marker == QLatin1String("new") ? StartupRecovery::newDocumentMarkerPath(studyId, documentId)
                                                                   : StartupRecovery::deletedDocumentMarkerPath(studyId, documentId);
        QVERIFY(writeFile(markerPath, QByteArray()));

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        QCOMPARE(QFileInfo::exists(markerPath), markerKept);
        QCOMPARE(report.unreadableFolders.isEmpty(), place != Place::LinkToNothing);
        if (!holder.isEmpty()) {
            QCOMPARE(QFileInfo::exists(holder + "/" + name), fileKept);
            QCOMPARE(readAll(holder + "/" + QString::number(documentId) + "-notes.txt"), QByteArray("kept"));
            QCOMPARE(readAll(holder + "/" + QString::number(documentId + 1)), QByteArray("another document's"));
        }
        QCOMPARE(countRows("documents", "id = ?", {documentId}), row == QLatin1String("none") ? 0 : 1);

        storage::removeTree(markerPath);
        storage::removeTree(storagePath(QString::number(studyId)));
        FakeArchive::exec("DELETE FROM documents WHERE id = ?", {documentId});
        FakeArchive::exec("DELETE FROM studies WHERE id IN (?, ?)", {studyId, other->id()});
    }

    // A study's deletion: the marker lives from before the removal of its rows is committed until
    // its folder is gone.
    void studyDeletionLeftovers_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("folderKept");
        QTest::addColumn<bool>("markerKept");
        QTest::newRow("committed: the folder goes") << true << Place::Folder << false << false;
        QTest::newRow("not committed: the study stays whole") << false << Place::Folder << true << false;
        QTest::newRow("committed, folder linked from elsewhere: only the link goes") << true << Place::LinkToFolder << true << false;
        QTest::newRow("committed, disk not mounted: kept with its marker") << true << Place::LinkToNothing << false << true;
        QTest::newRow("committed, the folder already gone") << true << Place::Missing << false << false;
    }
    void studyDeletionLeftovers()
    {
        QFETCH(bool, committed);
        QFETCH(Place, place);
        QFETCH(bool, folderKept);
        QFETCH(bool, markerKept);

        QScopedPointer<StudyEntity> study(rows.newStudy());
        QVERIFY(study->save());
        const int studyId = study->id();
        const QString holder = makePlace(place, studyId, "clip211105140709123.avi");
        const QString marker = StartupRecovery::deletedStudyMarkerPath(studyId);
        QVERIFY(writeFile(marker, QByteArray()));
        if (committed)
            FakeArchive::exec("DELETE FROM studies WHERE id = ?", {studyId});

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        QCOMPARE(QFileInfo::exists(marker), markerKept);
        QCOMPARE(report.unreadableFolders.isEmpty(), place != Place::LinkToNothing);
        if (!holder.isEmpty())
            QCOMPARE(QFileInfo::exists(holder + "/clip211105140709123.avi"), folderKept);
        if (place == Place::LinkToFolder) {
            QCOMPARE(readAll(holder + "/keep.txt"), QByteArray("not the archive's"));
            QVERIFY(!QFileInfo(storagePath(QString::number(studyId))).isSymLink());
        }
        QCOMPARE(countRows("studies", "id = ?", {studyId}), committed ? 0 : 1);

        storage::removeTree(marker);
        storage::removeTree(storagePath(QString::number(studyId)));
        FakeArchive::exec("DELETE FROM studies WHERE id = ?", {studyId});
    }

    // A document's data file written on a worker, under its working name, by a save that ended
    // before the file took its own name: the working file (and its writer's temporary) goes, and
    // nothing else of the folder; a folder that cannot be read keeps it with its marker.
    void workingDataFileLeftovers_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("markerKept");
        QTest::newRow("the working file goes") << Place::Folder << false;
        QTest::newRow("folder linked from elsewhere: nothing behind the link goes") << Place::LinkToFolder << false;
        QTest::newRow("disk not mounted: kept with its marker") << Place::LinkToNothing << true;
        QTest::newRow("the folder already gone") << Place::Missing << false;
    }
    void workingDataFileLeftovers()
    {
        QFETCH(Place, place);
        QFETCH(bool, markerKept);
        QScopedPointer<StudyEntity> study(rows.newStudy());
        QVERIFY(study->save());
        const int studyId = study->id();
        const QString token = "0123456789abcdef0123456789abcdef";
        const QString working = QFileInfo(StartupRecovery::workingDataFilePath(studyId, token)).fileName();
        const QString holder = makePlace(place, studyId, working);
        if (!holder.isEmpty()) {
            QVERIFY(writeFile(holder + "/" + working + ".Ab12Cd", "its writer's temporary"));
            QVERIFY(writeFile(holder + "/7", "a document's data file"));
        }
        const QString marker = StartupRecovery::workingDataMarkerPath(studyId, token);
        QVERIFY(writeFile(marker, QByteArray()));

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        QCOMPARE(QFileInfo::exists(marker), markerKept);
        QCOMPARE(report.unreadableFolders.isEmpty(), place != Place::LinkToNothing);
        if (!holder.isEmpty()) {
            const bool behindLink = place == Place::LinkToFolder;
            QCOMPARE(QFileInfo::exists(holder + "/" + working), behindLink);
            QCOMPARE(QFileInfo::exists(holder + "/" + working + ".Ab12Cd"), behindLink);
            QVERIFY(QFileInfo::exists(holder + "/7"));
        }

        storage::removeTree(marker);
        storage::removeTree(storagePath(QString::number(studyId)));
        FakeArchive::exec("DELETE FROM studies WHERE id = ?", {studyId});
    }

    // A save that ended while its marker was being written (the marker's own temporary, not yet
    // renamed to its name) had written nothing else: the temporary goes, and the stored document
    // it was for keeps its row and its data file, and saves again.
    void markerCutShortInItsTemporary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a new document's marker") << "new";
        QTest::newRow("a stored document's save marker") << "saving";
    }
    void markerCutShortInItsTemporary()
    {
        QFETCH(QString, kind);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        QVERIFY(study->id() != -1);
        auto *doc = static_cast<FakeDocument *>(study->documentList().first());
        const QString dataFile = StudyEntity::documentDataFilePath(study->id(), doc->id());
        const QByteArray data = readAll(dataFile);
        QVERIFY(!data.isEmpty());
        const QString marker = kind == QLatin1String("new")
            ? StartupRecovery::newDocumentMarkerPath(study->id(), doc->id())
            : StudyEntity::saveMarkerPath(study->id(), doc->id(), StudyEntity::documentRowDigest(doc->id()));
        const QString temporary = marker + ".Xy12aB";
        QVERIFY(writeFile(temporary, QByteArray()));

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(!QFileInfo::exists(marker));
        QCOMPARE(countRows("documents", "id = ?", {doc->id()}), 1);
        QCOMPARE(readAll(dataFile), data);
        doc->setMeasure(42);
        QVERIFY2(doc->save(), qPrintable(doc->lastError()));
        QVERIFY(storage::storageDir().entryList({".new-*", ".saving-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        QVERIFY(study->remove());
    }

    // A creation that ended while writing its marker stored no rows; the folder it made for the
    // new study under the archive's next study id goes when it is empty, and only then.
    void creationCutShortInItsMarker_data()
    {
        QTest::addColumn<QByteArray>("marker"); // "%1" the next study id
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("folderKept");
        QTest::newRow("empty marker") << QByteArray() << false << false;
        QTest::newRow("cut in the study id") << QByteArray("%1") << false << false;
        QTest::newRow("cut in \"new\"") << QByteArray("%1 ne") << false << false;
        QTest::newRow("a file in the folder") << QByteArray("%1 ne") << true << true;
        QTest::newRow("the marker names another study") << QByteArray("9999 ") << false << true;
        QTest::newRow("a file added to a study") << QByteArray("%1 add") << false << true;
    }
    void creationCutShortInItsMarker()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, withFile);
        QFETCH(bool, folderKept);
        const int next = qMax(FakeArchive::value("SELECT seq FROM sqlite_sequence WHERE name = 'studies'").toInt(),
                              FakeArchive::value("SELECT MAX(id) FROM studies").toInt()) + 1;
        const QString folder = storagePath(QString::number(next));
        QVERIFY(QDir().mkpath(folder));
        if (withFile)
            QVERIFY(writeFile(folder + "/clip.avi", "someone's"));
        const QString markerPath = StudyEntity::creationMarkerPath("211105140709123");
        QVERIFY(writeFile(markerPath, QString::fromLatin1(marker).arg(next).toLatin1()));

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.ran);
        QVERIFY(!QFileInfo::exists(markerPath));
        QCOMPARE(QFileInfo(folder).isDir(), folderKept);
        if (withFile)
            QCOMPARE(readAll(folder + "/clip.avi"), QByteArray("someone's"));
        storage::removeTree(folder);
    }

    // An import puts its folder in place under the new study's number before its rows are
    // committed, and removes the folder of the study it replaces after the commit.
    void importLeftovers_data()
    {
        QTest::addColumn<QByteArray>("marker"); // "%1" the new study, "%2" the replaced one
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("replacedFolder"); // the folder in place is the replaced study's
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("folderKept");
        QTest::addColumn<bool>("markerKept");
        QTest::newRow("not committed: its folder goes") << QByteArray("%1 -1\n") << false << false << Place::Folder << false << false;
        QTest::newRow("not committed: a link in its folder's place goes, not what it points to")
            << QByteArray("%1 -1\n") << false << false << Place::LinkToFolder << false << false;
        QTest::newRow("marker cut short: the folder is not the import's") << QByteArray("%1 ") << false << false << Place::Folder << true << false;
        QTest::newRow("replaced, committed: the old folder goes") << QByteArray("%1 %2\n") << true << true << Place::Folder << false << false;
        QTest::newRow("replaced, committed, old folder on a disk not mounted")
            << QByteArray("%1 %2\n") << true << true << Place::LinkToNothing << true << true;
        QTest::newRow("replaced, not committed: the old study stays") << QByteArray("%1 %2\n") << false << true << Place::Folder << true << false;
    }
    void importLeftovers()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, committed);
        QFETCH(bool, replacedFolder);
        QFETCH(Place, place);
        QFETCH(bool, folderKept);
        QFETCH(bool, markerKept);

        QScopedPointer<StudyEntity> replaced(rows.newStudy());
        QVERIFY(replaced->save());
        const int replacedId = replaced->id();
        int studyId = FakeArchive::value("SELECT seq FROM sqlite_sequence WHERE name = 'studies'").toInt() + 1;
        QScopedPointer<StudyEntity> imported(rows.newStudy());
        if (committed) {
            QVERIFY(imported->save());
            studyId = imported->id();
            FakeArchive::exec("DELETE FROM studies WHERE id = ?", {replacedId});
        }
        const int inPlace = replacedFolder ? replacedId : studyId;
        const QString holder = makePlace(place, inPlace, "clip.avi");
        const QString markerPath = StudyEntity::importMarkerPath(studyId);
        QVERIFY(writeFile(markerPath, QString::fromLatin1(marker).arg(studyId).arg(replacedId).toLatin1()));

        const StartupRecovery::Report report = StartupRecovery::run();
        const QString folder = storagePath(QString::number(inPlace));
        QCOMPARE(QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(), folderKept);
        QCOMPARE(QFileInfo::exists(markerPath), markerKept);
        QCOMPARE(report.unreadableFolders.contains(QDir::toNativeSeparators(folder)), place == Place::LinkToNothing);
        QCOMPARE(countRows("studies", "id = ?", {committed ? studyId : replacedId}), 1);
        if (place == Place::LinkToFolder)
            QCOMPARE(readAll(holder + "/clip.avi"), QByteArray("half a clip"));

        storage::removeTree(markerPath);
        storage::removeTree(folder);
        FakeArchive::exec("DELETE FROM studies WHERE id IN (?, ?)", {studyId, replacedId});
    }

    // Working names of the storage folder that are links or folders this program did not make:
    // a link goes as a link, never through it; an empty folder goes; anything else stays.
    void strayWorkingNames()
    {
        const QString linked = outside.filePath("linked import");
        QVERIFY(QDir().mkpath(linked + "/inner"));
        QVERIFY(writeFile(linked + "/inner/clip.avi", "someone's clip"));
        QVERIFY(QFile::link(linked, storagePath(".import-0123456789abcdef")));
        QVERIFY(QDir().mkpath(storagePath(".import-fedcba9876543210/nested")));
        QVERIFY(QFile::link(linked + "/inner", storagePath(".import-fedcba9876543210/nested/link")));
        QVERIFY(QDir().mkpath(storagePath(".saving-empty")));
        QVERIFY(QDir().mkpath(storagePath(".importing-77")));
        QVERIFY(writeFile(storagePath(".importing-77/note.txt"), "kept"));

        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(report.unreadableFolders.isEmpty());
        QVERIFY(!QFileInfo(storagePath(".import-0123456789abcdef")).isSymLink());
        QVERIFY(!QFileInfo::exists(storagePath(".import-fedcba9876543210")));
        QCOMPARE(readAll(linked + "/inner/clip.avi"), QByteArray("someone's clip"));
        QVERIFY(!QFileInfo::exists(storagePath(".saving-empty")));
        QCOMPARE(readAll(storagePath(".importing-77/note.txt")), QByteArray("kept"));
        QVERIFY(storage::removeTree(storagePath(".importing-77")));
    }

    // Without the data folder's lock nothing is looked at, let alone removed.
    void nothingWithoutTheLock()
    {
        QVERIFY(QDir().mkpath(storagePath(".import-00000000000000000000000000000001")));
        storage::ArchiveLock::release();
        const StartupRecovery::Report report = StartupRecovery::run();
        QVERIFY(storage::ArchiveLock::acquire());
        QVERIFY(!report.ran);
        QVERIFY(QFileInfo::exists(storagePath(".import-00000000000000000000000000000001")));
        QVERIFY(StartupRecovery::run().ran);
        QVERIFY(!QFileInfo::exists(storagePath(".import-00000000000000000000000000000001")));
    }
};

QTEST_GUILESS_MAIN(TestStartupRecovery)
#include "tst_startuprecovery.moc"
