/*
 * Gives archive entities their common life: loading and saving a database row, removing it, and
 * carrying properties through binary streams. Subclasses supply statements and bindings, while
 * this code adds the identifier, the dates, the transactions and the error text. An id of -1 means
 * that no row exists, and it decides between insert and update. Streams begin with a magic number
 * and a class version, followed by property values without names, so reader and writer must walk
 * the properties in the same order and with the same filters.
 */
#include "LMVModel.h"

#include "LMVDatabase.h"
#include "LMVStream.h"
#include "PermissionHook.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace {
// A table name cannot be a bound parameter, so it is put into the text; getAvailableID() checks it
// with isSqlIdentifier() first.
const char *kSelectIds = "SELECT %1.id_lmv FROM %1";
const char *kUpdatePicture = "UPDATE %1 SET picture = :picture,modification_date = :modification_date WHERE id = :id";

QDateTime nowUtc()
{
    return QDateTime::currentDateTimeUtc();
}

QDateTime asUtc(QDateTime value)
{
    // Relabels the time without converting it: 14:30 of any zone becomes 14:30 UTC.
    value.setTimeSpec(Qt::UTC);
    return value;
}
} // namespace

LMVModel::LMVModel(QObject *parent, int id) : QObject(parent), m_id(id) {}

LMVModel::~LMVModel() = default;

void LMVModel::setId(int id)
{
    m_id = id;
    emit idChanged();
}

void LMVModel::setIdLmv(const QString &idLmv)
{
    if (m_idLmv == idLmv)
        return;
    m_idLmv = idLmv;
    emit idLmvChanged();
}

void LMVModel::set_creation_date(QDateTime date)
{
    date = asUtc(date);
    // Validity is compared as well, so going from no date to a date, or back, counts as a change
    // even if the two values compare equal.
    if (date == m_creationDate && date.isValid() == m_creationDate.isValid())
        return;
    m_creationDate = date;
    emit creationDateChanged();
}

void LMVModel::set_modification_date(QDateTime date)
{
    date = asUtc(date);
    if (date == m_modificationDate && date.isValid() == m_modificationDate.isValid())
        return;
    m_modificationDate = date;
    emit modificationDateChanged();
}

QVariant LMVModel::idOrNull(int id)
{
    // A QVariant with a type but no value is bound as SQL NULL; idFromColumn() turns NULL back
    // into -1.
    return id == -1 ? QVariant(QVariant::Int) : QVariant(id);
}

int LMVModel::idFromColumn(const QVariant &value)
{
    return value.isNull() ? -1 : value.toInt();
}

QDateTime LMVModel::utcFromColumn(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    QDateTime dt = value.toDateTime();
    if (!dt.isValid()) {
        // SQLite's datetime('now') writes "yyyy-MM-dd hh:mm:ss"; some rows hold a bare date.
        const QString text = value.toString().trimmed();
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        // A bare date such as 2021-03-05 becomes midnight UTC of that day. Text that fits none of
        // the forms ends as an invalid date.
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    }
    return asUtc(dt);
}

bool LMVModel::isSqlIdentifier(const QString &name, bool allowQualified)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression qualified(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    // "institutes" passes in both modes, "institutes.name" only when qualified names are allowed,
    // and an empty name in neither.
    return (allowQualified ? qualified : plain).match(name).hasMatch();
}

bool LMVModel::load(int id)
{
    // The permission is asked here only; loadInternal() reads the row without asking.
    if (!guards::canReadArchives())
        return false;
    return loadInternal(id);
}

void LMVModel::unload()
{
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        QMetaProperty p = mo->property(i);
        // Only properties that declare a RESET function change; the others keep their values.
        if (p.isResettable())
            p.reset(this);
    }
}

bool LMVModel::loadInternal(int id)
{
    // Without an explicit id the object reloads its own row.
    if (id == -1)
        id = m_id;
    QSqlQuery query(storage::db());
    query.prepare(getSelectQuery());
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVModel::load()"), query);
        return false;
    }
    if (!query.next()) {
        qDebug() << "Object with id" << id << "not found";
        return false;
    }
    fillFromRow(query, id);
    return true;
}

void LMVModel::fillFromRow(QSqlQuery &query, int id)
{
    m_id = id;
    emit idChanged();
    // The first three columns of each select statement must be the identifier, the creation date
    // and the modification date. idChanged has already gone out by now, so its handlers may still
    // see the previous row's other values.
    m_idLmv = query.value(0).toString();
    m_creationDate = utcFromColumn(query.value(1));
    m_modificationDate = utcFromColumn(query.value(2));
    fillObjectValues(query);
    emit idLmvChanged();
    emit creationDateChanged();
    emit modificationDateChanged();
}

bool LMVModel::save(bool preserveDates)
{
    clearLastError();
    // On the window a row stored by itself is a transaction of its own: the window waits only
    // briefly for another program holding the archive (not SQLite's whole wait for a statement),
    // and is told that program is why.
    const QCoreApplication *app = QCoreApplication::instance();
    const bool window = app && QThread::currentThread() == app->thread();
    // Inside a caller's transaction, or on another thread, the row is written directly. A second
    // BEGIN would fail in SQLite, and committing is then up to the caller.
    if (!window || storage::inTransaction())
        return m_id == -1 ? insert(preserveDates) : update(preserveDates);
    const int previousId = m_id;
    if (!storage::transaction()) {
        setLastError(archiveWriteReason(storage::transactionError()));
        return false; // nothing was written
    }
    // insert() and update() set the error text themselves, so only the rollback remains here.
    if (!(m_id == -1 ? insert(preserveDates) : update(preserveDates))) {
        storage::rollback();
        return false;
    }
    if (!storage::commit()) {
        setLastError(archiveWriteReason(storage::commitError()));
        storage::rollback();
        // After a successful insert m_id holds the new number, say 57, of a row the rollback
        // removed. Going back to -1 makes the next save insert again instead of updating a row
        // that does not exist.
        if (previousId == -1 && m_id != -1)
            setId(-1); // the row went with the rollback
        return false;
    }
    return true;
}

QString LMVModel::notAllowedReason()
{
    return tr("You are not allowed to perform this operation!");
}

QString LMVModel::goneReason()
{
    return tr("The entry is no longer in the archive.");
}

QString LMVModel::archiveWriteReason(const QString &databaseText)
{
    return databaseText.isEmpty() ? tr("The archive could not be written.")
                                  : tr("The archive could not be written: %1").arg(databaseText);
}

QString LMVModel::archiveWriteReason(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    // The driver's text stands in when the database gave none; if both are empty, the message has
    // no detail.
    return archiveWriteReason(error.databaseText().isEmpty() ? error.driverText() : error.databaseText());
}

void LMVModel::bindCommonValues(QSqlQuery &query)
{
    // The identifier is made from the creation date, so the dates must be settled before this
    // call, as insert() and update() do.
    if (m_idLmv.isEmpty())
        m_idLmv = computeIdDate();
    query.bindValue(QStringLiteral(":id_lmv"), m_idLmv);
    query.bindValue(QStringLiteral(":creation_date"), m_creationDate);
    query.bindValue(QStringLiteral(":modification_date"), m_modificationDate);
}

bool LMVModel::insert(bool preserveDates)
{
    QSqlQuery query(storage::db());
    query.prepare(getInsertQuery());
    // Dates are preserved only when both are valid; one missing date replaces the pair with the
    // current time.
    if (!preserveDates || !m_creationDate.isValid() || !m_modificationDate.isValid()) {
        const QDateTime now = nowUtc();
        m_creationDate = now;
        m_modificationDate = now;
        emit creationDateChanged();
        emit modificationDateChanged();
    }
    bindObjectValues(query);
    bindCommonValues(query);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVModel::insert()"), query);
        setLastError(archiveWriteReason(query));
        return false;
    }
    // From here on save() updates this row instead of inserting another.
    m_id = query.lastInsertId().toInt();
    emit idChanged();
    return true;
}

bool LMVModel::update(bool preserveDates)
{
    QSqlQuery query(storage::db());
    query.prepare(getUpdateQuery());
    const QDateTime now = nowUtc();
    // A missing date resets both, even when the caller asked to preserve them.
    if (!m_creationDate.isValid() || !m_modificationDate.isValid()) {
        m_creationDate = now;
        m_modificationDate = now;
        emit creationDateChanged();
        emit modificationDateChanged();
    } else if (!preserveDates) {
        m_modificationDate = now;
        emit modificationDateChanged();
    }
    query.bindValue(QStringLiteral(":id"), m_id);
    bindObjectValues(query);
    bindCommonValues(query);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVModel::update()"), query);
        setLastError(archiveWriteReason(query));
        return false;
    }
    // No row changed: the row is gone (another program deleted it), and nothing was stored.
    if (query.numRowsAffected() < 1) {
        // SQLite counts a matched row even when its values stay the same, so saving an unchanged
        // object does not end up here.
        qWarning() << "LMVModel::update(): no row" << m_id << "in" << getTable();
        setLastError(goneReason());
        return false;
    }
    return true;
}

bool LMVModel::removeDependentRows()
{
    // An entity that other rows refer to overrides this to delete them; false makes remove() fail.
    return true;
}

bool LMVModel::deleteLinkRows(const QString &table, const QString &column, const QString &label) const
{
    // An archive without the link table has nothing to clear, so this counts as success.
    if (!storage::db().tables().contains(table))
        return true;
    QSqlQuery query(storage::db());
    // Table and column go into the statement as text, so callers must pass fixed names, not input.
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :id").arg(table, column));
    query.bindValue(QStringLiteral(":id"), m_id);
    if (!query.exec()) {
        storage::queryFailed(label, query);
        return false;
    }
    return true;
}

int LMVModel::countRows(const QString &statement, const QString &label) const
{
    // Every failure gives -1, which keeps it apart from a true count of 0.
    if (!guards::canReadArchives())
        return -1;
    QSqlQuery query(storage::db());
    query.prepare(statement);
    query.bindValue(QStringLiteral(":id"), m_id);
    if (!query.exec()) {
        storage::queryFailed(label, query);
        return -1;
    }
    if (!query.next())
        return -1;
    bool ok = false;
    const int n = query.value(0).toInt(&ok);
    return ok ? n : -1;
}

bool LMVModel::remove()
{
    clearLastError();
    if (!guards::canWriteArchives()) {
        setLastError(notAllowedReason());
        return false;
    }

    // The row and the rows that refer to it go together or not at all. When a caller already
    // holds a transaction, the statements simply join it.
    const bool ownTransaction = !storage::inTransaction();
    if (ownTransaction && !storage::transaction()) {
        setLastError(archiveWriteReason(storage::transactionError()));
        return false; // the archive stayed busy: nothing was removed
    }
    QSqlQuery query(storage::db());
    query.prepare(getDeleteQuery());
    query.bindValue(QStringLiteral(":id"), m_id);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVModel::remove()"), query);
        setLastError(archiveWriteReason(query));
        // In a joined transaction nothing is undone here: after a false the caller has to roll
        // back itself.
        if (ownTransaction)
            storage::rollback();
        return false;
    }
    // Dependent rows are touched only after exactly one row was deleted. A count of 0 means the
    // entry was already gone, which gets its own message.
    if (query.numRowsAffected() != 1 || !removeDependentRows()) {
        setLastError(query.numRowsAffected() != 1 ? goneReason() : archiveWriteReason(QString()));
        if (ownTransaction)
            storage::rollback();
        return false;
    }
    if (ownTransaction && !storage::commit()) {
        setLastError(archiveWriteReason(storage::commitError()));
        storage::rollback();
        return false;
    }
    // Reached only once the removal is committed, or has joined the caller's transaction. A later
    // save() of this object would insert a new row.
    m_id = -1;
    emit idChanged();
    return true;
}

bool LMVModel::saveImage(QUrl url)
{
    // Such a URL names a QML image provider, not a file, so the stored picture is left as it is.
    if (url.scheme() == QLatin1String("image"))
        return false;
    // The default getTable() is empty and fails this check, so a class must name its table before
    // it can store pictures.
    if (!isSqlIdentifier(getTable(), false))
        return false;
    QSqlQuery query(storage::db());
    query.prepare(QString::fromLatin1(kUpdatePicture).arg(getTable()));
    query.bindValue(QStringLiteral(":id"), m_id);
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "Error opening image file: " << file.errorString();
            return false;
        }
        query.bindValue(QStringLiteral(":picture"), file.readAll());
    } else {
        // A URL without a local path, such as an empty one, clears the stored picture.
        query.bindValue(QStringLiteral(":picture"), QByteArray());
    }
    const QDateTime now = nowUtc();
    query.bindValue(QStringLiteral(":modification_date"), now);
    if (!query.exec()) {
        storage::queryFailed(QStringLiteral("LMVModel::saveImage()"), query);
        return false;
    }
    // The member follows only after the statement succeeded, so a failure leaves the object's date
    // unchanged.
    m_modificationDate = now;
    emit modificationDateChanged();
    return true;
}

QString LMVModel::computeIdDate() const
{
    return QStringLiteral("X") + getIdDateNumericPart();
}

const QString LMVModel::getTable() const
{
    return QString();
}

QString LMVModel::getIdDate()
{
    // Once made, the identifier is kept, so a later change of the creation date does not alter it.
    if (m_idLmv.isEmpty())
        m_idLmv = computeIdDate();
    return m_idLmv;
}

QString LMVModel::getIdDateNumericPart() const
{
    // Two digits for each part from year to second and three for milliseconds give 15 digits:
    // 2021-03-05 14:07:09.042 UTC becomes 210305140709042. With a one-letter prefix this is the
    // 16-character form IdentifierPool handles.
    return m_creationDate.toUTC().toString(QStringLiteral("yyMMddhhmmsszzz"));
}

QString LMVModel::getAvailableID(const QString &table, const QString &id)
{
    if (id.isEmpty())
        return QString();
    const QChar prefix = id.at(0);
    bool ok = false;
    // Text after the first character that is not a number counts as 0, both here and for stored
    // identifiers.
    qint64 n = id.mid(1).toLongLong(&ok);
    if (!ok)
        n = 0;

    QSet<qint64> taken;
    if (isSqlIdentifier(table, false)) {
        QSqlQuery query(storage::db());
        if (query.exec(QString::fromLatin1(kSelectIds).arg(table))) {
            while (query.next()) {
                const QString stored = query.value(0).toString();
                if (stored.isEmpty())
                    continue;
                bool numOk = false;
                const qint64 v = stored.mid(1).toLongLong(&numOk);
                taken.insert(numOk ? v : 0);
            }
        }
    } else {
        qDebug() << "getAvailableID: refusing table name" << table;
    }
    // Only numbers are compared, not prefixes: asking for "A7" while "X7" is stored gives "A8".
    while (taken.contains(n))
        ++n;
    return QString(prefix) + QString::number(n);
}

bool LMVModel::readProperty(QDataStream &stream, QObject *object, const char *name)
{
    const QMetaObject *mo = object->metaObject();
    const int index = mo->indexOfProperty(name);
    QVariant value;
    // An unknown name still takes its value from the stream, so the next read starts at the right
    // place; setProperty() then keeps it as a dynamic property.
    if (!storage::readVariant(stream, value, index >= 0 ? mo->property(index).userType() : int(QMetaType::UnknownType)))
        return false;
    object->setProperty(name, value);
    return true;
}

// ---- stream forms ----

bool LMVModel::exportObject(QDataStream &stream, const LMVModel *object)
{
    if (!object)
        return false;
    // Written as signed and read back as unsigned: the 32 bits are the same, so a magic above
    // 0x7FFFFFFF survives.
    stream << qint32(object->getClassMagic()) << qint32(object->getClassVersion());
    const QMetaObject *mo = object->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // FINAL properties are included here but left out by operator<<, so the two stream forms
        // are not interchangeable.
        if (p.isStored(object))
            stream << p.read(object);
    }
    return stream.status() == QDataStream::Ok;
}

bool LMVModel::exportObject(const QString &path, const LMVModel *object)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "exportObject: Error opening output file: " << file.errorString();
        return false;
    }
    QDataStream stream(&file);
    storage::prepareStream(stream);
    const bool ok = exportObject(stream, object);
    // Closing flushes buffered data, so a write error may show only now; the file's error is
    // therefore checked afterwards.
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

bool LMVModel::importObject(QDataStream &stream, LMVModel *object, unsigned int &magic, unsigned int &version)
{
    if (!object)
        return false;
    quint32 m = 0, v = 0;
    stream >> m >> v;
    // Both numbers are handed back before any check, so a caller can see what the stream held even
    // when it is refused.
    magic = m;
    version = v;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (magic != object->getClassMagic()) {
        qDebug() << "Invalid stream data for class " << object->metaObject()->className();
        object->m_hasValidData = false;
        return false;
    }
    // An equal version is read property by property, an older one goes to the class's own
    // importVersion(), and a newer one is refused.
    if (version == object->getClassVersion())
        return importObjectSameVersion(stream, object);
    if (version < object->getClassVersion())
        return object->importVersion(stream, int(version));
    return false;
}

bool LMVModel::importObject(const QString &path, LMVModel *object)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "importObject: Error opening input file: " << file.errorString();
        if (object)
            object->m_hasValidData = false;
        return false;
    }
    QDataStream stream(&file);
    storage::prepareStream(stream);
    unsigned int magic = 0, version = 0;
    return importObject(stream, object, magic, version);
}

bool LMVModel::importObjectSameVersion(QDataStream &stream, LMVModel *object)
{
    const QMetaObject *mo = object->metaObject();
    int failedAt = -1;
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isStored(object))
            continue;
        QVariant value;
        if (!storage::readVariant(stream, value, p.userType())) {
            failedAt = i;
            break;
        }
        // The result of the write is not looked at: a property that refuses its value does not
        // stop the import, unlike in deserialize().
        p.write(object, value);
    }
    if (failedAt < 0)
        return true;
    qDebug() << "missing properties in imported object:";
    for (int i = failedAt; i < mo->propertyCount(); ++i)
        qDebug() << "- " << mo->property(i).name();
    // A cut-short stream is an error: the object holds only part of what was exported.
    return false;
}

bool LMVModel::readStoredProperties(QDataStream &stream, const std::function<bool(const QMetaProperty &)> &take,
                                    const std::function<bool(const QMetaProperty &)> &before)
{
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // This callback sees every property, including those not stored, before anything is read
        // for it; false ends the import.
        if (before && !before(p))
            return false;
        // take() must be false exactly for properties absent from the stream, since a skipped one
        // consumes no bytes.
        if (!p.isStored(this) || !take(p))
            continue;
        QVariant value;
        if (!storage::readVariant(stream, value, p.userType()))
            return false;
        p.write(this, value);
    }
    return true;
}

bool LMVModel::importVersion(QDataStream &stream, int version)
{
    // A property of revision 2 is not expected in a version 1 stream, while one without a revision
    // counts as 0 and is read from any version.
    return readStoredProperties(stream, [version](const QMetaProperty &p) { return p.revision() <= version; });
}

bool LMVModel::deserialize(QDataStream &stream)
{
    quint32 magic = 0, version = 0;
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok)
        return false;
    // Stricter than operator>>: an older version is not read here either. The hook receives the
    // stream just after the two header numbers.
    if (magic != getClassMagic() || version != getClassVersion())
        return handleDeserializeMismatch(stream, magic, version);
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isStored(this) || p.isFinal())
            continue;
        QVariant value;
        if (!storage::readVariant(stream, value, p.userType()) || !p.write(this, value))
            return false;
    }
    return stream.status() == QDataStream::Ok;
}

bool LMVModel::handleDeserializeMismatch(QDataStream &, unsigned int, unsigned int)
{
    qDebug() << "Invalid stream data for class " << metaObject()->className();
    return false;
}

QDataStream &LMVModel::CustomSave(QDataStream &stream) const
{
    // A subclass that appends data here must consume the same amount in CustomLoad(), or whatever
    // follows in the stream is misread.
    return stream;
}

QDataStream &LMVModel::CustomLoad(QDataStream &stream)
{
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const LMVModel &object)
{
    stream << qint32(object.getClassMagic()) << qint32(object.getClassVersion());
    const QMetaObject *mo = object.metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.isStored(&object) && !p.isFinal())
            stream << p.read(&object);
    }
    return object.CustomSave(stream);
}

QDataStream &operator>>(QDataStream &stream, LMVModel &object)
{
    // A null set means that every stored property is wanted.
    return object.readDataFile(stream, nullptr);
}

QDataStream &LMVModel::readDataFile(QDataStream &stream, const QSet<QByteArray> *only)
{
    m_hasValidData = true;
    quint32 magic = 0, version = 0;
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok) {
        m_hasValidData = false;
        return stream;
    }
    if (magic != getClassMagic()) {
        qDebug() << "Invalid stream data for class " << metaObject()->className();
        // The stream status stays Ok on a wrong magic or a newer version, so m_hasValidData is
        // what tells the caller.
        m_hasValidData = false;
        return stream;
    }
    if (version > getClassVersion()) {
        qDebug() << "Error: input data was generated with a more recent version of the software";
        m_hasValidData = false;
        return stream;
    }
    const QMetaObject *mo = metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // Must mirror the filter of operator<<; the revision test drops properties that an older
        // writer did not have.
        if (!p.isStored(this) || p.isFinal() || p.revision() > int(version))
            continue;
        // The key borrows the property's name without copying it, which suffices for the lookup.
        const bool wanted = !only || only->contains(QByteArray::fromRawData(p.name(), int(qstrlen(p.name()))));
        QVariant value;
        // An unwanted value is still skipped over in the stream, because the next property starts
        // right after it.
        if (wanted ? !storage::readVariant(stream, value, p.userType()) : !storage::skipVariant(stream, p.userType())) {
            // The stream status tells the caller; the object is marked as holding partial data.
            m_hasValidData = false;
            return stream;
        }
        if (wanted)
            p.write(this, value);
    }
    return CustomLoad(stream);
}
