/*
 * Runs the list model LMVQueryModel on a small SQLite archive and checks the SQL it builds from
 * filter conditions, the rows it returns, its signals and its background count. The helper
 * functions make condition maps; a test hands them to a model, which rebuilds its statement on a
 * change unless rebuilding is disconnected, and then compares the statement text or the sorted
 * names. TagsModel and PagedModel supply the clauses that the base model leaves to subclasses.
 * initTestCase must run first: it opens the database and fills the tables whose row numbers the
 * later tests rely on.
 */
#include "LMVDatabase.h"
#include "LMVFolders.h"
#include "LMVQueryModel.h"
#include "User.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// A model over tags with a free-text clause and an inner clause, as the archive filters have;
// it keeps the statement text it built so the tests can compare it.
class TagsModel : public LMVQueryModel
{
public:
    explicit TagsModel(QObject *parent = nullptr) : LMVQueryModel(parent)
    {
        // The age rows of statementText filter on this column, which the base query over tags does
        // not have; naming it here lets it through the column check.
        setFilterColumns({QStringLiteral("patients.birthdate")});
    }
    // The text before values are written in: it still holds the named placeholders and the %1
    // marker, which getLastExecutedQuery() no longer shows. A rebuild overwrites it.
    QString built;
    using LMVQueryModel::setQuerySuffix;

protected:
    QString modifyQueryString(QString baseQuery) override
    {
        built = LMVQueryModel::modifyQueryString(baseQuery);
        return built;
    }
    // The argument already carries the ESCAPE part, as the expected text of the "tags example" row
    // shows, and arg() puts it in both places. The brackets keep the OR together when other terms
    // are joined with AND.
    QString getCustomCondition(QString placeholder) override
    {
        return QStringLiteral("(name LIKE %1 OR description LIKE %1)").arg(placeholder);
    }
    QString getInnerClauseCondition() override
    {
        // Without this, an empty clause would leave "FROM (  )" in the statement, which is not
        // valid SQL.
        if (innerClause().isEmpty())
            return QString();
        // Joined with + and not arg(), so a % inside the clause, such as a LIKE pattern, is kept
        // as it is. The leading AND continues the WHERE part of the outer statement.
        return QStringLiteral(" AND tags.id IN (SELECT id FROM ( ") + innerClause() + QStringLiteral(" ) rs)");
    }
};

// A long list read in pages, as the archive lists are.
class PagedModel : public LMVQueryModel
{
public:
    explicit PagedModel(QObject *parent = nullptr) : LMVQueryModel(parent)
    {
        setBaseQuery(QStringLiteral("SELECT many.id as id, many.v as v FROM many"));
        // Turns on reading in pages. many.id is the primary key, so it tells the rows apart
        // without ties.
        setPaged(QStringLiteral("many.id"));
    }
    // The rows below a value given as the inner clause.
    void below(int v)
    {
        // Setting the inner clause does not rebuild by itself, hence the refresh() that follows.
        setInnerClause(QString::number(v));
        refresh();
    }

protected:
    // Here the inner clause is a bare number, not a SELECT: below(300) gives " AND many.v < 300".
    // It has to be set before a rebuild, since an empty one would leave the comparison without a
    // right side.
    QString getInnerClauseCondition() override { return QStringLiteral(" AND many.v < ") + innerClause(); }
};

// Builds the map for one column compared with one value. Names and values go in unchecked, so the
// rows below can also pass ones the model must refuse.
static QVariantMap single(const QString &table, const QString &column, const QString &cmp, const QVariant &value)
{
    return {{"data_type", "single_value"}, {"table", table}, {"table_column", column},
            {"comparison_type", cmp}, {"value", value}};
}
static QVariantMap custom(const QString &pattern)
{
    return {{"data_type", "custom"}, {"pattern", pattern}};
}
// A bound of -1 is left out of the map altogether, so the model sees a missing key. 0 is a real
// bound and is passed on.
static QVariantMap relative(const QString &role, int min, int max)
{
    QVariantMap m{{"data_type", "date_range_relative"}, {"table_role", role}};
    if (min != -1)
        m["min"] = min;
    if (max != -1)
        m["max"] = max;
    return m;
}
static QVariantMap absolute(const QString &role, const QString &from, const QString &to)
{
    return {{"data_type", "date_range_absolute"}, {"table_role", role}, {"dateFrom", from}, {"dateTo", to}};
}

// The tests share one connection, and after initTestCase none of them changes tags or many. The
// counts 14 and 600 therefore hold for a test run alone as well.
class TestLMVQueryModel : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;

    void exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        // On failure the error and the SQL go into the test log; the macro returns from this
        // helper alone, not from the calling test.
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + " in " + sql));
    }
    // Steps through the rows because Qt's SQLite driver does not report a result size. A statement
    // that fails gives -1, which matches no expected count.
    int countRows(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            return -1;
        int n = 0;
        while (q.next())
            ++n;
        return n;
    }
    // Reads the rows loaded so far and sorts them, since the statements mostly have no ORDER BY.
    // Expected lists must therefore be in QString order: "age40" comes before "age5".
    QStringList names(const LMVQueryModel &m)
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.get(i).value("name").toString();
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        // A throw-away archive whose tag and patient tables are replaced by small test tables.
        QVERIFY(storage::initFolders());
        QVERIFY(storage::initDatabase());
        // Keeps a handle on the archive's own connection, so the test tables are the ones the
        // models read.
        m_db = storage::db();
        exec("DROP TABLE tags");
        exec("DROP TABLE patients");
        exec("CREATE TABLE tags (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR, description VARCHAR, creation_date DATETIME)");
        exec("CREATE TABLE patients (id INTEGER PRIMARY KEY AUTOINCREMENT, first_name VARCHAR, birthdate DATE)");
        exec("CREATE TABLE many (id INTEGER PRIMARY KEY, v INTEGER)");
        // The system tags have negative ids, which lets a condition such as id greater than 0
        // leave them out.
        exec("INSERT INTO tags (id, name, description, creation_date) VALUES (-1, 'Anterior Left', 'system', '2010-01-01')");
        exec("INSERT INTO tags (id, name, description, creation_date) VALUES (-2, 'alpha system', 'system', '2010-01-01')");
        exec("INSERT INTO tags (id, name, description, creation_date) VALUES (1, 'alpha', 'first', '2020-03-01')");
        exec("INSERT INTO tags (id, name, description, creation_date) VALUES (2, 'beta', 'second', '2020-06-01')");
        exec("INSERT INTO tags (id, name, description, creation_date) VALUES (3, 'gamma', 'third', '2021-01-01')");
        // The doubled quote stores the name x') OR 1=1 --, the text that
        // injectedSearchMatchesLiterally looks for.
        exec("INSERT INTO tags (id, name, description, creation_date) VALUES (4, 'x'') OR 1=1 --', 'odd', '2021-02-01')");
        // Eight more rows bring tags to 14: two system tags, four named ones and these. arg()
        // fills in both places of %1.
        for (int i = 5; i <= 12; ++i)
            exec(QString("INSERT INTO tags (id, name, description, creation_date) VALUES (%1, 'tag%1', 'more', '2022-01-01')").arg(i));
        // One transaction for the 600 inserts; otherwise SQLite would commit them one by one,
        // which is far slower.
        exec("BEGIN");
        for (int i = 0; i < 600; ++i)
            exec(QString("INSERT INTO many (id, v) VALUES (%1, %1)").arg(i));
        exec("COMMIT");
    }

    void cleanupTestCase()
    {
        // Qt counts a connection as in use while a copy of its handle lives, so the copy is
        // dropped before the database is closed.
        m_db = QSqlDatabase();
        storage::closeDatabase();
    }

    void statementText_data()
    {
        QTest::addColumn<QVariantList>("conditions");
        QTest::addColumn<bool>("andPolicy");
        QTest::addColumn<QString>("sortColumn");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");

        // With no conditions the WHERE part is a plain 1, which is true for each row and lets
        // terms be added with AND. The %1 at its end is still unfilled in the text compared here.
        const QString base = "SELECT * FROM tags WHERE ";
        QTest::newRow("nothing") << QVariantList() << true << "" << 0 << true << base + "1%1";
        // Placeholder numbers follow the order of the conditions, so the id gets 0 and the free
        // text 1, although the free-text term is written first.
        QTest::newRow("tags example")
            << QVariantList{single("tags", "id", "greater", "-1"), custom("ab")} << true << "" << 0 << true
            << base + "1 AND ((name LIKE :pattern1 ESCAPE '\\' OR description LIKE :pattern1 ESCAPE '\\')) AND (tags.id > :pattern0)%1 COLLATE NOCASE";
        // Conditions on the same column form one group joined with OR, as no row could have both
        // ids.
        QTest::newRow("same column ORed")
            << QVariantList{single("tags", "id", "equal", 1), single("tags", "id", "equal", 2)} << true << "" << 0 << true
            << base + "1 AND (tags.id = :pattern0 OR tags.id = :pattern1)%1 COLLATE NOCASE";
        // Groups are written in the order of their column names, tags.id before tags.name, while
        // the numbers keep the order in which the conditions were given.
        QTest::newRow("groups sorted, smaller")
            << QVariantList{single("tags", "name", "equal", "a"), single("tags", "id", "smaller", 3)} << true << "" << 0 << true
            << base + "1 AND (tags.id < :pattern1) AND (tags.name = :pattern0)%1 COLLATE NOCASE";
        QTest::newRow("unknown table uses no number")
            << QVariantList{single("secrets", "id", "equal", 1), single("tags", "id", "equal", 2)} << true << "" << 0 << true
            << base + "1 AND (tags.id = :pattern0)%1 COLLATE NOCASE";
        // The table and column pass, so this condition takes number 0 before its comparison is
        // refused; the next one gets 1. The unknown table above is refused earlier and takes none.
        QTest::newRow("bad comparison uses a number")
            << QVariantList{single("tags", "id", "around", 1), single("tags", "id", "equal", 2)} << true << "" << 0 << true
            << base + "1 AND (tags.id = :pattern1)%1 COLLATE NOCASE";
        QTest::newRow("like")
            << QVariantList{single("tags", "name", "like", "al")} << true << "" << 0 << true
            << base + "1 AND tags.name LIKE :pattern0 ESCAPE '\\'%1 COLLATE NOCASE";
        // A person of 40 was born less than 41 years ago. BETWEEN includes both ends, so the early
        // end is moved on by a day with :age_plus.
        QTest::newRow("age between")
            << QVariantList{relative("patients.birthdate", 5, 40)} << true << "" << 0 << true
            << base + "1 AND (patients.birthdate BETWEEN date('now', :age_to, :age_plus) AND date('now', :age_from))%1 COLLATE NOCASE";
        // The strict > leaves out the day of the 41st birthday by itself, so no extra day is
        // needed.
        QTest::newRow("age max only")
            << QVariantList{relative("patients.birthdate", -1, 40)} << true << "" << 0 << true
            << base + "1 AND patients.birthdate > date('now', :age_to)%1 COLLATE NOCASE";
        QTest::newRow("age min only")
            << QVariantList{relative("patients.birthdate", 0, -1)} << true << "" << 0 << true
            << base + "1 AND patients.birthdate <= date('now', :age_from)%1 COLLATE NOCASE";
        // With neither bound, or with the minimum above the maximum, the condition is skipped and
        // no range is written.
        QTest::newRow("age invalid")
            << QVariantList{relative("patients.birthdate", -1, -1), relative("patients.birthdate", 9, 3)} << true << "" << 0 << true
            << base + "1%1";
        // The dates are written into the statement and not bound, so their format has to be
        // checked first; the rows with bad dates below cover that.
        QTest::newRow("absolute")
            << QVariantList{absolute("tags.creation_date", "2020-01-01", "2020-12-31")} << true << "" << 0 << true
            << base + "1 AND (tags.creation_date BETWEEN '2020-01-01' AND '2020-12-31')%1";
        // OR terms start from a neutral 0, in brackets, and column groups stay outside, joined
        // with AND. The date range takes no placeholder, so the id gets number 1 and not 2.
        QTest::newRow("or policy grouped")
            << QVariantList{single("tags", "name", "like", "al"), absolute("tags.creation_date", "2020-01-01", "2020-12-31"),
                            single("tags", "id", "greater", 0)}
            << false << "" << 0 << true
            << base + "(0 OR tags.name LIKE :pattern0 ESCAPE '\\' OR (tags.creation_date BETWEEN '2020-01-01' AND '2020-12-31')) AND (tags.id > :pattern1)%1 COLLATE NOCASE";
        // With no OR term the bracket is left out; a lone (0) would be false and empty the list.
        QTest::newRow("or policy, groups only")
            << QVariantList{single("tags", "id", "greater", 0)} << false << "" << 0 << true
            << base + "1 AND (tags.id > :pattern0)%1 COLLATE NOCASE";
        QTest::newRow("or policy, absolute only")
            << QVariantList{absolute("tags.creation_date", "2020-01-01", "2020-12-31")} << false << "" << 0 << true
            << base + "(0 OR (tags.creation_date BETWEEN '2020-01-01' AND '2020-12-31'))%1";
        // NOCASE belongs to the sort column here and is added because case-sensitive sorting is
        // off.
        QTest::newRow("sort desc nocase") << QVariantList() << true << "name" << int(Qt::DescendingOrder) << false
                                          << base + "1%1 ORDER BY name COLLATE NOCASE DESC";
        QTest::newRow("sort qualified asc") << QVariantList() << true << "tags.id" << int(Qt::AscendingOrder) << true
                                            << base + "1%1 ORDER BY tags.id ASC";
        // Refused names and values: each condition is skipped, the statement stays plain.
        QTest::newRow("injected column")
            << QVariantList{single("tags", "id) OR (1", "equal", 1)} << true << "" << 0 << true << base + "1%1";
        // The column must be given bare: the table is named separately, and a dotted name in this
        // place is refused.
        QTest::newRow("injected qualified column")
            << QVariantList{single("tags", "tags.id", "equal", 1)} << true << "" << 0 << true << base + "1%1";
        QTest::newRow("injected role")
            << QVariantList{relative("birthdate) OR (1", 1, 2), absolute("x OR 1", "2020-01-01", "2020-01-02")} << true << ""
            << 0 << true << base + "1%1";
        // Two refused conditions: the first carries SQL after the date, the second is well formed
        // but names 30 February, which does not exist.
        QTest::newRow("injected date")
            << QVariantList{absolute("tags.creation_date", "2020-01-01' OR '1'='1", "2020-12-31"),
                            absolute("tags.creation_date", "2020-02-30", "2020-12-31")}
            << true << "" << 0 << true << base + "1%1";
        // A time may follow the day after a space or a T, with fractions and Z, and the text is
        // written in as given.
        QTest::newRow("date with time")
            << QVariantList{absolute("tags.creation_date", "2020-01-01 00:00:00", "2020-12-31T23:59:59.999Z")} << true << "" << 0
            << true << base + "1 AND (tags.creation_date BETWEEN '2020-01-01 00:00:00' AND '2020-12-31T23:59:59.999Z')%1";
    }

    void statementText()
    {
        QFETCH(QVariantList, conditions);
        QFETCH(bool, andPolicy);
        QFETCH(QString, sortColumn);
        QFETCH(int, sortOrder);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);

        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        // Holds back the rebuild while the setters run, so that refresh() builds the statement
        // once with the settings complete.
        m.disconnectRebuildQuery();
        m.setConditions(conditions);
        m.setAndPolicy(andPolicy);
        m.setSortColumn(sortColumn);
        m.setSortOrder(Qt::SortOrder(sortOrder));
        m.setSortCaseSensitive(caseSensitive);
        m.connectRebuildQuery();
        m.refresh();
        QCOMPARE(m.built, expected);
    }

    void tagsExampleRunsAndWritesValuesIn()
    {
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        m.setConditions({single("tags", "id", "greater", "-1"), custom("AL")});
        // LIKE ignores the case of ASCII letters, so AL finds alpha. "alpha system" matches too,
        // but its id -2 fails the id condition.
        QCOMPARE(names(m), QStringList({"alpha"}));
        QCOMPARE(m.count(), 1);
        // Values are written in as quoted text, even numbers; SQLite still compares them as
        // numbers because the column is INTEGER.
        QCOMPARE(m.getLastExecutedQuery(),
                 QString("SELECT * FROM tags WHERE 1 AND ((name LIKE '%AL%' ESCAPE '\\' OR description LIKE '%AL%' ESCAPE '\\')) AND (tags.id > '-1') COLLATE NOCASE"));
    }

    void orPolicyKeepsGroupsAndInnerClause()
    {
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        m.disconnectRebuildQuery();
        m.setAndPolicy(false);
        // The two like terms are joined with OR, while the id condition forms a group that must
        // hold as well.
        m.setConditions({single("tags", "name", "like", "alpha"), single("tags", "name", "like", "beta"),
                         single("tags", "id", "greater", 0)});
        m.connectRebuildQuery();
        m.refresh();
        // "alpha system" has a negative id: the id group must still apply to the OR terms.
        QCOMPARE(names(m), QStringList({"alpha", "beta"}));

        // The clause yields the id of beta alone, so alpha drops out although it still meets the
        // conditions.
        m.setInnerClause("SELECT id FROM tags WHERE name = 'beta'");
        m.refresh();
        QCOMPARE(names(m), QStringList({"beta"}));
    }

    void injectedSearchMatchesLiterally()
    {
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        // If this text were pasted into the SQL, its quote would end the string and OR 1=1 would
        // match each row. One row found means it was treated as text.
        m.setConditions({custom("x') OR 1=1 --")});
        QCOMPARE(m.count(), 1);
        QCOMPARE(names(m), QStringList({"x') OR 1=1 --"}));

        // The last statement stays valid SQL with the same result, also nested in another model.
        const QString last = m.getLastExecutedQuery();
        QVERIFY2(last.contains("'%x'') OR 1=1 --%'"), qPrintable(last));
        QCOMPARE(countRows(last), 1);

        TagsModel other;
        QVERIFY(other.setBaseQuery("SELECT * FROM tags"));
        other.setInnerClause(last);
        other.refresh();
        QCOMPARE(other.count(), 1);
        // The statement reported by the outer model leaves out the inner clause, so running it
        // gives the full 14 rows although the list itself shows one.
        QCOMPARE(countRows(other.getLastExecutedQuery()), 14);
    }

    // Eleven conditions need :pattern0 to :pattern10. Replacing :pattern1 as plain text would also
    // hit the start of :pattern10 and leave a stray 0 behind the value, which the last pair of ids
    // would show.
    void elevenPlaceholdersWrittenInWhole()
    {
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        QVariantList conditions;
        for (int i = 1; i <= 11; ++i)
            conditions << single("tags", "id", "equal", i);
        m.setConditions(conditions);
        QCOMPARE(m.count(), 11);
        const QString last = m.getLastExecutedQuery();
        QVERIFY2(last.contains("tags.id = '2' OR tags.id = '3'"), qPrintable(last));
        QVERIFY2(last.contains("tags.id = '10' OR tags.id = '11'"), qPrintable(last));
        QCOMPARE(countRows(last), 11);
    }

    void refusedSortColumn()
    {
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        QSignalSpy spy(&m, &LMVQueryModel::sortColumnChanged);
        m.setSortColumn("id; DROP TABLE tags");
        QCOMPARE(m.sortColumn(), QString());
        QCOMPARE(spy.count(), 0);
        // A direction is not part of a column name and is refused like other extra text;
        // setSortOrder() is the way to set it.
        m.setSortColumn("name DESC");
        QCOMPARE(m.sortColumn(), QString());
        m.refresh();
        QVERIFY(m_db.tables().contains("tags"));
        QCOMPARE(m.count(), 14);
        // An accepted column rebuilds the list without refresh(). Ascending order puts the lowest
        // id, -2, first.
        m.setSortColumn("id");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m.get(0).value("id").toInt(), -2);
    }

    void ageFilter()
    {
        exec("DELETE FROM patients");
        const QDate today = QDateTime::currentDateTimeUtc().date(); // the filter counts ages from the UTC date
        // The names give the age reached today. Adding a day to a birth date puts the birthday on
        // tomorrow: age4 turns five then, while age5 has its birthday today.
        const struct { const char *name; QDate birth; } rows[] = {
            {"age4", today.addYears(-5).addDays(1)}, {"age5", today.addYears(-5)},
            {"age40", today.addYears(-41).addDays(1)}, {"age41", today.addYears(-41)},
            {"age0", today},
        };
        for (const auto &r : rows)
            exec(QString("INSERT INTO patients (first_name, birthdate) VALUES ('%1', '%2')")
                     .arg(r.name, r.birth.toString(Qt::ISODate)));

        LMVQueryModel m;
        QVERIFY(m.setBaseQuery("SELECT first_name AS name, birthdate FROM patients"));
        // Both ends count: age5 and age40 are in, while age4 and age41 miss by a single day.
        m.setConditions({relative("patients.birthdate", 5, 40)});
        QCOMPARE(names(m), QStringList({"age40", "age5"}));
        m.setConditions({relative("patients.birthdate", -1, 4)});
        QCOMPARE(names(m), QStringList({"age0", "age4"}));
        m.setConditions({relative("patients.birthdate", 41, -1)});
        QCOMPARE(names(m), QStringList({"age41"}));
    }

    void rebuildSignalsAndFailure()
    {
        LMVQueryModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        // Roles start at Qt::UserRole + 1 and follow the column order, so id is + 1 and name is +
        // 2, which is read further down.
        QCOMPARE(m.roleNames().value(Qt::UserRole + 1), QByteArray("id"));
        QSignalSpy count(&m, &LMVQueryModel::countChanged);
        QSignalSpy changed(&m, &LMVQueryModel::queryChanged);
        QSignalSpy updated(&m, &LMVQueryModel::updated);
        m.refresh();
        m.refresh();
        QCOMPARE(count.count(), 2); // also when the number stays
        QCOMPARE(changed.count(), 2);
        QCOMPARE(updated.count(), 2);
        QCOMPARE(m.count(), 14);

        // A free-text condition on a model without a free-text clause (the operators list) adds
        // nothing to the statement: no " AND ()" that would fail and empty the list.
        m.setConditions({custom("a")});
        QCOMPARE(changed.count(), 3);
        QVERIFY2(!m.getLastExecutedQuery().contains("()"), qPrintable(m.getLastExecutedQuery()));
        QCOMPARE(m.count(), 14);
        QCOMPARE(m.rowCount(), 14);

        // The inner clause alone does not rebuild.
        m.clear();
        // Taken after clear(), so that a signal from clear() itself is not counted.
        const int before = changed.count();
        m.setInnerClause("SELECT 1");
        QCOMPARE(changed.count(), before);

        // Batched changes rebuild once.
        m.disconnectRebuildQuery();
        m.setSortColumn("name");
        m.setSortCaseSensitive(false);
        m.setAndPolicy(false);
        QCOMPARE(changed.count(), before);
        m.connectRebuildQuery();
        m.refresh();
        QCOMPARE(changed.count(), before + 1);
        // Without regard to case alpha comes first; in a case-sensitive sort the capital A would
        // put Anterior Left before it.
        QCOMPARE(m.data(m.index(0, 0), Qt::UserRole + 2).toString(), QString("alpha"));
        QCOMPARE(m.get(0).value("description").toString(), QString("first"));
        // A row past the end gives a map without values, not an error.
        QVERIFY(!m.get(99).value("name").isValid());
    }

    void noBaseQuery()
    {
        LMVQueryModel m;
        // The table does not exist, so the base query is refused. refresh() then runs nothing,
        // emits no signal and leaves the last statement empty.
        QVERIFY(!m.setBaseQuery("SELECT * FROM missing_table"));
        QSignalSpy changed(&m, &LMVQueryModel::queryChanged);
        m.refresh();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m.getLastExecutedQuery(), QString());
    }

    // The operators list: 600 conditions on the password column could otherwise rebuild the
    // administrator's hash by binary search. Conditions and sorting on it are refused, and it is
    // not a role.
    void passwordNeverFiltersOrSorts_data()
    {
        QTest::addColumn<QVariantMap>("condition");
        QTest::newRow("smaller") << single("operators", "password", "smaller", "8");
        QTest::newRow("greater") << single("operators", "password", "greater", "8");
        // SQLite ignores the case of column names, so PASSWORD would reach the same column; the
        // check has to ignore case too.
        QTest::newRow("equal, upper case") << single("operators", "PASSWORD", "equal", "x");
        QTest::newRow("like") << single("operators", "password", "like", "a");
        QTest::newRow("relative range") << relative("operators.password", 1, 2);
        QTest::newRow("absolute range") << absolute("password", "2020-01-01", "2020-01-02");
        QTest::newRow("column of another table") << single("patients", "fiscal_code", "equal", "x");
    }
    void passwordNeverFiltersOrSorts()
    {
        QFETCH(QVariantMap, condition);
        // Created without a parent, so the unique_ptr is the sole owner.
        std::unique_ptr<LMVQueryModel> operators(User::getDataModel(nullptr));
        QVERIFY(operators);
        for (const QByteArray &role : operators->roleNames())
            QVERIFY(role != "password");
        operators->refresh();
        // The unfiltered count is the reference: a condition that got through could change it.
        const int all = operators->count();
        QVERIFY(all >= 1);
        for (const QString &probe : QStringList{"0", "8", "f", "pbkdf2"}) {
            QVariantMap c = condition;
            // The range conditions have no value to replace and are tried again unchanged.
            if (c.contains("value"))
                c["value"] = probe;
            operators->setConditions({c});
            // Takes what follows the first WHERE. A plain 1 means the condition left nothing
            // behind in the statement.
            const QString where = operators->getLastExecutedQuery().section(" WHERE ", 1);
            QCOMPARE(where, QString("1"));
            QCOMPARE(operators->count(), all);
        }
        operators->setConditions({});
        operators->setSortColumn("password");
        QVERIFY(!operators->getLastExecutedQuery().contains("ORDER BY"));
        operators->setSortColumn("operators.password");
        QVERIFY(!operators->getLastExecutedQuery().contains("ORDER BY"));
        // Its own columns still filter and sort.
        operators->setSortColumn("username");
        QVERIFY(operators->getLastExecutedQuery().endsWith("ORDER BY username ASC"));
        operators->setConditions({single("operators", "username", "equal", "doziv")});
        QCOMPARE(operators->count(), 1);
    }

    // A statement SQLite refuses (a LIKE pattern too complex for it) empties the list and says
    // so in the log; the next sound one fills it again.
    void failedRebuildEmptiesTheList()
    {
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM tags"));
        m.refresh();
        QCOMPARE(m.count(), 14);
        QSignalSpy count(&m, &LMVQueryModel::countChanged);
        // Has to be set before the call that logs. The test also fails if this message does not
        // come.
        QTest::ignoreMessage(QtWarningMsg, "LMVQueryModel: the list is empty because its statement failed");
        // With its % signs the pattern passes the 50,000 bytes that SQLite allows a LIKE pattern
        // by default, so the statement fails when run.
        m.setConditions({custom(QString(60000, QLatin1Char('a')))});
        QCOMPARE(m.count(), 0);
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(count.count(), 1);
        QVERIFY(!m.get(0).value("name").isValid());
        m.setConditions({custom("alpha")});
        QCOMPARE(names(m), QStringList({"alpha", "alpha system"}));
    }

    // Searched text matches as typed: "_" and "%" are not wildcards, "\" is itself, and a NUL
    // does not cut the text short (it is dropped).
    void searchMatchesLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
        QTest::newRow("percent") << "50%" << QStringList{"50%"};
        QTest::newRow("backslash") << "k\\s" << QStringList{"back\\slash"};
        // No word has a backslash before an underscore. Were the backslash not escaped, it would
        // act as the escape sign itself and a_b would be found.
        QTest::newRow("escaped underscore") << "\\_" << QStringList{};
        // Joined from parts, because a plain string literal would end at the NUL. Once that is
        // dropped, the text is a_b.
        QTest::newRow("NUL inside") << QString("a_") + QChar(0) + "b" << QStringList{"a_b"};
        // Dropping the NUL leaves an empty text, which matches each of the five words.
        QTest::newRow("NUL only") << QString(QChar(0)) << QStringList{"50%", "50x", "a_b", "axb", "back\\slash"};
    }
    void searchMatchesLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The function runs once for each data row, so the table may exist already; it is emptied
        // and filled again.
        exec("CREATE TABLE IF NOT EXISTS words (id INTEGER PRIMARY KEY, name VARCHAR, description VARCHAR)");
        exec("DELETE FROM words");
        for (const char *word : {"a_b", "axb", "50%", "50x", "back\\slash"})
            exec(QString("INSERT INTO words (name, description) VALUES ('%1', '')").arg(word));
        TagsModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM words"));
        m.setConditions({custom(text)});
        QCOMPARE(names(m), expected);
        // A like condition on a column must drop the NUL as well; here the statement text is
        // checked, not the rows.
        m.setConditions({single("tags", "name", "like", text)});
        QVERIFY(!m.getLastExecutedQuery().contains(QChar(0)));
        // The written-in statement stays valid SQL with the same rows.
        m.setConditions({custom(text)});
        QCOMPARE(countRows(m.getLastExecutedQuery()), expected.size());
    }

    void prefetchAndCount()
    {
        LMVQueryModel m;
        QVERIFY(m.setBaseQuery("SELECT * FROM many"));
        m.refresh();
        QCOMPARE(m.count(), 600);
        // count() gives the full 600, while rowCount() may cover just the rows fetched so far, at
        // least 512 after a refresh.
        QVERIFY(m.rowCount() >= 512);
    }

    // The count of a long list comes from a worker thread: it lands once, for the statement the
    // list shows; a count of an earlier statement never does, and a list gone before its count
    // came back leaves nothing behind.
    void pagedCountFromAWorker()
    {
        PagedModel m;
        QSignalSpy counted(&m, &LMVQueryModel::countChanged);
        m.below(300);
        QCOMPARE(m.rowCount(), 64);
        // Until the worker's count lands, count() gives the rows of the first page.
        QCOMPARE(m.count(), 64);
        QTRY_COMPARE(m.count(), 300);

        counted.clear();
        // No events run between the two calls, so the count for 400 cannot land before its
        // statement is replaced, and it has to be dropped when it comes.
        m.below(400);
        m.below(500);
        QVERIFY(LMVQueryModel::waitForCounts(10000));
        // The workers have finished by now, but their results are handed over through the event
        // loop, which this wait runs.
        QTest::qWait(20);
        QCOMPARE(m.count(), 500);
        QCOMPARE(counted.count(), 3); // each statement's first page, then the count of the last
        // Knowing the count does not load the rows; they still come page by page.
        QVERIFY(m.canFetchMore());

        // Read to the end before the count comes: the rows are the count, and a count that comes
        // later changes nothing.
        m.below(200);
        while (m.canFetchMore())
            m.fetchMore();
        QCOMPARE(m.count(), 200);
        counted.clear();
        QVERIFY(LMVQueryModel::waitForCounts(10000));
        QTest::qWait(20);
        QCOMPARE(counted.count(), 0);

        {
            PagedModel gone;
            gone.below(600);
            // Rows are still unread, so the model goes out of scope while its count may be
            // running.
            QVERIFY(gone.canFetchMore());
        }
        QVERIFY(LMVQueryModel::waitForCounts(10000));
        QTest::qWait(20);
    }
};

// Needs an event loop for the counts but no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLMVQueryModel)
#include "tst_lmvquerymodel.moc"
