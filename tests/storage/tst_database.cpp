/*
 * Tests the life of the archive database: creation, schema upgrades, recovery from damage, the
 * check and backup at close, and access from threads. Most tests prepare a file through
 * connections of their own, let storage::initDatabase open it in this process, and then compare
 * the file, the folders of backups and faulty files, and the log messages with what they expect.
 * Starts that should end the program run in a child, the same executable, which childMain
 * configures from environment variables. The init slot empties the data folder before every test
 * row, so no row depends on another.
 */
#include "ChildProcess.h"
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVLog.h"
#include "PasswordHash.h"
#include "SettingsManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

namespace {

// A Qt message handler is a plain function without an object to write to, so the messages gather
// in a global list.
QStringList capturedMessages;
void captureHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

// Collects the log messages for as long as it lives and then puts the former handler back.
// Construction empties the list, so a test makes one right before the call it wants to observe.
// Messages are not printed meanwhile.
struct MessageCapture {
    QtMessageHandler previous;
    MessageCapture()
    {
        capturedMessages.clear();
        previous = qInstallMessageHandler(captureHandler);
    }
    ~MessageCapture() { qInstallMessageHandler(previous); }
};

QString dataDir()
{
    return storage::appDataLocation();
}

// A file that cannot be opened reads as empty. Comparing two results therefore does not tell a
// missing file from an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The folder must exist already. QVERIFY returns from this helper alone: a failure is recorded,
// but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs statements on a throw-away connection to any file.
QVariantList query(const QString &path, const QString &statement)
{
    // A result row with one column becomes a plain value and one with several columns a nested
    // list, so a count can be read with value(0).toInt(). A statement that fails is logged and
    // yields no rows, which then reads as 0 or an empty string.
    QVariantList rows;
    {
        // The inner block ends the life of the connection object and the query before
        // removeDatabase is called. Qt complains about a connection still in use otherwise. The
        // name keeps it apart from the connection under test.
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_probe"));
        connection.setDatabaseName(path);
        if (connection.open()) {
            QSqlQuery q(connection);
            if (!q.exec(statement))
                qWarning() << statement << q.lastError().text();
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                // The explicit QVariant keeps a row together as one element. Appending the list
                // itself would add its fields one by one.
                rows << QVariant(row.size() == 1 ? row.first() : QVariant(row));
            }
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_probe"));
    return rows;
}

// Runs the statements in order on one connection, so a list may hold its own BEGIN and COMMIT.
// They are passed singly because the SQLite driver accepts one statement per call. The first
// failure stops the list and is recorded against the running test.
void exec(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_maker"));
        connection.setDatabaseName(path);
        QVERIFY(connection.open());
        for (const QString &statement : statements) {
            QSqlQuery q(connection);
            QVERIFY2(q.exec(statement), qPrintable(statement + ": " + q.lastError().text()));
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_maker"));
}

// A sound archive of the current version made from the creation script, with a marker row.
void makeArchive(const QString &path, const QString &marker = QStringLiteral("marker"))
{
    {
        // Shares its connection name with exec, so this connection must be closed and removed
        // before exec is called for the marker below.
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_maker"));
        connection.setDatabaseName(path);
        QVERIFY(connection.open());
        // Fills the password placeholder of the script with a dummy. The archives made here are
        // not used to log in.
        QVERIFY(storage::updateDB(connection, QStringLiteral(":/sql/create.sql"),
                                  {{QStringLiteral(":password"), QStringLiteral("x")}}));
        connection.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tst_maker"));
    // The marker is the last name of patient P1, where patientMarker looks for it. It tells which
    // of several archives ended up in place. It goes into the statement as it is, so it must not
    // contain a quote.
    exec(path, {QStringLiteral("INSERT INTO patients (id_lmv, last_name, creation_date, modification_date) "
                               "VALUES ('P1', '%1', '2020-01-01', '2020-01-01')")
                    .arg(marker)});
}

// These ten are the only indexes with a CREATE statement in the schema. The tests count on that:
// after dropping them they expect 0 such indexes, and a message that 10 were added. A new index
// has to be entered here as well.
const QStringList listIndexes{"documents_study_id_index", "documents_tags_tag_id_index", "documents_files_file_id_index",
                              "files_study_id_index", "studies_patient_id_index", "studies_protocols_protocol_id_index",
                              "documents_id_lmv_index", "studies_id_lmv_index", "studies_creation_date_index",
                              "documents_creation_date_index"};

QStringList dropListIndexes()
{
    QStringList statements;
    for (const QString &index : listIndexes)
        statements << QStringLiteral("DROP INDEX %1").arg(index);
    return statements;
}

// What an archive of an older schema version looked like: the tables its upgrades add and the
// list indexes are missing.
void makeOldArchive(const QString &path, int version)
{
    // Starts from a current archive and takes away what the upgrades would add, so that after a
    // correct upgrade the schema must equal a new one text for text.
    makeArchive(path);
    QStringList statements = dropListIndexes();
    statements << QStringLiteral("DROP TABLE systemtags_doctypes") << QStringLiteral("DROP TABLE laststudydata")
               << QStringLiteral("DELETE FROM tags WHERE id < 0");
    // Version 401 already has the preview table, so it is dropped just for 400 and below.
    if (version <= 400)
        statements << QStringLiteral("DROP TABLE documents_previews");
    statements << QStringLiteral("PRAGMA user_version = %1").arg(version);
    exec(path, statements);
}

// Renders the schema as text with the original CREATE statements. Ordering by name makes it
// independent of the order in which tables and indexes were made, so an upgraded archive can be
// compared with a new one. Even a difference in spacing within a statement counts.
QString schemaSnapshot(const QString &path)
{
    QString text;
    for (const QVariant &row : query(path, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"))) {
        const QVariantList fields = row.toList();
        text += QStringLiteral("%1 %2 %3\n%4\n\n").arg(fields.at(0).toString(), fields.at(1).toString(),
                                                      fields.at(2).toString(), fields.at(3).toString());
    }
    return text;
}

// A file of zero length, or one whose version was never set, gives 0.
int userVersion(const QString &path)
{
    return query(path, QStringLiteral("PRAGMA user_version")).value(0).toInt();
}

QString patientMarker(const QString &path)
{
    return query(path, QStringLiteral("SELECT last_name FROM patients WHERE id_lmv = 'P1'")).value(0).toString();
}

// Child side: the start-up of the archive, driven by the environment.
int childMain(const QString &mode)
{
    storage::initLog();
    storage::initFolders();
    // The hooks and overrides below are in place before initDatabase runs, as that is the call
    // they are meant to steer. Without an answer in the environment the question is not replaced.
    // Any answer other than "ok" refuses.
    const QByteArray answer = qgetenv("LMV_TEST_ANSWER");
    if (!answer.isEmpty())
        storage::setNewerArchiveQuestion([answer](int, int) { return answer == "ok"; });
    if (qEnvironmentVariableIsSet("LMV_TEST_CHECK_VERSION"))
        SettingsManager::overrideConfigSettingForTesting(QStringLiteral("CHECK_DATABASE_VERSION"),
                                                         qEnvironmentVariableIntValue("LMV_TEST_CHECK_VERSION") != 0);
    // Sends the reason to standard output, where the parent looks for it, and flushes at once
    // because the process may end right after the notice.
    if (qEnvironmentVariableIsSet("LMV_TEST_NOTICE"))
        storage::setArchiveFailureNotice([](const QString &reason) {
            std::printf("notice: %s\n", qPrintable(reason));
            std::fflush(stdout);
        });
    if (qEnvironmentVariableIsSet("LMV_TEST_SCRIPTS"))
        storage::setSchemaScriptFolderForTesting(qEnvironmentVariable("LMV_TEST_SCRIPTS"));
    if (mode == QLatin1String("open")) {
        // The result is not looked at: "opened" appears whenever the call returns at all. Tests of
        // a refused start therefore check that the word is missing.
        storage::initDatabase();
        std::printf("opened\n");
        storage::closeDatabase();
        return 0;
    }
    return 3;
}

} // namespace

// Each slot is a test, and those ending in _data supply the rows for the slot of the same name.
// Tests that go through storage::initDatabase leave the archive open, and the next init closes it.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The archive is closed first, because
    // closing writes a backup and a stamp into the data folder, which would otherwise land in the
    // emptied one.
    void init()
    {
        storage::closeDatabase();
        QDir(dataDir()).removeRecursively();
        QVERIFY(QDir().mkpath(dataDir()));
        QVERIFY(storage::initFolders());
        // The null function, the empty folder and the cleared overrides undo what an earlier test
        // set, also when that test failed half-way.
        storage::setNewerArchiveQuestion(nullptr);
        storage::setSchemaScriptFolderForTesting(QString());
        SettingsManager::clearConfigSettingOverridesForTesting();
    }

    void cleanupTestCase() { storage::closeDatabase(); }

    void newArchiveHasSchemaAndDefaultRows()
    {
        QVERIFY(storage::initDatabase());
        const QString path = storage::databasePath();
        QCOMPARE(path, dataDir() + "/lmv4.db");
        QCOMPARE(userVersion(path), 402);

        // The expected schema is kept as a text file in the form that schemaSnapshot produces. A
        // wanted change of the schema needs this file changed with it.
        QFile fixture(qEnvironmentVariable("LMV_TEST_SOURCE_DIR") + "/tests/storage/schema402.txt");
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QCOMPARE(schemaSnapshot(path), QString::fromUtf8(fixture.readAll()));

        // The middle name is asked for as "IS NULL", which gives a plain 1 and keeps a null apart
        // from an empty string.
        const QVariantList operators = query(path, "SELECT id, id_lmv, username, first_name, middle_name IS NULL, last_name, "
                                                   "permissions, password_hint, active, password FROM operators");
        QCOMPARE(operators.size(), 1);
        const QVariantList admin = operators.first().toList();
        // Compares the first nine columns. The tenth, the password, is a derived value that the
        // checks below examine through its prefix and verifyPassword.
        QCOMPARE(admin.mid(0, 9), (QVariantList{1, "X1234", "doziv", "Admin", 1, "Admin", 15, "doziv", 1}));
        const QString stored = admin.at(9).toString();
        QVERIFY(stored.startsWith("pbkdf2-sha256$"));
        QVERIFY(!stored.contains(SettingsManager::defaultAdministratorPassword()));
        QVERIFY(storage::verifyPassword(SettingsManager::defaultAdministratorPassword(), stored));
        // Creation dates are SQLite's UTC "now".
        QDateTime created = QDateTime::fromString(
            query(path, "SELECT creation_date FROM operators").value(0).toString(), "yyyy-MM-dd hh:mm:ss");
        // The stored text names no time zone and is parsed as local time. This relabels it as UTC
        // without shifting the clock reading, so the comparison below holds in any zone.
        created.setTimeSpec(Qt::UTC);
        QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) < 120);

        QCOMPARE(query(path, "SELECT id, id_lmv, name, description, creation_date, modification_date FROM tags ORDER BY id DESC"),
                 (QVariantList{QVariantList{-1, "X501", "Anterior Left", "description", "2010-01-01", "2010-01-01"},
                               QVariantList{-2, "X502", "Anterior Right", "description", "2010-01-01", "2010-01-01"},
                               QVariantList{-3, "X503", "Posterior Left", "description", "2010-01-01", "2010-01-01"},
                               QVariantList{-4, "X504", "Posterior Right", "description", "2010-01-01", "2010-01-01"},
                               QVariantList{-5, "X505", "Lateral Left", "description", "2010-01-01", "2010-01-01"},
                               QVariantList{-6, "X506", "Lateral Right", "description", "2010-01-01", "2010-01-01"}}));
        // Three types times six tags make 18 rows, numbered in the order of the loops. "Plaque"
        // with tag -2 comes after the six rows of "IMT" and the one for tag -1, so its id is 8.
        QVariantList doctypes;
        for (const char *type : {"IMT", "Plaque", "StiffnessAndIMT"})
            for (int tag = -1; tag >= -6; --tag)
                doctypes << QVariant(QVariantList{doctypes.size() + 1, tag, type});
        QCOMPARE(query(path, "SELECT id, systag_id, doctype FROM systemtags_doctypes ORDER BY id"), doctypes);

        // The creating run has foreign-key enforcement on.
        QSqlQuery fk(storage::db());
        // Enforcement is a setting of the connection and is not stored in the file, so it has to
        // be asked on the program's own connection and not through query().
        QVERIFY(fk.exec("PRAGMA foreign_keys") && fk.next());
        QCOMPARE(fk.value(0).toInt(), 1);
    }

    void constraintsOfTheSchema_data()
    {
        QTest::addColumn<QStringList>("statements");
        // Concerns the last statement alone. Those before it prepare the case and must succeed.
        QTest::addColumn<bool>("lastSucceeds");
        QTest::addColumn<QString>("countQuery");
        QTest::addColumn<int>("count");
        QTest::newRow("tag name unique")
            << QStringList{"INSERT INTO tags (id_lmv, name, creation_date, modification_date) VALUES ('X1', 'Anterior Left', 'd', 'd')"}
            << false << "SELECT count(*) FROM tags" << 6;
        QTest::newRow("protocol name unique")
            << QStringList{"INSERT INTO protocols (id_lmv, name, creation_date, modification_date) VALUES ('X1', 'p', 'd', 'd')",
                           "INSERT INTO protocols (id_lmv, name, creation_date, modification_date) VALUES ('X2', 'p', 'd', 'd')"}
            << false << "SELECT count(*) FROM protocols" << 1;
        // In the "replaces" rows the second insert of the same value succeeds and the count still
        // stays at 1, as the new row takes the place of the old one.
        QTest::newRow("lastlog replaces")
            << QStringList{"INSERT INTO lastlog (username) VALUES ('doziv')", "INSERT INTO lastlog (username) VALUES ('doziv')"}
            << true << "SELECT count(*) FROM lastlog" << 1;
        QTest::newRow("lastinstitute replaces")
            << QStringList{"INSERT INTO institutes (id_lmv, name, creation_date, modification_date) VALUES ('X1', 'i', 'd', 'd')",
                           "INSERT INTO lastinstitute (inst_id) VALUES (1)", "INSERT INTO lastinstitute (inst_id) VALUES (1)"}
            << true << "SELECT count(*) FROM lastinstitute" << 1;
        QTest::newRow("lastprotocols replaces")
            << QStringList{"INSERT INTO protocols (id_lmv, name, creation_date, modification_date) VALUES ('X1', 'p', 'd', 'd')",
                           "INSERT INTO lastprotocols (protocol_id) VALUES (1)", "INSERT INTO lastprotocols (protocol_id) VALUES (1)"}
            << true << "SELECT count(*) FROM lastprotocols" << 1;
    }

    void constraintsOfTheSchema()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, lastSucceeds);
        QFETCH(QString, countQuery);
        QFETCH(int, count);
        QVERIFY(storage::initDatabase());
        for (int i = 0; i < statements.size(); ++i) {
            QSqlQuery q(storage::db());
            const bool ok = q.exec(statements.at(i));
            // With three statements, i = 0 and 1 give 1 < 3 and 2 < 3 and must succeed. For i = 2,
            // 3 < 3 is false and lastSucceeds decides.
            QCOMPARE(ok, i + 1 < statements.size() ? true : lastSucceeds);
        }
        QSqlQuery q(storage::db());
        QVERIFY(q.exec(countQuery) && q.next());
        QCOMPARE(q.value(0).toInt(), count);
    }

    void soundArchiveIsUsedUnchanged()
    {
        makeArchive(storage::databasePath());
        const QByteArray before = fileBytes(storage::databasePath());
        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        // contains() on the list compares whole messages, so this does not match the longer line
        // that says the file was checked at the last close.
        QVERIFY(capturedMessages.contains("Database file is consistent"));
        // Opening a sound, current archive must not write a single byte to it.
        QCOMPARE(fileBytes(storage::databasePath()), before);
        QCOMPARE(QDir(storage::faultyDir()).entryList(QDir::Files).size(), 0);
    }

    void zeroLengthArchiveIsTakenAsAbsent()
    {
        // With no backup beside it, an empty file is treated like a first start: the archive is
        // created in its place with its default rows.
        writeFile(storage::databasePath(), QByteArray());
        QVERIFY(storage::initDatabase());
        QCOMPARE(userVersion(storage::databasePath()), 402);
        QCOMPARE(query(storage::databasePath(), "SELECT count(*) FROM tags").value(0).toInt(), 6);
    }

    void upgradesOlderArchives_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("400") << 400;
        QTest::newRow("401") << 401;
        // Stands for anything older than 400. makeOldArchive strips it just as it does 400, so the
        // same final schema is expected.
        QTest::newRow("310") << 310;
    }

    void upgradesOlderArchives()
    {
        QFETCH(int, version);
        const QString path = storage::databasePath();
        QTemporaryDir fresh;
        // A new archive in a folder of its own serves as the reference for the upgraded one.
        makeArchive(fresh.filePath("fresh.db"));
        makeOldArchive(path, version);
        QCOMPARE(userVersion(path), version);

        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        QVERIFY(capturedMessages.contains("Database updated to version 402"));
        QCOMPARE(userVersion(path), 402);
        QCOMPARE(schemaSnapshot(path), schemaSnapshot(fresh.filePath("fresh.db")));
        QCOMPARE(query(path, "SELECT count(*) FROM tags WHERE id < 0").value(0).toInt(), 6);
        QCOMPARE(query(path, "SELECT count(*) FROM systemtags_doctypes").value(0).toInt(), 18);
        // The patient's row was there before the upgrade and must come through it.
        QCOMPARE(patientMarker(path), QString("marker"));
    }

    void currentArchiveGetsMissingListIndexes()
    {
        const QString path = storage::databasePath();
        QTemporaryDir fresh;
        makeArchive(fresh.filePath("fresh.db"));
        makeArchive(path);
        exec(path, dropListIndexes());
        // SQLite makes indexes of its own for UNIQUE and PRIMARY KEY and stores no statement for
        // them. The condition on sql leaves those out, so 0 means that all list indexes are gone.
        QCOMPARE(query(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").value(0).toInt(), 0);

        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        QVERIFY2(capturedMessages.contains("Database indexes added: 10"), qPrintable(capturedMessages.join('\n')));
        // Missing indexes are added to an archive of the current version as well, without a step
        // in the version number.
        QCOMPARE(userVersion(path), 402);
        QCOMPARE(schemaSnapshot(path), schemaSnapshot(fresh.filePath("fresh.db")));
        QCOMPARE(patientMarker(path), QString("marker"));
    }

    void upgradeKeepsEveryRowAndServesTheLookups()
    {
        // An archive of the last version, before the look-up indexes, with studies and documents.
        const QString path = storage::databasePath();
        makeArchive(path);
        QStringList rows = dropListIndexes();
        // One transaction around the 1500 inserts. Without it each insert would be committed to
        // disk by itself, which is far slower.
        rows << "BEGIN";
        // The ids are a large base plus a running number, so they are unique and equally long, and
        // comparing them as text follows their numeric order. The minutes repeat every 60 studies:
        // study 65 gets 10:05:00, as do 5, 125, 185 and 245, so the lookup by date further down
        // has rows to find.
        for (int s = 1; s <= 300; ++s) {
            rows << QStringLiteral("INSERT INTO studies (id, id_lmv, plugin_uuid, study_type, creation_date, modification_date) "
                                   "VALUES (%1, 'S%2', 'u', 't', '2021-01-01 10:%3:00', '2021-01-01')")
                        .arg(s).arg(211105140709000 + s).arg(s % 60, 2, 10, QLatin1Char('0'));
            for (int d = 0; d < 4; ++d)
                rows << QStringLiteral("INSERT INTO documents (id_lmv, study_id, document_type, creation_date, modification_date) "
                                       "VALUES ('D%1', %2, 'IMT', '2021-02-01 %3', '2021-02-01')")
                            .arg(211105140709000 + s * 4 + d).arg(s).arg(s * 4 + d);
        }
        rows << "COMMIT";
        exec(path, rows);
        // Whole tables are read before and after, so a change in any column of any row would show.
        const QVariantList studiesBefore = query(path, "SELECT * FROM studies ORDER BY id");
        const QVariantList documentsBefore = query(path, "SELECT * FROM documents ORDER BY id");
        QCOMPARE(documentsBefore.size(), 1200);

        QVERIFY(storage::initDatabase());
        QCOMPARE(userVersion(path), 402);
        QCOMPARE(query(path, "SELECT * FROM studies ORDER BY id"), studiesBefore);
        QCOMPARE(query(path, "SELECT * FROM documents ORDER BY id"), documentsBefore);
        QCOMPARE(query(path, "PRAGMA integrity_check").value(0).toString(), QString("ok"));

        // The look-ups that grow with the archive are served by an index, not a scan of the table.
        const QList<QPair<QString, QString>> lookups{
            {"SELECT id_lmv FROM documents WHERE id_lmv BETWEEN 'D211105140709100' AND 'D211105140709200'",
             "documents_id_lmv_index"},
            {"SELECT id FROM documents WHERE id_lmv = 'D211105140709101'", "documents_id_lmv_index"},
            {"SELECT id_lmv FROM studies WHERE id_lmv BETWEEN 'S211105140709100' AND 'S211105140709200'",
             "studies_id_lmv_index"},
            {"SELECT id FROM studies WHERE plugin_uuid = 'u' AND study_type = 't' AND creation_date = '2021-01-01 10:05:00'",
             "studies_creation_date_index"},
            {"SELECT id FROM documents ORDER BY creation_date DESC, id DESC LIMIT 50", "documents_creation_date_index"},
        };
        // The last column of each plan row is the description. It must name the expected index,
        // and TEMP B-TREE must be absent, because that would mean SQLite sorts the rows itself
        // instead of reading them in index order.
        for (const auto &lookup : lookups) {
            QString plan;
            for (const QVariant &row : query(path, "EXPLAIN QUERY PLAN " + lookup.first))
                plan += row.toList().last().toString() + '\n';
            QVERIFY2(plan.contains(lookup.second) && !plan.contains("TEMP B-TREE"),
                     qPrintable(lookup.first + " -> " + plan));
        }
    }

    void listIndexesThatCannotBeMadeLeaveTheArchiveAlone()
    {
        // A table holds one index's name: the others made before it are rolled back as well.
        const QString path = storage::databasePath();
        makeArchive(path);
        // Tables and indexes share one set of names in SQLite, so the CREATE INDEX of this name is
        // bound to fail.
        exec(path, dropListIndexes() << "CREATE TABLE studies_patient_id_index (x)");
        const QByteArray before = fileBytes(path);
        MessageCapture capture;
        // The start succeeds all the same: without the indexes the archive is complete, and its
        // lookups merely scan more.
        QVERIFY(storage::initDatabase());
        QVERIFY(capturedMessages.contains("The archive's list indexes could not be added"));
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(query(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").value(0).toInt(), 0);
        QCOMPARE(patientMarker(path), QString("marker"));
    }

    void failedUpgradeIsRolledBackAndEndsTheStart_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("error");
        // The system tags exist already: the upgrade's INSERTs fail on the primary key.
        QTest::newRow("401 holding the system tags") << 401 << "UNIQUE constraint failed: tags.id";
        // A current archive labelled 1: the tables the upgrade makes are there already.
        QTest::newRow("version 1") << 1 << "table documents_previews already exists";
    }
    void failedUpgradeIsRolledBackAndEndsTheStart()
    {
        QFETCH(int, version);
        QFETCH(QString, error);
        const QString path = storage::databasePath();
        if (version == 401) {
            makeOldArchive(path, 401);
            // Puts one of the removed system tags back under the id that the upgrade is going to
            // insert.
            exec(path, {"INSERT INTO tags (id, id_lmv, name, creation_date, modification_date) VALUES (-1, 'X501', 'a', 'd', 'd')"});
        } else {
            makeArchive(path);
            exec(path, {QStringLiteral("PRAGMA user_version = %1").arg(version)});
        }
        const QByteArray before = fileBytes(path);
        // The failed upgrade ends the process, so it has to happen in a child. The variable makes
        // the child print the notice that a user would be shown.
        const ChildResult child = runChild("open", {"LMV_TEST_NOTICE=1"});
        QVERIFY(child.finished);
        // An error status and the reason, shown to the user; no crash.
        QCOMPARE(child.status, QProcess::NormalExit);
        QCOMPARE(child.exitCode, storage::kUnusableArchiveExitCode);
        QVERIFY2(child.err.contains(QStringLiteral(" C-> Updating DB Failed: The archive of version %1 cannot be brought to version 402: ")
                                        .arg(version)),
                 qPrintable(child.err));
        QVERIFY2(child.err.contains(error), qPrintable(child.err));
        QVERIFY2(child.out.contains(QStringLiteral("notice: The archive of version %1").arg(version)), qPrintable(child.out));
        QVERIFY(!child.out.contains("opened"));
        QCOMPARE(userVersion(path), version);
        // The rollback must leave the file as it was, byte for byte, including its version number.
        QCOMPARE(fileBytes(path), before);
        // An archive that cannot be upgraded is not a damaged one. It stays in its place and is
        // not moved to the faulty files.
        QCOMPARE(storage::faultyDir().entryList(QDir::Files).size(), 0);
    }

    // Files that hold no archive (a creation cut short after the version was written, a write
    // cut short to nothing) are damage when backups exist: set aside, newest sound backup back.
    void filesWithoutTablesAreDamage_data()
    {
        QTest::addColumn<QString>("kind");      // "version only" or "zero length"
        QTest::addColumn<QStringList>("backups"); // oldest first: "sound:<marker>" or "version only"
        QTest::addColumn<QString>("expectedMarker"); // empty: a new archive
        QTest::newRow("version only, sound backup") << "version only" << QStringList{"sound:kept"} << "kept";
        QTest::newRow("version only, newest backup also empty")
            << "version only" << QStringList{"sound:older", "version only"} << "older";
        QTest::newRow("version only, no backup") << "version only" << QStringList{} << QString();
        QTest::newRow("zero length, sound backup") << "zero length" << QStringList{"sound:kept"} << "kept";
        QTest::newRow("zero length, only an empty backup") << "zero length" << QStringList{"version only"} << QString();
    }
    void filesWithoutTablesAreDamage()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, backups);
        QFETCH(QString, expectedMarker);
        const QString path = storage::databasePath();
        // Setting the version makes SQLite write a file with a valid header and no tables. It
        // passes as a database and still holds no archive.
        auto makeVersionOnly = [](const QString &file) { exec(file, {"PRAGMA user_version = 402"}); };
        if (kind == "zero length")
            writeFile(path, QByteArray());
        else
            makeVersionOnly(path);
        // Confirms that the two kinds of file really differ in the version they report, before the
        // start under test sees them.
        QCOMPARE(userVersion(path), kind == "zero length" ? 0 : 402);
        const QByteArray before = fileBytes(path);
        for (int i = 0; i < backups.size(); ++i) {
            // The number fills up the time in the name to 14 digits: i = 1 gives
            // 20200101120001_lmv4.db. Names therefore rise with i, and the last entry of the list
            // is the newest backup.
            const QString name = storage::backupDir().absoluteFilePath(QString("2020010112%1_lmv4.db").arg(i, 4, 10, QLatin1Char('0')));
            if (backups.at(i).startsWith("sound:"))
                makeArchive(name, backups.at(i).mid(6));
            else
                makeVersionOnly(name);
        }
        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        QCOMPARE(userVersion(path), 402);
        // Both a restored backup and a new archive hold the one default operator. The patient then
        // tells them apart.
        QCOMPARE(query(path, "SELECT count(*) FROM operators").value(0).toInt(), 1);
        if (expectedMarker.isEmpty())
            QCOMPARE(query(path, "SELECT count(*) FROM patients").value(0).toInt(), 0);
        else
            QCOMPARE(patientMarker(path), expectedMarker);
        // Set aside whole, unless it was a first start with nothing to restore.
        const QFileInfoList faulty = storage::faultyDir().entryInfoList(QDir::Files);
        // The one case with nothing to set aside. If any backup exists, even an unusable one, the
        // program has run before, so the empty file counts as damage and is kept among the faulty
        // files.
        if (kind == "zero length" && backups.isEmpty()) {
            QCOMPARE(faulty.size(), 0);
        } else {
            QCOMPARE(faulty.size(), 1);
            QCOMPARE(fileBytes(faulty.first().absoluteFilePath()), before);
        }
    }

    // The creation script sets the version inside its transaction: stopped half-way (a kill, a
    // power cut), the file is left without a version, so the next start creates the archive anew.
    void creationCutShortLeavesNoVersion()
    {
        const QString path = storage::databasePath();
        QFile script(":/sql/create.sql");
        QVERIFY(script.open(QIODevice::ReadOnly));
        // Runs the script piece by piece, so that it can be stopped at a chosen place inside its
        // transaction.
        const QStringList pieces = QString::fromUtf8(script.readAll()).split(';');
        {
            QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tst_cut"));
            connection.setDatabaseName(path);
            QVERIFY(connection.open());
            int tables = 0;
            for (const QString &piece : pieces) {
                if (piece.trimmed().isEmpty() || piece.contains("INSERT"))
                    continue;
                QSqlQuery q(connection);
                QVERIFY2(q.exec(piece), qPrintable(piece));
                // The counter moves just for pieces that make a table, and the loop stops right
                // after the third, with the transaction still open.
                if (piece.contains("CREATE TABLE") && ++tables == 3)
                    break;
            }
            QSqlQuery q(connection);
            QVERIFY(q.exec("PRAGMA user_version") && q.next());
            QCOMPARE(q.value(0).toInt(), 402); // seen inside the transaction only
            connection.close(); // never committed
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tst_cut"));
        // Closing without a commit rolled everything back, the version included. A file with
        // version 402 and three tables would otherwise be taken for a current archive.
        QCOMPARE(userVersion(path), 0);
        QCOMPARE(query(path, "SELECT count(*) FROM sqlite_master").value(0).toInt(), 0);

        QVERIFY(storage::initDatabase());
        QCOMPARE(userVersion(path), 402);
        QCOMPARE(query(path, "SELECT count(*) FROM operators").value(0).toInt(), 1);
    }

    void damagedArchiveIsRecoveredFromNewestSoundBackup_data()
    {
        QTest::addColumn<QStringList>("backups"); // oldest first: "sound:<marker>" or "damaged"
        QTest::addColumn<QString>("expectedMarker"); // empty: a new archive
        QTest::newRow("second newest sound") << QStringList{"sound:oldest", "sound:second", "damaged"} << "second";
        QTest::newRow("newest sound") << QStringList{"damaged", "sound:newest"} << "newest";
        QTest::newRow("none sound") << QStringList{"damaged", "damaged"} << QString();
        QTest::newRow("no backups") << QStringList{} << QString();
        // An empty file opens as a valid database without tables, so being the newest is not
        // enough: the search has to go on to the older one.
        QTest::newRow("empty backup skipped") << QStringList{"sound:older", "empty"} << "older";
    }

    void damagedArchiveIsRecoveredFromNewestSoundBackup()
    {
        QFETCH(QStringList, backups);
        QFETCH(QString, expectedMarker);
        const QString path = storage::databasePath();
        // 30 characters times 200 make 6000 bytes that do not begin like an SQLite file, so it
        // cannot be opened as a database at all.
        const QByteArray damaged = QByteArray("this is not an archive at all ").repeated(200);
        writeFile(path, damaged);
        for (int i = 0; i < backups.size(); ++i) {
            // The same naming as above: a higher i is a newer backup.
            const QString name = storage::backupDir().absoluteFilePath(QString("2020010112%1_lmv4.db").arg(i, 4, 10, QLatin1Char('0')));
            if (backups.at(i).startsWith("sound:"))
                makeArchive(name, backups.at(i).mid(6));
            else if (backups.at(i) == "empty")
                writeFile(name, QByteArray());
            else
                writeFile(name, damaged);
        }
        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        QVERIFY(capturedMessages.contains("Database file is NOT consistent!"));

        // The damaged file is set aside whole, never overwritten.
        const QFileInfoList faulty = storage::faultyDir().entryInfoList(QDir::Files);
        QCOMPARE(faulty.size(), 1);
        QVERIFY(QRegularExpression("^\\d{14}_lmv4\\.db$").match(faulty.first().fileName()).hasMatch());
        QCOMPARE(fileBytes(faulty.first().absoluteFilePath()), damaged);
        // Recovery copies a backup into place. The backups themselves, the damaged ones too, stay
        // in their folder.
        QCOMPARE(storage::backupFiles(false).size(), backups.size());

        QCOMPARE(userVersion(path), 402);
        if (expectedMarker.isEmpty()) {
            // Falling back to a new archive is announced in the log, as the user's data is then no
            // longer in use.
            QVERIFY(capturedMessages.contains("No valid backup could be found. Using a brand-new, blank DB."));
            QCOMPARE(query(path, "SELECT count(*) FROM patients").value(0).toInt(), 0);
            QCOMPARE(query(path, "SELECT count(*) FROM operators").value(0).toInt(), 1);
        } else {
            QCOMPARE(patientMarker(path), expectedMarker);
        }
    }

    // The whole-file check runs when the archive is closed; a start that finds the file as that
    // check left it skips it. Anything that touched the file since brings the check back.
    void checkAtCloseVouchesOnlyForAnUnchangedFile_data()
    {
        QTest::addColumn<QString>("change"); // what happens to the file between close and start
        QTest::addColumn<bool>("checked");   // the start checks the whole file
        QTest::addColumn<bool>("damaged");
        QTest::newRow("unchanged") << "" << false << false;
        QTest::newRow("written by another program") << "write" << true << false;
        QTest::newRow("damaged in place") << "damage" << true << true;
        QTest::newRow("journal beside it") << "journal" << true << false;
        QTest::newRow("stamp of another file") << "stamp" << true << false;
    }
    void checkAtCloseVouchesOnlyForAnUnchangedFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, checked);
        QFETCH(bool, damaged);
        const QString path = storage::databasePath();
        // The stamp lies beside the archive. Closing writes it and the next start uses it up.
        const QString stamp = path + "-checked";
        makeArchive(path);
        QVERIFY(storage::initDatabase());
        // An open archive is vouched for by nobody: a run that ends in a crash leaves no stamp.
        QVERIFY(!QFile::exists(stamp));
        // Closing checks the file, writes the stamp and takes a backup. The damaged row depends on
        // that backup further down.
        storage::closeDatabase();
        QVERIFY(QFile::exists(stamp));

        QTest::qWait(5); // a later write has a later time
        if (change == "write") {
            exec(path, {"UPDATE patients SET first_name = 'x'"});
        } else if (change == "damage") {
            // The second page and on overwritten, the size kept.
            QFile file(path);
            // Opened for reading and writing so that it is not truncated. The size stays the same
            // on purpose: the damage must be noticed by something other than the length of the
            // file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 8192);
            file.seek(4096);
            file.write(QByteArray(int(file.size()) - 4096, '\xA5'));
        } else if (change == "journal") {
            // A journal beside the archive hints at a write that was not finished, so the stamp
            // alone no longer suffices even though the archive file is untouched.
            writeFile(path + "-journal", QByteArray());
        } else if (change == "stamp") {
            writeFile(stamp, "0 0 00");
        }

        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        // One of the three messages is expected in each row. For "unchanged", checked is false, so
        // the first must appear and the other two must not. For "damaged in place" it is the third
        // alone.
        QCOMPARE(capturedMessages.contains("Database file is consistent (checked at the last close)"), !checked);
        QCOMPARE(capturedMessages.contains("Database file is consistent"), checked && !damaged);
        QCOMPARE(capturedMessages.contains("Database file is NOT consistent!"), damaged);
        // The stamp is gone once the archive is open, whether it was accepted or not.
        QVERIFY(!QFile::exists(stamp));
        // The damaged file is set aside and the backup the close took comes back.
        QCOMPARE(storage::faultyDir().entryInfoList(QDir::Files).size(), damaged ? 1 : 0);
        // The marker is there in all rows: in the untouched file, or in the backup that replaced
        // the damaged one.
        QCOMPARE(patientMarker(path), QString("marker"));
        QFile::remove(path + "-journal");
    }

    // A close that finds damage leaves no stamp: the next start checks and recovers.
    void damageFoundAtCloseIsLeftToTheNextStart()
    {
        const QString path = storage::databasePath();
        QVERIFY(storage::initDatabase());
        QFile file(path);
        // Overwrites the beginning of the file, with its header, while the program's connection is
        // still open. The close that follows is the first to meet the damage.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray garbage = QByteArray("this is not an archive at all ").repeated(200);
        file.write(garbage);
        file.close();
        storage::closeDatabase();
        QVERIFY(!QFile::exists(path + "-checked"));
        MessageCapture capture;
        QVERIFY(storage::initDatabase());
        QVERIFY(capturedMessages.contains("Database file is NOT consistent!"));
    }

    void newerArchive_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("checkFlag");
        QTest::addColumn<bool>("asked");
        QTest::newRow("ok opens unchanged") << "ok" << true << true;
        // The prepared answer would cancel the start. That the archive opens anyway shows that the
        // question was not asked.
        QTest::newRow("flag off asks nothing") << "cancel" << false << false;
    }

    void newerArchive()
    {
        QFETCH(QString, answer);
        QFETCH(bool, checkFlag);
        QFETCH(bool, asked);
        const QString path = storage::databasePath();
        makeArchive(path);
        exec(path, {"PRAGMA user_version = 405"});
        const QByteArray before = fileBytes(path);
        QList<QPair<int, int>> questions;
        // Takes the place of the message box and records the two versions it is given, so the test
        // can check both the number of questions and their contents.
        storage::setNewerArchiveQuestion([&](int archive, int current) {
            questions << qMakePair(archive, current);
            return answer == "ok";
        });
        SettingsManager::overrideConfigSettingForTesting("CHECK_DATABASE_VERSION", checkFlag);
        QVERIFY(storage::initDatabase());
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.first(), qMakePair(405, 402));
        // Agreeing to open a newer archive must not bring its version down or write to it in any
        // other way.
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(userVersion(path), 405);
    }

    void newerArchiveCancelExitsWithZero()
    {
        const QString path = storage::databasePath();
        makeArchive(path);
        exec(path, {"PRAGMA user_version = 405"});
        const QByteArray before = fileBytes(path);
        // Cancelling ends the program, hence the child. It is the user's own choice and not an
        // error, so the exit code is 0.
        const ChildResult child = runChild("open", {"LMV_TEST_ANSWER=cancel"});
        QVERIFY(child.finished);
        QCOMPARE(child.status, QProcess::NormalExit);
        QCOMPARE(child.exitCode, 0);
        QVERIFY(!child.out.contains("opened"));
        QCOMPARE(fileBytes(path), before);
        // Closing normally leaves a backup. None here shows that the program ended without ever
        // taking the archive into use.
        QCOMPARE(storage::backupFiles(false).size(), 0);
    }

    void newerArchiveWarningBox()
    {
        QString text;
        QString informative;
        // The call below blocks in the event loop of the box until a button is pressed. The timer
        // is set beforehand and fires inside that loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            informative = box->informativeText();
            box->button(QMessageBox::Ok)->click();
        });
        QVERIFY(storage::askAboutNewerArchive(405, 402));
        QCOMPARE(text, QString("<b>ARCHIVE VERSION WARNING</b>"));
        QCOMPARE(informative, QString("Your archive has been modified by a more recent version of Lumevia<br><br>"
                                      "Your archive version is: 405<br>Current software version is: 402<br><br>"
                                      "This can cause software malfunction and data loss<br>"));
        QTimer::singleShot(0, []() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!storage::askAboutNewerArchive(405, 402));
    }

    void failedCreationIsSetAsideAndFatal()
    {
        QTemporaryDir scripts;
        QFile good(":/sql/create.sql");
        QVERIFY(good.open(QIODevice::ReadOnly));
        QByteArray text = good.readAll();
        // The table then names the column id_lmv twice, which SQLite rejects. The script breaks in
        // the middle, after some of its statements have already run.
        text.replace("CREATE TABLE tags (", "CREATE TABLE tags (id_lmv,");
        writeFile(scripts.filePath("create.sql"), text);
        const ChildResult child = runChild("open", {"LMV_TEST_SCRIPTS=" + scripts.path()});
        QVERIFY(child.finished);
        // A failed creation is a fatal message, which aborts the process. This differs from the
        // failed upgrade, which ends with an exit code.
        QCOMPARE(child.status, QProcess::CrashExit);
        QVERIFY2(child.err.contains(" F-> Creating DB Failed: "), qPrintable(child.err));
        QVERIFY(child.err.contains("storage::initDatabase"));
        QVERIFY(!QFile::exists(storage::databasePath()));
        const QFileInfoList faulty = storage::faultyDir().entryInfoList(QDir::Files);
        QCOMPARE(faulty.size(), 1);
        // What was left behind is not a usable archive: no open transaction, nothing committed.
        QCOMPARE(query(faulty.first().absoluteFilePath(), "SELECT count(*) FROM sqlite_master").value(0).toInt(), 0);

        // The next start creates a sound archive.
        const ChildResult next = runChild("open");
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(userVersion(storage::databasePath()), 402);
    }

    void missingScriptsAreFatal_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("fatal");
        // Without an archive the start looks for the creation script. With one of version 400 it
        // looks for the upgrade script. The empty folder has neither, and the fatal message
        // differs.
        QTest::newRow("creation") << false << "SQL";
        QTest::newRow("upgrade") << true << "DB Update";
    }

    void missingScriptsAreFatal()
    {
        QFETCH(bool, existing);
        QFETCH(QString, fatal);
        if (existing)
            makeOldArchive(storage::databasePath(), 400);
        QTemporaryDir empty;
        const ChildResult child = runChild("open", {"LMV_TEST_SCRIPTS=" + empty.path()});
        QCOMPARE(child.status, QProcess::CrashExit);
        QVERIFY2(child.err.contains(" D-> error opening resource file:  5\n"), qPrintable(child.err));
        QVERIFY2(child.err.contains(" F-> " + fatal + "\n"), qPrintable(child.err));
    }

    void backupThinning_data()
    {
        // Ages in days of the 44 backups already there (newest first); the new one is the 45th.
        QTest::addColumn<QList<int>>("ages");
        QTest::addColumn<QList<int>>("keptOlder"); // indexes (into ages) of the older ones kept
        // The new backup and the 29 newest of these are kept whatever their age. From index 29 on,
        // going back in time, a backup stays if it is at least 2^k days old, and k grows by one
        // with each that stays.
        QList<int> daily;
        for (int i = 0; i < 44; ++i)
            daily << i;
        // Older ages 29 ... 43: 29 ... 34 stay as k = 0..5 (2^5 = 32 <= 34); from 35 on 2^6 = 64 is too old.
        QTest::newRow("one a day") << daily << QList<int>{29, 30, 31, 32, 33, 34};
        QTest::newRow("all today") << QVector<int>(44, 0).toList() << QList<int>{};
        QList<int> weekly;
        for (int i = 0; i < 44; ++i)
            weekly << (i < 29 ? 0 : (i - 29) * 7);
        // Older ages 0, 7, ..., 98: 0 goes (1 > 0); 7, 14, 21, 28, 35, 42 stay as k = 0..5; 49, 56, 63
        // go (64); 70 stays as k = 6; 77 ... 98 go (128).
        QTest::newRow("weekly") << weekly << QList<int>{30, 31, 32, 33, 34, 35, 39};
        QList<int> sparse;
        for (int i = 0; i < 44; ++i)
            sparse << (i < 29 ? 0 : 1000 + i);
        // The ages are 1029 to 1043. Indexes 29 to 38 stay as k = 0..9. Index 39, at 1039 days,
        // would still pass 2^10 = 1024 but goes: ten older backups are the limit, which makes 40
        // in all.
        QTest::newRow("very old") << sparse << QList<int>{29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
    }

    void backupThinning()
    {
        QFETCH(QList<int>, ages);
        QFETCH(QList<int>, keptOlder);
        makeArchive(storage::databasePath());
        // Ages count calendar days from the backup made below, and the backups of age 0 lie up to 45 s
        // before now: a run within a minute of midnight waits until the day is settled.
        const auto dayIsSettled = [] {
            const QTime time = QTime::currentTime();
            return time >= QTime(0, 1) && time < QTime(23, 59);
        };
        // The unsettled time lasts two minutes, from 23:59 to 00:01, so 125 seconds are enough to
        // get past it.
        QTRY_VERIFY_WITH_TIMEOUT(dayIsSettled(), 125000);
        const QDateTime now = QDateTime::currentDateTime();
        QStringList names;
        for (int i = 0; i < ages.size(); ++i) {
            // Ages are whole days between calendar dates; seconds keep the names apart and in order.
            const QDateTime stamp = ages.at(i) == 0 ? now.addSecs(-(i + 1))
                                                    : QDateTime(now.date().addDays(-ages.at(i)), QTime(12, 0, 0)).addSecs(-i);
            names << stamp.toString("yyyyMMddhhmmss") + "_lmv4.db";
            // All these files are written just now and hold no archive, so their ages can be taken
            // from nothing but their names.
            writeFile(storage::backupDir().absoluteFilePath(names.last()), "x");
        }
        // The rows are meant to run from newest to oldest. Names out of order would shift the
        // indexes in keptOlder and make the expectation meaningless.
        QVERIFY(std::is_sorted(names.rbegin(), names.rend()));
        storage::backupDatabase();

        const QFileInfoList remaining = storage::backupFiles(true);
        // The name of the new backup depends on the moment it was made, so it is taken from the
        // listing, newest first. The last check of this test confirms by its contents that it is
        // the right file.
        QStringList expected{remaining.first().fileName()};
        for (int i = 0; i < 29; ++i)
            expected << names.at(i);
        for (int i : keptOlder)
            expected << names.at(i);
        QStringList actual;
        for (const QFileInfo &info : remaining)
            actual << info.fileName();
        QCOMPARE(actual, expected);
        QCOMPARE(fileBytes(remaining.first().absoluteFilePath()), fileBytes(storage::databasePath()));
    }

    void closeLeavesBackup()
    {
        QVERIFY(storage::initDatabase());
        storage::closeDatabase();
        QVERIFY(!storage::db().isOpen());
        // The connection must be removed as well as closed, so that a later start can register it
        // under the same name.
        QVERIFY(!QSqlDatabase::contains("lmvdb"));
        const QFileInfoList backups = storage::backupFiles(false);
        QCOMPARE(backups.size(), 1);
        QVERIFY(QRegularExpression("^\\d{14}_lmv4\\.db$").match(backups.first().fileName()).hasMatch());
        // The backup is a complete copy of the archive as the close left it.
        QCOMPARE(fileBytes(backups.first().absoluteFilePath()), fileBytes(storage::databasePath()));
    }

    void queryFailedLines()
    {
        QVERIFY(storage::initDatabase());
        QSqlQuery q(storage::db());
        // Fails when run: creation_date is NOT NULL.
        QVERIFY(q.prepare("INSERT INTO operators (id_lmv, username, password, password_hint, first_name) "
                          "VALUES (:id, :name, :password, :oldpassword, 'x')"));
        // The values are bound in a different order from the one expected in the log, where the
        // keys appear sorted by name.
        q.bindValue(":password", "secret1");
        q.bindValue(":oldpassword", "secret0");
        q.bindValue(":name", "Ann");
        q.bindValue(":id", 7);
        QVERIFY(!q.exec());
        // Capturing starts after the failed exec, so the list holds nothing but the lines of
        // queryFailed and can be compared as a whole.
        MessageCapture capture;
        storage::queryFailed("User::save()", q);
        // Both keys that contain "password" must have their values replaced in the log, while the
        // id and the name stay readable.
        QCOMPARE(capturedMessages,
                 (QStringList{"Error executing query:  \"INSERT INTO operators (id_lmv, username, password, password_hint, first_name) "
                              "VALUES (:id, :name, :password, :oldpassword, 'x')\"",
                              "Error details:  \"User::save()\"  -  QSqlError(\"19\", \"Unable to fetch row\", \"NOT NULL constraint failed: operators.creation_date\")",
                              "Bound key:  \":id\"  - Bound value:  \"7\"",
                              "Bound key:  \":name\"  - Bound value:  \"Ann\"",
                              "Bound key:  \":oldpassword\"  - Bound value:  \"<redacted>\"",
                              "Bound key:  \":password\"  - Bound value:  \"<redacted>\""}));
    }

    void transactions()
    {
        QVERIFY(storage::initDatabase());
        QVERIFY(storage::transaction());
        // A QSqlQuery constructed with a statement runs it at once, so no exec call is needed.
        QSqlQuery(QStringLiteral("INSERT INTO plugins (uuid, name, version) VALUES ('u', 'n', '1')"), storage::db());
        QVERIFY(storage::rollback());
        QVERIFY(storage::transaction());
        QSqlQuery(QStringLiteral("INSERT INTO plugins (uuid, name, version) VALUES ('v', 'n', '1')"), storage::db());
        QVERIFY(storage::commit());
        // Read through a separate connection, which sees committed rows only: the rolled back "u"
        // is missing and "v" is there.
        QCOMPARE(query(storage::databasePath(), "SELECT uuid FROM plugins"), QVariantList{"v"});
        // No transaction is open any more, so a second commit has to report failure.
        QVERIFY(!storage::commit());
    }

    void workerThreadsUseTheirOwnConnection()
    {
        QVERIFY(storage::initDatabase());
        QCOMPARE(storage::db().connectionName(), QString("lmvdb"));
        // Runs on a pool thread and returns the name of the connection it used, or a text that
        // says what went wrong. The check on the name below thus covers every kind of failure.
        auto work = [](int i) {
            QSqlDatabase &connection = storage::db();
            QString name = connection.connectionName();
            if (!connection.isOpen())
                return QString("closed");
            // Asking again on the same thread must give the same object, as callers hold on to the
            // reference.
            if (&storage::db() != &connection)
                return QString("not stable");
            QSqlQuery q(connection);
            q.prepare("INSERT INTO plugins (uuid, name, version) VALUES (:uuid, 'n', '1')");
            q.bindValue(":uuid", QString::number(i));
            if (!q.exec())
                return q.lastError().text();
            return name;
        };
        QThreadPool pool;
        // Forty tasks on at most four threads make the threads run several tasks each, so
        // connections are reused as well as newly opened.
        pool.setMaxThreadCount(4);
        QList<QFuture<QString>> futures;
        for (int i = 0; i < 40; ++i)
            futures << QtConcurrent::run(&pool, work, i);
        for (QFuture<QString> &f : futures) {
            // result() waits for the task, so all inserts have been made by the time the rows are
            // counted.
            const QString name = f.result();
            QVERIFY2(name.startsWith("lmvdb_thread_"), qPrintable(name));
        }
        QSqlQuery q(storage::db());
        QVERIFY(q.exec("SELECT count(*) FROM plugins") && q.next());
        QCOMPARE(q.value(0).toInt(), 40);
        pool.waitForDone();
    }
};

int main(int argc, char **argv)
{
    // A full QApplication is needed because one of the tests shows a real message box.
    QApplication app(argc, argv);
    // A child must do its one job and leave. It would otherwise run the whole test suite, which
    // starts children itself.
    if (isChildInvocation(argc, argv))
        return childMain(QString::fromLocal8Bit(argv[2]));
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
