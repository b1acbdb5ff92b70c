/*
 * Tests how a study's documents are stored: a row with its tag, file and preview links in the
 * archive, and a data file in the study's folder. The tests save through the window's thread or
 * through a worker, inject faults into disk syncs, triggers and locks, and then compare rows,
 * files and the reported reason. The rule behind most of them is that a save stores everything or
 * nothing and leaves no marker or working file. The second half covers writes made while a worker
 * save is running, then loading, rights and links to deleted rows.
 */
#include "StudyFixture.h"

#include "DocumentsPreviewsQueryFilter.h"
#include "LMVStream.h"
#include "Protocol.h"
#include "ProtocolsQueryFilter.h"
#include "Tag.h"
#include "TagsQueryFilter.h"

#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVPluginInterface.h"
#include "PasswordHash.h"
#include "Patient.h"
#include "User.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

#include <cerrno>

// The archive is shared by all the tests, so a test that makes a study removes it again at its
// end. Several checks count rows over the whole archive and would be thrown off by leftovers.
// Faults, rights and the logged user are shared in the same way and have to be restored.
class TestStudyDocument : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    // Made once in initTestCase. Its creator and patient are used by many tests, so a test that
    // changes them for good would affect the others.
    StudyRows rows;
    FakeModule module;

    // Gives a document that is in the study's list but not in the archive: both ids start at -1,
    // and the row and the data file appear only with the first successful save.
    FakeDocument *addDocument(StudyEntity *study)
    {
        auto *doc = new FakeDocument(nullptr, -1, -1, rows.creator);
        study->addDocument(doc);
        return doc;
    }

    // saveInBackground, waited for: its outcome, with lastError() as the reason it gave.
    static bool saveOnWorker(StudyDocument *doc, const QVariantList &tags, double *lastProgress = nullptr)
    {
        bool ended = false, ok = false;
        QString why;
        // The progress callback holds a shared pointer by value, because it can run on the
        // worker's thread and may outlive this call. The fraction is kept in thousandths, so 0.5
        // is stored as 500, and -1 means that no progress was reported.
        auto progress = std::make_shared<QAtomicInteger<int>>(-1);
        if (!doc->saveInBackground(tags, [progress](double p) { progress->storeRelease(int(p * 1000)); },
                                   [&](bool done, const QString &reason) { ended = true; ok = done; why = reason; }))
            return false;
        // The outcome is delivered by the event loop. If the document says it is no longer saving
        // while no outcome has come, the two disagree, and the warning points to it before the
        // wait below runs out.
        if (!doc->savingInBackground() && !ended)
            qWarning() << "the save ended before its outcome";
        if (!QTest::qWaitFor([&] { return ended; }, 20000))
            return false;
        if (lastProgress)
            *lastProgress = progress->loadAcquire() / 1000.0;
        // The reason handed to the callback and the one kept by the document should be the same
        // text, since the tests read only lastError() afterwards.
        if (!ok && why != doc->lastError())
            qWarning() << "the outcome's reason is not the document's:" << why << doc->lastError();
        return ok && !doc->savingInBackground();
    }

    // What does not agree between the documents' rows and the data files, and what a save left
    // behind: a row without its data file, a data file without its row, a marker, a working file.
    static QStringList rowsAndFilesDisagree()
    {
        // Checks both directions: first each row must have its file, then each file its row. An
        // empty list means that the two agree, and the texts name what is wrong when a comparison
        // fails.
        QStringList wrong;
        for (const QVariantList &row : FakeArchive::rows("SELECT id, study_id FROM documents")) {
            if (!QFileInfo::exists(StudyEntity::documentDataFilePath(row[1].toInt(), row[0].toInt())))
                wrong << QStringLiteral("document %1 has no data file").arg(row[0].toInt());
        }
        const QDir storage = storage::storageDir();
        // Markers and working files have names that start with a dot, which a plain listing of
        // files would leave out.
        const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System;
        for (const QString &folder : storage.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString &name : QDir(storage.absoluteFilePath(folder)).entryList(files)) {
                bool numeric = false;
                const int id = name.toInt(&numeric);
                // A data file is named after its document's id and lies in a folder named after
                // the study's id. Names that are not numbers, such as those of media files, are
                // not expected to have a documents row. The study is part of the condition, so a
                // file in the wrong study's folder is reported too.
                if (numeric && countRows("documents", "id = ? AND study_id = ?", {id, folder.toInt()}) != 1)
                    wrong << QStringLiteral("data file %1/%2 has no row").arg(folder, name);
                if (name.startsWith(QLatin1Char('.')))
                    wrong << QStringLiteral("working file %1/%2").arg(folder, name);
            }
        }
        // Markers lie in the storage folder itself, beside the study folders, so the loop above
        // does not meet them.
        for (const QString &marker : storage.entryList({".new-*", ".saving-*", ".writing-*", ".deleted-*"}, files))
            wrong << "marker " + marker;
        return wrong;
    }

private slots:
    void initTestCase()
    {
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        rows.make();
    }
    void cleanupTestCase() { delete archive; }

    // The data file: magic, version, then objectName, picture, notes and the class's values.
    void goldenDataFile()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setNotes("n");
        doc->setMeasure(1.5);
        doc->setLabel("abc");
        doc->setSamples({1, "x"});
        QVERIFY(doc->save());
        // Text is UTF-16 with its length in bytes, so the three letters of "abc" give 00000006.
        // The length ffffffff marks a null text, which is not the same as an empty one. If this
        // comparison fails, the format has changed and files already stored may no longer be
        // readable.
        const QByteArray expected = QByteArray::fromHex(
            "46414b45" "00000001"                              // magic "FAKE", version 1
            "0000000a" "00" "ffffffff"                         // objectName: null text
            "00000046" "00" "00000000"                         // picture: null image
            "0000000a" "00" "00000002" "006e"                  // notes "n"
            "00000006" "00" "3ff8000000000000"                 // measure 1.5
            "0000000a" "00" "00000006" "006100620063"          // label "abc"
            "00000009" "00" "00000002"                         // samples: 2 variants
            "00000002" "00" "00000001"                         //   1
            "0000000a" "00" "00000002" "0078");                //   "x"
        QCOMPARE(readAll(doc->dataFilePath()).toHex(), expected.toHex());

        // A fresh object shows that the values come from the archive and the file and not from the
        // memory of the object that saved them.
        FakeDocument back;
        QVERIFY(back.load(doc->id()));
        QCOMPARE(back.label(), QString("abc"));
        QCOMPARE(back.measure(), 1.5);
        QCOMPARE(back.notes(), QString("n"));
        QCOMPARE(back.samples(), (QVariantList{1, "x"}));
        QCOMPARE(back.study_id(), study->id());
        QCOMPARE(back.creator_id(), rows.creator);
        QCOMPARE(back.last_modifier_id(), archive->userId);
        QVERIFY(study->remove());
    }

    void savingTwiceKeepsOneRowEach()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        // Links both files of the fixture's study to the document, so that the second save has
        // links to write again as well as a preview.
        for (StudyFile *file : study->fileList())
            doc->addFile(file);
        QVERIFY(doc->save());
        doc->setLabel("changed");
        QVERIFY(doc->save());
        // A save that added its links and preview without replacing the earlier ones would give 2
        // previews and 4 file links here. The preview must also carry the label of the second
        // save.
        QCOMPARE(countRows("documents_previews", "document_id = ?", {doc->id()}), 1);
        DocumentsPreviewsQueryFilter previews;
        QCOMPARE(previews.getPreview(doc->id()), QString("<p>changed: 0</p>"));
        QCOMPARE(countRows("documents_files", "document_id = ?", {doc->id()}), 2);
        QVERIFY(study->remove());
    }

    void documentOfNewStudySavesTheStudyFirst()
    {
        StudyEntity study;
        study.setPluginUUID(FakeModule::Uuid.toString());
        study.setStudyType(FakeModule::PluginType);
        auto *doc = addDocument(&study);
        // The study has no id yet, so the document has none to refer to. The save has to store the
        // study first and take over its new id, which the checks below compare.
        QCOMPARE(doc->study_id(), -1);
        QVERIFY(doc->save());
        QVERIFY(study.id() > 0);
        QCOMPARE(doc->study_id(), study.id());
        FakeDocument orphan;
        // Without a study there is no folder or row to store the document under, so the save is
        // refused.
        QVERIFY(!orphan.save());
        // The document is stored by now, so this checks that the missing right also stops an
        // update and not just a first save.
        archive->writeArchives = false;
        QVERIFY(!doc->save());
        archive->writeArchives = true;
        QVERIFY(study.remove());
    }

    void failedSaveKeepsTheDataFile()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setLabel("first");
        QVERIFY(doc->save());
        const QByteArray before = readAll(doc->dataFilePath());
        // The trigger lets the save get as far as updating the row and refuses it there. The data
        // file must then hold its earlier bytes, and the longer label makes sure that new contents
        // would differ in size as well.
        QVERIFY(FakeArchive::exec("CREATE TRIGGER no_update BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'no'); END"));
        doc->setLabel("second, much longer than the first");
        QVERIFY(!doc->save());
        QVERIFY(FakeArchive::exec("DROP TRIGGER no_update"));
        QCOMPARE(readAll(doc->dataFilePath()), before);

        // A new document whose save fails leaves no row and stays new.
        auto *fresh = addDocument(study.data());
        QVERIFY(FakeArchive::exec("CREATE TRIGGER no_insert BEFORE INSERT ON documents_previews BEGIN SELECT RAISE(ABORT, 'no'); END"));
        QVERIFY(FakeArchive::exec("CREATE TRIGGER no_insert_doc BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'no'); END"));
        QVERIFY(!fresh->save());
        QVERIFY(FakeArchive::exec("DROP TRIGGER no_insert"));
        QVERIFY(FakeArchive::exec("DROP TRIGGER no_insert_doc"));
        // The id must stay -1. A document that kept the id of a row which was never stored would
        // try to update that row at its next save.
        QCOMPARE(fresh->id(), -1);
        QVERIFY(study->remove());
    }

    // A save that fails says why, in the words of what refused it; a save that works clears it.
    void failedSaveSaysWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("reader") << "reader" << "You are not allowed to perform this operation!";
        QTest::newRow("archive full") << "archive" << "The archive could not be written: database or disk is full";
        QTest::newRow("disk full") << "disk" << "The document's data file could not be written: No space left on device";
    }
    void failedSaveSaysWhy()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const QString folder = storage::studyDir(study->id()).absolutePath();
        auto *doc = addDocument(study.data());
        bool mounted = false;
        // The rights, the archive and the folder as they were, also when a check fails.
        auto undo = [&] {
            // Runs twice when the test passes, once by hand before the second save and once from
            // the scope guard. Each step allows for that: the trigger is dropped only if it
            // exists, and the folder is unmounted only while mounted is set.
            archive->writeArchives = true;
            FakeArchive::exec("DROP TRIGGER IF EXISTS full");
            if (mounted)
                QProcess::execute("umount", {folder});
            mounted = false;
        };
        auto undoAtExit = qScopeGuard(undo);
        if (fault == "reader") {
            archive->writeArchives = false;
        } else if (fault == "archive") {
            QVERIFY(FakeArchive::exec("CREATE TRIGGER full BEFORE INSERT ON documents BEGIN "
                                      "SELECT RAISE(ABORT, 'database or disk is full'); END"));
        } else {
            // A small file system of its own, filled to the last block, as the study's folder.
            mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) == 0;
            if (!mounted) {
                QVERIFY(study->remove());
                QSKIP("no file system can be mounted here");
            }
            QFile filler(folder + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // QFile buffers what it is given, so a write alone may seem to succeed on a full disk.
            // The flush hands each block to the system, and the loop ends at the first one that is
            // refused.
            while (filler.write(block) == block.size() && filler.flush()) {}
            filler.close();
        }
        QVERIFY(!doc->save());
        QCOMPARE(doc->lastError(), reason);
        QCOMPARE(doc->id(), -1);
        // The fixture's study comes with 2 documents; a third row would belong to the failed save.
        QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), 2);
        // Taking the fault away has to be enough: the same object is saved again without being
        // reset. Unmounting also removes the filler and brings the study's own folder back.
        undo();
        QVERIFY(doc->save());
        QCOMPARE(doc->lastError(), QString());
        QVERIFY(study->remove());
    }

    // Faults met while a save writes: a data file the disk cannot sync, a tag link the archive
    // refuses, a row another program deleted, an archive another program keeps busy past the
    // wait. The save fails with the reason and stores nothing: the rows, tag links and data file
    // stay as they were, and a save after the fault stores everything.
    void faultsUnderASaveStoreNothing_data()
    {
        // A row names the fault, whether the document was already stored with tag -1, the reason
        // expected, and whether the save goes through a worker. A reason that starts with ^ is
        // matched as a regular expression, because it contains a measured time.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("background");
        const QString sync = QStringLiteral("The document's data file could not be written: Input/output error");
        const QString tags = QStringLiteral("The tags could not be stored. The archive could not be written: tags refused");
        // On the window the wait for another program is short, and the refusal names it; a worker
        // waits the whole wait and says how long (the measured time: its form is what is judged).
        const QString busy = QStringLiteral("The archive could not be written: another program is using the archive "
                                            "(database is locked)");
        const QString busyOnWorker = QStringLiteral("^The archive could not be written: another program kept the archive "
                                                    "busy for \\d+(\\.\\d)? s \\(database is locked\\)$");
        QTest::newRow("sync, new") << "sync" << false << sync << false;
        QTest::newRow("sync, new, on a worker") << "sync" << false << sync << true;
        QTest::newRow("sync, stored") << "sync" << true << sync << false;
        QTest::newRow("sync, stored, on a worker") << "sync" << true << sync << true;
        // The marker that lets the next start settle a cut-short save must be on the disk first.
        QTest::newRow("marker sync, new") << "marker" << false << sync << false;
        QTest::newRow("marker sync, new, on a worker") << "marker" << false << sync << true;
        QTest::newRow("marker sync, stored") << "marker" << true << sync << false;
        QTest::newRow("marker sync, stored, on a worker") << "marker" << true << sync << true;
        // Only the data file's own sync fails (the markers' work).
        QTest::newRow("data file sync, new") << "data" << false << sync << false;
        QTest::newRow("data file sync, new, on a worker") << "data" << false << sync << true;
        QTest::newRow("data file sync, stored") << "data" << true << sync << false;
        QTest::newRow("data file sync, stored, on a worker") << "data" << true << sync << true;
        // A worker save: the study folder's sync once the working file has taken the document's
        // name, without which the name may not be on the disk when the rows are committed.
        const QString folder = QStringLiteral("The document's data file could not be written: %1 could not be written "
                                              "to the disk: Input/output error");
        QTest::newRow("folder sync after the rename, new, on a worker") << "folder" << false << folder << true;
        QTest::newRow("folder sync after the rename, stored, on a worker") << "folder" << true << folder << true;
        QTest::newRow("tags, new") << "tags" << false << tags << false;
        QTest::newRow("tags, new, on a worker") << "tags" << false << tags << true;
        QTest::newRow("tags, stored") << "tags" << true << tags << false;
        QTest::newRow("tags, stored, on a worker") << "tags" << true << tags << true;
        QTest::newRow("busy, new") << "busy" << false << busy << false;
        QTest::newRow("busy, new, on a worker") << "busy" << false << busyOnWorker << true;
        QTest::newRow("busy, stored") << "busy" << true << busy << false;
        QTest::newRow("busy, stored, on a worker") << "busy" << true << busyOnWorker << true;
        QTest::newRow("row deleted") << "gone" << true << "The entry is no longer in the archive." << false;
        QTest::newRow("row deleted, on a worker") << "gone" << true << "The entry is no longer in the archive." << true;
    }
    void faultsUnderASaveStoreNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, stored);
        QFETCH(QString, reason);
        QFETCH(bool, background);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setLabel("first");
        if (stored)
            QVERIFY(doc->saveWithTags({-1}));
        // For a new document this is -1, and the same value is expected after the failure.
        const int id = doc->id();
        const QByteArray data = stored ? readAll(doc->dataFilePath()) : QByteArray();
        const int documents = countRows("documents", "study_id = ?", {study->id()});

        QSqlDatabase holder;
        auto undo = [&] {
            storage::setSyncFaultForTesting(nullptr);
            storage::setBusyTimeoutForTesting(0);
            FakeArchive::exec("DROP TRIGGER IF EXISTS refuse_tags");
            if (holder.isOpen()) {
                holder.rollback();
                holder.close();
            }
        };
        // QSqlDatabase::removeDatabase expects no object to be using the connection any more, so
        // holder is emptied before the name is removed. The undo ahead of it rolls back and closes
        // the connection if a failed check left it open.
        auto undoAtExit = qScopeGuard([&] {
            undo();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase("holder");
        });
        QStringList syncedMarkers;
        static QStringList *synced = nullptr;
        // The fault functions capture nothing and reach the list through this static pointer. It
        // is set anew for each row because the list is a local that ends with the test.
        synced = &syncedMarkers;
        if (fault == "sync") {
            storage::setSyncFaultForTesting([](const QString &) { return EIO; });
        } else if (fault == "marker") {
            storage::setSyncFaultForTesting([](const QString &name) {
                // Both kinds of marker count: the file name alone decides, so the data file and
                // the folders sync as usual.
                const bool marker = QFileInfo(name).fileName().startsWith(QLatin1String(".new-"))
                                    || QFileInfo(name).fileName().startsWith(QLatin1String(".saving-"));
                if (marker)
                    *synced << name;
                return marker ? EIO : 0;
            });
        } else if (fault == "data") {
            // A file in a study's folder, not the folder itself nor a marker of the storage folder.
            storage::setSyncFaultForTesting([](const QString &name) {
                const QFileInfo info(name);
                // For a file such as 12/.writing-x the parent is the study's folder, so it counts.
                // The folder 12 itself and the markers have the storage folder as their parent and
                // are passed over.
                const bool data = info.absolutePath() != storage::storageDir().absolutePath() && !info.isDir();
                if (data)
                    *synced << name;
                return data ? EIO : 0;
            });
        } else if (fault == "folder") {
            // The study's folder once no working file is left in it (its own sync went before).
            storage::setSyncFaultForTesting([](const QString &name) {
                const QFileInfo info(name);
                // A study's folder is a directory directly under the storage folder. While a
                // .writing- file is still in it, the rename has not taken place and the sync
                // succeeds; the first sync after the rename is the one that fails.
                const bool placed = info.isDir() && info.absolutePath() == storage::storageDir().absolutePath()
                                    && QDir(name).entryList({".writing-*"}, QDir::Files | QDir::Hidden).isEmpty();
                if (placed)
                    *synced << name;
                return placed ? EIO : 0;
            });
        } else if (fault == "tags") {
            QVERIFY(FakeArchive::exec("CREATE TRIGGER refuse_tags BEFORE INSERT ON documents_tags BEGIN "
                                      "SELECT RAISE(ABORT, 'tags refused'); END"));
        } else if (fault == "busy") {
            // Another program's connection holding the write lock.
            holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
            holder.setDatabaseName(storage::databasePath());
            QVERIFY(holder.open());
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without a statement that writes.
            // The save then has to wait for it and gives up after the 300 ms set below.
            QVERIFY(QSqlQuery(holder).exec("BEGIN IMMEDIATE"));
            storage::setBusyTimeoutForTesting(300);
        } else {
            // The row goes without the document object knowing, which still has its id and
            // believes itself stored.
            QVERIFY(FakeArchive::exec(QStringLiteral("DELETE FROM documents WHERE id = %1").arg(id)));
        }
        doc->setLabel("second, longer than the first");
        const bool saved = background ? saveOnWorker(doc, {-2}) : doc->saveWithTags({-2});
        // The fault is lifted before the checks, which read the archive themselves, and before the
        // second save, which is expected to work.
        undo();
        QVERIFY(!saved);
        if (reason.startsWith(QLatin1Char('^')))
            QVERIFY2(QRegularExpression(reason).match(doc->lastError()).hasMatch(), qPrintable(doc->lastError()));
        else
            QCOMPARE(doc->lastError(), fault == "folder" ? reason.arg(QDir::toNativeSeparators(study->getStorageDir().absolutePath()))
                                                         : reason);
        QCOMPARE(doc->id(), id);
        // Exactly one failing sync shows two things: the save did reach the step this row is
        // about, and it stopped there without trying again.
        if (fault == "marker" || fault == "data" || fault == "folder")
            QCOMPARE(syncedMarkers.size(), 1);
        const QDir::Filters hidden = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(storage::storageDir().entryList({".new-*", ".saving-*", ".writing-*"}, hidden), QStringList());
        QCOMPARE(storage::studyDir(study->id()).entryList({".*"}, hidden), QStringList());
        if (fault == "gone") {
            // One row fewer, which is the one the test deleted. The save must not bring it back
            // under the old id or a new one.
            QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), documents - 1);
            QVERIFY(!doc->save()); // still gone
            QVERIFY(study->remove());
            return;
        }
        QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), documents);
        if (stored) {
            // For a stored document nothing of the failed save may show: the file has its old
            // bytes and the link to tag -1 is still there.
            QCOMPARE(readAll(doc->dataFilePath()), data);
            QCOMPARE(countRows("documents_tags", "document_id = ? AND tag_id = -1", {id}), 1);
        }
        // Counted over the whole archive, since a new document has no id to ask by. This holds
        // because the rows before it removed their studies together with the links to this tag.
        QCOMPARE(countRows("documents_tags", "tag_id = -2", {}), 0);

        // Uses the same object and the same way of saving as the failed attempt, so anything left
        // over from it, such as a flag or a marker, would show here.
        QVERIFY2(background ? saveOnWorker(doc, {-2}) : doc->saveWithTags({-2}), qPrintable(doc->lastError()));
        QCOMPARE(doc->lastError(), QString());
        // One link in all, and it is to tag -2: the new choice replaces the earlier link to -1 and
        // is not added to it.
        QCOMPARE(countRows("documents_tags", "document_id = ?", {doc->id()}), 1);
        QCOMPARE(countRows("documents_tags", "document_id = ? AND tag_id = -2", {doc->id()}), 1);
        FakeDocument back;
        QVERIFY(back.load(doc->id()));
        QCOMPARE(back.label(), QString("second, longer than the first"));
        QVERIFY(study->remove());
    }

    // A save whose data file is written on a worker writes the file a save writes, of the values
    // the document held when it began (the screen may change its own afterwards), reports its
    // progress to the end, refuses another save of the document meanwhile, and commits the rows
    // only once the file is on the disk.
    void backgroundSaveWritesTheValuesAtItsStart_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("new document") << false;
        QTest::newRow("stored document") << true;
    }
    void backgroundSaveWritesTheValuesAtItsStart()
    {
        QFETCH(bool, stored);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        if (stored)
            QVERIFY(doc->save());
        // More than one piece of the writer (16 MB), so that the progress moves on the way.
        QVariantList samples;
        // Each double takes 13 bytes in the file: 4 for the type, 1 for the null flag and 8 for
        // the value. 1,700,000 of them make about 22 MB, which is more than one piece of 16 MB.
        for (int i = 0; i < 1700000; ++i)
            samples << double(i);
        doc->setSamples(samples);
        doc->setLabel("at the start");
        // A second object with the same values is written straight to memory through the stream
        // settings of the data files. This gives the bytes that the worker's file must have,
        // without going through a save.
        FakeDocument same;
        same.setSamples(samples);
        same.setLabel("at the start");
        QByteArray expected;
        {
            QDataStream stream(&expected, QIODevice::WriteOnly);
            storage::prepareStream(stream);
            stream << same;
        }
        const int documents = countRows("documents", "study_id = ?", {study->id()});

        bool ended = false, ok = false;
        QList<double> progress;
        // Progress may be reported from the worker's thread while the list is read on this one, so
        // both sides take the lock.
        QMutex progressLock;
        QVERIFY(doc->saveInBackground({-1}, [&](double p) { QMutexLocker lock(&progressLock); progress << p; },
                                      [&](bool done, const QString &) { ended = true; ok = done; }));
        QVERIFY(doc->savingInBackground());
        QVERIFY(!ended); // the outcome comes later, from the event loop
        // The screen's values change under the save; the document refuses another save.
        doc->setLabel("changed while saved");
        doc->setSamples({1.0});
        // Both ways of saving have to be refused while the worker runs, with the same reason, and
        // neither refusal may disturb the save in progress.
        QVERIFY(!doc->save());
        QCOMPARE(doc->lastError(), StudyDocument::savingReason());
        QVERIFY(!doc->saveInBackground({}, nullptr, [](bool, const QString &) {}));
        QCOMPARE(doc->lastError(), StudyDocument::savingReason());
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 30000));
        QVERIFY2(ok, qPrintable(doc->lastError()));
        QVERIFY(!doc->savingInBackground());
        QCOMPARE(readAll(doc->dataFilePath()), expected);
        // A stored document keeps its one row and a new one adds exactly one. The refused saves
        // must not have added any.
        QCOMPARE(countRows("documents", "study_id = ?", {study->id()}), stored ? documents : documents + 1);
        QCOMPARE(countRows("documents_tags", "document_id = ? AND tag_id = -1", {doc->id()}), 1);
        const QDir::Filters hidden = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(storage::storageDir().entryList({".new-*", ".saving-*", ".writing-*"}, hidden), QStringList());
        {
            QMutexLocker lock(&progressLock);
            QVERIFY2(progress.size() >= 3, qPrintable(QString::number(progress.size())));
            // Equal neighbours are allowed but no step back, and the last report must be the full
            // 1.0.
            QVERIFY(std::is_sorted(progress.begin(), progress.end()));
            QCOMPARE(progress.last(), 1.0);
        }
        FakeDocument back;
        // Reads back what was stored: the label from the start of the save, although the object
        // itself now says something else.
        QVERIFY(back.load(doc->id()));
        QCOMPARE(back.label(), QString("at the start"));
        QCOMPARE(back.samples().size(), samples.size());
        // The document saves again once the save has ended.
        QVERIFY2(doc->save(), qPrintable(doc->lastError()));
        QVERIFY(study->remove());
    }

    // The program ends while a save's data file is being written: the end waits for the file and
    // commits the rows, so that the document is whole in the archive (and the screen told).
    void quitDuringABackgroundSaveKeepsTheDocument()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setLabel("saved while the program ends");
        // The data file's sync is slow, so that the quit comes while the worker writes.
        storage::setSyncFaultForTesting([](const QString &name) {
            // Names with a leading dot, which markers and .writing- files have, sync without
            // delay. Other names, among them the study's folder, take 400 ms each.
            if (!QFileInfo(name).fileName().startsWith(QLatin1Char('.')))
                QThread::msleep(400);
            return 0;
        });
        auto undo = qScopeGuard([] { storage::setSyncFaultForTesting(nullptr); });
        bool ended = false, ok = false;
        QVERIFY(doc->saveInBackground({}, nullptr, [&](bool done, const QString &) { ended = true; ok = done; }));
        // The zero timer fires as soon as the event loop below starts, so the quit is handled
        // while the save is still under way.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        // No event loop runs between the end of exec and this line, so the outcome must have been
        // delivered while the program was ending. An outcome still waiting as an event would be
        // lost here.
        QVERIFY(ended);
        QVERIFY2(ok, qPrintable(doc->lastError()));
        QVERIFY(!storage::inTransaction());
        QCOMPARE(countRows("documents", "id = ?", {doc->id()}), 1);
        FakeDocument back;
        QVERIFY(back.load(doc->id()));
        QCOMPARE(back.label(), QString("saved while the program ends"));
        const QDir::Filters hidden = QDir::Files | QDir::Hidden | QDir::System;
        QCOMPARE(storage::storageDir().entryList({".new-*", ".saving-*"}, hidden), QStringList());
        QVERIFY(study->remove());
    }

    // Writes made while a document's data file is written on a worker stand on their own: no
    // transaction is open meanwhile, and each write is stored as it reported, whether the save
    // then succeeds or fails on the data file's sync. Deleting what the save writes into is
    // refused with the reason until it has ended. Rows and files agree afterwards.
    void writesDuringABackgroundSave_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("saveFails");
        // Each of the 17 names stands for one branch of the test and runs twice, once with a save
        // that succeeds and once with one that fails, which gives 34 rows. The test also sorts
        // them by the wording, so a new name has to fit the conditions that check for refusals.
        const char *writes[] = {"patient edit", "new patient", "study notes", "password reset", "tag links",
                                "refused tag change", "delete document", "delete study", "review save",
                                "single-image save", "second background save", "import",
                                "delete the study saved into", "delete the document saved",
                                "review save of the document saved", "tag change of the document saved",
                                "import over the study saved into"};
        for (const char *write : writes) {
            QTest::newRow(qPrintable(QStringLiteral("%1, the save succeeds").arg(write))) << write << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, its data file's sync fails").arg(write))) << write << true;
        }
    }
    void writesDuringABackgroundSave()
    {
        QFETCH(QString, write);
        QFETCH(bool, saveFails);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        QScopedPointer<StudyEntity> other(rows.makeStudy());
        // These three need a row of the document to act on, so it is saved once before the worker
        // save. In the other cases the document is new and has no row until the worker save
        // commits.
        const bool stored = write == "delete the document saved" || write == "review save of the document saved"
            || write == "tag change of the document saved";
        // The exported folder lies outside the storage folder, where the check of rows and files
        // would otherwise take it for a study. The study's id keeps the name different from row to
        // row.
        const QString exported = storage::storageDir().absoluteFilePath(
            QStringLiteral("../exported during a save %1").arg(study->id()));
        // The folder the import reads, of the study it replaces or of another one, as it was
        // before the save.
        if (write == "import" || write == "import over the study saved into") {
            StudyEntity *source = write == "import" ? other.data() : study.data();
            for (StudyFile *file : source->fileList()) {
                // Gives the study's media files some contents before the export reads them: 4096
                // bytes each.
                QFile media(source->getStorageDir().filePath(file->computePath()));
                QVERIFY(media.open(QIODevice::WriteOnly));
                media.write(QByteArray(4096, 'm'));
            }
            QSignalSpy done(&module, &LMVPluginInterface::studyExportComplete);
            QVERIFY(module.exportStudy(QUrl::fromLocalFile(exported), source));
            QVERIFY(done.wait(30000));
            QVERIFY(done.at(0).at(0).toBool());
        }
        auto *doc = addDocument(study.data());
        doc->setLabel("saved");
        if (stored)
            QVERIFY(doc->save());
        StudyDocument *first = study->documentList().first();
        StudyDocument *second = study->documentList().at(1);
        // A known starting point for the two tag cases: the accepted change must turn -1 into -2,
        // and the refused one must leave -1.
        QVERIFY(TagsQueryFilter::replaceTags(QString::number(first->id()), {-1}, nullptr));
        // Noted now because the study may be deleted below, and the check afterwards needs the
        // path of the folder that should be gone.
        const QString otherFolder = other->getStorageDir().absolutePath();

        // The worker holds at the data file's sync until the write is done, then syncs or fails.
        static std::atomic<int> held{0}, release{0}, fail{0};
        held = 0;
        release = 0;
        fail = saveFails;
        storage::setSyncFaultForTesting([](const QString &name) {
            const QFileInfo info(name);
            // Only the first .writing- file in a study's folder is held. The conditions are tested
            // in order, so held counts just those files and not the markers. Later ones, such as
            // the file of the second background save, pass straight through; otherwise the write
            // under test would wait for the release too.
            if (!info.fileName().startsWith(QLatin1String(".writing-"))
                || info.absolutePath() == storage::storageDir().absolutePath() || held.fetch_add(1) != 0)
                return 0;
            while (!release)
                QThread::msleep(2);
            return fail ? EIO : 0;
        });
        // Releases the worker even when a check fails half-way. Without it the worker would go on
        // waiting in the sync for a release that never comes.
        auto undo = qScopeGuard([] {
            release = 1;
            storage::setSyncFaultForTesting(nullptr);
        });
        bool ended = false, ok = false;
        QString why;
        QVERIFY(doc->saveInBackground({-2}, nullptr, [&](bool done, const QString &reason) {
            ended = true;
            ok = done;
            why = reason;
        }));
        // From here on the worker is known to be inside its sync, so the write below really does
        // fall in the middle of the save.
        QVERIFY(QTest::qWaitFor([] { return held > 0; }, 10000));
        QVERIFY(!storage::inTransaction());

        bool reported = false;
        QString refusal;
        std::unique_ptr<FakeDocument> extra;
        bool extraEnded = false, extraOk = false;
        QSignalSpy imported(&module, &LMVPluginInterface::studyImportComplete);
        QElapsedTimer importTime;
        const int studiesBefore = countRows("studies", "1", {});
        Patient patient;
        if (write == "patient edit") {
            QVERIFY(patient.load(rows.patient));
            patient.set_first_name("Edited during a save");
            reported = patient.save();
        } else if (write == "new patient") {
            patient.set_first_name("New during a save");
            patient.set_last_name("Patient");
            reported = patient.save();
        } else if (write == "study notes") {
            other->setNotes("notes changed during a save");
            reported = other->save();
        } else if (write == "password reset") {
            User user;
            QVERIFY(user.load(rows.creator));
            reported = user.setPassword("changed during a save", "hint");
        } else if (write == "tag links") {
            TagsQueryFilter tags;
            reported = tags.replaceAssociatedTags(QString::number(first->id()), {-2});
        } else if (write == "refused tag change") {
            TagsQueryFilter tags;
            // Tag -2 exists and 999999 does not. The change must be refused as a whole, so the
            // valid tag must not be stored either.
            reported = tags.replaceAssociatedTags(QString::number(first->id()), {-2, 999999});
            refusal = tags.lastError();
        } else if (write == "delete document") {
            study->removeDocument(second);
            reported = study->save();
        } else if (write == "delete study") {
            reported = other->remove();
        } else if (write == "review save") {
            static_cast<FakeDocument *>(first)->setLabel("reviewed during a save");
            reported = first->save();
        } else if (write == "single-image save") {
            auto *image = addDocument(other.data());
            image->setLabel("single image");
            reported = image->save();
        } else if (write == "second background save") {
            // This document belongs to the unique_ptr and not to the study, which is why it is
            // taken out of the study again at the end of its check.
            extra.reset(new FakeDocument(nullptr, -1, -1, rows.creator));
            extra->setLabel("second screen");
            other->addDocument(extra.get());
            reported = extra->saveInBackground({}, nullptr, [&](bool done, const QString &) {
                extraEnded = true;
                extraOk = done;
            });
        } else if (write == "import") {
            importTime.start();
            reported = module.importStudy(QUrl::fromLocalFile(exported), false);
            // It waits for no save: done while the save is still held.
            QVERIFY(imported.wait(5000));
            QVERIFY(importTime.elapsed() < 5000);
            reported = reported && imported.at(0).at(0).toInt() != -1;
            QVERIFY2(reported, qPrintable(module.exchangeError()));
        } else if (write == "delete the study saved into") {
            reported = study->remove();
            refusal = study->lastError();
        } else if (write == "delete the document saved") {
            study->removeDocument(doc);
            reported = study->save();
            refusal = study->lastError();
            // The deletion was refused, so the document goes back into the study's list, which
            // then matches the archive again.
            study->addDocument(doc);
        } else if (write == "review save of the document saved") {
            // The document's review window holds an object of its own for the same row.
            FakeDocument review;
            QVERIFY(review.load(doc->id()));
            review.setLabel("reviewed while re-analysed");
            reported = review.save();
            refusal = review.lastError();
        } else if (write == "tag change of the document saved") {
            TagsQueryFilter tags;
            reported = tags.replaceAssociatedTags(QString::number(doc->id()), {-1});
            refusal = tags.lastError();
        } else if (write == "import over the study saved into") {
            reported = module.importStudy(QUrl::fromLocalFile(exported), true);
            QVERIFY(imported.wait(5000));
            // A refused import still sends its signal, with -1 in place of the study's id. A
            // refusal may therefore show in the returned value or in the signal, and both are
            // taken into account.
            reported = reported && imported.at(0).at(0).toInt() != -1;
            refusal = module.exchangeError();
        }
        QVERIFY(!storage::inTransaction());
        // The write has finished while the save is still held, so neither has waited for the
        // other. Only then is the worker let go.
        QVERIFY(!ended);
        release = 1;
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 20000));
        if (extra)
            QVERIFY(QTest::qWaitFor([&] { return extraEnded; }, 20000));
        storage::setSyncFaultForTesting(nullptr);
        QCOMPARE(ok, !saveFails);
        QCOMPARE(why, saveFails ? QStringLiteral("The document's data file could not be written: Input/output error") : QString());
        // A document stored beforehand keeps its row when the save fails. A new one then still has
        // the id -1, for which there is no row.
        QCOMPARE(countRows("documents", "id = ?", {doc->id()}), stored || !saveFails ? 1 : 0);
        // Tag -2 is linked by the worker save alone, in the same commit as the row, so it is there
        // exactly when the save succeeded.
        QCOMPARE(countRows("documents_tags", "document_id = ? AND tag_id = -2", {doc->id()}), saveFails ? 0 : 1);

        // The write, as it was reported.
        if (write == "refused tag change" || write.startsWith("delete the ") || write.endsWith(" the document saved")
            || write == "import over the study saved into") {
            QVERIFY(!reported);
            QVERIFY(!refusal.isEmpty());
        } else {
            QVERIFY(reported);
        }
        if (write == "patient edit") {
            QCOMPARE(FakeArchive::value("SELECT first_name FROM patients WHERE id = ?", {rows.patient}).toString(),
                     QString("Edited during a save"));
            // The patient is shared by all the studies of the fixture, so the first name is put
            // back for the rows that follow.
            QVERIFY(FakeArchive::exec("UPDATE patients SET first_name = 'Anna' WHERE id = ?", {rows.patient}));
        } else if (write == "new patient") {
            QCOMPARE(countRows("patients", "id = ? AND first_name = 'New during a save'", {patient.id()}), 1);
        } else if (write == "study notes") {
            QCOMPARE(FakeArchive::value("SELECT notes FROM studies WHERE id = ?", {other->id()}).toString(),
                     QString("notes changed during a save"));
        } else if (write == "password reset") {
            QVERIFY(storage::verifyPassword("changed during a save",
                                            FakeArchive::value("SELECT password FROM operators WHERE id = ?", {rows.creator}).toString()));
        } else if (write == "tag links" || write == "refused tag change") {
            // The accepted change leaves only -2, and the refused one leaves the -1 set before the
            // save.
            const int tag = write == "tag links" ? -2 : -1;
            QCOMPARE(FakeArchive::rows("SELECT tag_id FROM documents_tags WHERE document_id = ?", {first->id()}),
                     QList<QVariantList>({{tag}}));
        } else if (write == "delete document") {
            QCOMPARE(countRows("documents", "id = ?", {second->id()}), 0);
            QVERIFY(!QFileInfo::exists(second->dataFilePath()));
        } else if (write == "delete study") {
            QCOMPARE(countRows("studies", "id = ?", {other->id()}), 0);
            QVERIFY(!QFileInfo::exists(otherFolder));
        } else if (write == "review save") {
            FakeDocument back;
            QVERIFY(back.load(first->id()));
            QCOMPARE(back.label(), QString("reviewed during a save"));
        } else if (write == "single-image save") {
            FakeDocument back;
            QVERIFY(back.load(other->documentList().last()->id()));
            QCOMPARE(back.label(), QString("single image"));
        } else if (write == "second background save") {
            QVERIFY(extraOk);
            FakeDocument back;
            QVERIFY(back.load(extra->id()));
            QCOMPARE(back.label(), QString("second screen"));
            other->removeDocument(extra.get());
        } else if (write == "import") {
            QCOMPARE(countRows("studies", "1", {}), studiesBefore + 1);
        } else if (write == "delete the study saved into") {
            QCOMPARE(refusal, QString("A document of this study is being saved; the study can be deleted once the save has ended."));
            QCOMPARE(countRows("studies", "id = ?", {study->id()}), 1);
        } else if (write == "delete the document saved") {
            QCOMPARE(refusal, QString("The document is being saved; it can be deleted once the save has ended."));
            FakeDocument back;
            // The document was stored beforehand and its deletion refused, so it must load whether
            // the worker save succeeded or failed.
            QVERIFY(back.load(doc->id()));
        } else if (write == "review save of the document saved") {
            QCOMPARE(refusal, QString("The document is being saved; it can be changed once the save has ended."));
            FakeDocument back;
            QVERIFY(back.load(doc->id()));
            QCOMPARE(back.label(), QString("saved"));
        } else if (write == "tag change of the document saved") {
            QCOMPARE(refusal, QString("The document is being saved; its tags can be changed once the save has ended."));
            // The refused change asked for tag -1. The worker save links -2 or nothing, so a link
            // to -1 could only come from that change.
            QCOMPARE(countRows("documents_tags", "document_id = ? AND tag_id = -1", {doc->id()}), 0);
        } else if (write == "import over the study saved into") {
            QCOMPARE(refusal, QString("A document of the archived copy of this study is being saved; the folder can "
                                      "replace it once the save has ended."));
            QCOMPARE(countRows("studies", "id = ?", {study->id()}), 1);
            QCOMPARE(countRows("studies", "1", {}), studiesBefore);
        }
        // Compared once with the studies in place and again after their removal, so that both the
        // writes and the deletions are shown to keep rows and files together.
        QCOMPARE(rowsAndFilesDisagree(), QStringList());
        if (write != "delete study")
            QVERIFY(other->remove());
        QVERIFY(study->remove());
        QCOMPARE(rowsAndFilesDisagree(), QStringList());
    }

    // A save whose data file is written while another thread of the program holds the archive
    // for a while (an import committing its rows) stores its rows once that write has ended,
    // without holding the window meanwhile.
    void backgroundSaveWaitsForAnotherWriterWithoutHoldingTheWindow()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setLabel("after the other writer");
        std::atomic<int> holding{0};
        // Stands in for another writer of the program: it opens its own transaction on another
        // thread and keeps it for 800 ms. If it gets no transaction, holding stays 0 and the wait
        // below fails.
        QThread *writer = QThread::create([&holding] {
            if (!storage::transaction())
                return;
            holding = 1;
            QThread::msleep(800);
            storage::commit();
            holding = 2;
        });
        writer->start();
        QVERIFY(QTest::qWaitFor([&] { return holding > 0; }, 10000));
        bool ended = false, ok = false;
        QElapsedTimer turn;
        turn.start();
        QVERIFY(doc->saveInBackground({}, nullptr, [&](bool done, const QString &) {
            ended = true;
            ok = done;
        }));
        // The call that starts the save counts as well, since it runs on the window's thread and
        // could hold it just as any later event could.
        double longest = turn.nsecsElapsed() / 1e6;
        while (!ended) {
            turn.start();
            // Each pass handles the events of about 5 ms and is timed by itself, so longest ends
            // up as the longest time during which the window could not have reacted.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        }
        QVERIFY(writer->wait(10000));
        delete writer;
        QVERIFY2(ok, qPrintable(doc->lastError()));
        QCOMPARE(holding.load(), 2); // the rows came after the other write
        // The limit is half of the 800 ms for which the other thread holds the archive. A save
        // that waited for it on this thread would show up with most of that time.
        QVERIFY2(longest < 400, qPrintable(QString::number(longest)));
        FakeDocument back;
        QVERIFY(back.load(doc->id()));
        QCOMPARE(back.label(), QString("after the other writer"));
        QVERIFY(study->remove());
    }

    // A tag change refused inside a caller's transaction takes back its own statements: the
    // caller's commit keeps the links as they were.
    void refusedTagChangeInATransactionKeepsTheLinks()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const QString id = QString::number(study->documentList().first()->id());
        QVERIFY(TagsQueryFilter::replaceTags(id, {-1}, nullptr));
        QVERIFY(storage::transaction());
        QString why;
        // The change would replace -1 by -2 and then meets the missing tag 999999. Its own
        // statements have to be undone without ending the caller's transaction, as the commit
        // below must still succeed.
        QVERIFY(!TagsQueryFilter::replaceTags(id, {-2, 999999}, &why));
        QCOMPARE(why, QString("A chosen tag is no longer in the archive (it was deleted); choose the tags again."));
        QVERIFY(storage::commit());
        QCOMPARE(FakeArchive::rows("SELECT tag_id FROM documents_tags WHERE document_id = ?", {id}),
                 QList<QVariantList>({{-1}}));
        QVERIFY(study->remove());
    }

    void loadRefusesForeignAndNewerFiles_data()
    {
        QTest::addColumn<quint32>("magic");
        QTest::addColumn<quint32>("version");
        // Each row breaks one of the two checks only: a wrong magic with a version that is known,
        // then the right magic with version 2, where the class writes 1.
        QTest::newRow("foreign class") << quint32(0x12345678) << quint32(1);
        QTest::newRow("newer version") << quint32(FakeDocument::ClassMagic) << quint32(2);
    }
    void loadRefusesForeignAndNewerFiles()
    {
        QFETCH(quint32, magic);
        QFETCH(quint32, version);
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setNotes("stored");
        QVERIFY(doc->save());
        QFile file(doc->dataFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        storage::prepareStream(out);
        // Replaces the whole file with a header and a single value. The header alone must lead to
        // the refusal, before the value is taken for a field of the document.
        out << magic << version << QVariant(QString("x"));
        file.close();
        FakeDocument back;
        QVERIFY(!back.load(doc->id()));
        // The failed load leaves the object marked as having no valid data, even though the fields
        // that come from the row are filled in.
        QVERIFY(!back.hasValidData());
        QCOMPARE(back.notes(), QString("stored")); // the row was read
        QVERIFY(study->remove());
    }

    void missingDataFile()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = addDocument(study.data());
        doc->setNotes("row notes");
        QVERIFY(doc->save());
        QVERIFY(QFile::remove(doc->dataFilePath()));
        FakeDocument back;
        // The load reports failure but still fills in what the row holds, so the document can be
        // identified although its measurements are gone.
        QVERIFY(!back.load(doc->id()));
        QCOMPARE(back.id(), doc->id());
        QCOMPARE(back.idLmv(), doc->idLmv());
        QCOMPARE(back.notes(), QString("row notes"));
        // Without the right to read, the load is refused as well.
        archive->readArchives = false;
        QVERIFY(!back.load(doc->id()));
        archive->readArchives = true;
        QVERIFY(study->remove());
    }

    void pictureFilesAndIdentifier()
    {
        FakeDocument doc;
        QSignalSpy picture(&doc, &StudyDocument::pictureChanged);
        doc.setPicture(QVariant("text"));
        doc.setPicture(QVariant::fromValue(QImage()));
        // Neither a text nor an empty image is a picture, so both calls are ignored and send no
        // signal. Only the real image below is counted.
        QCOMPARE(picture.count(), 0);
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        doc.setPicture(image);
        QCOMPARE(picture.count(), 1);
        doc.resetPicture();
        QVERIFY(!doc.picture().isValid());

        QVERIFY(!doc.getFile());
        StudyFile file(nullptr, "clip.avi");
        doc.addFile(&file);
        QCOMPARE(doc.getFile(0), &file);
        // An index past the end gives null, as does asking a document without files, so a caller
        // has to test the result.
        QVERIFY(!doc.getFile(1));
        QVERIFY(doc.fileUrl().isEmpty()); // not stored
        // The document keeps a pointer to this local file object, so it is removed before the
        // object goes out of scope. Removing it a second time reports false.
        QVERIFY(doc.removeFile(&file));
        QVERIFY(!doc.removeFile(&file));

        doc.set_creation_date(QDateTime(QDate(2021, 11, 5), QTime(14, 7, 9, 123), Qt::UTC));
        // The letter D is followed by the UTC date and time: 21 11 05, then 14 07 09 and the
        // milliseconds 123, each part padded with zeros.
        QCOMPARE(doc.computeIdDate(), QString("D211105140709123"));
    }

    void tagsAndProtocolsAsText()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = study->documentList().first();
        TagsQueryFilter tags;
        QVERIFY(tags.associateTagToDocument("-1", QString::number(doc->id())));
        QCOMPARE(doc->getTags(), QString("Anterior Left"));
        QVERIFY(tags.associateTagToDocument("-2", QString::number(doc->id())));
        const QString both = doc->getTags(); // in the archive's order
        // The order in which the archive returns the tags is not fixed, so either one is accepted,
        // with a single space between the names.
        QVERIFY(both == "Anterior Left Anterior Right" || both == "Anterior Right Anterior Left");
        QCOMPARE(doc->getAssociatedTags().size(), 2);
        QCOMPARE(doc->getProtocols(), QString());
        FakeDocument loose;
        // A document that belongs to no study has no protocols to list and gives an empty text.
        QCOMPARE(loose.getProtocols(), QString());
        const QUrl url = doc->fileUrl();
        QVERIFY(url.isLocalFile());
        // The address is that of the study's first media file, not of the document's data file.
        QCOMPARE(url.toLocalFile(), study->filePath(study->fileList().first()->computePath()));
        QVERIFY(study->remove());
    }

    // An update never writes the creator or the creation date: a document object that does not
    // know them keeps the row's and takes them from it.
    void updateKeepsTheCreator()
    {
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        const int id = study->documentList().first()->id();
        const QDateTime created(QDate(2021, 11, 5), QTime(3, 30), Qt::UTC);
        // Written straight into the row, so that it differs clearly from the time of the save
        // below and an overwritten date would be noticed.
        QVERIFY(FakeArchive::exec("UPDATE documents SET creation_date = ? WHERE id = ?", {created, id}));
        const int other = FakeArchive::addOperator("editor", "Eda", "Editor");
        archive->userId = other;
        // The later tests expect the usual user to be logged in, so the id goes back to 1 also
        // when a check fails.
        auto restoreUser = qScopeGuard([this] { archive->userId = 1; });
        // Knows only its own id and its study, not the creator. A save that wrote all of its
        // fields would put an unknown creator into the row.
        FakeDocument bare(nullptr, id, study->id());
        QVERIFY2(bare.save(), qPrintable(bare.lastError()));
        // The creator stays the one of the fixture, while the last modifier becomes the operator
        // now logged in.
        QCOMPARE(FakeArchive::rows("SELECT creator_id, last_modifier_id FROM documents WHERE id = ?", {id}),
                 (QList<QVariantList>{{rows.creator, other}}));
        QCOMPARE(LMVModel::utcFromColumn(FakeArchive::value("SELECT creation_date FROM documents WHERE id = ?", {id})),
                 created);
        // After the save the object has taken both values from the row, so a second save or a
        // display of it would be right as well.
        QCOMPARE(bare.creator_id(), rows.creator);
        QCOMPARE(bare.creation_date(), created);
        QVERIFY(study->remove());
    }

    // A tag or protocol deleted after it was chosen is refused with the reason, in the run that
    // created the archive and in a later one that opens it again: nothing dangling is stored and
    // the document's row and tag links stay as they were.
    void linkToADeletedRowIsRefused_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("archive created in this run") << false;
        QTest::newRow("archive opened again") << true;
    }
    void linkToADeletedRowIsRefused()
    {
        QFETCH(bool, reopen);
        if (reopen) {
            // Closes the archive and opens the same one again, as a later run of the program does,
            // before any row of this test is made.
            storage::closeDatabase();
            QVERIFY(storage::initDatabase());
        }
        QScopedPointer<StudyEntity> study(rows.makeStudy());
        auto *doc = study->documentList().first();
        QVERIFY(doc->saveWithTags({-1}));
        // The whole row is kept, so that a change to any column by the refused save is noticed,
        // not just one to the notes or the label.
        const QList<QVariantList> before = FakeArchive::rows("SELECT * FROM documents WHERE id = ?", {doc->id()});

        // The tag and the protocol are stored and then deleted to get ids that were once valid, as
        // when another screen deletes an entry while it is still shown as a choice here.
        Tag tag;
        tag.set_name("chosen, then deleted");
        QVERIFY(tag.save());
        const int tagId = tag.id();
        Protocol protocol;
        protocol.set_name("chosen, then deleted");
        QVERIFY(protocol.save());
        const int protocolId = protocol.id();
        QVERIFY(tag.remove());
        QVERIFY(protocol.remove());

        // The valid tag -2 comes first, so the refusal falls after it could already have been
        // linked. The old link to -1 must be all that remains.
        QVERIFY(!doc->saveWithTags({-2, tagId}));
        QCOMPARE(doc->lastError(), QString("The tags could not be stored. A chosen tag is no longer in the archive "
                                           "(it was deleted); choose the tags again."));
        QCOMPARE(FakeArchive::rows("SELECT * FROM documents WHERE id = ?", {doc->id()}), before);
        QCOMPARE(FakeArchive::rows("SELECT tag_id FROM documents_tags WHERE document_id = ?", {doc->id()}),
                 QList<QVariantList>{{-1}});
        TagsQueryFilter tags;
        QVERIFY(!tags.associateTagToDocument(QString::number(tagId), QString::number(doc->id())));
        // The other way round: the tag exists but the document does not, and the link is refused
        // just the same.
        QVERIFY(!tags.associateTagToDocument("-3", "999999"));
        ProtocolsQueryFilter protocols;
        QVERIFY(!protocols.associateProtocolToStudy(QString::number(protocolId), QString::number(study->id())));
        QCOMPARE(countRows("documents_tags", "tag_id = ? OR document_id = 999999", {tagId}), 0);
        QCOMPARE(countRows("studies_protocols", "study_id = ?", {study->id()}), 0);

        // After the refusal the same object can be saved with a valid choice, and the new tag
        // replaces the old one.
        QVERIFY2(doc->saveWithTags({-2}), qPrintable(doc->lastError()));
        QCOMPARE(FakeArchive::rows("SELECT tag_id FROM documents_tags WHERE document_id = ?", {doc->id()}),
                 QList<QVariantList>{{-2}});
        QVERIFY(study->remove());
    }
};

QTEST_MAIN(TestStudyDocument)
#include "tst_studydocument.moc"
