/*
 * Ties one media file to its row of "files" and to the file name it has in its study's folder. The
 * constructor and setters cut a name into prefix and extension, clean it and keep the prefix short
 * enough; fillObjectValues takes both from the row as stored. computePath joins prefix, identifier
 * and extension again, and isMissing, keptIncomplete and fileUrl all build on that name, so a
 * change to it loses sight of files already on disk.
 */
#include "StudyFile.h"

#include "LMVDatabase.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "PermissionHook.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {
// A name part never carries a folder: separators become "_".
QString withoutSeparators(QString part)
{
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.replace(QLatin1Char('\\'), QLatin1Char('_'));
    part.remove(QChar(0));
    return part;
}

// A file name may take 255 bytes (in UTF-8) on the file systems the storage folder lives on. The
// stored name is prefix + identifier + "." + extension: the prefix gives way, cut at a whole
// character, so that the identifier and the extension stay.
constexpr int kMaxNameBytes = 255;
constexpr int kFileIdentifierLength = 15;

QString fittingPrefix(const QString &prefix, const QString &ext, const QString &idLmv)
{
    // Counts at least 15 bytes for the identifier, since it may still be empty here. With
    // extension "mp4" that leaves 255 - 15 - 1 - 3 = 236 bytes for the prefix. A very long
    // extension can make this negative, and the prefix then ends up empty.
    const int room = kMaxNameBytes - qMax(kFileIdentifierLength, idLmv.toUtf8().size()) - 1 - ext.toUtf8().size();
    if (prefix.toUtf8().size() <= room)
        return prefix;
    QString cut;
    int bytes = 0;
    for (int i = 0; i < prefix.size();) {
        // A surrogate pair is two QChars but one character, so both are taken together; half a
        // pair has no valid UTF-8 form. With 235 of 236 bytes used, a two-byte "é" no longer fits
        // and the loop stops at 235.
        const int length = prefix.at(i).isHighSurrogate() && i + 1 < prefix.size() ? 2 : 1;
        const QString character = prefix.mid(i, length);
        const int size = character.toUtf8().size();
        if (bytes + size > room)
            break;
        cut += character;
        bytes += size;
        i += length;
    }
    return cut;
}
} // namespace

StudyFile::StudyFile(QObject *parent, const QString &fileName)
    : LMVModel(parent, -1)
{
    // Only the last component of a path or URL text names the file.
    QString name = fileName;
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    // The last dot divides the name: "clip.tar.gz" gives prefix "clip.tar" and extension "gz".
    // Without a dot the whole name serves as both, and the default empty name leaves both empty.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        m_namePrefix = name;
        m_ext = name;
    } else {
        m_namePrefix = name.left(dot);
        m_ext = name.mid(dot + 1);
    }
    m_namePrefix = fittingPrefix(m_namePrefix, m_ext, m_idLmv);
}

bool StudyFile::isSafeNamePart(const QString &part)
{
    // Tests the part without changing it. Only a part that is exactly "." or ".." is refused for
    // its dots, so "clip..v2" passes, as does an empty part.
    return !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\'))
        && !part.contains(QChar(0)) && part != QLatin1String("..") && part != QLatin1String(".");
}

QString StudyFile::workingFileName(const QString &idLmv)
{
    return QLatin1Char('.') + withoutSeparators(idLmv) + QStringLiteral(".part");
}

void StudyFile::setStudyId(int studyId)
{
    m_studyId = studyId;
    emit studyIdChanged();
}

void StudyFile::setNamePrefix(QString prefix)
{
    m_namePrefix = fittingPrefix(withoutSeparators(prefix), m_ext, m_idLmv);
    emit namePrefixChanged();
}

void StudyFile::setExt(QString ext)
{
    m_ext = withoutSeparators(ext);
    emit extChanged();
    // A longer extension leaves less room: going from "mp4" to "jpeg" lowers it from 236 to 235
    // bytes. What is cut from the prefix here does not come back with a shorter extension later.
    const QString fitting = fittingPrefix(m_namePrefix, m_ext, m_idLmv);
    if (fitting != m_namePrefix) {
        m_namePrefix = fitting;
        emit namePrefixChanged();
    }
}

StudyEntity *StudyFile::study()
{
    // Loads the study on first use and keeps it as a child of this file. A study given through
    // setStudy is used as it is; after a failed load the result is null and the next call tries
    // again.
    if (!m_study && m_studyId != -1) {
        auto *study = new StudyEntity(this);
        if (study->load(m_studyId))
            m_study = study;
        else
            delete study;
    }
    return m_study;
}

int StudyFile::countDocuments()
{
    return countRows(QStringLiteral("SELECT COUNT(*) FROM documents_files WHERE file_id = :id"), QStringLiteral("StudyFile::countDocuments()"));
}

bool StudyFile::isMissing()
{
    // A file without a row has no stored file to miss yet.
    if (m_id == -1)
        return false;
    const QString path = storage::storageDir().absoluteFilePath(QStringLiteral("%1/%2").arg(m_studyId).arg(computePath()));
    return !QFileInfo::exists(path);
}

QString StudyFile::keptIncomplete()
{
    if (m_id == -1)
        return QString();
    // The kept file's name is derived from the full path the finished file would have, so it is
    // looked for in the same folder; only the name is returned, without the folder.
    const QString kept = storage::incompleteFileName(
        storage::storageDir().absoluteFilePath(QStringLiteral("%1/%2").arg(m_studyId).arg(computePath())));
    return QFileInfo::exists(kept) ? QFileInfo(kept).fileName() : QString();
}

QString StudyFile::computePath()
{
    // Asking for the path of a file without an identifier changes the object: both dates become
    // the current UTC time, with their signals, before getIdDate() is called.
    if (m_idLmv.isEmpty()) {
        qDebug() << "StudyFile::computePath(): id_lmv is void";
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_creationDate = now;
        m_modificationDate = now;
        emit creationDateChanged();
        emit modificationDateChanged();
        getIdDate();
    }
    // Stored rows may come from an imported study: keep every part inside the folder.
    return withoutSeparators(m_namePrefix) + withoutSeparators(m_idLmv) + QLatin1Char('.')
        + withoutSeparators(m_ext);
}

bool StudyFile::exportTo(QUrl srcUrl, QUrl dstUrl)
{
    qDebug() << "copying = " << srcUrl.toLocalFile() << " to " << dstUrl.toLocalFile();
    // QFile::copy does not overwrite, so an existing destination gives false.
    return QFile::copy(srcUrl.toLocalFile(), dstUrl.toLocalFile());
}

QUrl StudyFile::fileUrl()
{
    // Unlike study(), this loads nothing: the URL stays empty until a study object has been set or
    // loaded.
    if (!m_study)
        return QUrl();
    return m_study->fileUrl(computePath());
}

QString StudyFile::computeIdDate() const
{
    return getIdDateNumericPart();
}

const QString StudyFile::getTable() const
{
    return QStringLiteral("files");
}

QString StudyFile::getInsertQuery() const
{
    return QStringLiteral("INSERT INTO files ( study_id,  id_lmv,  name_prefix,  ext,   creation_date,  modification_date) "
                          "VALUES (:study_id, :id_lmv, :name_prefix, :ext,  :creation_date, :modification_date)");
}

QString StudyFile::getUpdateQuery() const
{
    // study_id is left out, so a setStudyId made after the insert does not reach the row through
    // this query.
    return QStringLiteral("UPDATE files SET id_lmv\t= :id_lmv, name_prefix  = :name_prefix, ext\t\t= :ext, "
                          "creation_date = :creation_date, modification_date = :modification_date WHERE id = :id");
}

QString StudyFile::getSelectQuery() const
{
    return QStringLiteral("SELECT id_lmv, creation_date, modification_date, study_id, name_prefix, ext FROM files WHERE id = :id");
}

QString StudyFile::getDeleteQuery() const
{
    return QStringLiteral("DELETE FROM files WHERE id = :id");
}

void StudyFile::bindObjectValues(QSqlQuery &query) const
{
    query.bindValue(QStringLiteral(":study_id"), m_studyId);
    query.bindValue(QStringLiteral(":name_prefix"), m_namePrefix);
    query.bindValue(QStringLiteral(":ext"), m_ext);
}

void StudyFile::fillObjectValues(QSqlQuery &query)
{
    // Columns are read by their position in getSelectQuery, where 0 to 2 are the identifier and
    // the dates; change both together. The name parts are taken uncleaned, which is why
    // computePath cleans them.
    m_studyId = query.value(3).toInt();
    m_namePrefix = query.value(4).toString();
    m_ext = query.value(5).toString();
    emit studyIdChanged();
    emit namePrefixChanged();
    emit extChanged();
}
