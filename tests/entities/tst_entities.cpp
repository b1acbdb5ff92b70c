/*
 * Exercises the entity classes against a real archive: objects are saved, loaded, imported,
 * counted and removed through their own methods, and the outcome is checked on the object and by
 * plain SQL on the tables. Qt Test calls init() before each test function, which rebuilds the
 * archive, so row counts start from what a new archive contains and no test depends on another.
 * Access rights come from the shared m_perm hook, whose answers a test may change midway; init()
 * sets them back to read and write.
 */
#include "ArchiveFixture.h"

#include "Institute.h"
#include "LMVQueryModel.h"
#include "Operator.h"
#include "Patient.h"
#include "Protocol.h"
#include "Tag.h"
#include "User.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using fixture::exec;
using fixture::value;

class TestEntities : public QObject
{
    Q_OBJECT

    fixture::FixedPermissions m_perm;

    int rows(const QString &sql) { return value(sql).toInt(); }

private slots:
    void initTestCase() { PermissionHook::install(&m_perm); }
    void cleanupTestCase() { storage::closeDatabase(); }

    void init()
    {
        QVERIFY(fixture::freshArchive());
        // The value 4 | 8 gives reading and writing without the admin bit 1 or the settings bit 2.
        // allow() also sets the logged-in flag again, which patients() leaves false.
        m_perm.allow(4 | 8);
    }

    void insertUpdateAndDates()
    {
        Tag tag;
        tag.set_name("t1");
        QSignalSpy idSpy(&tag, &LMVModel::idChanged);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QVERIFY(tag.save());
        QVERIFY(tag.id() > 0);
        QCOMPARE(idSpy.count(), 1);
        QCOMPARE(tag.creation_date(), tag.modification_date());
        QVERIFY(tag.creation_date() >= before.addMSecs(-1));
        QCOMPARE(tag.creation_date().timeSpec(), Qt::UTC);
        // The generated identifier is X plus the creation date down to the millisecond: 25 March
        // 2022, 14:30:15.123 UTC gives X220325143015123.
        QCOMPARE(tag.idLmv(), "X" + tag.creation_date().toString("yyMMddhhmmsszzz"));

        Tag loaded;
        QVERIFY(loaded.load(tag.id()));
        QCOMPARE(loaded.name(), QString("t1"));
        QCOMPARE(loaded.idLmv(), tag.idLmv());
        QCOMPARE(loaded.creation_date(), tag.creation_date());
        // Two QDateTime values are equal when they name the same instant, even with different time
        // specs, so UTC needs its own check.
        QCOMPARE(loaded.creation_date().timeSpec(), Qt::UTC);
        QVERIFY(!loaded.isSystem());

        // Kept dates with preserveDates, only the modification date moves without.
        const QDateTime created = loaded.creation_date();
        // Without this pause the save that moves the modification date could fall in the same
        // millisecond as the creation, and the strict comparison below would fail.
        QTest::qWait(5);
        QVERIFY(loaded.save(true));
        QCOMPARE(loaded.modification_date(), created);
        QVERIFY(loaded.save(false));
        QCOMPARE(loaded.creation_date(), created);
        QVERIFY(loaded.modification_date() > created);

        // An imported object keeps both valid dates; one without dates gets now.
        const QDateTime old(QDate(2015, 3, 4), QTime(5, 6, 7, 8), Qt::UTC);
        Protocol imported;
        imported.set_name("imported");
        imported.set_creation_date(old);
        imported.set_modification_date(old);
        QVERIFY(imported.save(true));
        Protocol back;
        QVERIFY(back.load(imported.id()));
        QCOMPARE(back.creation_date(), old);
        QCOMPARE(back.modification_date(), old);
        Protocol fresh;
        fresh.set_name("fresh");
        QVERIFY(fresh.save(true));
        QVERIFY(fresh.creation_date().isValid());

        // A row that is not there: nothing changes.
        Tag missing;
        missing.set_name("unchanged");
        QVERIFY(!missing.load(12345));
        QCOMPARE(missing.name(), QString("unchanged"));
        QCOMPARE(missing.id(), -1);

        // Duplicate unique name.
        Tag dup;
        dup.set_name("t1");
        QVERIFY(!dup.save());
        QCOMPARE(dup.id(), -1);
    }

    // These rows exist as soon as the archive is created. The permissions 15 are 1 + 2 + 4 + 8, so
    // the default operator has each of the four bits that the fixture's hook tells apart.
    void systemTagsAndDefaultRows()
    {
        Tag tag;
        QVERIFY(tag.load(-3));
        QVERIFY(tag.isSystem());
        QCOMPARE(tag.name(), QString("Posterior Left"));
        QCOMPARE(tag.creation_date(), QDateTime(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC));

        User admin;
        QVERIFY(admin.load(1));
        QCOMPARE(admin.getUsername(), QString("doziv"));
        QVERIFY(admin.creation_date().isValid());
        QCOMPARE(admin.getPermissions(), 15u);
        QVERIFY(admin.isActive());
    }

    void removeDeletesLinkRows()
    {
        // As in every run after the first: no foreign-key enforcement to clean up after us.
        QVERIFY(exec("PRAGMA foreign_keys = off"));
        Tag tag;
        tag.set_name("linked");
        QVERIFY(tag.save());
        Protocol protocol;
        protocol.set_name("linked");
        QVERIFY(protocol.save());
        Institute institute;
        institute.set_name("linked");
        QVERIFY(institute.save());
        // The ids are copied out first because remove() sets the object's id back to -1, and the
        // queries below still need the old values.
        const QString id = QString::number(tag.id()), pid = QString::number(protocol.id()),
                      iid = QString::number(institute.id());
        // Two rows point at the new tag and one at tag -1. After remove() only the latter is left,
        // which shows that the delete is limited to the removed tag.
        QVERIFY(exec("INSERT INTO documents_tags (document_id, tag_id) VALUES (1, " + id + "), (2, " + id + "), (1, -1)"));
        QVERIFY(exec("INSERT INTO systemtags_doctypes (systag_id, doctype) VALUES (" + id + ", 'IMT')"));
        QVERIFY(exec("INSERT INTO studies_protocols (study_id, protocol_id) VALUES (1, " + pid + "), (2, " + pid + ")"));
        QVERIFY(exec("INSERT INTO lastprotocols (protocol_id) VALUES (" + pid + ")"));
        QVERIFY(exec("INSERT INTO lastinstitute (inst_id) VALUES (" + iid + ")"));

        QCOMPARE(tag.countDocuments(), 2);
        QCOMPARE(protocol.countStudies(), 2);
        QVERIFY(tag.remove());
        QVERIFY(protocol.remove());
        QVERIFY(institute.remove());
        QCOMPARE(tag.id(), -1);
        QCOMPARE(rows("SELECT COUNT(*) FROM documents_tags WHERE tag_id = " + id), 0);
        QCOMPARE(rows("SELECT COUNT(*) FROM documents_tags"), 1);
        QCOMPARE(rows("SELECT COUNT(*) FROM systemtags_doctypes WHERE systag_id = " + id), 0);
        QCOMPARE(rows("SELECT COUNT(*) FROM systemtags_doctypes"), 18);
        QCOMPARE(rows("SELECT COUNT(*) FROM studies_protocols"), 0);
        QCOMPARE(rows("SELECT COUNT(*) FROM lastprotocols"), 0);
        QCOMPARE(rows("SELECT COUNT(*) FROM lastinstitute"), 0);

        // Removing what is not there fails and keeps the id.
        Tag ghost;
        ghost.setId(999);
        QVERIFY(!ghost.remove());
        QCOMPARE(ghost.id(), 999);

        // Archives upgraded from 400/401 lack lastprotocols: removal still works.
        Protocol other;
        other.set_name("other");
        QVERIFY(other.save());
        QVERIFY(exec("DROP TABLE lastprotocols"));
        QVERIFY(other.remove());
    }

    // With read permission an unsaved object counts 0, without it the answer is -1, so callers can
    // tell an empty result from a refused one. allow(8) keeps the write bit, which shows that
    // writing does not imply reading.
    void countsNeedReadPermission()
    {
        Protocol protocol;
        protocol.set_name("p");
        QVERIFY(protocol.save());
        QCOMPARE(protocol.countStudies(), 0);
        Institute institute;
        QCOMPARE(institute.countStudies(), 0);
        Patient patient;
        QCOMPARE(patient.countStudies(), 0);
        m_perm.allow(8);
        QCOMPARE(protocol.countStudies(), -1);
        QCOMPARE(institute.countStudies(), -1);
        QCOMPARE(patient.countStudies(), -1);
        QCOMPARE(Tag().countDocuments(), -1);
        QVERIFY(!Tag().load(-1));
    }

    void saveImage()
    {
        Tag tag;
        tag.set_name("pic");
        QVERIFY(tag.save());
        QVERIFY(!tag.saveImage(QUrl("image://provider/tags/1")));

        QTemporaryDir dir;
        QFile file(dir.filePath("p.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are no real picture: saveImage() stores the file's content as it is. The
        // file must be closed before that call, since bytes still in the write buffer would be
        // missing when it is read through its URL.
        file.write("PNGBYTES");
        file.close();
        QVERIFY(tag.saveImage(QUrl::fromLocalFile(file.fileName())));
        const QString where = " FROM tags WHERE id = " + QString::number(tag.id());
        QCOMPARE(value("SELECT picture" + where).toByteArray(), QByteArray("PNGBYTES"));

        const QDateTime before = tag.modification_date();
        QTest::qWait(5);
        // An empty URL sets the picture to NULL and counts as a change, so the modification date
        // moves; the pause above makes that visible.
        QVERIFY(tag.saveImage(QUrl()));
        QVERIFY(value("SELECT picture IS NULL" + where).toBool());
        QVERIFY(tag.modification_date() > before);

        QVERIFY(!tag.saveImage(QUrl::fromLocalFile(dir.filePath("missing.png"))));
        m_perm.allow(4);
        QVERIFY(!tag.saveImage(QUrl()));

        // Patients have no picture column: a failed statement.
        m_perm.allow(4 | 8);
        Patient patient;
        QVERIFY(patient.save());
        QVERIFY(!patient.saveImage(QUrl()));
    }

    void availableId()
    {
        QVERIFY(exec("INSERT INTO tags (id_lmv, name, creation_date, modification_date) VALUES "
                     "('X220325143015123', 'a', '', ''), ('X220325143015124', 'b', '', ''), "
                     "('Q220325143015200', 'c', '', ''), ('', 'd', '', '')"));
        // An identifier that is free comes back unchanged, as 100 does below; otherwise its number
        // is counted up to the next free one. Here 123 and 124 are both taken, so the result ends
        // in 125.
        QCOMPARE(LMVModel::getAvailableID("tags", "X220325143015123"), QString("X220325143015125"));
        QCOMPARE(LMVModel::getAvailableID("tags", "X220325143015124"), QString("X220325143015125"));
        QCOMPARE(LMVModel::getAvailableID("tags", "X220325143015100"), QString("X220325143015100"));
        // Number 200 is taken only by the row starting with Q, yet 201 is returned: the leading
        // letter does not count in the comparison, but the result keeps the X of the request.
        QCOMPARE(LMVModel::getAvailableID("tags", "X220325143015200"), QString("X220325143015201"));
        QCOMPARE(LMVModel::getAvailableID("tags", ""), QString());
        // A table argument that is more than a name gives back the wanted identifier unchanged,
        // and its second statement is not run: the tags table still exists.
        QCOMPARE(LMVModel::getAvailableID("tags; DROP TABLE tags", "X1"), QString("X1"));
        QVERIFY(storage::db().tables().contains("tags"));
    }

    void patients()
    {
        Patient a;
        a.setIdLmv("PID-1");
        QVERIFY(a.checkPatientId());
        QVERIFY(a.save());
        // The row that now holds PID-1 is the object's own, so the check still passes. For b the
        // same ID belongs to another row and the check fails.
        QVERIFY(a.checkPatientId());
        QCOMPARE(a.idLmv(), QString("PID-1"));

        Patient b;
        b.setIdLmv("PID-1");
        QVERIFY(!b.checkPatientId());
        QCOMPARE(Patient::findPatientByPatientId("PID-1"), a.id());
        QCOMPARE(Patient::findPatientByPatientId("nobody"), -1);

        Patient generated;
        QVERIFY(generated.save());
        QVERIFY(generated.idLmv().startsWith("P"));
        // The 16 characters are the letter P plus 15, the length of yyMMddhhmmsszzz: six pairs and
        // three digits of milliseconds.
        QCOMPARE(generated.idLmv().size(), 16);

        // Import: an existing ID links without writing; a new one is inserted.
        Patient existing;
        existing.setIdLmv("PID-1");
        existing.set_last_name("Different");
        QVERIFY(existing.import());
        QCOMPARE(existing.id(), a.id());
        QCOMPARE(value("SELECT COUNT(*) FROM patients WHERE last_name = 'Different'").toInt(), 0);
        Patient newcomer;
        newcomer.setIdLmv("PID-2");
        QVERIFY(newcomer.import());
        QVERIFY(newcomer.id() > 0);

        m_perm.allow(4);
        Patient denied;
        denied.setIdLmv("PID-3");
        QVERIFY(!denied.import());
        m_perm.loggedIn = false;
        // Without a login the check returns false even for the object's own ID, which passed
        // above.
        QVERIFY(!a.checkPatientId());
        QVERIFY(!Patient().load(a.id()));
    }

    void institutes()
    {
        Institute i;
        i.set_name("Hospital");
        QVERIFY(i.save());
        QCOMPARE(Institute::searchByName("Hospital"), i.id());
        QCOMPARE(Institute::searchByName("None"), -1);
        // import() matches an institute by name: a known name takes over the id of the existing
        // row, a new one is inserted.
        Institute same;
        same.set_name("Hospital");
        QVERIFY(same.import());
        QCOMPARE(same.id(), i.id());
        Institute other;
        other.set_name("Clinic");
        QVERIFY(other.import());
        QVERIFY(other.id() > 0 && other.id() != i.id());
        Institute back;
        QVERIFY(back.load(other.id()));
        QCOMPARE(back.name(), QString("Clinic"));
    }

    void operatorsSearchAndPersonalData()
    {
        QVERIFY(fixture::addOperator("a", 0, QString(), true, "Mario", "Rossi") > 0);
        const int b = fixture::addOperator("b", 0, QString(), true, "Mario", "Rossi");
        const int c = fixture::addOperator("c", 0, QString(), true, "Luca", "Verdi");
        // Rows a and b share first and last name, so only the birth date can make search() move
        // from the first row to the second.
        QVERIFY(exec("UPDATE operators SET birthdate = '1970-01-01' WHERE username = 'a'"));
        QVERIFY(exec("UPDATE operators SET birthdate = '1980-01-01' WHERE username = 'b'"));
        const int a = value("SELECT id FROM operators WHERE username = 'a'").toInt();

        User u;
        u.setFirst_name("Mario");
        u.setLast_name("Rossi");
        QCOMPARE(User::search(&u), a); // namesakes: the first row
        u.setBirthdate(QDate(1980, 1, 1));
        QCOMPARE(User::search(&u), b);
        u.setMiddle_name("X"); // no row has it: the birth date still decides
        QCOMPARE(User::search(&u), a);
        u.setFirst_name("Luca");
        u.setLast_name("Verdi");
        QCOMPARE(User::search(&u), c);

        Operator op;
        QVERIFY(op.load(c));
        QCOMPARE(op.first_name(), QString("Luca"));
        op.set_email("luca@x");
        QVERIFY(op.save());
        QCOMPARE(value("SELECT email FROM operators WHERE id = " + QString::number(c)).toString(), QString("luca@x"));
        QVERIFY(op.import());
        QCOMPARE(op.id(), c);

        Operator stranger;
        stranger.set_first_name("Nobody");
        QVERIFY(!stranger.import()); // operators rows are made by User only
    }

    void listModels()
    {
        // With no parent given, the caller has to delete the model, hence the unique_ptr. The
        // password column must have no role, because QML could read it through one.
        std::unique_ptr<LMVQueryModel> users(User::getDataModel(nullptr));
        QVERIFY(users);
        QStringList roles;
        for (const QByteArray &r : users->roleNames())
            roles << QString::fromUtf8(r);
        QVERIFY(roles.contains("username"));
        QVERIFY(roles.contains("operator_fullname"));
        QVERIFY(!roles.contains("password"));
        users->refresh();
        QCOMPARE(users->get(0).value("operator_fullname").toString(), QString("Admin, Admin"));

        std::unique_ptr<LMVQueryModel> ops(Operator::getDataModel(nullptr));
        QVERIFY(ops);
        for (const QByteArray &r : ops->roleNames())
            QVERIFY(r != "password");

        std::unique_ptr<LMVQueryModel> tags(Tag::getDataModel(nullptr));
        QVERIFY(tags);
        tags->refresh();
        QCOMPARE(tags->count(), 6);
        QVERIFY(std::unique_ptr<LMVQueryModel>(Patient::getDataModel(nullptr)));
        QVERIFY(std::unique_ptr<LMVQueryModel>(Institute::getDataModel(nullptr)));
        QVERIFY(std::unique_ptr<LMVQueryModel>(Protocol::getDataModel(nullptr)));
        // With its table gone, getDataModel() returns null rather than an empty model, so callers
        // have to check the pointer.
        QVERIFY(exec("DROP TABLE protocols"));
        QVERIFY(!Protocol::getDataModel(nullptr));
    }
};

QTEST_MAIN(TestEntities)
#include "tst_entities.moc"
