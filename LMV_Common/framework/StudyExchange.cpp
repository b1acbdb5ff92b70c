// Study export and import folders.
//
// A folder holds "study" (the study, patient, creator, last modifier and institute records, then
// the document-to-file map), the media files under their stored names, "files/<row id>" with the
// file records and "documents/<row id>" with the document records. Older folders (study version 1)
// hold one operator, no map, no "files" folder and the media file under its plain name.
// Beside these, "protocols" holds the study's protocol records and "tags/<document row id>" the tag
// records of each tagged document (a count, then the records). An import reads them when present;
// an import that does not know them still reads the rest of the folder.
#include "LMVPluginInterface.h"

#include "IdentifierPool.h"
#include "Institute.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "LMVStream.h"
#include "Patient.h"
#include "PermissionHook.h"
#include "Protocol.h"
#include "ProtocolsQueryFilter.h"
#include "StudyDocument.h"
#include "StudyEntity.h"
#include "StudyFile.h"
#include "Tag.h"
#include "TagsQueryFilter.h"
#include "User.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMetaProperty>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString kStudyFile = QStringLiteral("study");
const QString kFilesFolder = QStringLiteral("files");
const QString kDocumentsFolder = QStringLiteral("documents");
const QString kProtocolsFile = QStringLiteral("protocols");
const QString kTagsFolder = QStringLiteral("tags");

// Document-to-file map: document row id -> file row id, one entry per file of a document. Its
// stream form is that of QMap<int, int> (count, then the entries from the largest key down).
using DocumentFileMap = QMultiMap<int, int>;

// A part of a stored name taken from an imported folder: it must stay one name in one folder.
bool isSafeImportedName(const QString &part)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    return StudyFile::isSafeNamePart(part) && !part.contains(QLatin1String(".."))
        && !driveLetter.match(part).hasMatch();
}

// A media file named in an imported folder: a link would bring in whatever it points at, and a
// pipe or device would block the copy for ever.
bool isLinkIn(const QDir &folder, const QString &name)
{
    const QFileInfo info(folder.filePath(name));
    return info.isSymLink() || (info.exists() && !info.isFile());
}

bool isFileIdentifier(const QString &id)
{
    static const QRegularExpression form(QStringLiteral("^\\d{15}$"));
    return form.match(id).hasMatch();
}

bool isDocumentIdentifier(const QString &id)
{
    static const QRegularExpression form(QStringLiteral("^D\\d{15}$"));
    return form.match(id).hasMatch();
}

// True when `path` names an entry directly inside `folder` (after resolving "." and "..").
bool isInside(const QString &path, const QDir &folder)
{
    const QString parent = QFileInfo(QDir::cleanPath(path)).absolutePath();
    return QDir::cleanPath(parent) == QDir::cleanPath(folder.absolutePath());
}

// An entity record that stands for "none": the export writes one where the study has no patient,
// operator or institute, so the folder keeps its layout.
bool isBlankRecord(const LMVModel *object)
{
    return object->id() == -1 && object->idLmv().isEmpty();
}

// An earlier study export: a "study" file that starts with the study record, and otherwise only
// what an export writes (media files, "files" and "documents" with numbered records).
bool isStudyExportFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    QFile study(QDir(path).filePath(kStudyFile));
    if (!study.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&study);
    storage::prepareStream(stream);
    quint32 magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != StudyEntity::ClassMagic)
        return false;
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    const QDir dir(path);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            return false;
        if (entry.isFile())
            continue;
        if (!entry.isDir()
            || (entry.fileName() != kFilesFolder && entry.fileName() != kDocumentsFolder && entry.fileName() != kTagsFolder))
            return false;
        const QDir sub(entry.absoluteFilePath());
        for (const QFileInfo &record : sub.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (record.isSymLink() || !record.isFile() || !number.match(record.fileName()).hasMatch())
                return false;
        }
    }
    return true;
}

// Writes a record of the object, or a blank one of its class when the study has none.
template <typename T>
bool exportRecord(QDataStream &stream, T *object)
{
    if (object)
        return LMVModel::exportObject(stream, object);
    T blank;
    return LMVModel::exportObject(stream, &blank);
}

// Lets an imported patient, operator or institute find itself in the archive or be inserted. A
// blank record stands for none; a failed import leaves the study without that entity.
template <typename T>
int importedId(T *object, const char *what)
{
    if (!object || isBlankRecord(object))
        return -1;
    if (!object->import()) {
        qWarning() << "Study import: the" << what << "record could not be imported";
        return -1;
    }
    return object->id();
}

// A fresh file identifier (the UTC time, 15 digits) not yet used in `taken`.
QString freshFileIdentifier(QSet<QString> &taken)
{
    QDateTime when = QDateTime::currentDateTimeUtc();
    QString id = when.toString(QStringLiteral("yyMMddhhmmsszzz"));
    while (taken.contains(id)) {
        when = when.addMSecs(1);
        id = when.toString(QStringLiteral("yyMMddhhmmsszzz"));
    }
    taken.insert(id);
    return id;
}

// Opens an entity record of a folder and reads past its stream header (magic and version).
bool openPastStreamHeader(QFile &file, QDataStream &stream)
{
    if (!file.open(QIODevice::ReadOnly))
        return false;
    stream.setDevice(&file);
    storage::prepareStream(stream);
    quint32 magic = 0, version = 0;
    stream >> magic >> version;
    return true;
}

// The name prefix and extension of a file record as they are in the folder: the entity's
// setters would already have replaced separators, hiding a name that tries to leave the folder.
bool rawFileNameParts(const QString &path, QString &prefix, QString &ext)
{
    QFile file(path);
    QDataStream stream;
    if (!openPastStreamHeader(file, stream))
        return false;
    const QMetaObject &mo = StudyFile::staticMetaObject;
    for (int i = 0; i < mo.propertyCount() && stream.status() == QDataStream::Ok; ++i) {
        const QMetaProperty p = mo.property(i);
        if (!p.isStored())
            continue;
        QVariant value;
        if (!storage::readVariant(stream, value, p.userType()))
            break;
        if (qstrcmp(p.name(), "namePrefix") == 0)
            prefix = value.toString();
        else if (qstrcmp(p.name(), "ext") == 0)
            ext = value.toString();
    }
    return stream.status() == QDataStream::Ok;
}

struct ImportedFile
{
    StudyFile *file = nullptr;
    int oldId = -1;
    QString sourceName; // name in the folder being imported
};

QString damagedStudyFileReason()
{
    return QCoreApplication::translate("LMVPluginInterface", "The folder's \"study\" file is missing, cut short or damaged.");
}

// Reads the header of a "study" file: the study record and, for version 2, the four entity
// records and the map; for version 1 the one operator (copied into creator and last modifier).
bool readStudyHeader(QDataStream &stream, StudyEntity &study, unsigned int &version, DocumentFileMap &map)
{
    unsigned int magic = 0;
    if (!LMVModel::importObject(stream, &study, magic, version))
        return false;
    if (version == 1) {
        User op;
        if (!LMVModel::importObject(stream, study.patient(), magic, version)
            || !LMVModel::importObject(stream, &op, magic, version)
            || !LMVModel::importObject(stream, study.institute(), magic, version))
            return false;
        version = 1;
        for (User *user : {study.creator(), study.lastModifier()}) {
            // Row id and identifier only mark the record as present; import() finds the operator.
            user->setId(op.id());
            user->setIdLmv(op.idLmv());
            user->set_username(op.last_name());
            user->set_first_name(op.first_name());
            user->set_middle_name(op.middle_name());
            user->set_last_name(op.last_name());
            user->set_birthdate(op.birthdate());
            user->set_telephone_number(op.telephone_number());
            user->set_email(op.email());
        }
        return true;
    }
    unsigned int v = 0;
    if (!LMVModel::importObject(stream, study.patient(), magic, v)
        || !LMVModel::importObject(stream, study.creator(), magic, v)
        || !LMVModel::importObject(stream, study.lastModifier(), magic, v)
        || !LMVModel::importObject(stream, study.institute(), magic, v))
        return false;
    // Every export of this layout writes the map, a count of 0 when no document has a file: a file
    // that ends before it, or with a map cut short or damaged, would import the documents without
    // their media as if whole.
    if (stream.atEnd()) {
        qWarning() << "Study import: the study file ends before its document-to-file map";
        return false;
    }
    stream >> map;
    if (stream.status() != QDataStream::Ok) {
        qWarning() << "Study import: the document-to-file map is cut short or damaged";
        map.clear();
        return false;
    }
    return true;
}

// Writes the protocol or tag records of these row ids, in ascending order: a count, then the records.
template <typename T>
bool exportRecordList(const QString &path, QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream stream(&file);
    storage::prepareStream(stream);
    stream << quint32(ids.size());
    for (int id : qAsConst(ids)) {
        T record;
        if (!record.load(id) || !LMVModel::exportObject(stream, &record))
            return false;
    }
    file.close();
    return stream.status() == QDataStream::Ok && file.error() == QFileDevice::NoError;
}

QList<int> rowIds(const QVariantList &list)
{
    QList<int> ids;
    for (const QVariant &entry : list)
        ids << entry.toMap().value(QStringLiteral("id")).toInt();
    return ids;
}

// Reads a list written by exportRecordList. These records only add links to the study, so a
// damaged list gives what it holds before the damage instead of refusing the whole folder.
template <typename T>
std::vector<std::unique_ptr<T>> importRecordList(const QString &path)
{
    std::vector<std::unique_ptr<T>> records;
    QFile file(path);
    if (!storage::isRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return records;
    QDataStream stream(&file);
    storage::prepareStream(stream);
    quint32 count = 0;
    stream >> count;
    // A record holds at least its class magic and version.
    if (stream.status() != QDataStream::Ok || count > quint64(file.size()) / 8) {
        qWarning() << "Study import: an unreadable record list" << path;
        return records;
    }
    for (quint32 i = 0; i < count; ++i) {
        auto record = std::make_unique<T>();
        unsigned int magic = 0, version = 0;
        if (!LMVModel::importObject(stream, record.get(), magic, version)) {
            qWarning() << "Study import: an unreadable record in" << path;
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The row id of the archive's protocol or tag of that name, or of a new row made from the record
// (names are unique in both tables); false when neither works. System tags (negative row ids, -1
// among them) are the same in every archive and are found by their row id.
template <typename T>
bool importedNamedId(const T &record, const QString &table, int &id)
{
    QSqlQuery query(storage::db());
    if (table == QLatin1String("tags") && record.id() < 0) {
        query.prepare(QStringLiteral("SELECT id FROM tags WHERE id = :id"));
        query.bindValue(QStringLiteral(":id"), record.id());
        if (query.exec() && query.next()) {
            id = query.value(0).toInt();
            return true;
        }
    }
    query.prepare(QStringLiteral("SELECT id FROM %1 WHERE name = :name").arg(table));
    query.bindValue(QStringLiteral(":name"), record.name());
    if (query.exec() && query.next()) {
        id = query.value(0).toInt();
        return true;
    }
    if (record.name().trimmed().isEmpty())
        return false;
    T fresh;
    fresh.set_name(record.name());
    fresh.set_description(record.description());
    // Identifiers are made from the time: two rows stored within one millisecond would share one.
    const QString now = QStringLiteral("X") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyMMddhhmmsszzz"));
    fresh.setIdLmv(IdentifierPool(table, QLatin1Char('X'), {now}).take(now));
    if (!fresh.save(false)) {
        qWarning() << "Study import: the" << table << "record" << record.name() << "could not be stored";
        return false;
    }
    id = fresh.id();
    return true;
}

// Links one protocol to a study or one tag to a document; an existing link is kept.
bool link(const QString &table, const QString &column, int id, const QString &ownerColumn, int owner)
{
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (:id, :owner)").arg(table, column, ownerColumn));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":owner"), owner);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("Study import: link in ") + table, query);
        return false;
    }
    return true;
}

// True when the folder's study is itself archived here: a study of this row id and number, of the
// same plug-in and type, created at the same instant.
bool isArchivedStudy(StudyEntity &study)
{
    if (study.id() <= 0 || !StudyEntity::getCollidingStudies(&study).contains(study.id()))
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT id_lmv FROM studies WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), study.id());
    return query.exec() && query.next() && query.value(0).toString() == study.idLmv();
}

// The creators of the documents of the archived copies of a study (same module, type, creation
// time and number), by document number.
QMultiHash<QString, int> archivedDocumentAuthors(StudyEntity &study)
{
    QMultiHash<QString, int> authors;
    for (int studyId : StudyEntity::getCollidingStudies(&study)) {
        QSqlQuery query(storage::db());
        query.prepare(QStringLiteral("SELECT documents.id_lmv, documents.creator_id FROM documents JOIN studies ON "
                                     "(documents.study_id = studies.id) WHERE studies.id = :id AND studies.id_lmv = :id_lmv"));
        query.bindValue(QStringLiteral(":id"), studyId);
        query.bindValue(QStringLiteral(":id_lmv"), study.idLmv());
        if (!query.exec()) {
            storage::queryFailed(QStringLiteral("archivedDocumentAuthors"), query);
            continue;
        }
        while (query.next()) {
            if (!query.value(1).isNull())
                authors.insert(query.value(0).toString(), query.value(1).toInt());
        }
    }
    return authors;
}

bool operatorExists(int id)
{
    if (id <= 0)
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT 1 FROM operators WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    return query.exec() && query.next();
}

// The number and the time of the last change of a document record: the first stored properties of
// every entity (object name, row id, number, creation and modification dates).
bool documentRecordStamp(const QString &path, QString &number, QDateTime &modified)
{
    QFile file(path);
    QDataStream stream;
    if (!openPastStreamHeader(file, stream))
        return false;
    QVariant values[5];
    for (QVariant &value : values) {
        if (stream.status() != QDataStream::Ok || !storage::readVariant(stream, value))
            return false;
    }
    number = values[2].toString();
    modified = values[4].toDateTime().toUTC();
    return !number.isEmpty();
}

// Reads only the study record of a folder (collision test).
bool readFolderStudy(const QUrl &path, StudyEntity &study)
{
    study.allocate();
    return LMVModel::importObject(QDir(path.toLocalFile()).filePath(kStudyFile), &study);
}

// A folder written beside the target and renamed into place once complete: a cut-short export
// never carries the target's name.
QString workingFolderFor(const QString &destination)
{
    const QFileInfo target(destination);
    return target.absoluteDir().filePath(QStringLiteral(".%1.exporting-%2")
                                             .arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
}

// Working folders that exports into `destination` left behind when they were cut short (and an
// earlier export set aside by one cut short while it replaced it) go with the next export there.
void removeInterruptedExports(const QString &destination)
{
    const QFileInfo target(destination);
    const QRegularExpression pattern(QStringLiteral("^\\.%1\\.exporting-[0-9a-f]{8}$")
                                         .arg(QRegularExpression::escape(target.fileName())));
    const QDir parent = target.absoluteDir();
    const QString prefix = QLatin1Char('.') + target.fileName() + QStringLiteral(".exporting-");
    for (const QFileInfo &entry : parent.entryInfoList({prefix + QLatin1Char('*')},
                                                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!pattern.match(entry.fileName()).hasMatch())
            continue;
        const bool removed = entry.isSymLink() || !entry.isDir() ? QFile::remove(entry.absoluteFilePath())
                                                                 : QDir(entry.absoluteFilePath()).removeRecursively();
        qWarning().noquote() << (removed ? "Removed what an interrupted export left:" : "Unable to remove what an interrupted export left:")
                             << entry.absoluteFilePath();
    }
}

} // namespace

bool LMVPluginInterface::processExportStudy(QUrl destDir, StudyEntity *study)
{
    const QString destination = QDir::cleanPath(destDir.toLocalFile());
    if (!study || destination.isEmpty()) {
        qWarning() << "Error in absolute path of destination directory" << destDir;
        return false;
    }
    // A study that was never stored has no folder and no records to write.
    if (study->id() == -1) {
        qWarning() << "Error in accessing to study: not stored";
        return false;
    }

    // Only an earlier export is replaced: a folder of anything else is never wiped.
    const bool replacing = QFileInfo::exists(destination) || QFileInfo(destination).isSymLink();
    if (replacing && !isStudyExportFolder(destination)) {
        qWarning() << "Error in removing destination directory" << destination;
        return false;
    }
    removeInterruptedExports(destination);
    const QString working = workingFolderFor(destination);
    QDir dir(working);
    if (!QDir().mkpath(working)) {
        qWarning() << "Error in absolute path of destination directory" << destination;
        return false;
    }
    qDebug() << "Exporting study to" << destination;
    // A half-written folder would import as a damaged study: every failure removes it.
    auto fail = [&dir]() {
        dir.removeRecursively();
        return false;
    };

    const QList<StudyDocument *> documents = study->documentList();
    // Every file written goes to the disk, with the folders that hold it, before the folder takes
    // its name: a power cut never leaves an export with empty or short files under that name.
    storage::SyncBatch batch;
    batch.addFolder(working);

    {
        QFile file(dir.filePath(kStudyFile));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning() << "Error in accessing to study" << file.fileName() << file.errorString();
            return fail();
        }
        QDataStream stream(&file);
        storage::prepareStream(stream);
        DocumentFileMap map;
        for (StudyDocument *document : documents) {
            for (StudyFile *studyFile : document->fileList())
                map.insert(document->id(), studyFile->id());
        }
        const bool ok = LMVModel::exportObject(stream, study) && exportRecord(stream, study->patient())
            && exportRecord(stream, study->creator()) && exportRecord(stream, study->lastModifier())
            && exportRecord(stream, study->institute());
        if (ok)
            stream << map;
        file.close();
        if (!ok || stream.status() != QDataStream::Ok || file.error() != QFileDevice::NoError) {
            qWarning() << "Error in accessing to study" << file.fileName();
            return fail();
        }
        batch.add(file.fileName());
    }

    if (!dir.mkpath(kFilesFolder)) {
        qWarning() << "Error in absolute path of files folder" << dir.filePath(kFilesFolder);
        return fail();
    }
    const QDir storageDir = study->getStorageDir();
    for (StudyFile *studyFile : study->fileList()) {
        qDebug() << "export - file: " << studyFile->namePrefix();
        qDebug() << "export - file creation date: " << studyFile->creation_date();
        const QString name = studyFile->computePath();
        const QString source = storageDir.filePath(name);
        QString why;
        if (!storage::copyRegularFile(source, dir.filePath(name), &why)) {
            qWarning() << "Error in copying file: '" << source << "'" << why;
            return fail();
        }
        batch.add(dir.filePath(name));
        const QString record = dir.filePath(kFilesFolder + QLatin1Char('/') + QString::number(studyFile->id()));
        qDebug() << "Exporting file to" << record;
        if (!LMVModel::exportObject(record, studyFile)) {
            qWarning() << "unable to export file " << name;
            return fail();
        }
        batch.add(record);
    }

    if (!dir.mkpath(kDocumentsFolder)) {
        qWarning() << "Error in absolute path of documents folder" << dir.filePath(kDocumentsFolder);
        return fail();
    }
    for (StudyDocument *document : documents) {
        if (!document->load(-1))
            qWarning() << "Study export: document" << document->id() << "did not load completely";
        const QString record = dir.filePath(kDocumentsFolder + QLatin1Char('/') + QString::number(document->id()));
        qDebug() << "Exporting document to" << record;
        if (!LMVModel::exportObject(record, document)) {
            qWarning() << "unable to export one document";
            qWarning() << "Error in absolute path of documents folder";
            return fail();
        }
        batch.add(record);
    }

    // The study's protocols and its documents' tags, by name for the importing archive.
    const QList<int> protocolIds = rowIds(ProtocolsQueryFilter::associatedProtocols(QString::number(study->id())));
    if (!protocolIds.isEmpty()) {
        if (!exportRecordList<Protocol>(dir.filePath(kProtocolsFile), protocolIds)) {
            qWarning() << "Study export: the protocols cannot be written";
            return fail();
        }
        batch.add(dir.filePath(kProtocolsFile));
    }
    for (StudyDocument *document : documents) {
        const QList<int> tagIds = rowIds(TagsQueryFilter::associatedTags(QString::number(document->id())));
        if (tagIds.isEmpty())
            continue;
        const QString record = dir.filePath(kTagsFolder + QLatin1Char('/') + QString::number(document->id()));
        if (!dir.mkpath(kTagsFolder) || !exportRecordList<Tag>(record, tagIds)) {
            qWarning() << "Study export: the tags of document" << document->id() << "cannot be written";
            return fail();
        }
        batch.add(record);
    }
    {
        QString why;
        if (!batch.sync(&why)) {
            qWarning() << "Error in accessing to study:" << why;
            setExchangeError(why);
            return fail();
        }
    }

    // Complete: the earlier export steps aside only now, and goes once the new one is in place.
    storage::reachStep("export: move into place");
    QString previous;
    if (replacing) {
        previous = workingFolderFor(destination);
        if (!QDir().rename(destination, previous)) {
            qWarning() << "Error in removing destination directory" << destination;
            return fail();
        }
    }
    if (!QDir().rename(working, destination)) {
        qWarning() << "Error in absolute path of destination directory" << destination;
        if (!previous.isEmpty())
            QDir().rename(previous, destination);
        return fail();
    }
    // The new name too, or the export is not reported as written (and the earlier one comes back).
    {
        QString why;
        if (!storage::syncFolder(QFileInfo(destination).absolutePath(), &why)) {
            qWarning() << "Error in absolute path of destination directory" << why;
            setExchangeError(why);
            if (QDir().rename(destination, working) && !previous.isEmpty())
                QDir().rename(previous, destination);
            return fail();
        }
    }
    if (!previous.isEmpty() && !QDir(previous).removeRecursively())
        qWarning() << "Study export: the earlier export could not be removed" << previous;
    qDebug() << "Study exported to" << destination;
    return true;
}

QString LMVPluginInterface::exchangeError() const
{
    QMutexLocker lock(&m_noticeMutex);
    return m_exchangeError;
}

void LMVPluginInterface::setExchangeError(const QString &why)
{
    QMutexLocker lock(&m_noticeMutex);
    m_exchangeError = why;
}

QString LMVPluginInterface::importNotice() const
{
    QMutexLocker lock(&m_noticeMutex);
    return m_importNotice;
}

void LMVPluginInterface::setImportNotice(const QString &notice)
{
    QMutexLocker lock(&m_noticeMutex);
    m_importNotice = notice;
}

bool LMVPluginInterface::checkImportStudyUnique(QUrl path)
{
    StudyEntity study;
    if (!readFolderStudy(path, study))
        return false;
    return StudyEntity::getCollidingStudies(&study).isEmpty();
}

QVariantList LMVPluginInterface::importLosses(QUrl path)
{
    QVariantList losses;
    StudyEntity study;
    if (!readFolderStudy(path, study))
        return losses;
    // The study an overwriting import replaces.
    const QList<int> colliding = StudyEntity::getCollidingStudies(&study);
    if (colliding.isEmpty())
        return losses;
    // The folder's documents by number, with the time of their last change.
    QHash<QString, QDateTime> inFolder;
    const QDir documentsDir(QDir(path.toLocalFile()).filePath(kDocumentsFolder));
    for (const QFileInfo &entry : documentsDir.entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        QString number;
        QDateTime modified;
        if (storage::isRegularFile(entry.absoluteFilePath()) && documentRecordStamp(entry.absoluteFilePath(), number, modified))
            inFolder.insert(number, modified);
    }
    const QStringList types = getPluginDocumentTypes(), friendlyTypes = getPluginDocumentFriendlyTypes();
    QSqlQuery query(storage::db());
    query.prepare(QStringLiteral("SELECT id_lmv, document_type, modification_date FROM documents WHERE study_id = :id "
                                 "ORDER BY creation_date, id"));
    query.bindValue(QStringLiteral(":id"), colliding.first());
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("Study import: documents of the archived study"), query);
        return losses;
    }
    while (query.next()) {
        const QString number = query.value(0).toString();
        const QDateTime modified = LMVModel::utcFromColumn(query.value(2));
        QString reason;
        if (!inFolder.contains(number))
            reason = QStringLiteral("missing");
        else if (modified.isValid() && inFolder.value(number).isValid() && modified > inFolder.value(number))
            reason = QStringLiteral("changed");
        else
            continue;
        const QString type = query.value(1).toString();
        const int index = types.indexOf(type);
        losses << QVariantMap{{QStringLiteral("document"), number},
                              {QStringLiteral("type"), index >= 0 && index < friendlyTypes.size() ? friendlyTypes.at(index) : type},
                              {QStringLiteral("modified"), modified},
                              {QStringLiteral("reason"), reason}};
    }
    return losses;
}

bool LMVPluginInterface::prepareImportStudy(QUrl path, bool overwrite)
{
    if (!overwrite)
        return true;
    // The archived copy is replaced by the worker once the folder's study is in whole; here only
    // a folder whose header cannot be read is refused.
    StudyEntity study;
    study.allocate();
    QFile file(QDir(path.toLocalFile()).filePath(kStudyFile));
    unsigned int version = 0;
    DocumentFileMap map;
    bool readable = storage::isRegularFile(file.fileName()) && file.open(QIODevice::ReadOnly);
    if (readable) {
        QDataStream stream(&file);
        storage::prepareStream(stream);
        readable = readStudyHeader(stream, study, version, map);
    }
    if (!readable) {
        setExchangeError(damagedStudyFileReason());
        qWarning() << "fail1";
        return false;
    }
    return true;
}

int LMVPluginInterface::processImportStudy(QUrl path, bool overwrite)
{
    const QDir folder(path.toLocalFile());
    qDebug() << "Importing study from" << folder.absolutePath();
    setImportNotice(QString());
    // Before any of the folder is read or copied into the storage.
    if (!guards::canWriteArchives()) {
        qWarning() << "Study import: not allowed";
        setExchangeError(LMVModel::notAllowedReason());
        return -1;
    }
    QFile header(folder.filePath(kStudyFile));
    if (!storage::isRegularFile(header.fileName()) || !header.open(QIODevice::ReadOnly)) {
        setExchangeError(damagedStudyFileReason());
        return -1;
    }

    StudyEntity study;
    study.allocate();
    unsigned int version = 0;
    DocumentFileMap map;
    {
        QDataStream stream(&header);
        storage::prepareStream(stream);
        if (!readStudyHeader(stream, study, version, map)) {
            setExchangeError(damagedStudyFileReason());
            return -1;
        }
    }
    header.close();
    const QString folderStudyId = study.idLmv();

    if (study.plugin_uuid() != getPluginUUID().toString()) {
        qWarning() << "Plugin uuid mismatch" << study.plugin_uuid() << "vs" << getPluginUUID().toString();
        return -1;
    }

    // Everything is read and checked before anything is written: the folder is outside input,
    // and an incomplete folder must not replace or add a study with parts missing.
    QList<ImportedFile> imported;
    QSet<QString> fileIds;
    QStringList missing;
    if (version == 1) {
        const QString name = study.legacyValues.value(QStringLiteral("file")).toString();
        StudyFile *studyFile = study.setFirstFile(name);
        const QString source = studyFile->namePrefix() + QLatin1Char('.') + studyFile->ext();
        if (name.isEmpty() || name != source || !isSafeImportedName(studyFile->namePrefix())
            || !isSafeImportedName(studyFile->ext()) || !isSafeImportedName(source) || isLinkIn(folder, source)) {
            qWarning() << "Study import: refused media file name" << name;
            return -1;
        }
        imported << ImportedFile{studyFile, -1, source};
    } else {
        const QFileInfo filesInfo(folder.filePath(kFilesFolder)), documentsInfo(folder.filePath(kDocumentsFolder));
        if (!filesInfo.isDir() || filesInfo.isSymLink())
            missing << kFilesFolder;
        if (!documentsInfo.isDir() || documentsInfo.isSymLink())
            missing << kDocumentsFolder;
        const QDir records(folder.filePath(kFilesFolder));
        QSet<int> recordIds;
        for (const QFileInfo &entry : records.entryInfoList(QDir::Files | QDir::System | QDir::NoSymLinks)) {
            qDebug() << "Importing file from" << entry.absoluteFilePath();
            StudyFile record;
            if (!entry.isFile() || !LMVModel::importObject(entry.absoluteFilePath(), &record)) {
                qWarning() << "Study import: damaged file record" << entry.absoluteFilePath();
                return -1;
            }
            QString rawPrefix, rawExt;
            rawFileNameParts(entry.absoluteFilePath(), rawPrefix, rawExt);
            const QString source = rawPrefix + record.idLmv() + QLatin1Char('.') + rawExt;
            if (!isSafeImportedName(rawPrefix) || !isSafeImportedName(rawExt) || !isSafeImportedName(source)
                || isLinkIn(folder, source)) {
                qWarning() << "Study import: refused media file name" << source;
                return -1;
            }
            recordIds.insert(record.id());
            // Saved with the study below, which gives it the study's row id.
            StudyFile *studyFile = study.addStudyFile(QString());
            studyFile->setNamePrefix(record.namePrefix());
            studyFile->setExt(record.ext());
            studyFile->set_creation_date(record.creation_date());
            studyFile->set_modification_date(record.modification_date());
            studyFile->setIdLmv(isFileIdentifier(record.idLmv()) && !fileIds.contains(record.idLmv())
                                    ? record.idLmv()
                                    : freshFileIdentifier(fileIds));
            fileIds.insert(studyFile->idLmv());
            imported << ImportedFile{studyFile, record.id(), source};
        }
        // Files and documents the map declares must all be there.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QString document = kDocumentsFolder + QLatin1Char('/') + QString::number(it.key());
            if (!storage::isRegularFile(folder.filePath(document)) && !missing.contains(document))
                missing << document;
            const QString record = kFilesFolder + QLatin1Char('/') + QString::number(it.value());
            if (!recordIds.contains(it.value()) && !missing.contains(record))
                missing << record;
        }
    }
    for (const ImportedFile &item : qAsConst(imported)) {
        if (!storage::isRegularFile(folder.filePath(item.sourceName)))
            missing << item.sourceName;
    }
    if (!missing.isEmpty()) {
        qWarning() << "Study import: the folder is incomplete, missing:" << missing.join(QStringLiteral(", "));
        return -1;
    }

    // Documents, read in whole before anything is stored.
    struct ImportedDocument
    {
        StudyDocument *document;
        int oldId;
    };
    QList<ImportedDocument> documentsRead;
    QSet<int> documentsReadIds;
    const QDir documentsDir(folder.filePath(kDocumentsFolder));
    for (const QFileInfo &entry : documentsDir.entryInfoList(QDir::Files | QDir::System | QDir::NoSymLinks)) {
        qDebug() << "Importing document from" << entry.absoluteFilePath();
        if (version == 1) {
            const QString oldType = study.legacyValues.value(QStringLiteral("study_type_v3")).toString();
            const uint magic = oldType == QLatin1String("Carotid") ? 0x1502BA35u
                : oldType == QLatin1String("FMD")                  ? 0x5DDE6BC4u
                                                                   : 0xD013A737u;
            StudyDocument *document = entry.isFile() ? createPluginStudyDocument(magic) : nullptr;
            if (!document || !LMVModel::importObject(entry.absoluteFilePath(), document)) {
                qWarning() << "unable to import document";
                delete document;
                continue;
            }
            documentsRead << ImportedDocument{document, -1};
            continue;
        }
        QFile file(entry.absoluteFilePath());
        if (!entry.isFile() || !file.open(QIODevice::ReadOnly)) {
            qWarning() << "Unable to load document type" << entry.absoluteFilePath();
            for (const ImportedDocument &item : qAsConst(documentsRead))
                delete item.document;
            return -1;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        QDataStream stream(bytes);
        storage::prepareStream(stream);
        quint32 magic = 0;
        stream >> magic;
        StudyDocument *document = stream.status() == QDataStream::Ok ? createPluginStudyDocument(magic) : nullptr;
        if (document) {
            QDataStream record(bytes);
            storage::prepareStream(record);
            unsigned int readMagic = 0, readVersion = 0;
            if (!LMVModel::importObject(record, document, readMagic, readVersion)) {
                delete document;
                document = nullptr;
            }
        }
        if (!document) {
            qWarning() << "unable to import document" << entry.absoluteFilePath();
            // A document the map declares is part of the study: without it the study is damaged.
            if (map.contains(entry.fileName().toInt())) {
                qWarning() << "Study import: the folder is incomplete, damaged:"
                           << kDocumentsFolder + QLatin1Char('/') + entry.fileName();
                for (const ImportedDocument &item : qAsConst(documentsRead))
                    delete item.document;
                return -1;
            }
            continue;
        }
        documentsReadIds.insert(document->id());
        documentsRead << ImportedDocument{document, document->id()};
    }
    if (version == 1 && study.fileList().isEmpty()) {
        for (const ImportedDocument &item : qAsConst(documentsRead))
            delete item.document;
        documentsRead.clear();
    }
    // The study's protocols and its documents' tags, when the folder has them (version 2 only).
    std::vector<std::unique_ptr<Protocol>> protocolsRead;
    std::vector<std::pair<StudyDocument *, std::vector<std::unique_ptr<Tag>>>> tagsRead;
    if (version != 1) {
        // A list that is there but no plain file (a pipe, a device, a link, a folder) cannot be
        // read: its study or document would arrive without its protocols or tags with no word.
        QStringList unreadable;
        auto isUnreadableList = [&folder](const QString &name) {
            const QFileInfo info(folder.filePath(name));
            return (info.exists() || info.isSymLink()) && !storage::isRegularFile(info.filePath());
        };
        if (isUnreadableList(kProtocolsFile))
            unreadable << kProtocolsFile;
        for (const ImportedDocument &item : qAsConst(documentsRead)) {
            const QString name = kTagsFolder + QLatin1Char('/') + QString::number(item.oldId);
            if (isUnreadableList(name))
                unreadable << name;
        }
        if (!unreadable.isEmpty()) {
            qWarning() << "Study import: the folder is incomplete, not plain files:" << unreadable.join(QStringLiteral(", "));
            setExchangeError(QCoreApplication::translate("LMVPluginInterface", "These parts of the folder are not plain files: %1.")
                                 .arg(unreadable.join(QStringLiteral(", "))));
            for (const ImportedDocument &item : qAsConst(documentsRead))
                delete item.document;
            return -1;
        }
        protocolsRead = importRecordList<Protocol>(folder.filePath(kProtocolsFile));
        for (const ImportedDocument &item : qAsConst(documentsRead)) {
            auto tags = importRecordList<Tag>(folder.filePath(kTagsFolder + QLatin1Char('/') + QString::number(item.oldId)));
            if (!tags.empty())
                tagsRead.emplace_back(item.document, std::move(tags));
        }
    }

    // Files (media, then documents) and the folders holding them are synced together, before the
    // rows that point at them are committed.
    storage::SyncBatch batch;
    batch.addFolder(storage::storageDir().absolutePath());
    // The media go into a folder of their own in the storage first: the long copies hold no lock
    // on the archive, and the folder takes the study's name only once its rows are stored.
    const QString staging = storage::storageDir().absoluteFilePath(
        QStringLiteral(".import-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    auto discard = [&]() {
        for (const ImportedDocument &item : qAsConst(documentsRead)) {
            if (!item.document->parent())
                delete item.document;
        }
        storage::removeTree(staging);
        return -1;
    };
    if (!QDir().mkpath(staging)) {
        qWarning() << "Unable to copy study file '" << staging << "'in the storage" << 0;
        return discard();
    }
    for (const ImportedFile &item : qAsConst(imported)) {
        qDebug() << "import - file: " << item.file->namePrefix();
        qDebug() << "file creation date: " << item.file->creation_date();
        const QString target = QDir(staging).filePath(item.file->computePath());
        QString why;
        if (!isInside(target, QDir(staging)) || !storage::copyRegularFile(folder.filePath(item.sourceName), target, &why)) {
            qWarning() << "Unable to copy study file '" << folder.filePath(item.sourceName) << "'in the storage" << why;
            return discard();
        }
        batch.add(target);
    }
    // The media reach the disk before the archive is locked: their syncs, as their copies, hold no
    // lock on it.
    {
        QString why;
        if (!batch.sync(&why)) {
            qWarning() << "Unable to copy study file '" << staging << "'in the storage" << why;
            setExchangeError(why);
            return discard();
        }
    }
    batch.addFolder(storage::storageDir().absolutePath());

    // All rows in one transaction, committed once the files they point at are in place.
    if (!storage::transaction()) {
        qWarning() << "Study import: the archive is busy";
        setExchangeError(LMVModel::archiveWriteReason(storage::transactionError()));
        return discard();
    }
    int newStudyId = -1;
    QString importMarker;
    auto undo = [&]() {
        storage::rollback();
        if (newStudyId != -1) {
            storage::removeTree(storage::storageDir().absoluteFilePath(QString::number(newStudyId)));
        }
        if (!importMarker.isEmpty())
            QFile::remove(importMarker);
        return discard();
    };

    // The documents' own creators are row ids of the archive the folder comes from: they are kept
    // only when that is this archive, which the study itself tells, found here before a replacing
    // import removes it. Its creator cannot tell: every archive starts with the same operator.
    const bool sameArchive = version != 1 && isArchivedStudy(study);
    // An archived copy of this very study (an earlier import of the folder, which gave it a new
    // row id) says who made each of its documents here: a document credited there to the
    // operator the folder names keeps that operator.
    const QMultiHash<QString, int> archivedAuthors = version != 1 ? archivedDocumentAuthors(study) : QMultiHash<QString, int>();

    // Replacing: the archived copy's rows go in the same transaction; its folder goes after.
    int replacedId = -1;
    if (overwrite) {
        const QList<int> colliding = StudyEntity::getCollidingStudies(&study);
        if (!colliding.isEmpty() && StudyDocument::saveUnderWay(colliding.first())) {
            // Checked here too, not only by the removal below: its words are a deletion's.
            qWarning() << "Study import: a document of the study it replaces is being saved";
            setExchangeError(QCoreApplication::translate(
                "LMVPluginInterface",
                "A document of the archived copy of this study is being saved; the folder can replace it once the "
                "save has ended."));
            return undo();
        }
        if (!colliding.isEmpty()) {
            StudyEntity old;
            old.setId(colliding.first());
            if (!old.removeRows()) {
                qWarning() << "Study import: the study it replaces could not be removed:" << old.lastError();
                setExchangeError(old.lastError());
                return undo();
            }
            replacedId = colliding.first();
        }
    }
    study.setId(-1);
    study.setIdLmv(IdentifierPool(QStringLiteral("studies"), QLatin1Char('S'), {folderStudyId}).take(folderStudyId));

    study.setPatientId(importedId(study.patient(), "patient"));
    study.setCreatorId(importedId(study.creator(), "creator"));
    study.setLastModifierId(importedId(study.lastModifier(), "last modifier"));
    study.setInstituteId(importedId(study.institute(), "institute"));
    // Matched by patient ID; a different name or birth date is said, not silently joined.
    QString notice;
    if (study.patient() && study.patient_id() != -1) {
        const QString difference = study.patient()->differenceFromStored();
        if (!difference.isEmpty()) {
            notice = QStringLiteral("The study joined the archived patient: %1.").arg(difference);
            qWarning() << "Study import:" << notice;
        }
    }

    // The study's first save also stores its file records, under the study's new row id.
    if (!study.save(overwrite)) {
        qWarning() << "Study import: the study cannot be stored";
        return undo();
    }
    newStudyId = study.id();
    const QString stored = storage::storageDir().absoluteFilePath(QString::number(newStudyId));
    if (QFileInfo(stored).isDir() && !QDir(stored).rmdir(stored))
        storage::setAsideStudyDir(newStudyId);
    // The folder takes the study's name before the rows are committed: should the program end in
    // between, the marker tells the next start that a folder of that name may have no study; and
    // after the commit, that the replaced study's folder is to go.
    importMarker = StudyEntity::importMarkerPath(newStudyId);
    {
        QFile marker(importMarker);
        const QByteArray text = StudyEntity::importMarkerText(newStudyId, replacedId);
        if (!marker.open(QIODevice::WriteOnly) || marker.write(text) != text.size() || !marker.flush()) {
            qWarning() << "Unable to copy study file '" << staging << "'in the storage" << marker.errorString();
            marker.remove();
            importMarker.clear();
            newStudyId = -1; // the folder was not made
            return undo();
        }
        marker.close();
    }
    // On the disk before the folder's new name can be: a folder that may have no study is never
    // found without the marker that says so.
    QString why;
    if (!storage::syncFile(importMarker, &why) || !storage::syncFolder(storage::storageDir().absolutePath(), &why)) {
        qWarning() << "Unable to copy study file '" << staging << "'in the storage" << why;
        setExchangeError(why);
        newStudyId = -1; // the folder was not made
        return undo();
    }
    if (!QDir().rename(staging, stored)) {
        qWarning() << "Unable to copy study file '" << staging << "'in the storage" << stored;
        newStudyId = -1; // the folder was not made
        return undo();
    }
    batch.addFolder(stored);
    QHash<int, int> fileIdMap;
    for (const ImportedFile &item : qAsConst(imported)) {
        if (item.oldId != -1)
            fileIdMap.insert(item.oldId, item.file->id());
    }

    QStringList wantedIds;
    for (const ImportedDocument &item : qAsConst(documentsRead)) {
        if (isDocumentIdentifier(item.document->idLmv()))
            wantedIds << item.document->idLmv();
    }
    IdentifierPool documentIds(QStringLiteral("documents"), QLatin1Char('D'), wantedIds);
    for (const ImportedDocument &item : qAsConst(documentsRead)) {
        StudyDocument *document = item.document;
        const QString folderNumber = document->idLmv();
        // Row ids of the source archive mean nothing here; the document number stays the
        // folder's unless the archive has it already.
        document->setId(-1);
        // A number not of the documents' form gets a fresh one: "D" and the UTC time, or the first
        // free one from there.
        document->setIdLmv(documentIds.take(
            isDocumentIdentifier(document->idLmv())
                ? document->idLmv()
                : QLatin1Char('D') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyMMddhhmmsszzz"))));
        // A document keeps its creator where that operator is known here; otherwise the study's.
        const bool knownAuthor = sameArchive || archivedAuthors.contains(folderNumber, document->creator_id());
        if (!knownAuthor || !operatorExists(document->creator_id()))
            document->setCreatorId(study.creator_id());
        if (version == 1)
            document->setLastModifierId(study.last_modifier_id());
        study.addDocument(document);
        if (version == 1) {
            document->addFile(study.fileList().first());
        } else {
            for (auto it = map.constFind(item.oldId); it != map.constEnd() && it.key() == item.oldId; ++it) {
                if (fileIdMap.contains(it.value())) {
                    if (StudyFile *studyFile = study.getFileFromId(fileIdMap.value(it.value())))
                        document->addFile(studyFile);
                }
            }
        }
        if (!document->save(overwrite)) {
            qWarning() << "Study import: document not saved" << document->idLmv();
            return undo();
        }
    }

    // Protocols and tags are found by name or stored anew; one that fails is left out, with a warning.
    for (const auto &protocol : protocolsRead) {
        int id = 0;
        if (!importedNamedId(*protocol, QStringLiteral("protocols"), id) || !link(QStringLiteral("studies_protocols"), QStringLiteral("protocol_id"), id, QStringLiteral("study_id"), study.id()))
            qWarning() << "Study import: protocol" << protocol->name() << "not linked";
    }
    for (const auto &documentTags : tagsRead) {
        for (const auto &tag : documentTags.second) {
            int id = 0;
            if (!importedNamedId(*tag, QStringLiteral("tags"), id) || !link(QStringLiteral("documents_tags"), QStringLiteral("tag_id"), id, QStringLiteral("document_id"), documentTags.first->id()))
                qWarning() << "Study import: tag" << tag->name() << "not linked";
        }
    }

    if (!study.save(overwrite)) {
        qWarning() << "Unable to save study with loaded documents";
        return undo();
    }
    if (!batch.sync(&why)) {
        qWarning() << "Unable to save study with loaded documents:" << why;
        setExchangeError(why);
        return undo();
    }
    storage::reachStep("import: commit rows");
    if (!storage::commit()) {
        qWarning() << "Unable to save study with loaded documents";
        return undo();
    }
    // The marker goes once the replaced study's folder is gone: until then the next start would
    // finish the removal.
    storage::reachStep("import: remove replaced folder");
    if (replacedId == -1 || StudyEntity::removeStorageFolder(replacedId))
        QFile::remove(importMarker);
    setImportNotice(notice);
    qDebug() << "Study imported from" << folder.absolutePath();
    return study.id();
}
