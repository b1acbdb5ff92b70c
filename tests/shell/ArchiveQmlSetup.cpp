// Names the archive screens need in the QML tests, besides the library's stand-ins: the shell's
// own types and "shellSupport", a real plug-in manager over the test plug-ins (uuids
// {11111111-...} "Alpha" and {aaaaaaaa-...} "Beta"), and "archiveFixture", which writes archive rows
// directly (patients, institutes, protocols, tags, studies, documents) and empties them again.
#include "DocumentsPreviewsQueryFilter.h"
#include "FakeArchive.h"
#include "FakeDocument.h"
#include "FakeModule.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "PictureProvider.h"
#include "PluginManager.h"
#include "SettingsManager.h"
#include "StudyEntity.h"
#include "ShellSupport.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

class ArchiveFixture : public QObject
{
    Q_OBJECT
    // A module whose studies hold documents ("FakeDocument"), for the study sheet.
    Q_PROPERTY(QObject *fakeModule READ fakeModule CONSTANT)
    Q_PROPERTY(QString fakeModuleUuid READ fakeModuleUuid CONSTANT)
    // Where a picture-taking case saves its pictures (scripts/show_*.sh); empty in ctest.
    Q_PROPERTY(QString shotFolder READ shotFolder CONSTANT)
public:
    explicit ArchiveFixture(QObject *parent)
        : QObject(parent)
        , m_module(new FakeModule(this))
    {
        QQmlEngine::setObjectOwnership(m_module, QQmlEngine::CppOwnership);
    }
    QObject *fakeModule() const { return m_module; }
    QString fakeModuleUuid() const { return FakeModule::Uuid.toString(); }
    QString shotFolder() const { return qEnvironmentVariable("LMV_REVIEW_SHOTS"); }

    Q_INVOKABLE int addPatient(const QString &idLmv, const QString &first, const QString &last, const QString &sex,
                               const QString &birthdate)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO patients (id_lmv, first_name, last_name, sex, birthdate, creation_date, "
                                     "modification_date) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {idLmv, first, last, sex, birthdate.isEmpty() ? QVariant() : QVariant(birthdate), stamp(), stamp()});
    }
    Q_INVOKABLE int addInstitute(const QString &name)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO institutes (id_lmv, name, creation_date, modification_date) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("I") + name, name, stamp(), stamp()});
    }
    Q_INVOKABLE int addProtocol(const QString &name)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO protocols (id_lmv, name, creation_date, modification_date) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("P") + name, name, stamp(), stamp()});
    }
    Q_INVOKABLE int addTag(const QString &name)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO tags (id_lmv, name, creation_date, modification_date) VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("T") + name, name, stamp(), stamp()});
    }
    // A study of a plug-in (recorded in the plugins table when new) by the administrator.
    Q_INVOKABLE int addStudy(const QString &idLmv, const QString &uuid, int patientId, int instituteId,
                             const QString &creation, const QString &type)
    {
        FakeArchive::insert(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES (?, ?, '1')"), {uuid, type});
        return FakeArchive::insert(QStringLiteral("INSERT INTO studies (id_lmv, plugin_uuid, study_type, patient_id, institute_id, "
                                     "creator_id, last_modifier_id, creation_date, modification_date) VALUES (?, ?, ?, ?, ?, 1, 1, ?, ?)"),
                      {idLmv, uuid, type, patientId, instituteId, creation, creation});
    }
    Q_INVOKABLE bool linkProtocol(int studyId, int protocolId)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO studies_protocols (study_id, protocol_id) VALUES (?, ?)"), {studyId, protocolId}) >= 0;
    }
    Q_INVOKABLE int addDocument(int studyId, const QString &idLmv, const QString &type, const QString &creation)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO documents (id_lmv, study_id, document_type, creator_id, last_modifier_id, "
                                     "creation_date, modification_date) VALUES (?, ?, ?, 1, 1, ?, ?)"),
                      {idLmv, studyId, type, creation, creation});
    }
    Q_INVOKABLE bool linkTag(int documentId, int tagId)
    {
        return FakeArchive::insert(QStringLiteral("INSERT INTO documents_tags (document_id, tag_id) VALUES (?, ?)"), {documentId, tagId}) >= 0;
    }
    // A media file row of a study; `stored` names what is put in the study's folder (nothing when
    // empty), so a test makes a file present, lost, or kept under another name.
    Q_INVOKABLE int addFile(int studyId, const QString &prefix, const QString &idLmv, const QString &ext,
                            const QString &stored)
    {
        if (!stored.isEmpty()) {
            QDir dir = storage::studyDir(studyId);
            QFile file(dir.filePath(stored));
            if (!dir.mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly) || file.write("media") != 5)
                return -1;
        }
        return FakeArchive::insert(QStringLiteral("INSERT INTO files (id_lmv, name_prefix, ext, study_id, creation_date, modification_date) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {idLmv, prefix, ext, studyId, stamp(), stamp()});
    }
    // A statement of the test's own (a trigger that makes the archive refuse writes).
    Q_INVOKABLE bool exec(const QString &sql) { return FakeArchive::exec(sql); }
    // While `held`, a second connection (another program saving) holds the archive's write lock
    // and the archive waits 300 ms for it; let go, the default wait is back.
    Q_INVOKABLE bool holdWriteLock(bool held)
    {
        const QString name = QStringLiteral("fixtureLockHolder");
        if (held) {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            holder.setDatabaseName(storage::databasePath());
            if (!holder.open() || !QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")))
                return false;
            storage::setBusyTimeoutForTesting(300);
            return true;
        }
        storage::setBusyTimeoutForTesting(0);
        if (!QSqlDatabase::contains(name))
            return true;
        {
            QSqlDatabase holder = QSqlDatabase::database(name, false);
            if (holder.isOpen()) {
                holder.rollback();
                holder.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return true;
    }
    Q_INVOKABLE int count(const QString &table)
    {
        QSqlQuery query(storage::db());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !query.next())
            return -1;
        return query.value(0).toInt();
    }
    // A document of the fake module with its data file and a picture (`side` pixels square) in a
    // study of the fake module, saved without a stored preview: the table reads it from the file.
    // The new row id, -1 on failure.
    Q_INVOKABLE int addReadableDocument(int studyId, const QString &label, double measure, int side)
    {
        StudyEntity study;
        if (!study.loadWithFactory(m_module, studyId))
            return -1;
        auto *doc = new FakeDocument;
        doc->setLabel(label);
        doc->setMeasure(measure);
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        doc->setPicture(QVariant::fromValue(picture));
        study.addDocument(doc);
        if (!doc->save() || !DocumentsPreviewsQueryFilter::removePreview(doc->id()))
            return -1;
        return doc->id();
    }

    // Empties every table the fixture writes (system tags, with negative ids, stay).
    Q_INVOKABLE void clear()
    {
        for (const char *sql : {"DELETE FROM documents_tags", "DELETE FROM documents_files", "DELETE FROM files", "DELETE FROM documents", "DELETE FROM studies_protocols",
                                "DELETE FROM studies", "DELETE FROM patients", "DELETE FROM protocols",
                                "DELETE FROM institutes", "DELETE FROM tags WHERE id > 0"}) {
            QSqlQuery query(storage::db());
            if (!query.exec(QString::fromLatin1(sql)))
                qWarning() << "fixture clear failed:" << sql << query.lastError().text();
        }
    }

private:
    FakeModule *m_module;
    static QString stamp() { return QStringLiteral("2021-01-01T00:00:00.000Z"); }
};

// An operator who may only read the archive ("reader" / "readerpass"), added once.
void addReader()
{
    if (!FakeArchive::value(QStringLiteral("SELECT id FROM operators WHERE username = 'reader'")).isValid()
        && FakeArchive::addOperator(QStringLiteral("reader"), QStringLiteral("Read"), QStringLiteral("Only"), QString(), 4,
                                    QStringLiteral("readerpass")) < 0)
        qFatal("reader operator: cannot be added");
}

} // namespace

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    ShellSupport::registerShell(context);
    auto *manager = new PluginManager(engine, context, QStringLiteral(LMV_TEST_PLUGIN_DIR));
    manager->setParent(nullptr);
    engine->addImageProvider(QStringLiteral("plugins"), manager);
    if (!engine->imageProvider(QStringLiteral("provider")))
        engine->addImageProvider(QStringLiteral("provider"), new PictureProvider()); // each engine deletes its own
    context->setContextProperty(QStringLiteral("archiveFixture"), new ArchiveFixture(engine));
    addReader();
}

#include "ArchiveQmlSetup.moc"
