#include "StudyEntity.h"
#include "DocumentLoader.h"
#include "DocumentSaver.h"

#include "IdentifierPool.h"
#include "Institute.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "LMVStream.h"
#include "LMVPluginInterface.h"
#include "Patient.h"
#include "PermissionHook.h"
#include "StartupRecovery.h"
#include "StringsManager.h"
#include "StudyDocument.h"
#include "StudyFile.h"
#include "TagsQueryFilter.h"
#include "User.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <optional>

namespace {

// A marker, whole and on the disk (its name too) before what it speaks of is committed.
bool writeSyncedMarker(const QString &path, QString *why)
{
    QSaveFile mark(path);
    if (!mark.open(QIODevice::WriteOnly)) {
        *why = mark.errorString();
        return false;
    }
    if (!storage::commitSynced(mark, why)) {
        QFile::remove(path); // its name may be in place when only the folder failed
        return false;
    }
    return true;
}
// With the creator and the last modifier: a document read from its data file alone (a review,
// an export) names them, and its next save keeps them.
const char *kDocumentRows = "SELECT id, id_lmv, creation_date, modification_date, document_type, creator_id, "
                            "last_modifier_id FROM documents WHERE study_id = :study_id";
const char *kFileRows = "SELECT id, id_lmv, creation_date, modification_date, name_prefix, ext FROM files WHERE study_id = :study_id";
const char *kFileLinks = "SELECT file_id FROM documents_files WHERE document_id = :document_id";
const char *kProtocolNames = "SELECT protocols.name FROM studies_protocols JOIN protocols ON (studies_protocols.protocol_id = protocols.id) WHERE studies_protocols.study_id = :id ";
const char *kColliding = "SELECT id FROM studies WHERE plugin_uuid = :plugin_uuid AND study_type = :study_type  AND creation_date = :creation_date";

// The dependent rows of a study, deleted with it in one transaction (foreign keys are enforced
// only in the run that created the archive, so nothing can be left to cascade).
const char *kRemoveStatements[] = {
    "DELETE FROM documents_tags WHERE document_id IN (SELECT id FROM documents WHERE study_id = :study_id)",
    "DELETE FROM documents_files WHERE document_id IN (SELECT id FROM documents WHERE study_id = :study_id)",
    "DELETE FROM documents_previews WHERE document_id IN (SELECT id FROM documents WHERE study_id = :study_id)",
    "DELETE from documents WHERE study_id = :study_id",
    "DELETE FROM documents_files WHERE file_id IN (SELECT id FROM files WHERE study_id = :study_id)",
    "DELETE FROM files WHERE study_id = :study_id",
    "DELETE from studies_protocols WHERE study_id = :study_id",
};

// The statements that delete stored documents (by id) and their dependent rows.
const char *kRemoveDocumentStatements[] = {
    "DELETE from documents_tags WHERE document_id = :document_id",
    "DELETE from documents_files WHERE document_id = :document_id",
    "DELETE FROM documents_previews WHERE document_id = :document_id",
    "DELETE from documents WHERE study_id = :study_id AND id = :document_id",
};

// The log titles, in the form the file has always had; they are not translated.
const char *kLogTitles[] = {
    QT_TRANSLATE_NOOP("QObject", "Study ID"),
    QT_TRANSLATE_NOOP("QObject", "Study Type"),
    QT_TRANSLATE_NOOP("QObject", "Study Date"),
    QT_TRANSLATE_NOOP("QObject", "Study Time"),
    QT_TRANSLATE_NOOP("QObject", "Study Protocols"),
    QT_TRANSLATE_NOOP("QObject", "Institute name"),
    QT_TRANSLATE_NOOP("QObject", "Operator First Name"),
    QT_TRANSLATE_NOOP("QObject", "Operator Middle Name"),
    QT_TRANSLATE_NOOP("QObject", "Operator Last Name"),
    QT_TRANSLATE_NOOP("QObject", "Patient ID"),
    QT_TRANSLATE_NOOP("QObject", "Patient First Name"),
    QT_TRANSLATE_NOOP("QObject", "Patient Middle Name"),
    QT_TRANSLATE_NOOP("QObject", "Patient Last Name"),
};

QString textProperty(QObject *object, const char *name)
{
    return object ? object->property(name).toString() : QString();
}
} // namespace

StudyEntity::StudyEntity(QObject *parent)
    : LMVModel(parent, -1)
{
    reset();
}

StudyEntity::StudyEntity(const StudyEntity &other)
    : LMVModel(other.parent(), -1)
    , m_pluginUuid(other.m_pluginUuid)
    , m_studyType(other.m_studyType)
    , m_patientId(other.m_patientId)
    , m_instituteId(other.m_instituteId)
    , m_creatorId(other.m_creatorId)
    , m_lastModifierId(other.m_lastModifierId)
    , m_documents(other.m_documents)
    , m_files(other.m_files)
{
}

StudyEntity::~StudyEntity()
{
    // Copies still under way end with this study unheard: the program no longer waits for them.
    for (const auto &work : qAsConst(m_duplicationWork))
        DocumentSaves::instance()->abandonedCopy(work.second);
    reset();
}

// --- properties -----------------------------------------------------------------------------

void StudyEntity::setPluginUUID(const QString &uuid)
{
    m_pluginUuid = uuid;
    emit pluginUUIDChanged();
}

void StudyEntity::setStudyType(const QString &type)
{
    m_studyType = type;
    emit studyTypeChanged();
}

void StudyEntity::setPatientId(int id)
{
    m_patientId = id;
    emit patientIdChanged();
}

void StudyEntity::setCreatorId(int id)
{
    m_creatorId = id;
    emit creatorIdChanged();
}

void StudyEntity::setLastModifierId(int id)
{
    m_lastModifierId = id;
    emit lastModifierIdChanged();
}

void StudyEntity::setInstituteId(int id)
{
    m_instituteId = id;
    emit instituteIdChanged();
}

void StudyEntity::setNotes(const QString &notes)
{
    m_notes = notes;
    emit notesChanged();
}

QVariantList StudyEntity::files() const
{
    return objectVariants(m_files);
}

QVariantList StudyEntity::documents() const
{
    return objectVariants(m_documents);
}

QList<StudyDocument *> StudyEntity::documentList() const
{
    return liveObjects(m_documents);
}

QList<StudyFile *> StudyEntity::fileList() const
{
    return liveObjects(m_files);
}

template <typename T>
T *StudyEntity::loadRelated(QPointer<T> &holder, int id)
{
    if (!holder && id != -1) {
        auto *object = new T(this);
        if (object->load(id))
            holder = object;
        else
            delete object;
    }
    return holder;
}

Patient *StudyEntity::patient()
{
    return loadRelated(m_patient, m_patientId);
}

User *StudyEntity::creator()
{
    return loadRelated(m_creator, m_creatorId);
}

User *StudyEntity::lastModifier()
{
    return loadRelated(m_lastModifier, m_lastModifierId);
}

Institute *StudyEntity::institute()
{
    return loadRelated(m_institute, m_instituteId);
}

void StudyEntity::allocate()
{
    delete m_patient;
    delete m_creator;
    delete m_lastModifier;
    delete m_institute;
    m_patient = new Patient(this);
    m_creator = new User(this);
    m_lastModifier = new User(this);
    m_institute = new Institute(this);
}

int StudyEntity::patientAgeAtStudyTime()
{
    Patient *p = patient();
    if (!p)
        return 0;
    const QDate birth = p->property("birthdate").toDate();
    const QDate studyDate = m_creationDate.toUTC().date();
    if (!birth.isValid() || !studyDate.isValid() || birth > studyDate)
        return 0;
    // Whole years: one less while the birthday of the study's year is still ahead.
    int age = studyDate.year() - birth.year();
    if (studyDate.month() < birth.month()
        || (studyDate.month() == birth.month() && studyDate.day() < birth.day()))
        --age;
    return age;
}

// --- documents and files ----------------------------------------------------------------------

void StudyEntity::reset()
{
    m_pluginUuid.clear();
    m_studyType.clear();
    m_patientId = -1;
    m_creatorId = -1;
    m_lastModifierId = -1;
    m_instituteId = -1;
    delete m_patient;
    delete m_creator;
    delete m_lastModifier;
    delete m_institute;
    // Only what this study owns: a value copy shares the source's objects.
    for (const auto &document : qAsConst(m_documents)) {
        if (document && document->parent() == this)
            delete document.data();
    }
    for (const auto &file : qAsConst(m_files)) {
        if (file && file->parent() == this)
            delete file.data();
    }
    m_documents.clear();
    m_files.clear();
    m_removedDocumentIds.clear();
}

StudyFile *StudyEntity::createStudyFile(QString filename)
{
    auto *file = new StudyFile(this, filename);
    file->setStudy(this);
    file->setStudyId(id());
    return file;
}

StudyFile *StudyEntity::addStudyFile(QString filename)
{
    StudyFile *file = createStudyFile(filename);
    m_files.append(file);
    emit filesChanged();
    return file;
}

StudyFile *StudyEntity::setFirstFile(QString filename)
{
    for (const auto &file : qAsConst(m_files)) {
        if (file && file->parent() == this)
            delete file.data();
    }
    m_files.clear();
    return addStudyFile(filename);
}

bool StudyEntity::removeFile(StudyFile *file)
{
    qDebug() << "StudyEntity::removeFile()";
    if (!file)
        return false;
    if (!guards::canWriteArchives())
        return false;
    const QString path = filePath(file->computePath());
    // The row goes first: a file removed from the disk while its row stays would be a dangling record.
    if (!removeFileDBData(file))
        return false;
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path)) {
        qDebug() << "Unable to remove " << path << " from filesystem";
        return false;
    }
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i) == file) {
            m_files.removeAt(i);
            emit filesChanged();
            return true;
        }
    }
    return false;
}

bool StudyEntity::removeFileDBData(StudyFile *file)
{
    if (file->id() == -1)
        return true;
    // The file row and its links to documents go together.
    const bool own = !storage::inTransaction();
    if (own && !storage::transaction())
        return false; // the archive stayed busy: nothing was written
    QSqlQuery links(storage::db());
    links.prepare(QStringLiteral("DELETE FROM documents_files WHERE file_id = :file_id"));
    links.bindValue(QStringLiteral(":file_id"), file->id());
    QSqlQuery row(storage::db());
    row.prepare(QStringLiteral("DELETE from files WHERE id = :file_id"));
    row.bindValue(QStringLiteral(":file_id"), file->id());
    if (!links.exec() || !row.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::removeFile"), links.lastError().isValid() ? links : row);
        if (own)
            storage::rollback();
        return false;
    }
    if (own && !storage::commit()) {
        storage::rollback();
        return false;
    }
    return true;
}

StudyFile *StudyEntity::getFileFromId(int id)
{
    for (const auto &file : qAsConst(m_files)) {
        if (file && file->id() == id)
            return file;
    }
    return nullptr;
}

StudyDocument *StudyEntity::getDocumentFromId(int doc_id)
{
    for (const auto &document : qAsConst(m_documents)) {
        if (document && document->id() == doc_id)
            return document;
    }
    return nullptr;
}

void StudyEntity::addDocument(StudyDocument *document)
{
    if (!document)
        return;
    document->setParent(this);
    document->m_study = this;
    // Putting a removed document back (a failed deletion is undone this way) keeps it stored.
    m_removedDocumentIds.removeAll(document->id());
    m_documents.append(document);
    emit documentsChanged();
}

bool StudyEntity::removeDocument(StudyDocument *document)
{
    for (int i = 0; i < m_documents.size(); ++i) {
        if (m_documents.at(i) == document) {
            m_documents.removeAt(i);
            // The row, its tag and file links and the data file go at the next save, so a
            // failed or refused save loses nothing.
            if (document->id() != -1 && !m_removedDocumentIds.contains(document->id()))
                m_removedDocumentIds.append(document->id());
            emit documentsChanged();
            return true;
        }
    }
    return false;
}

// --- folder -------------------------------------------------------------------------------------

const QDir StudyEntity::getStorageDir()
{
    return storage::studyDir(id());
}

QString StudyEntity::documentDataFilePath(int studyId, int documentId)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral("%1/%2").arg(studyId).arg(documentId));
}

QString StudyEntity::filePath(QString filename)
{
    // A name, never a path: nothing outside the study's folder can be reached this way.
    if (filename.isEmpty() || !StudyFile::isSafeNamePart(filename)) {
        qWarning() << "StudyEntity::filePath(): refused file name" << filename;
        return QString();
    }
    return getStorageDir().absoluteFilePath(filename);
}

QString StudyEntity::filePath(int fileId)
{
    StudyFile *file = getFileFromId(fileId);
    if (!file)
        return QString();
    return filePath(file->computePath());
}

QUrl StudyEntity::fileUrl(QString fname)
{
    if (id() == -1 || fileList().isEmpty())
        return QUrl();
    const QString path = filePath(fname);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QUrl StudyEntity::getStudyDirPath()
{
    if (id() == -1 || fileList().isEmpty())
        return QUrl::fromLocalFile(QString());
    return QUrl::fromLocalFile(getStorageDir().absolutePath());
}

// --- archive ----------------------------------------------------------------------------------

bool StudyEntity::loadWithFactory(QObject *object, int id)
{
    auto *plugin = object ? qobject_cast<LMVPluginInterface *>(object) : nullptr;
    if (!plugin) {
        qWarning() << "StudyEntity::loadWithFactory(): not an analysis module" << object;
        return false;
    }
    if (!LMVModel::load(id))
        return false;

    QSqlQuery docs(storage::db());
    docs.prepare(QString::fromLatin1(kDocumentRows));
    docs.bindValue(QStringLiteral(":study_id"), id);
    if (!docs.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::loadWithFactory - retrieving documents"), docs);
        return false;
    }
    for (const auto &document : qAsConst(m_documents)) {
        if (document && document->parent() == this)
            delete document.data();
    }
    m_documents.clear();
    m_removedDocumentIds.clear();
    while (docs.next()) {
        const QString type = docs.value(4).toString();
        StudyDocument *document = plugin->createPluginStudyDocument(type);
        if (!document) {
            // Kept in the archive: saving this study never deletes documents it did not remove.
            qWarning() << "StudyEntity::loadWithFactory(): the module makes no document of type" << type
                       << "- document" << docs.value(0).toInt() << "skipped";
            continue;
        }
        document->setParent(this);
        document->m_id = docs.value(0).toInt();
        document->m_studyId = id;
        document->m_idLmv = docs.value(1).toString();
        document->m_creationDate = utcFromColumn(docs.value(2));
        document->m_modificationDate = utcFromColumn(docs.value(3));
        document->m_creatorId = idFromColumn(docs.value(5));
        document->m_lastModifierId = idFromColumn(docs.value(6));
        document->m_study = this;
        m_documents.append(document);
    }
    emit documentsChanged();

    QSqlQuery files(storage::db());
    files.prepare(QString::fromLatin1(kFileRows));
    files.bindValue(QStringLiteral(":study_id"), id);
    if (!files.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::loadWithFactory - retrieving files"), files);
        return false;
    }
    for (const auto &file : qAsConst(m_files)) {
        if (file && file->parent() == this)
            delete file.data();
    }
    m_files.clear();
    while (files.next()) {
        auto *file = new StudyFile(this, QString());
        file->m_id = files.value(0).toInt();
        file->m_idLmv = files.value(1).toString();
        file->m_creationDate = utcFromColumn(files.value(2));
        file->m_modificationDate = utcFromColumn(files.value(3));
        file->m_namePrefix = files.value(4).toString();
        file->m_ext = files.value(5).toString();
        file->m_studyId = id;
        file->m_study = this;
        m_files.append(file);
    }
    emit filesChanged();

    for (StudyDocument *document : documentList()) {
        document->m_files.clear();
        QSqlQuery links(storage::db());
        links.prepare(QString::fromLatin1(kFileLinks));
        links.bindValue(QStringLiteral(":document_id"), document->id());
        if (!links.exec()) {
            storage::queryFailed(QStringLiteral("StudyEntity::loadWithFactory - retrieving document/files associations"), links);
            return false;
        }
        while (links.next()) {
            if (StudyFile *file = getFileFromId(links.value(0).toInt()))
                document->m_files.append(file);
        }
    }
    return true;
}

bool StudyEntity::save(bool preserveDates)
{
    clearLastError();
    if (!guards::canWriteArchives()) {
        setLastError(notAllowedReason());
        return false;
    }
    // A document whose save is under way stays until the save has ended: its rows and data file
    // are being written, and the save was told to the operator as under way.
    for (int documentId : qAsConst(m_removedDocumentIds)) {
        if (StudyDocument::saveUnderWay(id(), documentId)) {
            setLastError(tr("The document is being saved; it can be deleted once the save has ended."));
            return false;
        }
    }
    // The study row, its file rows and the removal of the documents taken out go together: a new
    // study must never be stored without the file it is being made for.
    const bool own = !storage::inTransaction();
    if (own && !storage::transaction()) {
        setLastError(archiveWriteReason(storage::transactionError()));
        return false; // the archive stayed busy: nothing was written
    }
    const int previousId = id();
    const int previousModifier = m_lastModifierId;
    QList<StudyFile *> newFiles;
    for (StudyFile *file : fileList()) {
        if (file->id() == -1)
            newFiles << file;
    }
    m_lastModifierId = guards::loggedUserId();
    bool ok = LMVModel::save(preserveDates);
    if (ok && id() != previousId) {
        storage::setAsideStudyDir(id());
        for (StudyFile *file : fileList())
            file->setStudyId(id());
    }
    storage::reachStep("study row stored");
    for (StudyFile *file : fileList()) {
        if (!ok)
            break;
        if (m_filesBeingStored.contains(file))
            continue; // a document save under way stores it with the document
        ok = file->save(preserveDates);
        if (!ok)
            setLastError(file->lastError());
    }
    const QList<int> removed = m_removedDocumentIds;
    if (ok && !removed.isEmpty()) {
        ok = removeDocumentDBData(removed);
        if (!ok)
            setLastError(archiveWriteReason(storage::db().lastError().databaseText()));
    }
    // The data files of the documents taken out go once the removal of their rows is committed; a
    // marker for each, on the disk before the commit, lets the next start remove what a program
    // ended in between left.
    QStringList removalMarkers;
    if (ok && own) {
        for (int documentId : removed) {
            const QString marker = StartupRecovery::deletedDocumentMarkerPath(id(), documentId);
            QString why;
            if (!writeSyncedMarker(marker, &why)) {
                qWarning() << "Unable to save data to filesystem" << marker << why;
                setLastError(tr("The documents could not be deleted: %1").arg(why));
                ok = false;
                break;
            }
            removalMarkers << marker;
        }
    }
    if (ok && own) {
        ok = storage::commit();
        if (!ok)
            setLastError(archiveWriteReason(storage::commitError()));
    }
    if (!ok) {
        for (const QString &marker : qAsConst(removalMarkers))
            QFile::remove(marker);
        if (own) {
            // Nothing of this save is stored: the objects say so again.
            storage::rollback();
            m_lastModifierId = previousModifier;
            if (previousId == -1 && id() != -1) {
                setId(-1);
                for (StudyFile *file : fileList())
                    file->setStudyId(-1);
            }
            for (StudyFile *file : qAsConst(newFiles)) {
                if (file)
                    file->setId(-1);
            }
        }
        return false;
    }
    if (!removed.isEmpty()) {
        m_removedDocumentIds.clear();
        storage::reachStep("study: remove documents' data files");
        removeDocumentDataFiles(removed);
    }
    for (const QString &marker : qAsConst(removalMarkers))
        QFile::remove(marker);
    return true;
}

StudyEntity::RowsWrite::RowsWrite() = default;
StudyEntity::RowsWrite::~RowsWrite() = default;

std::unique_ptr<StudyEntity::RowsWrite> StudyEntity::rowsWrite()
{
    if (id() == -1 || !m_removedDocumentIds.isEmpty())
        return nullptr;
    auto rows = std::make_unique<RowsWrite>();
    rows->studyId = id();
    rows->lastModifierId = guards::loggedUserId();
    for (StudyFile *file : fileList()) {
        if (m_filesBeingStored.contains(file))
            continue; // another save under way stores it
        if (file->id() == -1)
            m_filesBeingStored << file;
        auto copy = std::make_unique<StudyFile>();
        copy->setId(file->id());
        copy->setIdLmv(file->idLmv());
        copy->set_creation_date(file->creation_date());
        copy->set_modification_date(file->modification_date());
        copy->m_studyId = id();
        copy->m_namePrefix = file->m_namePrefix;
        copy->m_ext = file->m_ext;
        rows->files.push_back(std::move(copy));
        rows->originals << file;
    }
    return rows;
}

bool StudyEntity::writeRows(RowsWrite &rows, QString *reason)
{
    rows.modificationDate = QDateTime::currentDateTimeUtc();
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("UPDATE studies SET last_modifier_id = :last_modifier_id, "
                                 "modification_date = :modification_date WHERE id = :id"));
    query.bindValue(QStringLiteral(":last_modifier_id"), idOrNull(rows.lastModifierId));
    query.bindValue(QStringLiteral(":modification_date"), rows.modificationDate);
    query.bindValue(QStringLiteral(":id"), rows.studyId);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::writeRows"), query);
        *reason = archiveWriteReason(query);
        return false;
    }
    if (query.numRowsAffected() < 1) {
        *reason = goneReason();
        return false;
    }
    for (const auto &file : rows.files) {
        if (!file->save(false)) {
            *reason = file->lastError().isEmpty() ? archiveWriteReason(QString()) : file->lastError();
            return false;
        }
    }
    return true;
}

void StudyEntity::takeRows(const RowsWrite &rows, bool committed)
{
    for (const auto &file : rows.originals)
        m_filesBeingStored.removeAll(file);
    m_filesBeingStored.removeAll(nullptr);
    if (!committed || rows.studyId != id())
        return;
    if (m_lastModifierId != rows.lastModifierId) {
        m_lastModifierId = rows.lastModifierId;
        delete m_lastModifier.data();
        emit lastModifierIdChanged();
        emit lastModifierChanged();
    }
    // A save of the study made on the window while the worker wrote may have come after it.
    if (!modification_date().isValid() || rows.modificationDate > modification_date())
        set_modification_date(rows.modificationDate);
    for (int i = 0; i < rows.originals.size(); ++i) {
        StudyFile *file = rows.originals.at(i);
        const StudyFile &stored = *rows.files.at(size_t(i));
        if (!file)
            continue;
        if (file->id() == -1) {
            file->setId(stored.id());
            file->set_creation_date(stored.creation_date());
        }
        if (file->study_id() != stored.study_id())
            file->setStudyId(stored.study_id());
        if (file->idLmv() != stored.idLmv())
            file->setIdLmv(stored.idLmv());
        if (!file->modification_date().isValid() || stored.modification_date() > file->modification_date())
            file->set_modification_date(stored.modification_date());
    }
}

// Deletes stored documents of this study with their tag links, file links and previews, inside the
// caller's transaction.
bool StudyEntity::removeDocumentDBData(const QList<int> &documentIds)
{
    for (int documentId : documentIds) {
        for (const char *statement : kRemoveDocumentStatements) {
            QSqlQuery query(storage::db());
            query.prepare(QString::fromLatin1(statement));
            query.bindValue(QStringLiteral(":document_id"), documentId);
            if (QString::fromLatin1(statement).contains(QLatin1String(":study_id")))
                query.bindValue(QStringLiteral(":study_id"), id());
            if (!query.exec()) {
                storage::queryFailed(QStringLiteral("StudyEntity::save"), query);
                return false;
            }
        }
    }
    return true;
}

// The data files of deleted documents, once their rows are gone.
void StudyEntity::removeDocumentDataFiles(const QList<int> &documentIds)
{
    for (int documentId : documentIds) {
        QFile data(documentDataFilePath(id(), documentId));
        if (data.exists() && !data.remove())
            qDebug() << "Unable to remove " << data.fileName() << ": " << data.errorString();
    }
}

bool StudyEntity::remove()
{
    clearLastError();
    if (!guards::canWriteArchives()) {
        setLastError(notAllowedReason());
        return false;
    }
    const int studyId = id();
    // The folder goes once the removal of the rows is committed; the marker, on the disk before the
    // commit, lets the next start remove what a program ended in between left.
    const QString marker = studyId >= 0 ? StartupRecovery::deletedStudyMarkerPath(studyId) : QString();
    if (!marker.isEmpty()) {
        QString why;
        if (!writeSyncedMarker(marker, &why)) {
            qWarning() << "Unable to save data to filesystem" << marker << why;
            setLastError(tr("The study could not be deleted: %1").arg(why));
            return false;
        }
    }
    if (!removeRows()) {
        if (!marker.isEmpty())
            QFile::remove(marker);
        return false;
    }
    storage::reachStep("study: remove folder");
    if (removeStorageFolder(studyId) && !marker.isEmpty())
        QFile::remove(marker);
    emit documentsChanged();
    emit filesChanged();
    return true;
}

bool StudyEntity::removeRows()
{
    if (!guards::canWriteArchives()) {
        setLastError(notAllowedReason());
        return false;
    }
    if (id() < 0) {
        setLastError(goneReason());
        return false;
    }
    const int studyId = id();
    // A study a document is being saved into stays until the save has ended.
    if (StudyDocument::saveUnderWay(studyId)) {
        setLastError(tr("A document of this study is being saved; the study can be deleted once the save has ended."));
        return false;
    }
    const bool own = !storage::inTransaction();
    if (own && !storage::transaction()) {
        setLastError(archiveWriteReason(storage::transactionError()));
        return false; // the archive stayed busy: nothing was written
    }
    for (const char *statement : kRemoveStatements) {
        QSqlQuery query(storage::db());
        query.prepare(QString::fromLatin1(statement));
        query.bindValue(QStringLiteral(":study_id"), studyId);
        if (!query.exec()) {
            storage::queryFailed(QStringLiteral("StudyEntity::remove"), query);
            setLastError(archiveWriteReason(query));
            if (own)
                storage::rollback();
            return false;
        }
    }
    if (!LMVModel::remove()) {
        if (own)
            storage::rollback();
        setId(studyId);
        return false;
    }
    if (own && !storage::commit()) {
        setLastError(archiveWriteReason(storage::commitError()));
        storage::rollback();
        setId(studyId);
        return false;
    }

    for (const auto &document : qAsConst(m_documents)) {
        if (document && document->parent() == this)
            delete document.data();
    }
    m_documents.clear();
    m_removedDocumentIds.clear();
    for (const auto &file : qAsConst(m_files)) {
        if (file && file->parent() == this)
            delete file.data();
    }
    m_files.clear();
    return true;
}

bool StudyEntity::removeStorageFolder(int studyId)
{
    // A link in place of the study's folder, or anywhere in it, goes as a link: never what it points to.
    QString why;
    if (storage::removeTree(storage::storageDir().absoluteFilePath(QString::number(studyId)), &why))
        return true;
    qDebug() << "Unable to remove all storage files for the study!" << why;
    return false;
}

StudyDocument *StudyEntity::newCopyOf(LMVPluginInterface *plugin, int docId, StudyDocument **source)
{
    *source = getDocumentFromId(docId);
    if (!plugin || !*source) {
        qWarning() << "StudyEntity::duplicateDoc(): no module or no document" << docId;
        setLastError(!plugin ? tr("The analysis module of the study is not loaded.")
                             : tr("The document is not one of the study's."));
        return nullptr;
    }
    StudyDocument *copy = plugin->createPluginStudyDocument((*source)->getDocumentType());
    if (!copy)
        setLastError(tr("The analysis module of the study cannot make documents of this type."));
    return copy;
}

bool StudyEntity::duplicateDoc(QObject *object, int docId)
{
    auto *plugin = object ? qobject_cast<LMVPluginInterface *>(object) : nullptr;
    clearLastError();
    StudyDocument *source = nullptr;
    StudyDocument *copy = newCopyOf(plugin, docId, &source);
    if (!copy)
        return false;
    if (!copy->load(docId)) {
        qWarning() << "StudyEntity::duplicateDoc(): document" << docId << "cannot be loaded";
        setLastError(tr("The document could not be read from the archive."));
        delete copy;
        return false;
    }
    const bool own = !storage::inTransaction();
    // Documents taken out of the study earlier go first, by a save of their own: the save below
    // joins the copy's transaction, and a copy refused after it would bring their rows back with
    // their data files already gone.
    if (own && !m_removedDocumentIds.isEmpty() && !save(false)) {
        delete copy;
        return false;
    }
    copy->setId(-1);
    copy->setIdLmv(IdentifierPool(QStringLiteral("documents"), QLatin1Char('D'), {source->idLmv()}).take(source->idLmv()));
    addDocument(copy);
    for (int i = 0; i < source->m_files.size(); ++i) {
        if (StudyFile *file = source->m_files.at(i))
            copy->addFile(file);
    }
    // The study's row, the copy's rows and data file and its tags are stored together: one
    // commit, the data file synced just before it (a copy used to cost two commits and a sync
    // of its own, which a busy disk made last a second for a 20-document study).
    if (own && !storage::transaction()) {
        setLastError(archiveWriteReason(storage::transactionError()));
        removeDocument(copy);
        delete copy;
        return false;
    }
    const int previousModifier = m_lastModifierId;
    QList<StudyFile *> newFiles;
    for (StudyFile *file : fileList()) {
        if (file->id() == -1)
            newFiles << file;
    }
    bool ok = true;
    // The copy's data file is written before the rows are committed: its ".new-" marker, on the
    // disk before the file, lets the next start take the file back should the program end before
    // the commit, and goes once the commit has settled it. (A caller's transaction is the caller's
    // to settle, as for any save inside it.)
    copy->m_markNewForCaller = own;
    {
        // Inside a caller's transaction the copy's file is synced on its own, as any save's.
        std::optional<storage::SyncBatch> batch;
        if (own)
            batch.emplace();
        ok = save(false) && copy->save(false);
        if (!ok && lastError().isEmpty())
            setLastError(copy->lastError());
        if (ok) {
            TagsQueryFilter tags;
            const QVariantList list = tags.getAssociatedTags(QString::number(docId)).toList();
            for (const QVariant &tag : list) {
                const int tagId = tag.toMap().value(QStringLiteral("id"), 0).toInt();
                tags.associateTagToDocument(QString::number(tagId), QString::number(copy->id()));
            }
        }
        if (ok && batch && !batch->sync()) {
            ok = false;
            setLastError(tr("The document's data file could not be written to the disk."));
        }
    }
    if (ok && own) {
        storage::reachStep("duplicate: commit rows");
        if (!storage::commit()) {
            ok = false;
            setLastError(archiveWriteReason(storage::db().lastError().databaseText()));
        }
    }
    copy->m_markNewForCaller = false;
    const QString marker = own && copy->id() != -1 ? StartupRecovery::newDocumentMarkerPath(id(), copy->id()) : QString();
    if (!ok) {
        if (own) {
            // Nothing of this duplication is stored: the objects say so again.
            storage::rollback();
            m_lastModifierId = previousModifier;
            for (StudyFile *file : qAsConst(newFiles)) {
                if (file)
                    file->setId(-1);
            }
        }
        if (copy->id() != -1) {
            QFile::remove(copy->dataFilePath());
            // Its row went with the rollback, and the archive hands its id to the next document
            // stored in the study: taking the copy out must not mark that id for deletion.
            copy->setId(-1);
        }
        if (!marker.isEmpty())
            QFile::remove(marker);
        removeDocument(copy);
        delete copy;
        return false;
    }
    if (!marker.isEmpty())
        QFile::remove(marker);
    return true;
}

bool StudyEntity::duplicateDocInBackground(QObject *object, int docId)
{
    auto *plugin = object ? qobject_cast<LMVPluginInterface *>(object) : nullptr;
    clearLastError();
    StudyDocument *source = nullptr;
    std::unique_ptr<StudyDocument> copy(newCopyOf(plugin, docId, &source));
    if (!copy)
        return false;
    // The row now, the data file on a worker: a long examination's file takes seconds to read.
    if (!copy->LMVModel::load(docId)) {
        qWarning() << "StudyEntity::duplicateDocInBackground(): document" << docId << "cannot be loaded";
        setLastError(tr("The document could not be read from the archive."));
        return false;
    }
    QVariantList tagIds;
    {
        TagsQueryFilter tags;
        const QVariantList list = tags.getAssociatedTags(QString::number(docId)).toList();
        for (const QVariant &tag : list)
            tagIds << tag.toMap().value(QStringLiteral("id"), 0).toInt();
    }
    auto *loader = new DocumentLoader(this);
    StudyDocument *made = copy.release();
    made->setParent(loader); // goes with the loader unless it joins the study
    const QString sourceIdLmv = source->idLmv();
    if (!loader->load(made)) {
        setLastError(loader->errorString());
        delete loader;
        return false;
    }
    if (m_duplicating++ == 0)
        emit duplicatingChanged();
    // The program waits for the copy before it logs out or quits, as it does for a save.
    const QString copyDescription = tr("a copy of %1").arg(DocumentSaver::describe(source));
    m_duplicationWork.append({docId, DocumentSaves::instance()->beganCopy(copyDescription)});
    connect(loader, &DocumentLoader::loaded, this, [this, loader, made, docId, sourceIdLmv, tagIds](QObject *, bool read) {
        loader->deleteLater();
        if (!read) {
            endDuplication(docId, -1, false,
                           loader->errorString().isEmpty() ? tr("The document could not be read from the archive.")
                                                           : loader->errorString());
            return;
        }
        // Documents taken out of the study earlier go first, by a save of their own, as for a
        // duplication made at once. Then only the copy's rows are written, on the worker: the
        // study's row is not the copy's to write (written as this object held it when the copy
        // began, it would take back a change stored meanwhile through another object).
        if (!m_removedDocumentIds.isEmpty() && !save(false)) {
            endDuplication(docId, -1, false, lastError());
            return;
        }
        made->setId(-1);
        made->setIdLmv(IdentifierPool(QStringLiteral("documents"), QLatin1Char('D'), {sourceIdLmv}).take(sourceIdLmv));
        addDocument(made);
        if (StudyDocument *from = getDocumentFromId(docId)) {
            for (int i = 0; i < from->m_files.size(); ++i) {
                if (StudyFile *file = from->m_files.at(i))
                    made->addFile(file);
            }
        }
        auto *saver = new DocumentSaver(this);
        connect(saver, &DocumentSaver::ended, this, [this, saver, made, docId](QObject *, bool ok, const QString &reason) {
            saver->deleteLater();
            QPointer<StudyDocument> copy(made);
            const int copyId = ok && copy ? copy->id() : -1;
            if (copy) {
                if (!ok) {
                    removeDocument(copy);
                    copy->deleteLater();
                } else {
                    // The copy is stored: its data goes back, freed on a worker, and is read again
                    // when it is opened.
                    auto *release = new DocumentLoader(this);
                    release->release(copy);
                    release->deleteLater();
                }
            }
            endDuplication(docId, copyId, ok, reason);
        });
        saver->saveCopy(made, tagIds);
    });
    return true;
}

void StudyEntity::endDuplication(int sourceId, int copyId, bool ok, const QString &reason)
{
    if (!ok)
        setLastError(reason);
    quint64 work = 0;
    for (int i = 0; i < m_duplicationWork.size(); ++i) {
        if (m_duplicationWork.at(i).first == sourceId) {
            work = m_duplicationWork.takeAt(i).second;
            break;
        }
    }
    if (--m_duplicating == 0)
        emit duplicatingChanged();
    // The screen that asked for the copy hears its outcome first, then the program.
    emit documentDuplicated(sourceId, copyId, ok, reason);
    if (work)
        DocumentSaves::instance()->finishedCopy(work, ok, reason);
}

bool StudyEntity::importVersion(QDataStream &stream, int version)
{
    if (version != 1)
        return false;
    QVariant v[10];
    for (QVariant &value : v) {
        // A cut-short or damaged record is refused whole, before anything of it is taken.
        if (!storage::readVariant(stream, value))
            return false;
    }
    legacyValues.clear();
    legacyValues.insert(QStringLiteral("study_type_v3"), v[5].toString());
    legacyValues.insert(QStringLiteral("file"), v[6].toString());
    m_pluginUuid = v[4].toString();
    emit pluginUUIDChanged();
    m_studyType = v[5].toString() == QLatin1String("Carotid") ? QStringLiteral("Orvella") : QStringLiteral("Tesmira");
    emit studyTypeChanged();
    m_patientId = v[7].toInt();
    m_creatorId = v[8].toInt();
    m_lastModifierId = v[8].toInt();
    m_instituteId = v[9].toInt();
    emit patientIdChanged();
    emit creatorIdChanged();
    emit lastModifierIdChanged();
    emit instituteIdChanged();
    m_notes = QString();
    return true;
}

QList<int> StudyEntity::getCollidingStudies(StudyEntity *study)
{
    QList<int> ids;
    if (!study)
        return ids;
    QSqlQuery query(storage::db());
    query.prepare(QString::fromLatin1(kColliding));
    query.bindValue(QStringLiteral(":plugin_uuid"), study->plugin_uuid());
    query.bindValue(QStringLiteral(":study_type"), study->study_type());
    query.bindValue(QStringLiteral(":creation_date"), study->creation_date());
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::getCollidingStudies"), query);
        return ids;
    }
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

// --- studies log ------------------------------------------------------------------------------

QChar StudyEntity::csvSeparator()
{
    const QString half = QLocale().toString(0.5, 'g', 6);
    return half.size() > 1 && half.at(1) == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

QString StudyEntity::csvField(const QString &text, QChar separator)
{
    // A spreadsheet runs a cell that starts with one of these as a formula: text from users or
    // imported folders gets a leading quote, which shows it as text. Numbers stay numbers.
    QString value = text;
    if (!value.isEmpty()) {
        const QChar first = value.at(0);
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('@')
            || first == QLatin1Char('\t') || first == QLatin1Char('\r')) {
            bool number = false;
            value.toDouble(&number);
            if (!number)
                QLocale().toDouble(value, &number);
            if (!number)
                value.prepend(QLatin1Char('\''));
        }
    }
    if (!value.contains(separator) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString StudyEntity::exportLogGetHeader()
{
    const QChar sep = csvSeparator();
    QStringList titles;
    for (const char *title : kLogTitles)
        titles << QString::fromLatin1(title);
    return titles.join(sep) + QLatin1Char('\n');
}

QString StudyEntity::exportLogGetData()
{
    const QChar sep = csvSeparator();
    QStringList protocols;
    QSqlQuery query(storage::db());
    query.prepare(QString::fromLatin1(kProtocolNames));
    query.bindValue(QStringLiteral(":id"), id());
    if (query.exec()) {
        while (query.next())
            protocols << query.value(0).toString();
    }
    const QString studyType = stringsManager() ? stringsManager()->getFriendlyName(m_studyType) : m_studyType;
    const QDateTime local = m_creationDate.toLocalTime();
    QObject *inst = institute();
    QObject *op = creator();
    QObject *pat = patient();
    const QStringList fields{
        getIdDate(),
        studyType,
        QLocale().toString(local.date(), QLocale::ShortFormat),
        local.toString(QStringLiteral("hh:mm:ss")),
        protocols.join(QLatin1Char('\t')),
        textProperty(inst, "name"),
        textProperty(op, "first_name"),
        textProperty(op, "middle_name"),
        textProperty(op, "last_name"),
        pat ? pat->property("id_lmv").toString() : QString(),
        textProperty(pat, "first_name"),
        textProperty(pat, "middle_name"),
        textProperty(pat, "last_name"),
    };
    QStringList row;
    for (const QString &field : fields)
        row << csvField(field, sep);
    return row.join(sep) + QLatin1Char('\n');
}

// --- row ----------------------------------------------------------------------------------------

QString StudyEntity::computeIdDate() const
{
    return QLatin1Char('S') + getIdDateNumericPart();
}

const QString StudyEntity::getTable() const
{
    return QStringLiteral("studies");
}

QString StudyEntity::getInsertQuery() const
{
    return QStringLiteral("INSERT INTO studies (id_lmv, plugin_uuid, study_type, patient_id, institute_id, creator_id, "
                          "last_modifier_id, creation_date, modification_date, notes) VALUES (:id_lmv, :plugin_uuid, "
                          ":study_type, :patient_id, :institute_id, :creator_id, :last_modifier_id, :creation_date, "
                          ":modification_date, :notes)");
}

QString StudyEntity::getUpdateQuery() const
{
    return QStringLiteral("UPDATE studies SET plugin_uuid = :plugin_uuid, study_type = :study_type, patient_id = :patient_id, "
                          "institute_id = :institute_id, creator_id = :creator_id, last_modifier_id = :last_modifier_id, "
                          "creation_date = :creation_date, modification_date = :modification_date, notes = :notes "
                          "WHERE id = :id");
}

QString StudyEntity::getSelectQuery() const
{
    return QStringLiteral("SELECT id_lmv, creation_date, modification_date, plugin_uuid, study_type, patient_id, "
                          "institute_id, creator_id, last_modifier_id, notes FROM studies WHERE id = :id");
}

QString StudyEntity::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM studies WHERE id = :id");
}

void StudyEntity::bindObjectValues(QSqlQuery &query) const
{
    query.bindValue(QStringLiteral(":plugin_uuid"), m_pluginUuid);
    query.bindValue(QStringLiteral(":study_type"), m_studyType);
    query.bindValue(QStringLiteral(":patient_id"), idOrNull(m_patientId));
    query.bindValue(QStringLiteral(":institute_id"), idOrNull(m_instituteId));
    query.bindValue(QStringLiteral(":creator_id"), idOrNull(m_creatorId));
    query.bindValue(QStringLiteral(":last_modifier_id"), idOrNull(m_lastModifierId));
    query.bindValue(QStringLiteral(":notes"), m_notes);
}

void StudyEntity::fillObjectValues(QSqlQuery &query)
{
    m_pluginUuid = query.value(3).toString();
    m_studyType = query.value(4).toString();
    m_patientId = idFromColumn(query.value(5));
    m_instituteId = idFromColumn(query.value(6));
    m_creatorId = idFromColumn(query.value(7));
    m_lastModifierId = idFromColumn(query.value(8));
    m_notes = query.value(9).toString();
    emit pluginUUIDChanged();
    emit studyTypeChanged();
    emit filesChanged();
    emit patientIdChanged();
    emit creatorIdChanged();
    emit lastModifierIdChanged();
    emit instituteIdChanged();
    emit documentsChanged();
    emit notesChanged();
}

// --- start-up check ---------------------------------------------------------------------------

QString StudyEntity::creationMarkerPath(const QString &fileIdLmv)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral(".creating-") + fileIdLmv);
}

QByteArray StudyEntity::creationMarkerText(int studyId, bool newStudy)
{
    return QByteArray::number(studyId) + (newStudy ? " new\n" : " added\n");
}

QString StudyEntity::importMarkerPath(int studyId)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral(".importing-%1").arg(studyId));
}

QByteArray StudyEntity::importMarkerText(int studyId, int replacedId)
{
    return QByteArray::number(studyId) + ' ' + QByteArray::number(replacedId < 0 ? -1 : replacedId) + '\n';
}

QString StudyEntity::documentRowDigest(int documentId)
{
    QSqlQuery row(storage::db());
    row.prepare(QStringLiteral("SELECT id_lmv, creation_date, modification_date, study_id, document_type, creator_id, "
                               "last_modifier_id, notes, (SELECT preview FROM documents_previews WHERE document_id = :id) "
                               "FROM documents WHERE id = :id"));
    row.bindValue(QStringLiteral(":id"), documentId);
    if (!row.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::documentRowDigest"), row);
        return QString();
    }
    if (!row.next())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int i = 0; i < 9; ++i) {
        const QVariant value = row.value(i);
        hash.addData(value.isNull() ? QByteArray("\x01", 1) : value.toString().toUtf8());
        hash.addData(QByteArray("\x00", 1));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString StudyEntity::pendingDataFilePath(int studyId, int documentId)
{
    return storage::storageDir().absoluteFilePath(QStringLiteral("%1/.%2.saving").arg(studyId).arg(documentId));
}

QString StudyEntity::saveMarkerPath(int studyId, int documentId, const QString &rowDigest)
{
    return storage::storageDir().absoluteFilePath(
        QStringLiteral(".saving-%1-%2-%3").arg(studyId).arg(documentId).arg(rowDigest));
}

// The rows of a study and everything that depends on them, in the caller's transaction.
bool StudyEntity::deleteAbandonedRows(int studyId)
{
    for (const char *statement : kRemoveStatements) {
        QSqlQuery remove(storage::db());
        remove.prepare(QString::fromLatin1(statement));
        remove.bindValue(QStringLiteral(":study_id"), studyId);
        if (!remove.exec()) {
            storage::queryFailed(QStringLiteral("StudyEntity::deleteAbandonedRows"), remove);
            return false;
        }
    }
    QSqlQuery row(storage::db());
    row.prepare(QStringLiteral("DELETE FROM studies WHERE id = :study_id"));
    row.bindValue(QStringLiteral(":study_id"), studyId);
    if (!row.exec()) {
        storage::queryFailed(QStringLiteral("StudyEntity::deleteAbandonedRows"), row);
        return false;
    }
    return true;
}
