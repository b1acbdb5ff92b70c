/*
 * Tests operator login, password storage and the rights tied to an operator, against an archive
 * made anew for each test. A test adds rows to the operators table, acts through the one shared
 * AuthenticationManager or through User objects, and then checks both the answers and the rows
 * read back with SQL. The logged operator is state of the manager, not of the archive, so it has
 * to be cleared between tests. The permission rules are checked twice, once from C++ as a table
 * and once from a QML script.
 */
#include "ArchiveFixture.h"

#include "AuthenticationManager.h"
#include "Institute.h"
#include "Patient.h"
#include "Protocol.h"
#include "SettingsManager.h"
#include "Tag.h"
#include "User.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>
#include <algorithm>
#include <ctime>
#include <limits>

using fixture::addOperator;
using fixture::exec;
using fixture::value;

namespace {
// Reads the column straight from the table, so the tests judge the digest that is really stored
// and not a value held by some object.
QString storedPassword(const QString &username)
{
    return value("SELECT password FROM operators WHERE username = :u", {{":u", username}}).toString();
}
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

    AuthenticationManager *auth() { return authenticationManager(); }

private slots:
    // The manager lives from here to cleanupTestCase(), while the archive is renewed for each
    // test, so a login left behind by one test would reach the next.
    void initTestCase() { AuthenticationManager::init(nullptr, nullptr); }
    void cleanupTestCase()
    {
        AuthenticationManager::uninit();
        storage::closeDatabase();
    }
    // Qt Test runs this before each test function and again before each data row, so every row of
    // permissionTable() can add "self" and "other" without meeting those of the row before. The
    // logout comes first: an operator of the old archive must not stay logged in when its id may
    // belong to someone else in the new one. If the check fails, the test function is not run.
    void init()
    {
        auth()->logout();
        QVERIFY(fixture::freshArchive());
    }

    void activeAndInactive()
    {
        QVERIFY(addOperator("anna", 4, storage::hashPassword("secret")) > 0);
        // "ivo" has all four permission bits and the right password, which leaves the inactive
        // flag as the only reason for his refusal below.
        QVERIFY(addOperator("ivo", 15, storage::hashPassword("secret"), false) > 0);

        QVERIFY(!auth()->isLoggedIn());
        QCOMPARE(auth()->username(), QString("anonymous"));
        QVERIFY(!auth()->getLoggedUser());
        QVERIFY(!auth()->canReadArchives() && !auth()->isAdmin());

        QVERIFY(!auth()->login("ivo", "secret"));
        QVERIFY(auth()->login("anna", "secret"));
        QVERIFY(auth()->isLoggedIn());
        QCOMPARE(auth()->username(), QString("anna"));
        QVERIFY(auth()->canReadArchives());
        // Permission value 4 grants reading and nothing else: writing, administration and settings
        // each stay refused.
        QVERIFY(!auth()->canWriteArchives() && !auth()->isAdmin() && !auth()->canEditSettings());
        // A successful login leaves its trace in lastlog, and one login makes one row.
        QCOMPARE(value("SELECT COUNT(*) FROM lastlog WHERE username = 'anna'").toInt(), 1);
        QVERIFY(auth()->getLoggedUser()->isCurrentLogged());

        // Failed logins keep the operator logged in before.
        QVERIFY(!auth()->login("anna", "wrong"));
        QVERIFY(!auth()->login("nobody", "secret"));
        QVERIFY(!auth()->login("ivo", "secret"));
        QCOMPARE(auth()->username(), QString("anna"));

        auth()->logout();
        QVERIFY(!auth()->isLoggedIn());
        QVERIFY(!auth()->canReadArchives());
    }

    void loginByIdIsForTheProgramOnly()
    {
        const QMetaObject &mo = AuthenticationManager::staticMetaObject;
        // QML can call only what the meta-object lists, and indexOfMethod() gives -1 for a
        // signature it does not know. The login by id asks for no password, so it has to stay off
        // that list.
        QVERIFY(mo.indexOfMethod("login(QString,QString)") >= 0);
        QCOMPARE(mo.indexOfMethod("login(int)"), -1);

        const int inactive = addOperator("ivo", 15, storage::hashPassword("x"), false);
        // Operator 1 is the "doziv" row that a fresh archive already holds. Unlike a failed login
        // by name, a failed login by id logs the current operator out, so the login is repeated
        // before the second refusal to show this for an inactive id and for an unknown one.
        QVERIFY(auth()->login(1));
        QCOMPARE(auth()->username(), QString("doziv"));
        QVERIFY(!auth()->login(inactive));
        QVERIFY(!auth()->isLoggedIn());
        QVERIFY(auth()->login(1));
        QVERIFY(!auth()->login(4242));
        QVERIFY(!auth()->isLoggedIn());

        // From QML only the automatic login, and only when the build asks for it.
        QVERIFY(mo.indexOfMethod("autoLogin()") >= 0);
        // Without the setting the call is refused and nobody is logged in; with AUTO_LOGIN
        // overridden to true the same call logs in "doziv".
        QVERIFY(!auth()->autoLogin());
        QVERIFY(!auth()->isLoggedIn());
        SettingsManager::overrideConfigSettingForTesting("AUTO_LOGIN", true);
        QVERIFY(auth()->autoLogin());
        QCOMPARE(auth()->username(), QString("doziv"));
        // Overrides are kept outside the archive, so init() does not reset them and they are
        // dropped here.
        SettingsManager::clearConfigSettingOverridesForTesting();
    }

    void defaultAdministrator()
    {
        QVERIFY(auth()->login("doziv", SettingsManager::defaultAdministratorPassword()));
        QVERIFY(auth()->isAdmin() && auth()->canEditSettings() && auth()->canReadArchives() && auth()->canWriteArchives());
        QVERIFY(!storedPassword("doziv").isEmpty());
        // The built-in account must start with the current kind of hash, not wait for a first
        // login to upgrade it.
        QVERIFY(!storage::isLegacyPasswordDigest(storedPassword("doziv")));
    }

    // A correct password is the only moment when an old digest can be replaced, because the plain
    // text is needed to make the new hash. The wrong try must therefore leave the digest alone,
    // and the right one must rewrite it.
    void legacyDigestUpgradedAtLogin()
    {
        addOperator("old", 4, fixture::legacyDigest("letmein"));
        QVERIFY(!auth()->login("old", "letmeout"));
        QVERIFY(storage::isLegacyPasswordDigest(storedPassword("old")));
        QVERIFY(auth()->login("old", "letmein"));
        const QString upgraded = storedPassword("old");
        QVERIFY2(!storage::isLegacyPasswordDigest(upgraded), qPrintable(upgraded));
        QVERIFY(!storage::needsRehash(upgraded));
        auth()->logout();
        QVERIFY(auth()->login("old", "letmein"));
        QVERIFY(!auth()->login("old", "letmeout"));
        // A hash that needs no rehash is left as it is: neither the second good login nor the bad
        // one may change the stored text.
        QCOMPARE(storedPassword("old"), upgraded);
    }

    void nonLatin1Passwords()
    {
        // The old digest turned every character outside Latin-1 into "?".
        addOperator("legacy", 4, fixture::legacyDigest(QStringLiteral("??????")));
        QVERIFY(!auth()->login("legacy", QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")));
        QVERIFY(!auth()->login("legacy", QStringLiteral("\u5bc6\u7801\u5bc6\u7801\u5bc6\u7801")));

        addOperator("cyr", 4, storage::hashPassword(QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")));
        // Only the last letter differs from the stored password. If the new hash also reduced
        // characters to "?", this try and the next would both pass.
        QVERIFY(!auth()->login("cyr", QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u0445")));
        QVERIFY(!auth()->login("cyr", QStringLiteral("??????")));
        QVERIFY(auth()->login("cyr", QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")));
    }

    // Checks that each name is listed once, newest login first, and that the list stops at ten.
    void lastLoginsOrderAndLimit()
    {
        for (const char *name : {"a", "b", "c"})
            addOperator(name, 4, storage::hashPassword("pw"));
        QVERIFY(auth()->login("a", "pw"));
        QVERIFY(auth()->login("b", "pw"));
        QVERIFY(auth()->login("c", "pw"));
        QVERIFY(auth()->login("a", "pw"));
        // The logins ran a, b, c, a. The second login of "a" moves it to the front and does not
        // list it twice, which gives a, c, b.
        QCOMPARE(auth()->lastLogins().toStringList(), QStringList({"a", "c", "b"}));

        // The seconds are padded to two digits, so 7 becomes "07" and the stamps sort the same as
        // text and as time. Dates in 2030 put these rows ahead of the logins made above.
        for (int i = 0; i < 12; ++i)
            QVERIFY(exec(QString("INSERT INTO lastlog (username, lastlog) VALUES ('u%1', '2030-01-01 00:00:%2')")
                             .arg(i)
                             .arg(i, 2, 10, QChar('0'))));
        const QStringList last = auth()->lastLogins().toStringList();
        // Twelve newer names, u0 to u11, compete for ten places: u11 comes first, u2 last, and u1,
        // u0 and the three real logins drop out.
        QCOMPARE(last.size(), 10);
        QCOMPARE(last.first(), QString("u11"));
        QCOMPARE(last.last(), QString("u2"));
    }

    // Nobody is logged in here, so the hint can be asked for before login. An unknown name gives
    // an empty string.
    void passwordHint()
    {
        addOperator("anna", 4, storage::hashPassword("pw"));
        QCOMPARE(auth()->getPasswordHint("anna"), QString("hint of anna"));
        QCOMPARE(auth()->getPasswordHint("doziv"), QString("doziv"));
        QCOMPARE(auth()->getPasswordHint("nobody"), QString());
    }

    void passwordsOfOperators()
    {
        QVERIFY(auth()->login(1));
        User fresh;
        fresh.set_username("new");
        fresh.set_first_name("New");
        QVERIFY(fresh.save());
        auth()->logout();
        // An operator saved without a password cannot log in at all; an empty password must not
        // match the missing one.
        QVERIFY(!auth()->login("new", ""));
        QVERIFY(!auth()->login("new", "anything"));

        // Administrator's reset.
        QVERIFY(auth()->login(1));
        // The form with two arguments sets a new password without asking for the old one, which an
        // administrator may do for someone else.
        QVERIFY(fresh.setPassword("first", "h1"));
        QCOMPARE(auth()->getPasswordHint("new"), QString("h1"));
        QCOMPARE(fresh.getPassword_hint(), QString()); // the object is not changed
        QVERIFY(fresh.setPermissions(User::Permissions(User::CAN_READ_ARCHIVES)));
        auth()->logout();
        QVERIFY(auth()->login("new", "first"));

        // Own change needs the old password.
        User *me = auth()->getLoggedUser();
        // The refused change must leave "first" in force, as the next call relies on it as the old
        // password.
        QVERIFY(!me->setPassword("wrong", "second", "h2"));
        QVERIFY(me->setPassword("first", "second", "h2"));
        auth()->logout();
        QVERIFY(!auth()->login("new", "first"));
        QVERIFY(auth()->login("new", "second"));
        QCOMPARE(auth()->getPasswordHint("new"), QString("h2"));

        // Nobody logged in: no change at all.
        auth()->logout();
        // "second" is the right old password, so the refusal can come only from nobody being
        // logged in.
        QVERIFY(!fresh.setPassword("second", "third", "h3"));
    }

    // A name that does not exist (or an inactive operator) takes as long to refuse as a wrong
    // password, so the time does not tell which names exist.
    void unknownNamesTakeAsLongAsWrongPasswords()
    {
        addOperator("anna", 4, storage::hashPassword("secret"));
        // Processor time of this thread, not wall time: other programs' load on the machine adds
        // nothing to it. Known and unknown names take turns, and the fastest try of each counts.
        auto attempt = [this](const QString &name) {
            timespec start{}, end{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            auth()->login(name, "wrong");
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
            // The nanosecond part may be negative and is made good by the seconds: from 1 s
            // 900000000 ns to 2 s 100000000 ns gives 1000000000 - 800000000 = 200000000 ns. The
            // cast comes before the product so that it is computed in 64 bits.
            return qint64(end.tv_sec - start.tv_sec) * 1000000000 + (end.tv_nsec - start.tv_nsec);
        };
        // This first try is thrown away, since its one-time work would otherwise count against the
        // unknown name.
        attempt("nobody"); // the reference hash is made once
        qint64 known = std::numeric_limits<qint64>::max();
        qint64 unknown = known;
        for (int i = 0; i < 5; ++i) {
            known = std::min(known, attempt("anna"));
            unknown = std::min(unknown, attempt("nobody"));
        }
        // An unknown name must cost more than a third of a known one. With 90 ms for the known
        // name, 31 ms passes (93 > 90) and 30 ms fails. The wide margin allows for noise, while a
        // refusal that skips the hashing would be far below it.
        QVERIFY2(unknown * 3 > known, qPrintable(QStringLiteral("%1 ns against %2 ns").arg(unknown).arg(known)));
        QVERIFY(!auth()->isLoggedIn());
    }

    // A failed password change logs its statement with the password and the hint redacted.
    void failedPasswordChangeRedactsTheHint()
    {
        QVERIFY(auth()->login(1));
        User admin;
        QVERIFY(admin.load(1));
        // The trigger aborts each UPDATE of operators, so setPassword() gets past its permission
        // check and fails in the database, where the statement is logged.
        QVERIFY(exec("CREATE TRIGGER no_change BEFORE UPDATE ON operators BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QStringList lines;
        // A message handler is a plain function pointer, so the lambda cannot capture the list. It
        // reaches it through this static pointer instead.
        static QStringList *sink = nullptr;
        sink = &lines;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            *sink << m;
        });
        const bool changed = admin.setPassword("n3w-Secret", "my dog's name is Rex");
        // The former handler is put back before any check, because a failing QVERIFY returns at
        // once and would leave a handler that writes into a list already destroyed. For the same
        // reason the result is kept in a variable and tested later.
        qInstallMessageHandler(previous);
        QVERIFY(exec("DROP TRIGGER no_change"));
        QVERIFY(!changed);
        const QString log = lines.join('\n');
        QVERIFY2(log.contains("User::setPassword()"), qPrintable(log));
        QVERIFY2(!log.contains("Rex") && !log.contains("n3w-Secret"), qPrintable(log));
        // The placeholder must stand beside the name of the bound value, which shows that the hint
        // was replaced and not that the values went unlogged.
        QVERIFY2(log.contains("\":password_hint\"  - Bound value:  \"<redacted>\""), qPrintable(log));
    }

    void removingAnOperatorForgetsItsLastLogin()
    {
        const int id = addOperator("gone", 4, storage::hashPassword("pw"));
        QVERIFY(auth()->login("gone", "pw"));
        // Operator 1 takes over the session, since no operator may remove its own row.
        QVERIFY(auth()->login(1));
        User u;
        QVERIFY(u.load(id));
        QVERIFY(u.remove());
        QCOMPARE(value("SELECT COUNT(*) FROM lastlog WHERE username = 'gone'").toInt(), 0);
        QCOMPARE(value("SELECT COUNT(*) FROM operators WHERE id = :id", {{":id", id}}).toInt(), 0);
        QVERIFY(!auth()->login("gone", "pw"));
    }

    // Who may do what: each row logs in one kind of operator and tries every guarded operation.
    void permissionTable_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("expected");
        // load, count, save own, save other, save new operator, set permissions of other, of self,
        // reset password, save patient, save tag, save institute, save protocol, remove self,
        // remove other, remove tag
        QTest::newRow("nobody") << 0 << false << "FFFFFFFFFFFFFFF";
        // Each letter answers one operation in the order listed above. With reading alone an
        // operator can load and count, and can still save its own row.
        QTest::newRow("read only") << 4 << true << "TTTFFFFFFFFFFFF";
        // Writing alone covers patients, tags, institutes and protocols, but not loading another
        // operator or counting studies.
        QTest::newRow("write only") << 8 << true << "FFTFFFFFTTTTFFT";
        // The bits add up to 7. Operators can be saved and their passwords reset, yet removing one
        // is refused without the write bit.
        QTest::newRow("admin without write") << (1 | 2 | 4) << true << "TTTTTTFTFFFFFFF";
        // Even with all four bits, letters 7 and 13 stay F: nobody changes its own permissions or
        // removes itself.
        QTest::newRow("admin") << 15 << true << "TTTTTTFTTTTTFTT";
    }

    void permissionTable()
    {
        QFETCH(int, bits);
        QFETCH(bool, loggedIn);
        QFETCH(QString, expected);

        const int self = addOperator("self", uint(bits), storage::hashPassword("pw"));
        const int other = addOperator("other", 4, storage::hashPassword("pw"));
        if (loggedIn)
            QVERIFY(auth()->login("self", "pw"));

        QString got;
        // Adds one letter per operation, so the order of the mark() calls below must match the
        // letters in the data rows. A new operation needs a letter at the same place in all five
        // rows.
        auto mark = [&got](bool b) { got += b ? 'T' : 'F'; };
        User probe;
        mark(probe.load(other));
        Protocol protocol;
        mark(protocol.countStudies() >= 0);

        // Own and other rows, loaded without the guard so that every row starts the same way.
        User me, them;
        QVERIFY(me.loadInternal(self));
        QVERIFY(them.loadInternal(other));
        me.set_email("me@x");
        mark(me.save());
        them.set_email("them@x");
        mark(them.save());
        User fresh;
        fresh.set_username("fresh");
        mark(fresh.save());
        mark(them.setPermissions(User::Permissions(User::CAN_READ_ARCHIVES | User::CAN_WRITE_ARCHIVES)));
        mark(me.setPermissions(User::Permissions(15)));
        mark(them.setPassword("reset", "hint"));

        Patient patient;
        mark(patient.save());
        Tag tag;
        tag.set_name("tag");
        mark(tag.save());
        Institute institute;
        institute.set_name("inst");
        mark(institute.save());
        Protocol p;
        p.set_name("prot");
        mark(p.save());

        // The removals come last because the earlier steps still need both operator rows.
        mark(me.remove());
        mark(them.remove());
        Tag system;
        // This tag is already in a fresh archive, so the attempt does not depend on whether the
        // new tag above could be saved.
        QVERIFY(system.loadInternal(-6));
        mark(system.remove());

        // Comparing the whole string shows all fifteen answers when one is wrong, where a check
        // per call would stop at the first.
        QCOMPARE(got, expected);
        // A refused removal leaves the row.
        if (expected.at(12) == 'F')
            QCOMPARE(value("SELECT COUNT(*) FROM operators WHERE id = :id", {{":id", self}}).toInt(), 1);
    }

    // What a screen's script can reach: the logged operator it is handed and any operator it
    // loads. None of it raises a reader's rights or touches another operator's password.
    void qmlCannotRaiseRights()
    {
        qmlRegisterType<User>("Brivane", 1, 0, "User");
        const int admin = addOperator("boss", 15, storage::hashPassword("bosspw"));
        const int other = addOperator("ivo", 4, storage::hashPassword("ivopw"));
        QVERIFY(addOperator("reader", 4, storage::hashPassword("readerpw")) > 0);
        QVERIFY(auth()->login("reader", "readerpw"));
        SettingsManager::init(nullptr, nullptr);

        QQmlEngine engine;
        engine.rootContext()->setContextProperty("authenticationManager", auth());
        engine.rootContext()->setContextProperty("settingsManager", settingsManager());
        engine.rootContext()->setContextProperty("adminId", admin);
        engine.rootContext()->setContextProperty("otherId", other);
        QQmlComponent component(&engine);
        // The script returns a list: first whether assigning permissions threw, then seven answers
        // that must all be false. Loading the administrator into the logged operator's own object
        // would swap its rights, so isAdmin() is asked right after it. The second setPassword()
        // gives the correct old password and must still fail, because the row belongs to someone
        // else.
        component.setData("import QtQuick 2.0\nimport Brivane 1.0\nItem { id: root\n"
                          "function attempt() {\n"
                          "  var me = authenticationManager.getLoggedUser()\n"
                          "  var r = []\n"
                          "  try { me.permissions = 15; r.push('assigned') } catch (e) { r.push('refused') }\n"
                          "  r.push(me.load(adminId))\n"
                          "  r.push(authenticationManager.isAdmin())\n"
                          "  var them = Qt.createQmlObject('import Brivane 1.0; User {}', root)\n"
                          "  them.load(otherId)\n"
                          "  r.push(them.setPassword('taken', 'hint'))\n"
                          "  r.push(them.setPassword('ivopw', 'taken', 'hint'))\n"
                          "  r.push(them.remove())\n"
                          "  r.push(settingsManager.setGeneralSettings({version: 1}))\n"
                          "  r.push(them.deleteFromLastLog('boss'))\n"
                          "  return r\n"
                          "} }",
                          QUrl());
        QScopedPointer<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QVariant result;
        QVERIFY(QMetaObject::invokeMethod(item.data(), "attempt", Q_RETURN_ARG(QVariant, result)));
        const QVariantList r = result.toList();
        // value(0) gives an empty variant for an empty list, so a script without a result fails
        // the comparison and does not crash.
        QCOMPARE(r.value(0).toString(), QString("refused"));
        for (int i = 1; i < r.size(); ++i)
            QVERIFY2(!r.at(i).toBool(), qPrintable(QString::number(i)));
        QVERIFY(!auth()->isAdmin());
        QCOMPARE(auth()->loggedUserId(), value("SELECT id FROM operators WHERE username = 'reader'").toInt());
        QCOMPARE(value("SELECT COUNT(*) FROM operators WHERE id = :id", {{":id", other}}).toInt(), 1);
        SettingsManager::uninit();
        auth()->logout();
        // The old password still works, so neither setPassword() call in the script reached the
        // row.
        QVERIFY(auth()->login("ivo", "ivopw"));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included below it.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
