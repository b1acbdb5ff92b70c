#include "StartupRecovery.h"

#include "ArchiveLock.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "StudyEntity.h"
#include "StudyFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class FolderState { Readable, Missing, Unreadable };

// A folder this program may list and enter, or a link to one; Missing when nothing is there;
// Unreadable for a link to nothing (a disk not mounted), something else in its place, or a folder
// without permission.
FolderState folderState(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? FolderState::Missing : FolderState::Unreadable;
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FolderState::Unreadable;
    return ::access(name.constData(), R_OK | X_OK) == 0 ? FolderState::Readable : FolderState::Unreadable;
}

bool studyRowExists(int studyId)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM studies WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), studyId);
    // When the archive cannot say, the study is taken to be there: nothing is removed.
    return !query.exec() || !query.next() || query.value(0).toInt() > 0;
}

// Number of file and document rows of a study; -1 when the archive cannot say.
int studyContent(int studyId)
{
    QSqlQuery left(storage::db());
    left.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM files WHERE study_id = :id) + "
                                "(SELECT COUNT(*) FROM documents WHERE study_id = :id)"));
    left.bindValue(QStringLiteral(":id"), studyId);
    return left.exec() && left.next() ? left.value(0).toInt() : -1;
}

// Runs `work` in a transaction of its own (or the caller's); false, with nothing stored, when it
// or the commit fails.
template <typename Work>
bool inTransaction(Work work)
{
    const bool own = !storage::inTransaction();
    if (own && !storage::transaction())
        return false;
    if (!work() || (own && !storage::commit())) {
        if (own)
            storage::rollback();
        return false;
    }
    return true;
}

class Recovery
{
public:
    explicit Recovery(StartupRecovery::Report &report) : m_report(report), m_storage(storage::storageDir()) {}

    void settleImportStaging(const QString &name);
    void settleImport(const QString &name);
    void settleDocumentSave(const QString &name);
    void settleNewDocument(const QString &name);
    void settleWorkingDataFile(const QString &name);
    void settleDeletedStudy(const QString &name);
    void settleCreation(const QString &name);
    void countMissingFiles();

private:
    QString studyPath(int studyId) const { return m_storage.absoluteFilePath(QString::number(studyId)); }
    FolderState studyFolder(int studyId);
    bool studyFolderReadable(int studyId);
    bool isMarker(const QString &name);
    QByteArray markerText(const QString &name) const;
    bool removeFolder(const QString &path, const char *what);
    void removeEmptyNewStudyFolder(const QByteArray &markerText);
    void removeWorkingFile(int studyId, const QString &name, const char *what);
    void removeMarker(const QString &name);

    StartupRecovery::Report &m_report;
    QDir m_storage;
    QHash<int, FolderState> m_states;
};

FolderState Recovery::studyFolder(int studyId)
{
    auto it = m_states.find(studyId);
    if (it == m_states.end())
        it = m_states.insert(studyId, folderState(studyPath(studyId)));
    return *it;
}

// Whether a study's folder that should be there can be read; one that cannot (or is missing) is
// logged and reported once, and everything that depends on it is left as it is.
bool Recovery::studyFolderReadable(int studyId)
{
    const FolderState state = studyFolder(studyId);
    if (state != FolderState::Readable) {
        const QString path = QDir::toNativeSeparators(studyPath(studyId));
        if (!m_report.unreadableFolders.contains(path)) {
            qWarning().noquote() << "The folder of study" << studyId << "cannot be read"
                                 << (state == FolderState::Missing ? "(it is missing):" : "(no permission, or its disk is not there):")
                                 << path << "- it is left as it is";
            m_report.unreadableFolders << path;
        }
    }
    return state == FolderState::Readable;
}

// Markers are regular files this program writes; anything else under a marker's name proves
// nothing. A link or an empty folder there goes (nothing is lost with it), anything else stays.
bool Recovery::isMarker(const QString &name)
{
    const QString path = m_storage.absoluteFilePath(name);
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink())
        return true;
    if (info.isSymLink()) {
        qWarning().noquote() << "A link named like a working file of the archive is removed (not what it points to):" << path;
        QFile::remove(path);
    } else if (info.isDir() && QDir().rmdir(path)) {
        qWarning().noquote() << "An empty folder named like a working file of the archive is removed:" << path;
    } else {
        qWarning().noquote() << "Named like a working file of the archive but not one, left as it is:" << path;
    }
    return false;
}

// The first bytes of a marker, read without following a link.
QByteArray Recovery::markerText(const QString &name) const
{
    const int fd = ::open(QFile::encodeName(m_storage.absoluteFilePath(name)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray text(64, '\0');
    const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    text.resize(got > 0 ? int(got) : 0);
    return text;
}

bool Recovery::removeFolder(const QString &path, const char *what)
{
    QString why;
    if (storage::removeTree(path, &why))
        return true;
    qWarning().noquote() << "Unable to remove" << what << path << ":" << why;
    return false;
}

// A working file inside a study's folder; never through a link in the folder's place.
void Recovery::removeWorkingFile(int studyId, const QString &name, const char *what)
{
    const QString path = QDir(studyPath(studyId)).absoluteFilePath(name);
    if (QFileInfo(studyPath(studyId)).isSymLink()) {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            qWarning().noquote() << "The folder of study" << studyId << "is a link: what is in it stays:" << path;
        return;
    }
    removeFolder(path, what);
}

void Recovery::removeMarker(const QString &name)
{
    QFile::remove(m_storage.absoluteFilePath(name));
}

// ".import-<uuid>": an import copies the study's media into this folder before it stores any row,
// and renames it to the study's folder within the same run. One still there at start was left by
// an import that ended before that: no import of this program has begun yet, and no other program
// holds the data folder.
void Recovery::settleImportStaging(const QString &name)
{
    const QString path = m_storage.absoluteFilePath(name);
    qWarning().noquote() << "A study import was interrupted before its rows were stored: removing its working folder" << path;
    removeFolder(path, "what an interrupted study import left:");
}

// ".importing-<study id>" holding "<study id> <replaced study id or -1>\n": written whole before
// the import renames its folder to the study's and before it commits the study's rows (and the
// removal of the study it replaces); removed once the replaced study's folder is gone too.
// - No row of the study: the commit never happened, and the study's folder, when the marker is
//   whole, is the one the import put there.
// - A row: the commit happened; the replaced study's rows went with it, so its folder is
//   abandoned.
// A marker cut short was being written when the program ended, before the folder was renamed:
// nothing but the marker is the import's.
void Recovery::settleImport(const QString &name)
{
    static const QRegularExpression namePattern(QStringLiteral("^\\.importing-(\\d+)$"));
    static const QRegularExpression textPattern(QStringLiteral("^(\\d+) (-1|\\d+)\\n$"));
    if (!isMarker(name))
        return;
    const QRegularExpressionMatch nameMatch = namePattern.match(name);
    bool numeric = false;
    const int studyId = nameMatch.captured(1).toInt(&numeric);
    if (!nameMatch.hasMatch() || !numeric) {
        qWarning().noquote() << "Not the marker of a study import, removed:" << m_storage.absoluteFilePath(name);
        removeMarker(name);
        return;
    }
    const QRegularExpressionMatch text = textPattern.match(QString::fromLatin1(markerText(name)));
    if (!text.hasMatch() || text.captured(1).toInt() != studyId) {
        qWarning().noquote() << "The marker of a study import was cut short (the import ended while writing it):"
                             << m_storage.absoluteFilePath(name) << "- only the marker goes";
        removeMarker(name);
        return;
    }
    const int replacedId = text.captured(2).toInt();
    // The folder to remove: the import's own when its rows were not committed, else the replaced
    // study's once its rows are gone.
    int abandoned = -1;
    if (!studyRowExists(studyId))
        abandoned = studyId;
    else if (replacedId >= 0 && replacedId != studyId && !studyRowExists(replacedId))
        abandoned = replacedId;
    if (abandoned != -1) {
        const FolderState state = studyFolder(abandoned);
        if (state == FolderState::Unreadable) {
            studyFolderReadable(abandoned); // said; kept with its marker until it can be read
            return;
        }
        if (state == FolderState::Readable) {
            qWarning().noquote() << (abandoned == studyId ? "A study import was interrupted before its rows were stored: removing its folder"
                                                          : "A study import that replaced a study was interrupted before removing its folder: removing")
                                 << studyPath(abandoned);
            if (!removeFolder(studyPath(abandoned), "an abandoned study folder:"))
                return;
            m_states.insert(abandoned, FolderState::Missing);
        }
    }
    removeMarker(name);
}

// ".saving-<study id>-<document id>-<digest of the new rows>", with the new data file
// "<study id>/.<document id>.saving" beside the data file: a document save cut short. The rows
// were committed when the archive holds the rows the digest names: the new data file then takes
// the data file's place; otherwise the old rows and the old data file stand, and the new one goes.
void Recovery::settleDocumentSave(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.saving-(\\d+)-(\\d+)-([0-9a-f]{40})$"));
    if (!isMarker(name))
        return;
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        qWarning().noquote() << "Not the marker of a document save, removed:" << m_storage.absoluteFilePath(name);
        removeMarker(name);
        return;
    }
    const int studyId = match.captured(1).toInt();
    const int documentId = match.captured(2).toInt();
    if (!studyFolderReadable(studyId))
        return; // the data file cannot be seen: kept with its marker
    const QString pending = StudyEntity::pendingDataFilePath(studyId, documentId);
    QSqlQuery owner(storage::db());
    owner.prepare(QStringLiteral("SELECT study_id FROM documents WHERE id = :id"));
    owner.bindValue(QStringLiteral(":id"), documentId);
    const bool sameStudy = owner.exec() && owner.next() && owner.value(0).toInt() == studyId;
    owner.finish();
    const QString target = StudyEntity::documentDataFilePath(studyId, documentId);
    if (sameStudy && storage::isRegularFile(pending) && StudyEntity::documentRowDigest(documentId) == match.captured(3)) {
        if (storage::replaceFile(pending, target)) {
            qWarning().noquote() << "A document save was cut short after its rows were stored: its data file" << target
                                 << "is now complete";
        } else {
            qWarning().noquote() << "The data file of an interrupted document save cannot be put in place:" << target;
            return; // the next start tries again
        }
    } else {
        qWarning().noquote() << "A document save was cut short before its rows were stored: the document" << documentId
                             << "stays as it was";
    }
    // The new data file, also one its writer could not finish (its temporary name goes on from there).
    const QFileInfo pendingInfo(pending);
    const QDir folder = pendingInfo.dir();
    for (const QString &left : folder.entryList({pendingInfo.fileName() + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        removeWorkingFile(studyId, left, "the new data file of an interrupted document save:");
    removeMarker(name);
}

// ".new-<study id>-<document id>": a new document's first save. Its row was inserted (the id is
// the row's) before the marker was made, and the data file "<study id>/<document id>" is written
// (through a temporary "<document id>.XXXXXX") before the row is committed; the marker goes after
// the commit. With the row in the archive the save was committed and only the marker is left;
// without it the data file belongs to no document, and it goes.
// ".deleted-<study id>-<document id>": a stored document taken out of its study, the marker made
// before the removal of its rows is committed and removed after its data file. The same rule
// settles it: with the row still there the removal was not committed and the document stays whole;
// without it the data file is what the deletion had yet to remove.
void Recovery::settleNewDocument(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.(new|deleted)-(\\d+)-(\\d+)$"));
    if (!isMarker(name))
        return;
    const QRegularExpressionMatch match = pattern.match(name);
    bool studyNumber = false;
    bool documentNumber = false;
    const bool deleted = match.captured(1) == QLatin1String("deleted");
    const int studyId = match.captured(2).toInt(&studyNumber);
    const int documentId = match.captured(3).toInt(&documentNumber);
    if (!studyNumber || !documentNumber) {
        qWarning().noquote() << "Not the marker of a new document, removed:" << m_storage.absoluteFilePath(name);
        removeMarker(name);
        return;
    }
    QSqlQuery row(storage::db());
    row.prepare(QStringLiteral("SELECT COUNT(*) FROM documents WHERE id = :id AND study_id = :study_id"));
    row.bindValue(QStringLiteral(":id"), documentId);
    row.bindValue(QStringLiteral(":study_id"), studyId);
    if (!row.exec() || !row.next()) {
        storage::queryFailed(QStringLiteral("StartupRecovery::settleNewDocument"), row);
        return; // the archive cannot say: everything stays, and the next start looks again
    }
    const bool committed = row.value(0).toInt() > 0;
    row.finish();
    if (!committed) {
        const FolderState state = studyFolder(studyId);
        if (state == FolderState::Unreadable) {
            studyFolderReadable(studyId); // said; kept with its marker until it can be read
            return;
        }
        if (state == FolderState::Readable) {
            const QRegularExpression temporary(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(documentId));
            const QDir folder(studyPath(studyId));
            const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &left : names) {
                if (left != QString::number(documentId) && !temporary.match(left).hasMatch())
                    continue;
                qWarning().noquote() << (deleted ? "A document's deletion was cut short after its rows were removed: removing its data file"
                                                 : "A new document's save was cut short before its row was stored: removing its data file")
                                     << folder.absoluteFilePath(left);
                removeWorkingFile(studyId, left, "the data file of an interrupted new document:");
            }
        }
    }
    removeMarker(name);
}

// ".writing-<study id>-<token>": a document's data file being written on a worker under the
// working name "<study id>/.writing-<token>" (through temporary names that go on from there). The
// file took its own name before the save's rows were committed, with the marker of that save
// (settled above); what is left under the working name belongs to no document.
void Recovery::settleWorkingDataFile(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.writing-(\\d+)-([0-9a-f]{32})$"));
    if (!isMarker(name))
        return;
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) {
        qWarning().noquote() << "Not the marker of a document's data file, removed:" << m_storage.absoluteFilePath(name);
        removeMarker(name);
        return;
    }
    const int studyId = match.captured(1).toInt();
    const FolderState state = studyFolder(studyId);
    if (state == FolderState::Unreadable) {
        studyFolderReadable(studyId); // said; kept with its marker until it can be read
        return;
    }
    if (state == FolderState::Readable) {
        const QFileInfo working(StartupRecovery::workingDataFilePath(studyId, match.captured(2)));
        const QDir folder = working.dir();
        for (const QString &left : folder.entryList({working.fileName() + QLatin1Char('*')},
                                                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            qWarning().noquote() << "A document's save was cut short before its rows were stored: removing its new data file"
                                 << folder.absoluteFilePath(left);
            removeWorkingFile(studyId, left, "the new data file of an interrupted document save:");
        }
    }
    removeMarker(name);
}

// ".deleted-<study id>": a study's deletion, the marker made before the removal of the study's
// rows is committed and removed after its folder. Without the study's row the folder (its media
// and its documents' data files) is what the deletion had yet to remove; with the row the deletion
// was not committed, and the study stays whole.
void Recovery::settleDeletedStudy(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.deleted-(\\d+)$"));
    if (!isMarker(name))
        return;
    bool number = false;
    const int studyId = pattern.match(name).captured(1).toInt(&number);
    if (!number) {
        qWarning().noquote() << "Not the marker of a study deletion, removed:" << m_storage.absoluteFilePath(name);
        removeMarker(name);
        return;
    }
    if (!studyRowExists(studyId)) {
        const FolderState state = studyFolder(studyId);
        if (state == FolderState::Unreadable) {
            studyFolderReadable(studyId); // said; kept with its marker until it can be read
            return;
        }
        if (state == FolderState::Readable) {
            qWarning().noquote() << "A study's deletion was cut short after its rows were removed: removing its folder"
                                 << studyPath(studyId);
            if (!removeFolder(studyPath(studyId), "the folder of a deleted study:"))
                return;
            m_states.insert(studyId, FolderState::Missing);
        }
    }
    removeMarker(name);
}

// A study creation that ended while writing its marker stored nothing: its study row went with
// the rollback, and so did the row id it had taken, which is the archive's next one again. The
// folder it made for that study, "<next study id>", is taken back when the marker's first bytes
// agree ("<study id> new\n" cut short) and nothing came into it.
void Recovery::removeEmptyNewStudyFolder(const QByteArray &markerText)
{
    QSqlQuery next(storage::db());
    if (!next.exec(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'studies'), 0), "
                                  "COALESCE((SELECT MAX(id) FROM studies), 0)) + 1"))
        || !next.next()) {
        storage::queryFailed(QStringLiteral("StartupRecovery::removeEmptyNewStudyFolder"), next);
        return;
    }
    const int studyId = next.value(0).toInt();
    next.finish();
    if (!QByteArray::number(studyId).append(" new\n").startsWith(markerText) || studyRowExists(studyId))
        return;
    const QString folder = studyPath(studyId);
    // rmdir takes only an empty folder, and never a link.
    if (::rmdir(QFile::encodeName(folder).constData()) == 0) {
        qWarning().noquote() << "A study creation was cut short before its rows were stored: removing the empty folder"
                             << folder;
        m_states.remove(studyId);
    }
}

// ".creating-<file id_lmv>": a media file being added to a study. The study's and the file's rows
// are committed together with the study's folder and the whole marker, "<study id> new\n" (the
// study was made for this file) or "<study id> added\n"; the file is then written as
// "<study id>/.<id_lmv>.part" and renamed to its name once whole, and the marker goes.
// - A file row whose file is not there was stored by a creation that never finished: it is taken
//   back, and with it the study when the marker says the study was made for it and nothing else
//   is in it. An added file is taken back alone: the study and its notes stay.
// - No file row and no study row: the commit never came; only the folder made for a new study,
//   when empty, is the creation's.
// - A marker cut short (or empty) was written before anything was committed; one left by an older
//   program may still name a file row (by its id_lmv), which is taken back alone.
void Recovery::settleCreation(const QString &name)
{
    static const QRegularExpression textPattern(QStringLiteral("^(\\d+) (new|added)\\n$"));
    if (!isMarker(name))
        return;
    const QString idLmv = name.mid(int(qstrlen(".creating-")));
    const QRegularExpressionMatch text = textPattern.match(QString::fromLatin1(markerText(name)));
    const bool whole = text.hasMatch();
    const bool newStudy = whole && text.captured(2) == QLatin1String("new");
    int studyId = whole ? text.captured(1).toInt() : -1;

    struct Row
    {
        int id;
        int studyId;
        QString fileName;
    };
    QList<Row> rows;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT id, study_id, name_prefix, ext FROM files WHERE id_lmv = :id_lmv"));
    query.bindValue(QStringLiteral(":id_lmv"), idLmv);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("StartupRecovery::settleCreation"), query);
        return; // the archive cannot say: everything stays, and the next start looks again
    }
    while (query.next()) {
        const int rowStudy = query.value(1).toInt();
        if (!whole || rowStudy == studyId)
            rows << Row{query.value(0).toInt(), rowStudy,
                        query.value(2).toString() + idLmv + QLatin1Char('.') + query.value(3).toString()};
    }
    query.finish();
    if (!whole) {
        if (rows.isEmpty()) {
            qWarning().noquote() << "The marker of a study creation was cut short before its rows were stored:"
                                 << m_storage.absoluteFilePath(name) << "- the marker goes, and the study's folder if it is empty";
            removeEmptyNewStudyFolder(markerText(name));
            removeMarker(name);
            return;
        }
        qWarning().noquote() << "The marker of a study creation was cut short:" << m_storage.absoluteFilePath(name)
                             << "- its file is taken back if it is not there, its study stays";
        studyId = rows.first().studyId;
    }
    const QString folder = studyPath(studyId);
    const QString working = StudyFile::workingFileName(idLmv);

    if (rows.isEmpty()) {
        if (studyRowExists(studyId)) {
            // Stored, and its file row gone since: a study made for the file goes when nothing is in it.
            if (newStudy && studyContent(studyId) == 0) {
                qWarning() << "Study creation was interrupted: taking back the study" << studyId << "left without its file";
                if (!inTransaction([&]() { return StudyEntity::deleteAbandonedRows(studyId); })) {
                    qWarning() << "The interrupted study creation could not be taken back";
                    return;
                }
                if (studyFolder(studyId) != FolderState::Missing)
                    removeFolder(folder, "the folder of an interrupted study creation:");
            } else if (studyFolder(studyId) == FolderState::Readable) {
                removeWorkingFile(studyId, working, "the working file of a study creation:");
            }
        } else if (newStudy && studyFolder(studyId) == FolderState::Readable) {
            // Never committed: the folder made for the study goes if nothing else came into it.
            removeWorkingFile(studyId, working, "the working file of a study creation:");
            if (!QFileInfo(folder).isSymLink())
                QDir().rmdir(folder);
        }
        m_states.remove(studyId);
        removeMarker(name);
        return;
    }

    if (!studyFolderReadable(studyId))
        return; // kept with its marker until the folder can be read
    for (const Row &row : qAsConst(rows)) {
        if (row.studyId != studyId || QFileInfo::exists(QDir(folder).absoluteFilePath(row.fileName)))
            continue; // complete: the creation ended just before its marker went
        qWarning().noquote() << "Study creation was interrupted: taking back the file"
                             << QDir(folder).absoluteFilePath(row.fileName) << "(study" << studyId << ")";
        const bool taken = inTransaction([&]() {
            for (const char *statement : {"DELETE FROM documents_files WHERE file_id = :id", "DELETE FROM files WHERE id = :id"}) {
                QSqlQuery remove(storage::db());
                remove.prepare(QString::fromLatin1(statement));
                remove.bindValue(QStringLiteral(":id"), row.id);
                if (!remove.exec()) {
                    storage::queryFailed(QStringLiteral("StartupRecovery::settleCreation"), remove);
                    return false;
                }
            }
            return true;
        });
        if (!taken) {
            qWarning() << "The interrupted study creation could not be taken back";
            return;
        }
    }
    removeWorkingFile(studyId, working, "the working file of a study creation:");

    // The study made for this file, left with nothing in it.
    if (newStudy && studyRowExists(studyId) && studyContent(studyId) == 0) {
        qWarning() << "Study creation was interrupted: taking back the study" << studyId << "left without its file";
        if (!inTransaction([&]() { return StudyEntity::deleteAbandonedRows(studyId); })) {
            qWarning() << "The interrupted study creation could not be taken back";
            return;
        }
        removeFolder(folder, "the folder of an interrupted study creation:");
        m_states.remove(studyId);
    }
    removeMarker(name);
}

// Media file rows whose file is not in their study's folder: logged (the study view shows them as
// missing), never removed. Rows of a folder that cannot be read are not counted: that folder is
// reported as such.
void Recovery::countMissingFiles()
{
    QSqlQuery query(storage::db());
    if (!query.exec(QStringLiteral("SELECT study_id, name_prefix, id_lmv, ext FROM files"))) {
        storage::queryFailed(QStringLiteral("StartupRecovery::countMissingFiles"), query);
        return;
    }
    while (query.next()) {
        const int studyId = query.value(0).toInt();
        if (!studyFolderReadable(studyId))
            continue;
        const QString name = query.value(1).toString() + query.value(2).toString() + QLatin1Char('.') + query.value(3).toString();
        const QString path = QDir(studyPath(studyId)).absoluteFilePath(name);
        if (QFileInfo::exists(path))
            continue;
        ++m_report.missingFiles;
        const QString kept = storage::incompleteFileName(path);
        if (QFileInfo::exists(kept))
            qWarning().noquote() << "Study file missing:" << path << "(study" << studyId
                                 << "); its recording could not be finished, what was recorded is kept as" << kept;
        else
            qWarning().noquote() << "Study file missing:" << path << "(study" << studyId << ")";
    }
}

QMutex noticeMutex;
storage::StartupNotice startupNotice;

} // namespace

StartupRecovery::Report StartupRecovery::run()
{
    Report report;
    if (!storage::ArchiveLock::isHeld()) {
        qWarning() << "The start-up check of the storage folder is skipped: this program does not hold the data folder";
        return report;
    }
    report.ran = true;
    const QDir storageDir = storage::storageDir();
    if (storageDir.path().isEmpty())
        return report;
    if (folderState(storageDir.absolutePath()) != FolderState::Readable) {
        qWarning().noquote() << "The storage folder cannot be read:" << storageDir.absolutePath()
                             << "- the start-up check leaves it as it is";
        report.unreadableFolders << QDir::toNativeSeparators(storageDir.absolutePath());
        return report;
    }
    Recovery recovery(report);
    // Only the few dot-names in the storage folder are listed; the study folders are not.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString &name : storageDir.entryList({QStringLiteral(".import-*")}, all))
        recovery.settleImportStaging(name);
    for (const QString &name : storageDir.entryList({QStringLiteral(".importing-*")}, all))
        recovery.settleImport(name);
    for (const QString &name : storageDir.entryList({QStringLiteral(".saving-*")}, all))
        recovery.settleDocumentSave(name);
    static const QRegularExpression studyDeletion(QStringLiteral("^\\.deleted-\\d+$"));
    for (const QString &name : storageDir.entryList({QStringLiteral(".deleted-*")}, all)) {
        if (studyDeletion.match(name).hasMatch())
            recovery.settleDeletedStudy(name);
    }
    for (const QString &name : storageDir.entryList({QStringLiteral(".new-*"), QStringLiteral(".deleted-*")}, all)) {
        if (!studyDeletion.match(name).hasMatch())
            recovery.settleNewDocument(name);
    }
    for (const QString &name : storageDir.entryList({QStringLiteral(".writing-*")}, all))
        recovery.settleWorkingDataFile(name);
    for (const QString &name : storageDir.entryList({QStringLiteral(".creating-*")}, all))
        recovery.settleCreation(name);
    recovery.countMissingFiles();
    return report;
}

QString StartupRecovery::newDocumentMarkerPath(int studyId, int documentId)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral(".new-%1-%2").arg(studyId).arg(documentId));
}

QString StartupRecovery::workingDataMarkerPath(int studyId, const QString &token)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral(".writing-%1-%2").arg(studyId).arg(token));
}

QString StartupRecovery::workingDataFilePath(int studyId, const QString &token)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral("%1/.writing-%2").arg(studyId).arg(token));
}

QString StartupRecovery::deletedDocumentMarkerPath(int studyId, int documentId)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral(".deleted-%1-%2").arg(studyId).arg(documentId));
}

QString StartupRecovery::deletedStudyMarkerPath(int studyId)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral(".deleted-%1").arg(studyId));
}

QString StartupRecovery::Report::notice() const
{
    if (unreadableFolders.isEmpty())
        return QString();
    return QObject::tr("These folders of the archive could not be read: they are missing, not permitted, or on a disk "
                       "that is not connected. They were left as they are, and their files show as missing until "
                       "they can be read again.\n\n%1")
        .arg(unreadableFolders.join(QLatin1Char('\n')));
}

namespace storage {

void setStartupNotice(const StartupNotice &notice)
{
    QMutexLocker locker(&noticeMutex);
    startupNotice = notice;
}

void showStartupNotice(const QString &text)
{
    StartupNotice notice;
    {
        QMutexLocker locker(&noticeMutex);
        notice = startupNotice;
    }
    if (notice) {
        notice(text);
        return;
    }
    showStartMessage(false, QObject::tr("Archive folders"), QObject::tr("Some folders of the archive could not be read."),
                     text);
}

} // namespace storage
