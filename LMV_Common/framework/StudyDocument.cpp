#include "StudyDocument.h"

#include "DocumentsPreviewsQueryFilter.h"
#include "FilesQueryFilter.h"
#include "LMVGraphValues.h"
#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "LMVStream.h"
#include "PermissionHook.h"
#include "ProtocolsQueryFilter.h"
#include "StartupRecovery.h"
#include "StudyEntity.h"
#include "StudyFile.h"
#include "TagsQueryFilter.h"
#include "TimedList.h"
#include "User.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaProperty>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <typeinfo>

#include <unistd.h>

StudyDocument::StudyDocument(QObject *parent, int id, int study_id, int creator_id, int last_modifier_id,
                             QVariant picture, QDateTime creation_date, QDateTime modification_date)
    : LMVModel(parent, -1)
    , m_studyId(study_id)
    , m_picture(QVariant::fromValue(QImage()))
    , m_creatorId(creator_id)
    , m_lastModifierId(last_modifier_id)
{
    m_id = id;
    m_creationDate = creation_date;
    m_modificationDate = modification_date;
    if (picture.canConvert<QImage>() && picture.userType() == QMetaType::QImage)
        m_picture = picture;
}

StudyDocument::~StudyDocument() = default;

// --- row and data file ------------------------------------------------------------------------

QString StudyDocument::dataFilePath() const
{
    return StudyEntity::documentDataFilePath(m_studyId, m_id);
}

bool StudyDocument::load(int id)
{
    if (!LMVModel::load(id))
        return false;
    QFile file(dataFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "StudyDocument::load(): cannot open the data file" << file.fileName() << file.errorString();
        return false;
    }
    // Read at once: the stream takes many small values, each a device read from a file.
    const QByteArray bytes = file.readAll();
    QDataStream stream(bytes);
    storage::prepareStream(stream);
    stream >> *this;
    // A file of another document class or of a newer version holds nothing this object can use.
    return stream.status() == QDataStream::Ok && hasValidData();
}

namespace {

using PropertyNames = std::shared_ptr<const QSet<QByteArray>>;

// A set of property names worked out once per document class and kept for the process; the caller
// gives its own cache and lock.
const QSet<QByteArray> *oncePerClass(QMutex &mutex, QHash<const QMetaObject *, PropertyNames> &known,
                                     const QMetaObject *mo, PropertyNames (*make)(const QMetaObject *))
{
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(mo);
    if (found != known.constEnd())
        return found.value().get();
    const PropertyNames names = make(mo);
    known.insert(mo, names);
    return names.get();
}

// The stored properties a document class's results line reads, from its class info, checked once
// per class: only names of stored properties read from the data file count; a class whose list
// names anything else gets no list (its documents are loaded whole).
PropertyNames makeResultsProperties(const QMetaObject *mo)
{
    std::shared_ptr<QSet<QByteArray>> names;
    const int info = mo->indexOfClassInfo("ResultsProperties");
    if (info >= mo->classInfoOffset()) { // the class's own, not a base class's
        names = std::make_shared<QSet<QByteArray>>();
        for (const QByteArray &name : QByteArray(mo->classInfo(info).value()).simplified().split(' ')) {
            if (name.isEmpty())
                continue;
            const int index = mo->indexOfProperty(name.constData());
            if (index < 0 || !mo->property(index).isStored() || mo->property(index).isFinal()) {
                qWarning() << "ResultsProperties of" << mo->className() << "names no stored property" << name;
                names.reset();
                break;
            }
            names->insert(name);
        }
    }
    return names;
}

const QSet<QByteArray> *resultsPropertiesOf(const QMetaObject *mo)
{
    static QMutex mutex;
    static QHash<const QMetaObject *, PropertyNames> known;
    return oncePerClass(mutex, known, mo, makeResultsProperties);
}

// What the documents table reads of a row: every stored property of the data file but the
// per-frame ones (series and timed lists), which hold nearly all of a long examination's bytes.
// A class keeps the per-frame ones it names in its class info "RowSeries" (names separated by
// blanks): a value it reports from the row is computed from them.
PropertyNames makeRowProperties(const QMetaObject *mo)
{
    auto names = std::make_shared<QSet<QByteArray>>();
    QSet<QByteArray> kept;
    const int info = mo->indexOfClassInfo("RowSeries");
    if (info >= 0) {
        for (const QByteArray &name : QByteArray(mo->classInfo(info).value()).simplified().split(' '))
            kept.insert(name);
    }
    const int perFrame[] = {qMetaTypeId<LMVGraphValues>(), qMetaTypeId<TimedList>()};
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isStored() || p.isFinal())
            continue;
        const bool series = std::find(std::begin(perFrame), std::end(perFrame), p.userType()) != std::end(perFrame);
        if (!series || kept.contains(QByteArray(p.name())))
            names->insert(QByteArray(p.name()));
    }
    return names;
}

const QSet<QByteArray> *rowPropertiesOf(const QMetaObject *mo)
{
    static QMutex mutex;
    static QHash<const QMetaObject *, PropertyNames> known;
    return oncePerClass(mutex, known, mo, makeRowProperties);
}

// The data file's bytes: mapped when the file system allows it (a long examination's file is
// hundreds of megabytes, read once), else read.
class DataFileBytes
{
public:
    explicit DataFileBytes(QFile &file) : m_file(file)
    {
        const qint64 size = file.size();
        if (size > 0 && size < std::numeric_limits<int>::max()) {
            if (uchar *mapped = file.map(0, size)) {
                m_mapped = mapped;
                m_bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size));
                return;
            }
        }
        m_bytes = file.readAll();
        m_failed = file.error() != QFileDevice::NoError;
    }
    ~DataFileBytes()
    {
        m_bytes.clear(); // before the mapping goes
        if (m_mapped)
            m_file.unmap(m_mapped);
    }
    bool failed() const { return m_failed; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QFile &m_file;
    uchar *m_mapped = nullptr;
    QByteArray m_bytes;
    bool m_failed = false;
};

} // namespace

StudyDocument::DataFileReader StudyDocument::dataFileReader(DataPart part) const
{
    DataFileReader reader;
    reader.m_class = metaObject();
    reader.m_type = &typeid(*this);
    reader.m_thread = thread();
    reader.m_studyId = m_studyId;
    reader.m_id = m_id;
    reader.m_path = dataFilePath();
    reader.m_part = part;
    return reader;
}

std::unique_ptr<StudyDocument> StudyDocument::DataFileReader::read(QString *reason, bool *badContent) const
{
    if (badContent)
        *badContent = false;
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return std::unique_ptr<StudyDocument>();
    };
    if (!m_class || m_id == -1)
        return fail(tr("The document has not been stored yet."));
    std::unique_ptr<QObject> made(m_class->newInstance(Q_ARG(QObject *, nullptr)));
    auto *document = qobject_cast<StudyDocument *>(made.get());
    // A subclass without a meta-object of its own would come out as its base class.
    if (!document || typeid(*document) != *m_type)
        return fail(tr("This kind of document cannot be read."));
    made.release();
    std::unique_ptr<StudyDocument> copy(document);
    copy->m_id = m_id;
    copy->m_studyId = m_studyId;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "StudyDocument: cannot open the data file" << file.fileName() << file.errorString();
        return fail(tr("The document's data file could not be opened: %1").arg(file.errorString()));
    }
    const DataFileBytes data(file);
    if (data.failed()) {
        qWarning() << "StudyDocument: cannot read the data file" << file.fileName() << file.errorString();
        return fail(tr("The document's data file could not be read: %1").arg(file.errorString()));
    }
    const QByteArray &bytes = data.bytes();
    QDataStream stream(bytes);
    storage::prepareStream(stream);
    const QSet<QByteArray> *only = m_part == DataPart::Row ? rowPropertiesOf(m_class) : nullptr;
    copy->m_resultsOnly = only != nullptr; // never written back, never taken as a whole document
    copy->readDataFile(stream, only);

    if (badContent)
        *badContent = true;
    quint32 magic = 0, version = 0;
    QDataStream header(bytes);
    storage::prepareStream(header);
    header >> magic >> version;
    if (header.status() == QDataStream::Ok && (magic != copy->getClassMagic() || version > copy->getClassVersion()))
        return fail(tr("The document's data file was written by another kind of document or by a newer "
                       "version of the program."));
    if (stream.status() != QDataStream::Ok || !copy->hasValidData()) {
        qWarning() << "StudyDocument: the data file is damaged or incomplete" << file.fileName();
        return fail(tr("The document's data file is damaged or incomplete."));
    }
    if (badContent)
        *badContent = false;
    copy->m_readVersion = version;
    if (m_thread)
        copy->moveToThread(m_thread);
    return copy;
}

bool StudyDocument::takeDataFrom(const StudyDocument &copy)
{
    if (copy.m_resultsOnly || copy.m_readVersion < 0 || copy.metaObject() != metaObject())
        return false;
    // The properties the file held, as the data-file reader writes them; the others keep their values.
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isStored(this) || p.isFinal() || p.revision() > copy.m_readVersion)
            continue;
        p.write(this, p.read(&copy));
    }
    setHasValidData(true);
    return true;
}

QString StudyDocument::studyRowsQuery()
{
    return QStringLiteral("SELECT id_lmv, creation_date,modification_date,study_id,document_type,creator_id,"
                          "last_modifier_id,notes,id FROM documents WHERE study_id = :study_id");
}

std::unique_ptr<StudyDocument> StudyDocument::resultsCopy(QSqlQuery &row)
{
    const QMetaObject *mo = metaObject();
    const QSet<QByteArray> *only = resultsPropertiesOf(mo);
    // The batch row has the columns of the base class's own select statement.
    if (!only || getSelectQuery() != StudyDocument::getSelectQuery())
        return nullptr;
    std::unique_ptr<QObject> made(mo->newInstance(Q_ARG(QObject *, nullptr)));
    auto *document = qobject_cast<StudyDocument *>(made.get());
    // A subclass without a meta-object of its own would come out as its base class.
    if (!document || typeid(*document) != typeid(*this))
        return nullptr;
    made.release();
    std::unique_ptr<StudyDocument> copy(document);
    copy->m_resultsOnly = true;
    copy->m_study = study();
    copy->fillFromRow(row, row.value(8).toInt());

    QFile file(copy->dataFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    QDataStream stream(bytes);
    storage::prepareStream(stream);
    copy->readDataFile(stream, only);
    if (stream.status() != QDataStream::Ok || !copy->hasValidData())
        return nullptr;
    return copy;
}

// What a save writes of the data file: the marker, the data (a new document's file, a stored one's
// written beside it, or a background save's under its working name) and their syncs; a save made
// at once writes it with its rows in the open transaction, a background save before its rows.
// Filled on the document's thread; the writer (writeDataFile) uses nothing else, so it may run on
// any thread.
struct StudyDocument::DataFileWrite
{
    bool own = false;        // the save's own transaction, committed when the file is on the disk
    int previousId = -1;
    bool replaces = false;   // a stored document: the file written beside, put in place after the commit
    bool background = false; // written on a worker under a working name, with its own marker
    QString marker;          // made and synced before the data; empty: none
    QString path;            // the file written
    QString dataPath;        // the document's data file
    const StudyDocument *source = nullptr;      // what is serialised
    std::function<void(double)> progress;       // 0..1, from the writer's thread
    // The writer's outcome.
    bool written = false;
    bool logDataFile = false;
    QString reason;
};

namespace {

QString dataFileReason(const QString &why)
{
    return StudyDocument::tr("The document's data file could not be written: %1").arg(why);
}

// The marker of a save, on the disk name and all before the data file it speaks of can be: a data
// file or committed rows found without their marker after a power cut would never be settled.
bool makeMarker(const QString &path, QString *reason)
{
    QSaveFile mark(path);
    if (!mark.open(QIODevice::WriteOnly)) {
        qWarning() << "Unable to save data to filesystem" << mark.fileName() << mark.errorString();
        *reason = dataFileReason(mark.errorString());
        return false;
    }
    QString why;
    if (!storage::commitSynced(mark, &why)) {
        qWarning() << "Unable to save data to filesystem" << path << why;
        *reason = dataFileReason(why);
        QFile::remove(path); // its name may be in place when only the folder failed
        return false;
    }
    return true;
}

// Written whole, or not at all: the buffered bytes reach the file at flush(); commit() would not
// report a failure of this last write (a full disk) and would put an empty file in place of the
// data. A long document's bytes go in pieces, each pushed to the disk as it goes, so that the
// progress follows the disk and the last sync has little left to wait for.
bool writeWhole(QSaveFile &data, const QByteArray &bytes, const std::function<void(double)> &progress,
                QString *reason)
{
    constexpr qint64 piece = 16 * 1024 * 1024;
    bool ok = data.open(QIODevice::WriteOnly);
    for (qint64 done = 0; ok && done < bytes.size();) {
        const qint64 n = std::min<qint64>(piece, bytes.size() - done);
        ok = data.write(bytes.constData() + done, n) == n && data.flush();
        done += n;
        if (ok && bytes.size() > piece) {
            ::fdatasync(data.handle());
            if (progress)
                progress(0.2 + 0.75 * double(done) / double(bytes.size()));
        }
    }
    ok = ok && data.flush();
    if (ok)
        return true;
    *reason = dataFileReason(data.errorString()); // before the cancel, which has words of its own
    data.cancelWriting();
    return false;
}

} // namespace

bool StudyDocument::writeDataFile(DataFileWrite &w)
{
    auto fail = [&w](bool logDataFile) {
        if (logDataFile)
            qWarning() << "Unable to save data to filesystem";
        if (w.replaces || w.background)
            QFile::remove(w.path);
        if (!w.marker.isEmpty())
            QFile::remove(w.marker);
        w.logDataFile = false;
        return false;
    };
    if (!w.marker.isEmpty() && !makeMarker(w.marker, &w.reason))
        return false;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        storage::prepareStream(stream);
        stream << *w.source;
        if (stream.status() != QDataStream::Ok) {
            w.reason = tr("The document's data could not be written.");
            return fail(true);
        }
    }
    if (w.progress)
        w.progress(0.2);
    if (w.replaces || w.background)
        storage::reachStep("document: write data");
    QSaveFile data(w.path);
    if (!writeWhole(data, bytes, w.progress, &w.reason)) {
        qWarning() << "Unable to save data to filesystem" << data.fileName() << w.reason;
        return fail(false);
    }
    if (w.replaces || w.background)
        storage::reachStep("document: sync data");
    QString why;
    if (!storage::commitSynced(data, &why)) {
        qWarning() << "Unable to save data to filesystem" << data.fileName() << why;
        w.reason = dataFileReason(why);
        return fail(false);
    }
    if (w.progress)
        w.progress(1.0);
    w.written = true;
    return true;
}

bool StudyDocument::failSave(const DataFileWrite &w, StudyDocument *document)
{
    if (w.own)
        storage::rollback();
    if (document && w.previousId == -1 && document->m_id != -1)
        document->setId(-1); // the row went with the rollback
    return false;
}

bool StudyDocument::endSave(DataFileWrite &w, StudyDocument *document)
{
    auto reason = [document](const QString &why) {
        if (document)
            document->setLastError(why);
    };
    if (!w.written) {
        reason(w.reason);
        if (w.logDataFile)
            qWarning() << "Unable to save data to filesystem";
        return failSave(w, document);
    }
    if (!w.replaces) {
        storage::reachStep("document: commit new rows");
        if (w.own && !storage::commit()) {
            reason(archiveWriteReason(storage::commitError()));
            QFile::remove(w.path);
            if (!w.marker.isEmpty())
                QFile::remove(w.marker);
            return failSave(w, document);
        }
        if (w.own && !w.marker.isEmpty())
            QFile::remove(w.marker);
        return true;
    }
    storage::reachStep("document: commit rows");
    if (!storage::commit()) {
        reason(archiveWriteReason(storage::commitError()));
        QFile::remove(w.path);
        QFile::remove(w.marker);
        return failSave(w, document);
    }
    storage::reachStep("document: replace data");
    if (!storage::replaceFile(w.path, w.dataPath)) {
        // The rows are stored: the next start puts the new data file in place.
        qWarning() << "Unable to save data to filesystem" << w.dataPath;
        reason(tr("The document's data file could not be put in place; it will be at the next start."));
        return false;
    }
    QFile::remove(w.marker);
    return true;
}

bool StudyDocument::save(bool preserveDates)
{
    DataFileWrite w;
    switch (beginSave(preserveDates, w)) {
    case SaveStep::Failed:
        return false;
    case SaveStep::Done:
        return true;
    case SaveStep::WriteData:
        break;
    }
    w.source = this;
    writeDataFile(w);
    return endSave(w, this);
}

bool StudyDocument::prepareSave()
{
    clearLastError();
    if (m_backgroundSave) {
        setLastError(savingReason());
        return false;
    }
    // Another object of the same stored document (a review of the document being re-analysed):
    // the save under way would overwrite this one's rows after it was reported done.
    if (documentSaveUnderWay(m_id)) {
        setLastError(changeWhileSavingReason());
        return false;
    }
    if (!guards::canWriteArchives()) {
        setLastError(notAllowedReason());
        return false;
    }
    if (m_resultsOnly) {
        qWarning() << "StudyDocument::save(): a copy holding only its results is never saved";
        setLastError(tr("This copy of the document holds only its results and cannot be saved."));
        return false;
    }
    if (m_studyId == -1) {
        if (!m_study) {
            setLastError(tr("The document belongs to no study."));
            return false;
        }
        if (m_study->id() == -1 && !m_study->save(false)) {
            setLastError(m_study->lastError().isEmpty() ? tr("The study could not be saved.") : m_study->lastError());
            return false;
        }
        m_studyId = m_study->id();
    }
    m_lastModifierId = guards::loggedUserId();
    if (m_studyId == -1) {
        setLastError(tr("The document belongs to no study."));
        return false;
    }
    return true;
}

QList<int> StudyDocument::storedFileIds() const
{
    QList<int> ids;
    for (StudyFile *file : fileList()) {
        if (file->id() == -1) {
            qWarning() << "StudyDocument::save(): file not stored, no link made" << file->computePath();
            continue;
        }
        ids << file->id();
    }
    return ids;
}

bool StudyDocument::writeRows(bool preserveDates, const QString &preview, const QList<int> &fileIds,
                              const QVariantList *tags)
{
    const int previousId = m_id;
    if (!LMVModel::save(preserveDates))
        return false;
    if (previousId != -1 && !takeStoredCreator()) {
        setLastError(archiveWriteReason(QString()));
        return false;
    }
    DocumentsPreviewsQueryFilter::updatePreview(m_id, preview);
    for (int fileId : fileIds) {
        if (!FilesQueryFilter::hasDocumentFileAssociation(m_id, fileId))
            FilesQueryFilter::createDocumentFileAssociation(m_id, fileId);
    }
    if (tags) {
        QString why;
        if (!TagsQueryFilter::replaceTags(QString::number(m_id), *tags, &why)) {
            setLastError(tr("The tags could not be stored. %1").arg(why));
            return false;
        }
    }
    return true;
}

StudyDocument::SaveStep StudyDocument::beginSave(bool preserveDates, DataFileWrite &w)
{
    if (!prepareSave())
        return SaveStep::Failed;
    w.previousId = m_id;
    w.own = !storage::inTransaction();
    if (w.own && !storage::transaction()) {
        setLastError(archiveWriteReason(storage::transactionError()));
        return SaveStep::Failed; // the archive stayed busy: nothing was written
    }
    auto fail = [&](bool logDataFile) {
        if (logDataFile)
            qWarning() << "Unable to save data to filesystem";
        failSave(w, this);
        return SaveStep::Failed;
    };
    if (!writeRows(preserveDates, getPreview(), storedFileIds(), m_tagsToStore))
        return fail(false);

    storage::studyDir(m_studyId);
    // A new document of a batch (an import): its file is new, written at once and synced with
    // the others before the batch's rows are committed.
    if (w.previousId == -1 && !w.own && storage::SyncBatch::current()) {
        const QString marker = m_markNewForCaller ? StartupRecovery::newDocumentMarkerPath(m_studyId, m_id) : QString();
        QString why;
        if (!marker.isEmpty() && !makeMarker(marker, &why)) {
            setLastError(why);
            return fail(false);
        }
        auto failBatch = [&](QFile &data) {
            data.remove();
            if (!marker.isEmpty())
                QFile::remove(marker);
            return fail(true);
        };
        QFile data(dataFilePath());
        if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            setLastError(dataFileReason(data.errorString()));
            if (!marker.isEmpty())
                QFile::remove(marker);
            return fail(true);
        }
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            storage::prepareStream(stream);
            stream << *this;
            if (stream.status() != QDataStream::Ok) {
                setLastError(tr("The document's data could not be written."));
                return failBatch(data);
            }
        }
        if (data.write(bytes) != bytes.size() || !data.flush()) {
            setLastError(dataFileReason(data.errorString()));
            return failBatch(data);
        }
        data.close();
        storage::SyncBatch::current()->add(data.fileName());
        return SaveStep::Done;
    }

    w.dataPath = dataFilePath();
    if (w.previousId == -1 || !w.own) {
        // A new row must never be committed before its data file exists: a crash in between
        // would leave a document without data. A rolled-back row leaves an unused file, which a
        // marker names until the commit so that the next start takes it back.
        if (w.previousId == -1 && (w.own || m_markNewForCaller))
            w.marker = StartupRecovery::newDocumentMarkerPath(m_studyId, m_id);
        w.path = w.dataPath;
        return SaveStep::WriteData;
    }

    // A document that is stored already: the archive lists show its rows and reviews and reports
    // read its data file, so the two change together. A marker naming the digest of the new rows
    // goes into the storage folder, the new data file is written whole beside the data file, the
    // rows are committed, and then it takes the data file's place. A start after a crash in
    // between finds the marker and completes the save when the archive holds the rows it names,
    // or drops the new data file when it does not.
    const QString digest = StudyEntity::documentRowDigest(m_id);
    if (digest.isEmpty()) {
        setLastError(archiveWriteReason(QString()));
        return fail(false);
    }
    w.replaces = true;
    w.marker = StudyEntity::saveMarkerPath(m_studyId, m_id, digest);
    w.path = StudyEntity::pendingDataFilePath(m_studyId, m_id);
    return SaveStep::WriteData;
}

// --- saves whose data file is written on a worker --------------------------------------------------
//
// No transaction stays open while the worker writes: the window goes on taking input, and every
// other write of the archive meanwhile is committed on its own. The worker writes the data file
// whole under a working name in the study's folder, with a marker of its own made first
// (".writing-<study id>-<token>", which lets the next start remove what a program ended in
// between left); then, on the same worker and its own connection, the rows go into a short
// transaction of their own, the marker a save made at once makes (a new document's or a stored
// one's) is made, the working file takes the name that marker speaks of, and the rows are
// committed. A stored document's new data file then takes its place, as after a save made at
// once. The window only hears the outcome: none of its turns waits on a sync or on the archive's
// lock (another program holding the archive, a slow disk).

struct StudyDocument::BackgroundSave
{
    DataFileWrite write;
    QPointer<StudyDocument> document;
    std::function<void(bool, const QString &)> ended;
    bool finished = false;
    // The document's stored values and row as it held them when the save began: the worker
    // writes its data file, then the rows are written of it here.
    std::unique_ptr<StudyDocument> rows;
    QString preview;
    // The document's file links in order: a stored file's id, or (-1, i) the i-th file of
    // `study`, stored with it.
    QList<QPair<int, int>> fileLinks;
    QVariantList tags;
    // The study's rows written with the document's, and the study they are taken back into.
    std::unique_ptr<StudyEntity::RowsWrite> study;
    QPointer<StudyEntity> studyObject;
    int studyId = -1;
    int documentId = -1;
    bool ok = false;        // the worker's outcome, read here once it has handed the job back
    bool committed = false; // the rows are stored (the data file may wait for the next start)
};

namespace {

QThreadPool *writerPool = nullptr;

void stopWriters()
{
    writerPool->waitForDone();
}

// One thread: saves are few, and two long files written at once would only share the disk.
QThreadPool &writers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10000);
        writerPool = p;
        qAddPostRoutine(stopWriters);
        return p;
    }();
    return *pool;
}

// The studies and documents saves are under way for, readable from any thread (an import that
// replaces a study asks from its worker).
QMutex savesUnderWayMutex;
QList<QPair<int, int>> savesUnderWayList;

void setSaveUnderWay(int studyId, int documentId, bool underWay)
{
    QMutexLocker lock(&savesUnderWayMutex);
    if (underWay)
        savesUnderWayList.append({studyId, documentId});
    else
        savesUnderWayList.removeOne({studyId, documentId});
}

} // namespace

QList<std::shared_ptr<StudyDocument::BackgroundSave>> &StudyDocument::backgroundSaves()
{
    static QList<std::shared_ptr<BackgroundSave>> saves;
    return saves;
}

QString StudyDocument::savingReason()
{
    return tr("The document is being saved.");
}

bool StudyDocument::saveUnderWay(int studyId, int documentId)
{
    QMutexLocker lock(&savesUnderWayMutex);
    for (const auto &save : qAsConst(savesUnderWayList)) {
        if (save.first == studyId && (documentId == -1 || save.second == documentId))
            return true;
    }
    return false;
}

bool StudyDocument::documentSaveUnderWay(int documentId)
{
    if (documentId < 0)
        return false;
    QMutexLocker lock(&savesUnderWayMutex);
    for (const auto &save : qAsConst(savesUnderWayList)) {
        if (save.second == documentId)
            return true;
    }
    return false;
}

QString StudyDocument::changeWhileSavingReason()
{
    return tr("The document is being saved; it can be changed once the save has ended.");
}

QString StudyDocument::tagsWhileSavingReason()
{
    return tr("The document is being saved; its tags can be changed once the save has ended.");
}

std::unique_ptr<StudyDocument> StudyDocument::storedCopy() const
{
    std::unique_ptr<QObject> made(metaObject()->newInstance(Q_ARG(QObject *, nullptr)));
    auto *document = qobject_cast<StudyDocument *>(made.get());
    // A subclass without a meta-object of its own would come out as its base class.
    if (!document || typeid(*document) != typeid(*this))
        return nullptr;
    made.release();
    std::unique_ptr<StudyDocument> copy(document);
    // The series and lists are shared with this document, not copied: a change made here after
    // the copy detaches this document's values and leaves the copy's as they were.
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isStored(this) || p.isFinal())
            continue;
        if (!p.write(copy.get(), p.read(this)) || !p.isStored(copy.get()))
            return nullptr;
    }
    copy->m_resultsOnly = true; // never saved itself
    return copy;
}

bool StudyDocument::saveInBackground(const QVariantList &tagIds, std::function<void(double)> progress,
                                     std::function<void(bool, const QString &)> ended, StudyRows studyRows)
{
    auto finishLater = [this, ended](bool ok) {
        const QString reason = ok ? QString() : lastError();
        QMetaObject::invokeMethod(qApp, [ended, ok, reason]() { ended(ok, reason); }, Qt::QueuedConnection);
        return true;
    };
    const bool withStudy = studyRows == StudyRows::Store && m_study;
    // The study first, then the document, both here.
    auto saveAtOnce = [&]() {
        if (withStudy && !m_study->save(false)) {
            setLastError(m_study->lastError().isEmpty() ? tr("The study could not be saved.") : m_study->lastError());
            return finishLater(false);
        }
        return finishLater(saveWithTags(tagIds));
    };
    // Inside a caller's transaction the caller commits: the save is made at once.
    if (storage::inTransaction() && !m_backgroundSave)
        return saveAtOnce();
    if (!prepareSave())
        return false;
    auto job = std::make_shared<BackgroundSave>();
    job->rows = storedCopy();
    if (!job->rows) {
        // A class whose values cannot be copied is written here, as save() writes it.
        qWarning() << "StudyDocument: the values of" << metaObject()->className() << "cannot be copied; saved at once";
        return saveAtOnce();
    }
    std::unique_ptr<StudyEntity::RowsWrite> study;
    if (withStudy) {
        study = m_study->rowsWrite();
        if (!study) {
            // Documents taken out of the study wait for its save, which removes their data files
            // once committed: that save is made here first, as before any save of the study.
            if (!m_study->save(false)) {
                setLastError(m_study->lastError().isEmpty() ? tr("The study could not be saved.") : m_study->lastError());
                return false;
            }
            study = m_study->rowsWrite();
        }
    }

    // The copy the worker writes (it reads nothing else), and then the rows are written of: with
    // the row's own columns as this document holds them now.
    StudyDocument &rows = *job->rows;
    rows.m_id = m_id;
    rows.m_studyId = m_studyId;
    rows.m_creatorId = m_creatorId;
    rows.m_lastModifierId = m_lastModifierId;
    rows.setIdLmv(idLmv());
    rows.m_creationDate = m_creationDate;
    rows.m_modificationDate = m_modificationDate;
    job->preview = getPreview();
    for (StudyFile *file : fileList()) {
        const int inStudy = file->id() == -1 && study ? study->originals.indexOf(file) : -1;
        if (file->id() == -1 && inStudy < 0) {
            qWarning() << "StudyDocument::save(): file not stored, no link made" << file->computePath();
            continue;
        }
        job->fileLinks << qMakePair(file->id(), inStudy);
    }
    job->study = std::move(study);
    job->studyObject = m_study;
    job->tags = tagIds;
    job->studyId = m_studyId;
    job->documentId = m_id;

    storage::studyDir(m_studyId);
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    DataFileWrite &w = job->write;
    w.previousId = m_id;
    w.own = true;
    w.background = true;
    w.marker = StartupRecovery::workingDataMarkerPath(m_studyId, token);
    w.path = StartupRecovery::workingDataFilePath(m_studyId, token);
    w.dataPath = dataFilePath();
    w.source = job->rows.get();
    w.progress = std::move(progress);
    job->document = this;
    job->ended = std::move(ended);
    m_backgroundSave = true;
    setSaveUnderWay(job->studyId, job->documentId, true);
    static const bool quitHooked = [] {
        // A program that ends while a save is under way waits for its data file and commits its
        // rows before the archive closes.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &StudyDocument::finishBackgroundSaves);
        return true;
    }();
    Q_UNUSED(quitHooked)
    backgroundSaves().append(job);
    writers().start([job]() {
        writeDataFile(job->write);
        job->ok = commitBackgroundSave(*job);
        QMetaObject::invokeMethod(qApp, [job]() { finishBackgroundSave(job); }, Qt::QueuedConnection);
    });
    return true;
}

bool StudyDocument::commitBackgroundSave(BackgroundSave &job)
{
    DataFileWrite &w = job.write;
    StudyDocument &rows = *job.rows;
    if (!w.written) {
        rows.setLastError(w.reason);
        if (w.logDataFile)
            qWarning() << "Unable to save data to filesystem";
        return false;
    }
    // On the worker, with its own connection: the wait for the archive (another write of this
    // program, another program holding it), the marker's and the folder's syncs and the commit's
    // own hold no turn of the window. Past the usual wait it is refused as any write is.
    const bool begun = storage::transaction();
    QString placed; // the name the working file took
    QString marker; // the marker of the save made at once
    auto fail = [&](const QString &why) {
        if (!why.isEmpty())
            rows.setLastError(why);
        if (begun)
            storage::rollback();
        if (!placed.isEmpty())
            QFile::remove(placed);
        if (!marker.isEmpty())
            QFile::remove(marker);
        QFile::remove(w.path);
        QFile::remove(w.marker);
        return false;
    };
    if (!begun)
        return fail(archiveWriteReason(storage::transactionError()));
    if (job.study) {
        QString why;
        if (!StudyEntity::writeRows(*job.study, &why))
            return fail(why);
    }
    QList<int> fileIds;
    for (const auto &link : qAsConst(job.fileLinks))
        fileIds << (link.second < 0 ? link.first : job.study->files.at(size_t(link.second))->id());
    if (!rows.writeRows(false, job.preview, fileIds, &job.tags))
        return fail(QString());

    const bool replaces = w.previousId != -1;
    if (replaces) {
        const QString digest = StudyEntity::documentRowDigest(rows.m_id);
        if (digest.isEmpty())
            return fail(archiveWriteReason(QString()));
        marker = StudyEntity::saveMarkerPath(job.studyId, rows.m_id, digest);
    } else {
        marker = StartupRecovery::newDocumentMarkerPath(job.studyId, rows.m_id);
    }
    QString why;
    if (!makeMarker(marker, &why)) {
        marker.clear(); // not there
        return fail(why);
    }
    const QString target = replaces ? StudyEntity::pendingDataFilePath(job.studyId, rows.m_id)
                                    : StudyEntity::documentDataFilePath(job.studyId, rows.m_id);
    storage::reachStep("document: place data");
    if (!storage::replaceFile(w.path, target)) {
        qWarning() << "Unable to save data to filesystem" << w.path << target;
        return fail(dataFileReason(QString::fromLocal8Bit(std::strerror(errno))));
    }
    placed = target;
    if (!storage::syncFolder(QFileInfo(target).absolutePath(), &why)) {
        qWarning() << "Unable to save data to filesystem" << why;
        return fail(dataFileReason(why));
    }
    storage::reachStep(replaces ? "document: commit rows" : "document: commit new rows");
    if (!storage::commit())
        return fail(archiveWriteReason(storage::commitError()));
    job.committed = true;
    QFile::remove(w.marker); // the working file is gone
    if (!replaces) {
        QFile::remove(marker);
        return true;
    }
    storage::reachStep("document: replace data");
    if (!storage::replaceFile(target, w.dataPath)) {
        // The rows are stored: the next start puts the new data file in place.
        qWarning() << "Unable to save data to filesystem" << w.dataPath;
        rows.setLastError(tr("The document's data file could not be put in place; it will be at the next start."));
        return false;
    }
    QFile::remove(marker);
    return true;
}

void StudyDocument::finishBackgroundSave(const std::shared_ptr<BackgroundSave> &job)
{
    if (job->finished)
        return;
    const bool ok = job->ok;
    job->finished = true;
    backgroundSaves().removeOne(job);
    setSaveUnderWay(job->studyId, job->documentId, false);
    const QString reason = ok ? QString() : job->rows->lastError();
    StudyDocument *document = job->document.data();
    if (document) {
        document->m_backgroundSave = false;
        if (job->committed)
            document->takeRowFrom(*job->rows);
        document->setLastError(reason);
    }
    if (job->study && job->studyObject)
        job->studyObject->takeRows(*job->study, job->committed);
    job->rows.reset(); // on this thread, which made it
    job->study.reset();
    if (job->ended)
        job->ended(ok, reason);
}

void StudyDocument::takeRowFrom(const StudyDocument &rows)
{
    if (m_id != rows.m_id)
        setId(rows.m_id);
    if (idLmv() != rows.idLmv())
        setIdLmv(rows.idLmv());
    if (m_creationDate != rows.m_creationDate)
        set_creation_date(rows.m_creationDate);
    if (m_modificationDate != rows.m_modificationDate)
        set_modification_date(rows.m_modificationDate);
    if (m_creatorId != rows.m_creatorId) {
        m_creatorId = rows.m_creatorId;
        delete m_creator.data();
        emit creatorIdChanged();
        emit creatorChanged();
    }
    if (m_lastModifierId != rows.m_lastModifierId) {
        m_lastModifierId = rows.m_lastModifierId;
        delete m_lastModifier.data();
        emit lastModifierIdChanged();
        emit lastModifierChanged();
    }
}

void StudyDocument::finishBackgroundSaves()
{
    if (backgroundSaves().isEmpty())
        return;
    writers().waitForDone();
    const auto saves = backgroundSaves();
    for (const auto &job : saves)
        finishBackgroundSave(job);
}

bool StudyDocument::takeStoredCreator()
{
    QSqlQuery row(storage::db());
    row.prepare(QStringLiteral("SELECT creator_id, creation_date FROM documents WHERE id = :id"));
    row.bindValue(QStringLiteral(":id"), m_id);
    if (!row.exec() || !row.next()) {
        storage::queryFailed(QStringLiteral("StudyDocument::save - creator"), row);
        return false;
    }
    const int creatorId = idFromColumn(row.value(0));
    const QDateTime created = utcFromColumn(row.value(1));
    if (creatorId != m_creatorId) {
        m_creatorId = creatorId;
        delete m_creator.data();
        emit creatorIdChanged();
        emit creatorChanged();
    }
    if (created != m_creationDate) {
        m_creationDate = created;
        emit creationDateChanged();
    }
    return true;
}

bool StudyDocument::saveWithTags(QVariantList tagIds)
{
    m_tagsToStore = &tagIds;
    const bool ok = save(false);
    m_tagsToStore = nullptr;
    return ok;
}

QString StudyDocument::computeIdDate() const
{
    return QLatin1Char('D') + getIdDateNumericPart();
}

const QString StudyDocument::getTable() const
{
    return QStringLiteral("documents");
}

QString StudyDocument::getInsertQuery() const
{
    return QStringLiteral("INSERT INTO documents (study_id, document_type, id_lmv, creator_id, last_modifier_id, "
                          "creation_date, modification_date, notes) VALUES (:study_id, :document_type, :id_lmv, "
                          ":creator_id, :last_modifier_id, :creation_date, :modification_date, :notes)");
}

QString StudyDocument::getUpdateQuery() const
{
    // The creator and the creation date are the row's from its insert on: a document object that
    // does not know them (read from its data file alone) must not erase them.
    return QStringLiteral("UPDATE documents SET study_id = :study_id,document_type = :document_type,"
                          "last_modifier_id = :last_modifier_id,"
                          "modification_date = :modification_date,notes = :notes WHERE id = :id");
}

QString StudyDocument::getSelectQuery() const
{
    return QStringLiteral("SELECT id_lmv, creation_date,modification_date,study_id,document_type,creator_id,"
                          "last_modifier_id,notes FROM documents WHERE id = :id ORDER BY modification_date");
}

QString StudyDocument::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM documents WHERE id = :id");
}

void StudyDocument::bindObjectValues(QSqlQuery &query) const
{
    query.bindValue(QStringLiteral(":study_id"), m_studyId);
    query.bindValue(QStringLiteral(":document_type"), getDocumentType());
    query.bindValue(QStringLiteral(":creator_id"), idOrNull(m_creatorId));
    query.bindValue(QStringLiteral(":last_modifier_id"), idOrNull(m_lastModifierId));
    query.bindValue(QStringLiteral(":notes"), m_notes);
}

void StudyDocument::fillObjectValues(QSqlQuery &query)
{
    m_studyId = query.value(3).toInt();
    m_creatorId = idFromColumn(query.value(5));
    m_lastModifierId = idFromColumn(query.value(6));
    m_notes = query.value(7).toString();
    emit creatorIdChanged();
    emit lastModifierIdChanged();
    emit notesChanged();
}

// --- defaults of the document operations ----------------------------------------------------------

bool StudyDocument::exportToUI()
{
    return true;
}

QString StudyDocument::getPreview()
{
    return tr("<b>Warning!:</b><br>No preview data available for this document type");
}

void StudyDocument::getDocValues(QVariantMap &)
{
}

QString StudyDocument::exportGetHeaderDocument(char)
{
    return QStringLiteral("\n");
}

QString StudyDocument::exportGetResultsDocument(char)
{
    return QStringLiteral("\n");
}

QString StudyDocument::exportGetDataDocument(char)
{
    return QStringLiteral("\n");
}

QString StudyDocument::getReportTemplateLocation()
{
    return QString();
}

QString StudyDocument::getReportStyleLocation()
{
    return QString();
}

QString StudyDocument::getReportImgLocation()
{
    return QString();
}

bool StudyDocument::fillReport(QVariantMap &, const QDir &)
{
    return true;
}

// --- links ----------------------------------------------------------------------------------------

StudyEntity *StudyDocument::study()
{
    if (!m_study && m_studyId != -1) {
        auto *study = new StudyEntity(this);
        if (study->load(m_studyId))
            m_study = study;
        else
            delete study;
    }
    return m_study;
}

User *StudyDocument::creator()
{
    if (!m_creator && m_creatorId != -1) {
        auto *user = new User(this);
        if (user->load(m_creatorId))
            m_creator = user;
        else
            delete user;
    }
    return m_creator;
}

User *StudyDocument::lastModifier()
{
    if (!m_lastModifier && m_lastModifierId != -1) {
        auto *user = new User(this);
        if (user->load(m_lastModifierId))
            m_lastModifier = user;
        else
            delete user;
    }
    return m_lastModifier;
}

void StudyDocument::addFile(StudyFile *file)
{
    m_files.append(file);
    emit filesChanged();
}

bool StudyDocument::removeFile(StudyFile *file)
{
    for (int i = 0; i < m_files.size(); ++i) {
        if (m_files.at(i) == file) {
            m_files.removeAt(i);
            emit filesChanged();
            return true;
        }
    }
    return false;
}

StudyFile *StudyDocument::getFile(int iFile)
{
    if (iFile < 0 || iFile >= m_files.size())
        return nullptr;
    return m_files.at(iFile);
}

QVariantList StudyDocument::files() const
{
    return objectVariants(m_files);
}

QList<StudyFile *> StudyDocument::fileList() const
{
    return liveObjects(m_files);
}

QString StudyDocument::filePath(QString filename)
{
    StudyEntity *s = study();
    return s ? s->filePath(filename) : QString();
}

QUrl StudyDocument::fileUrl(QString fname)
{
    if (m_id == -1 || m_files.isEmpty())
        return QUrl();
    const QString path = filePath(fname);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QUrl StudyDocument::fileUrl()
{
    if (m_id == -1 || m_files.isEmpty())
        return QUrl();
    StudyFile *first = m_files.first();
    const QString name = first ? first->computePath() : QString();
    if (name.isEmpty())
        return QUrl();
    return fileUrl(name);
}

QVariantList StudyDocument::getAssociatedTags()
{
    return TagsQueryFilter::associatedTags(QString::number(m_id));
}

void StudyDocument::setExportTexts(const QString &tags, const QString &protocols,
                                   const std::shared_ptr<ExportShared> &shared)
{
    m_exportTextsSet = true;
    m_exportTags = tags;
    m_exportProtocols = protocols;
    m_exportShared = shared;
}

void StudyDocument::clearExportTexts()
{
    m_exportTextsSet = false;
    m_exportTags.clear();
    m_exportProtocols.clear();
    m_exportShared.reset();
}

QString StudyDocument::getTags()
{
    if (m_exportTextsSet)
        return m_exportTags;
    QStringList names;
    for (const QVariant &tag : getAssociatedTags())
        names << tag.toMap().value(QStringLiteral("name")).toString();
    return names.join(QLatin1Char(' '));
}

QString StudyDocument::getProtocols()
{
    if (m_exportTextsSet)
        return m_exportProtocols;
    if (m_studyId == -1)
        return QString();
    QStringList names;
    for (const QVariant &protocol : ProtocolsQueryFilter::associatedProtocols(QString::number(m_studyId)))
        names << protocol.toMap().value(QStringLiteral("name")).toString();
    return names.join(QLatin1Char(' '));
}

// --- notes, picture, operators ------------------------------------------------------------------

void StudyDocument::setNotes(const QString &notes)
{
    m_notes = notes;
    emit notesChanged();
}

void StudyDocument::setPicture(QVariant picture)
{
    if (picture.userType() != QMetaType::QImage)
        return;
    if (picture.value<QImage>().isNull() && m_picture.value<QImage>().isNull())
        return;
    m_picture = picture;
    emit pictureChanged();
}

void StudyDocument::resetPicture()
{
    qDebug() << "StudyDocument::resetPicture()";
    m_picture = QVariant();
}

void StudyDocument::setCreatorId(int id)
{
    m_creatorId = id;
    emit creatorIdChanged();
}

void StudyDocument::setLastModifierId(int id)
{
    m_lastModifierId = id;
    emit lastModifierIdChanged();
}
