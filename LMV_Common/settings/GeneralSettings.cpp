// The user's general settings file and the remembered last values of SettingsManager.
#include "SettingsManager.h"

#include "LMVDatabase.h"
#include "PermissionHook.h"
#include "SettingsFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Goes into the defaults under "version"; nothing else in these functions reads it.
const QString kVersion = QStringLiteral("4.5.0.86");

QString generalSettingsPath()
{
    return storage::settingsFilePath(SettingsManager::settingsFileName());
}

// Binds `values` by name, so each key carries its colon, as in ":id", and must match a placeholder
// in `sql`. The caller owns `query` and reads the rows from it after a true return. A failure is
// reported here under `label`, so callers only choose what to return.
bool run(QSqlQuery &query, const QString &sql, const QVariantMap &values, const QString &label)
{
    query.prepare(sql);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        storage::queryFailed(label, query);
        return false;
    }
    return true;
}

// Flattens the result into one list, row after row and column after column, so the caller knows a
// value by its position: one row of three columns gives three entries. A NULL column still adds an
// empty string, which keeps the later positions right. A failed query and an unknown id both give
// an empty list.
QStringList columnsOfRows(const QString &sql, const QString &id, const QString &label)
{
    QStringList list;
    QSqlQuery query(storage::db());
    if (!run(query, sql, {{QStringLiteral(":id"), id}}, label))
        return list;
    while (query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            list << query.value(i).toString();
    }
    return list;
}
} // namespace

QVariantMap SettingsManager::defaultGeneralSettings()
{
    return {{QStringLiteral("version"), kVersion},
            {QStringLiteral("video_transcode_checked"), true},
            {QStringLiteral("remember_last_used_protocols"), false},
            {QStringLiteral("use_dicom_patient_data"), true},
            {QStringLiteral("use_dicom_bmode_calibration"), true},
            {QStringLiteral("use_dicom_doppler_calibration"), true}};
}

QVariantMap SettingsManager::getGeneralSettings() const
{
    return storage::readSettingsFile(generalSettingsPath(), defaultGeneralSettings());
}

// The map is passed on as it stands: keys missing from `settings` are not filled in from the
// defaults here.
bool SettingsManager::setGeneralSettings(const QVariantMap &settings)
{
    // Cleared first, so that a reason left by an earlier call is not taken for this one's.
    m_lastError.clear();
    if (!guards::canEditSettings()) {
        qWarning() << "General settings not saved: the logged operator may not edit settings";
        m_lastError = tr("Your account may not change the settings.");
        return false;
    }
    return storage::writeSettingsFile(generalSettingsPath(), settings, &m_lastError);
}

// Resets by removing the file: the next getGeneralSettings() then has only the defaults to offer
// the reader. A refusal goes to the log alone and leaves m_lastError as it was.
void SettingsManager::resetGeneralSettings()
{
    if (!guards::canEditSettings()) {
        qWarning() << "General settings not reset: the logged operator may not edit settings";
        return;
    }
    QFile::remove(generalSettingsPath());
}

// A key that the settings do not hold gives an invalid QVariant.
QVariant SettingsManager::getGeneralSettingValue(const QString &key) const
{
    return getGeneralSettings().value(key);
}

// Newest first, at most ten ids; where two rows have the same lastlog, the higher id comes first.
// The query does not merge repeated institutes. An empty list means no rows or a failed query.
QVariant SettingsManager::retrieveLastInstitute()
{
    QStringList ids;
    QSqlQuery query(storage::db());
    if (run(query, QStringLiteral("SELECT inst_id FROM lastinstitute ORDER BY lastlog DESC, id DESC LIMIT 10"), {},
            QStringLiteral("SettingsManager::retrieveLastInstitute()"))) {
        while (query.next())
            ids << query.value(0).toString();
    }
    return ids;
}

// Only inst_id is given: the lastlog and id that retrieveLastInstitute() sorts by are left to the
// table to fill.
void SettingsManager::saveLastInstitute(const QString &id)
{
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("INSERT INTO lastinstitute (inst_id) VALUES (:id)"), {{QStringLiteral(":id"), id}},
        QStringLiteral("SettingsManager::saveLastInstitute()"));
}

// Removes every row of this institute, however often it was saved.
void SettingsManager::deleteLastInstitute(const QString &id)
{
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("DELETE FROM lastinstitute WHERE inst_id = :id"), {{QStringLiteral(":id"), id}},
        QStringLiteral("SettingsManager::deleteLastInstitute()"));
}

// Only the row with the highest id is used, as next() is called once. The map is empty when there
// is no row or the query fails, so callers must allow for missing keys.
QVariantMap SettingsManager::retrieveLastImageCropInfos()
{
    QVariantMap map;
    QSqlQuery query(storage::db());
    if (run(query,
            QStringLiteral("SELECT id, image_w, image_h, crop_x, crop_y, crop_w, crop_h FROM laststudydata ORDER BY id DESC LIMIT 10"),
            {}, QStringLiteral("SettingsManager::retrieveLastImageCropInfos()"))
        && query.next()) {
        // In the order of the SELECT after its id column, hence `i + 1` below: image_w is column 1
        // and crop_h column 6. A change to one list needs the same change to the other.
        const char *keys[] = {"image_w", "image_h", "crop_x", "crop_y", "crop_w", "crop_h"};
        for (int i = 0; i < 6; ++i)
            map.insert(QString::fromLatin1(keys[i]), query.value(i + 1).toString());
    }
    qDebug() << "resulting map = " << map;
    return map;
}

// Adds a row and leaves the earlier ones; retrieveLastImageCropInfos() finds the latest by its id.
void SettingsManager::saveLastImageCropInfos(const QSize &img_size, const QRect &crop_rect)
{
    QSqlQuery query(storage::db());
    run(query,
        QStringLiteral("INSERT INTO laststudydata (image_w, image_h, crop_x, crop_y, crop_w, crop_h) VALUES (:image_w, "
                       ":image_h, :crop_x, :crop_y, :crop_w, :crop_h)"),
        {{QStringLiteral(":image_w"), img_size.width()},
         {QStringLiteral(":image_h"), img_size.height()},
         {QStringLiteral(":crop_x"), crop_rect.x()},
         {QStringLiteral(":crop_y"), crop_rect.y()},
         {QStringLiteral(":crop_w"), crop_rect.width()},
         {QStringLiteral(":crop_h"), crop_rect.height()}},
        QStringLiteral("SettingsManager::saveLastImageCropInfos()"));
}

// Clears the whole table, not just the latest row.
void SettingsManager::deleteLastImageCropInfos()
{
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("DELETE FROM laststudydata"), {}, QStringLiteral("SettingsManager::deleteLastImageCropInfos()"));
}

// The join drops a remembered protocol that has no matching row in protocols. With no ORDER BY,
// the order of the list is not fixed.
QVariant SettingsManager::retrieveLastProtocols()
{
    QVariantList list;
    QSqlQuery query(storage::db());
    if (run(query,
            QStringLiteral("SELECT protocol_id, name from (lastProtocols JOIN protocols) WHERE protocols.id = lastProtocols.protocol_id"),
            {}, QStringLiteral("SettingsManager::retrieveLastProtocols()"))) {
        while (query.next())
            list << QVariantMap{{QStringLiteral("id"), query.value(0).toString()},
                                {QStringLiteral("name"), query.value(1).toString()}};
    }
    return list;
}

void SettingsManager::clearLastProtocols()
{
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("DELETE FROM lastProtocols"), {}, QStringLiteral("SettingsManager::clearLastProtocols()"));
}

// With no column list, the single value relies on lastProtocols taking exactly one column, the
// protocol_id read above.
void SettingsManager::insertLastProtocol(const QString &id)
{
    QSqlQuery query(storage::db());
    run(query, QStringLiteral("INSERT INTO lastProtocols VALUES (:id)"), {{QStringLiteral(":id"), id}},
        QStringLiteral("SettingsManager::addLastProtocol()"));
}

// `extensions` are wildcard name filters such as "*.txt", not bare suffixes. The result holds
// names without their folder, in no set order.
QStringList SettingsManager::getFilesList(QUrl filePath, QStringList extensions)
{
    QDir dir(filePath.toLocalFile());
    if (!dir.exists())
        return {};
    // NoFilter leaves QDir's default filter in force, which admits folders as well as files.
    return dir.entryList(extensions, QDir::NoFilter, QDir::Unsorted);
}

// With prefix "S", 5 March 2024 14:07:09.045 UTC gives "S240305140709045". UTC keeps an hour
// repeated by a clock change from repeating ids, but two calls with the same prefix and
// millisecond give the same one.
QString SettingsManager::generateId_data(QDateTime dateTime, QString prefix)
{
    return prefix + dateTime.toUTC().toString(QStringLiteral("yyMMddhhmmsszzz"));
}

// First, middle and last name in that order, or an empty list for an unknown id.
QVariant SettingsManager::retrieveOperator(const QString &id)
{
    return columnsOfRows(QStringLiteral("SELECT first_name, middle_name, last_name FROM operators WHERE id = :id"), id,
                         QStringLiteral("SettingsManager::retrieveOperator()"));
}

QVariant SettingsManager::retrieveInstitute(const QString &id)
{
    return columnsOfRows(QStringLiteral("SELECT name, address_city FROM institutes WHERE id = :id"), id,
                         QStringLiteral("SettingsManager::retrieveInstitute()"));
}

QVariant SettingsManager::retrieveStudyType(const QString &id)
{
    QSqlQuery query(storage::db());
    // next() runs only after a successful query; a failure, an unknown id and a NULL type all come
    // back as an empty string.
    if (!run(query, QStringLiteral("SELECT study_type FROM studies WHERE id = :id"), {{QStringLiteral(":id"), id}},
             QStringLiteral("SettingsManager::retrieveStudyType()"))
        || !query.next())
        return QString();
    return query.value(0).toString();
}
