// The plug-in manager over a folder of test plug-ins: discovery order and refusals, the archive
// rows, registration failures, the icon provider, the study-import probe and the release of the
// modules' current studies' documents.
#include "../study/StudyFixture.h"
#include "FakeArchive.h"
#include "LMVPluginInterface.h"
#include "LMVStream.h"
#include "PluginManager.h"
#include "StringsManager.h"
#include "StudyEntity.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The identifiers of the three test modules, in braces and lower case. The archive rows are
// compared with exactly this text.
const QString kAlpha = QStringLiteral("{11111111-2222-4333-8444-555555555555}");
const QString kBeta = QStringLiteral("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}");
const QString kGamma = QStringLiteral("{99999999-8888-4777-8666-555555555555}");

// Kept at file level because a Qt message handler is a plain function and can carry no object of
// its own. load() empties it, so the text of one load is gone once the next begins.
QStringList messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages << text;
}

// True if a collected message contains the text; upper and lower case count as different.
bool logged(const QString &text)
{
    for (const QString &m : qAsConst(messages))
        if (m.contains(text))
            return true;
    return false;
}

// Builds a study file by hand: the two header numbers as plain quint32, then each value as a
// QVariant, which writes its type tag before its data. This gives the tests streams that
// exportObject is not used for, such as version 1, a foreign magic number or a list that stops
// early.
QByteArray studyStream(quint32 magic, quint32 version, const QVariantList &values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    storage::prepareStream(stream);
    stream << magic << version;
    for (const QVariant &v : values)
        stream << v;
    return bytes;
}

// Puts the bytes in a file named study, making the folder and its parents first. Zero bytes still
// count as success and leave an empty file, which the "empty file" row relies on.
bool writeStudyFile(const QString &folder, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath("study"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Checks one manager, made once in initTestCase, against three test modules, a fake archive and a
// QML engine. Qt Test runs the functions in the order they are declared, and that order matters:
// discovery reads the messages of the first load, which a later load clears, and the archive rows
// are compared before a later test deletes them. Tests that need another start make a second
// manager with an engine of its own, so the shared root context keeps pointing at the shared
// manager.
class TestPluginManager : public QObject
{
    Q_OBJECT

    FakeArchive *archive = nullptr;
    QQmlEngine *engine = nullptr;
    PluginManager *manager = nullptr;
    QTemporaryDir folders;

    // Makes a manager over the test folder and collects what its constructor logs. The loading
    // happens in that constructor, so the handler is needed only around it. The caller deletes the
    // result.
    PluginManager *load(QQmlContext *context)
    {
        messages.clear();
        qInstallMessageHandler(collect);
        auto *loaded = new PluginManager(nullptr, context, QStringLiteral(LMV_TEST_PLUGIN_DIR));
        // Null puts Qt's default handler back, so the list holds the text of this load alone.
        qInstallMessageHandler(nullptr);
        return loaded;
    }

    // Asks the shared manager which module a study folder belongs to and turns the answer into
    // text, so that a refusal fits the same column as a module's code. A QVariant that holds no
    // module converts to a null pointer, which becomes the text "null".
    QString probe(const QString &folder)
    {
        auto *plugin = manager->pluginForStudyImport(QUrl::fromLocalFile(folder)).value<LMVPluginInterface *>();
        return plugin ? plugin->getPluginCode() : QStringLiteral("null");
    }

private slots:
    void initTestCase()
    {
        // The names and the archive come before the manager, because loading a module registers
        // its friendly names and reads or writes its archive row.
        StringsManager::init(this, nullptr);
        archive = new FakeArchive;
        QVERIFY(archive->ok());
        engine = new QQmlEngine(this);
        manager = load(engine->rootContext());
    }

    void cleanupTestCase()
    {
        // The manager goes before the archive it was loaded with. The engine is a child of this
        // object and is destroyed later, with it.
        delete manager;
        delete archive;
    }

    // Modules load in name order without regard to case; the other matching files are refused
    // with the reason, and each module gets its friendly names and its own context property.
    void discovery()
    {
        QCOMPARE(manager->pluginsDir(), QDir(LMV_TEST_PLUGIN_DIR).absolutePath());
        QStringList codes;
        for (LMVPluginInterface *p : manager->pluginList())
            codes << p->getPluginCode();
        // An order that minds case would put LMV_Beta before LMV_alpha, because capital B (66)
        // sorts before small a (97).
        QCOMPARE(codes, QStringList({"Alpha", "Beta", "Gamma"}));
        QCOMPARE(manager->plugins().size(), 3);
        QCOMPARE(engine->rootContext()->contextProperty("pluginManager").value<QObject *>(), manager);
        QCOMPARE(engine->rootContext()->contextProperty("Alpha").value<QObject *>(), manager->pluginList().at(0));
        // With C++ ownership the QML engine's garbage collector does not delete a module that a
        // script has touched.
        QCOMPARE(QQmlEngine::objectOwnership(manager->pluginList().at(1)), QQmlEngine::CppOwnership);

        QVERIFY2(logged("plugins dir: "), qPrintable(messages.join('\n')));
        QVERIFY(logged("QPluginLoader failed for LMV_Plain.so: "));
        QVERIFY(logged("Plugin interface does not match: LMV_Other.so"));
        QVERIFY(logged("loaded plugin: \"LMV_alpha.so\""));
        // indexOf with a regular expression has to match the whole message, hence the trailing
        // wildcard. The positions then show the order of loading itself, not just the order of the
        // finished list.
        const int alpha = messages.indexOf(QRegularExpression("loaded plugin: .*LMV_alpha.*"));
        const int beta = messages.indexOf(QRegularExpression("loaded plugin: .*LMV_Beta.*"));
        const int gamma = messages.indexOf(QRegularExpression("loaded plugin: .*LMV_gamma.*"));
        QVERIFY(alpha >= 0 && beta > alpha && gamma > beta);

        QCOMPARE(stringsManager()->getFriendlyName("AlphaType"), QString("Alpha name"));
        QCOMPARE(stringsManager()->getFriendlyName("BetaDoc"), QString("Beta document"));
        QCOMPARE(stringsManager()->getFriendlyName("AlphaImage"), QString("Alpha image"));
    }

    void lookups()
    {
        QCOMPARE(manager->getPlugin(kBeta)->getPluginCode(), QString("Beta"));
        // kBeta has 38 characters, and mid(1, 36) drops the two braces. The lookup therefore has
        // to accept an identifier in capitals and without braces.
        QCOMPARE(manager->getPlugin(kBeta.toUpper().mid(1, 36))->getPluginCode(), QString("Beta"));
        QVERIFY(!manager->getPlugin(QString()));
        QVERIFY(!manager->getPlugin("{00000000-0000-0000-0000-000000000009}"));
        // The key here is a type name, not a module's code: "Tesmira" leads to Gamma, while
        // "Alpha", which is a code, finds nothing.
        QCOMPARE(manager->getPluginByType("AlphaType")->getPluginCode(), QString("Alpha"));
        QCOMPARE(manager->getPluginByType("Tesmira")->getPluginCode(), QString("Gamma"));
        QVERIFY(!manager->getPluginByType("Alpha"));
    }

    // One row per module on the first start; later starts add nothing and change nothing, even
    // for a newer version.
    void archiveRowsOnFirstStartOnly()
    {
        const QString rowsSql = "SELECT uuid, name, version FROM plugins ORDER BY name";
        QCOMPARE(FakeArchive::rows(rowsSql),
                 QList<QVariantList>({{kAlpha, "Alpha", "1.0.0"}, {kBeta, "Beta", "1.0.0"}, {kGamma, "Gamma", "1.0.0"}}));
        // Set only around this load, and removed again so that later loads do not see it. The rows
        // must still say 1.0.0 afterwards.
        qputenv("LMV_TEST_PLUGIN_VERSION", "2.0.0");
        QQmlEngine other;
        delete load(other.rootContext());
        qunsetenv("LMV_TEST_PLUGIN_VERSION");
        QCOMPARE(FakeArchive::rows(rowsSql),
                 QList<QVariantList>({{kAlpha, "Alpha", "1.0.0"}, {kBeta, "Beta", "1.0.0"}, {kGamma, "Gamma", "1.0.0"}}));
    }

    // A module whose row cannot be read or written is still listed, but gets no context property.
    void registrationFailureKeepsModuleWithoutItsNames()
    {
        // With the table renamed, the SELECT for each module fails. The table gets its name back
        // before the first check on the result, because a failed check leaves the function at once
        // and later tests need the table.
        QVERIFY(FakeArchive::exec("ALTER TABLE plugins RENAME TO plugins_away"));
        QQmlEngine other;
        PluginManager *failed = load(other.rootContext());
        QVERIFY(FakeArchive::exec("ALTER TABLE plugins_away RENAME TO plugins"));
        QCOMPARE(failed->pluginList().size(), 3);
        // QDebug puts a space between items and quotes a QString, which accounts for the two
        // spaces and the inner quotes.
        QVERIFY(logged("Error details:  \"loadPlugin (SELECT)\""));
        QVERIFY(!logged("loaded plugin:"));
        QVERIFY(!other.rootContext()->contextProperty("Alpha").isValid());
        delete failed;

        // A read that works but a write that fails twice.
        QVERIFY(FakeArchive::exec("DELETE FROM plugins"));
        QVERIFY(FakeArchive::exec("CREATE TRIGGER no_plugins BEFORE INSERT ON plugins BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QQmlEngine third;
        failed = load(third.rootContext());
        QVERIFY(FakeArchive::exec("DROP TRIGGER no_plugins"));
        QCOMPARE(failed->pluginList().size(), 3);
        QVERIFY(logged("Error details:  \"loadPlugin (INSERT)\""));
        QVERIFY(!third.rootContext()->contextProperty("Beta").isValid());
        delete failed;
        QCOMPARE(FakeArchive::value("SELECT COUNT(*) FROM plugins").toInt(), 0);
    }

    void unloadEmptiesTheListOnly()
    {
        QQmlEngine other;
        PluginManager *second = load(other.rootContext());
        // Fetched before the unloading, since the list is empty afterwards; the last check of this
        // test uses it again.
        LMVPluginInterface *first = second->pluginList().at(0);
        QSignalSpy changed(second, &PluginManager::pluginsChanged);
        // load() has already taken its handler away, so the messages of unloadPlugins need
        // collecting separately.
        messages.clear();
        qInstallMessageHandler(collect);
        second->unloadPlugins();
        qInstallMessageHandler(nullptr);
        QCOMPARE(changed.count(), 1);
        QVERIFY(second->plugins().isEmpty());
        QVERIFY(logged("unloadPlugins DONE"));
        delete second;
        QCOMPARE(first->getPluginCode(), QString("Alpha")); // still loaded
    }

    void icons_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected"); // (-1, -1): a null image
        QTest::addColumn<bool>("bands");     // transparent above and below the icon

        // The icons are 200 by 100, so a single given side fixes the other at 2:1: width 64 gives
        // height 32, and height 50 gives width 100. Zero or negative in both directions means the
        // icon's own size.
        QTest::newRow("index 0, own size") << "0" << QSize(0, 0) << QSize(200, 100) << false;
        QTest::newRow("index 1, invalid size") << "1" << QSize(-1, -1) << QSize(200, 100) << false;
        QTest::newRow("width only") << "0" << QSize(64, 0) << QSize(64, 32) << false;
        QTest::newRow("height only") << "0" << QSize(0, 50) << QSize(100, 50) << false;
        // In a 64 by 64 box the icon shrinks to 64 by 32, which leaves 16 transparent rows above
        // it and 16 below.
        QTest::newRow("square box") << "0" << QSize(64, 64) << QSize(64, 64) << true;
        QTest::newRow("exact aspect") << "1" << QSize(100, 50) << QSize(100, 50) << false;
        // Three modules have the indexes 0 to 2, so 3 is the first one out of range.
        QTest::newRow("index = size") << "3" << QSize(64, 64) << QSize(-1, -1) << false;
        QTest::newRow("negative index") << "-1" << QSize(64, 64) << QSize(-1, -1) << false;
        // The identifier arrives percent-encoded, as in an image URL: the braces become %7B and
        // %7D, and the provider has to decode them before its lookup.
        QTest::newRow("identifier") << QString::fromUtf8(QUrl::toPercentEncoding(kBeta)) << QSize(64, 64) << QSize(64, 64) << true;
        QTest::newRow("unknown identifier") << "%7B00000000-0000-0000-0000-000000000009%7D" << QSize() << QSize(-1, -1) << false;
    }

    void icons()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QFETCH(bool, bands);
        QSize untouched(7, 7);
        const QImage image = manager->requestImage(id, &untouched, requested);
        // The provider leaves the size argument as it was; 7 by 7 matches no icon size in the
        // rows, so a write would show.
        QCOMPARE(untouched, QSize(7, 7));
        if (expected == QSize(-1, -1)) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.size(), expected);
        const int mid = image.width() / 2;
        QCOMPARE(qAlpha(image.pixel(mid, image.height() / 2)), 255);
        // The top and bottom rows are transparent exactly when bands are expected. This tells a
        // centred icon from one stretched to fill the box, which would have the same image size.
        QCOMPARE(qAlpha(image.pixel(mid, 0)) == 0, bands);
        QCOMPARE(qAlpha(image.pixel(mid, image.height() - 1)) == 0, bands);
        if (bands)
            QCOMPARE(qRed(image.pixel(mid, image.height() / 2)), 200);
    }

    void studyImportProbe_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no "study" file
        QTest::addColumn<QString>("expected");
        const QDateTime when(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const quint32 magic = StudyEntity::ClassMagic;

        StudyEntity study;
        study.setPluginUUID(kBeta);
        study.setStudyType("BetaType");
        // Written by exportObject itself, so this row follows the current format, while the rows
        // below fix their layout by hand. The inner block ends the stream before the bytes are
        // used.
        QByteArray v2;
        {
            QDataStream stream(&v2, QIODevice::WriteOnly);
            storage::prepareStream(stream);
            LMVModel::exportObject(stream, &study);
        }
        QTest::newRow("version 2") << v2 << "Beta";
        // Version 1 has no id_lmv: objectName, id, creation and modification dates, plug-in.
        QTest::newRow("version 1")
            << studyStream(magic, 1, {QString(), 7, when, when, kAlpha, QString("Carotid")}) << "Alpha";
        // The values would lead to Alpha under the right magic number, so the refusal can come
        // only from the header.
        QTest::newRow("foreign magic") << studyStream(0x12345678, 2, {QString(), 7, QString("S1"), when, when, kAlpha}) << "null";
        QTest::newRow("unknown module")
            << studyStream(magic, 2, {QString(), 7, QString("S1"), when, when, QString("{00000000-0000-0000-0000-000000000009}")}) << "null";
        QTest::newRow("ends before the module") << studyStream(magic, 2, {QString(), 7, QString("S1")}) << "null";
        // Empty but not null. studyImportProbe tells the two apart with isNull(): this row gets a
        // study file of zero bytes, and the last row gets none.
        QTest::newRow("empty file") << QByteArray("", 0) << "null";
        // A string that claims 1 GB: refused at the end of what was read, nothing allocated.
        QByteArray huge = studyStream(magic, 2, {QString()});
        {
            // Appends the head of a QVariant by hand: type tag, null flag and a length of
            // 0x40000000 bytes, with no text behind it.
            QDataStream stream(&huge, QIODevice::WriteOnly | QIODevice::Append);
            storage::prepareStream(stream);
            stream << quint32(QMetaType::QString) << quint8(0) << quint32(0x40000000);
        }
        QTest::newRow("oversized string") << huge << "null";
        QTest::newRow("no study file") << QByteArray() << "null";
    }

    void studyImportProbe()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // The row's name gives each row a folder of its own, so no study file is left over from an
        // earlier row.
        const QString folder = folders.filePath(QTest::currentDataTag());
        QDir().mkpath(folder);
        if (!bytes.isNull())
            QVERIFY(writeStudyFile(folder, bytes));
        QCOMPARE(probe(folder), expected);
    }

    // Characters that a URL would take as its own (the folder is a local path).
    void studyImportProbeWithUrlCharacters()
    {
        StudyEntity study;
        study.setPluginUUID(kAlpha);
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            storage::prepareStream(stream);
            LMVModel::exportObject(stream, &study);
        }
        // In a plain URL string the # would start a fragment, the ? a query and the % an escape.
        // fromLocalFile in probe() encodes them, and the manager has to turn the URL back into the
        // same path.
        const QString folder = folders.filePath("export #1 ?50%");
        QVERIFY(writeStudyFile(folder, bytes));
        QCOMPARE(probe(folder), QString("Alpha"));
    }

    // A module's screen left for one of the shell's: the stored documents of the modules' current
    // studies give back their data and read it again when loaded; a document never stored keeps it.
    void releaseStudyDocuments()
    {
        StudyRows rows;
        rows.make();
        std::unique_ptr<StudyEntity> study(rows.newStudy());
        QVERIFY(study->save());
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        auto *stored = new FakeDocument(nullptr, -1, -1, rows.creator);
        stored->setPicture(QVariant::fromValue(picture));
        study->addDocument(stored);
        QVERIFY(stored->save());
        // Has the same picture but is never saved, so releasing it would lose the only copy.
        auto *unsaved = new FakeDocument(nullptr, -1, -1, rows.creator);
        unsaved->setPicture(QVariant::fromValue(picture));
        study->addDocument(unsaved);

        LMVPluginInterface *alpha = manager->getPlugin(kAlpha);
        alpha->setCurrentStudy(study.get());
        // The result counts the documents released: one of the two.
        QCOMPARE(manager->releaseStudyDocuments(), 1);
        QVERIFY(stored->picture().value<QImage>().isNull());
        QCOMPARE(unsaved->picture().value<QImage>(), picture);
        QVERIFY(stored->load(stored->id()));
        // The stored picture may come back in another pixel format, so it is converted before the
        // comparison.
        QCOMPARE(stored->picture().value<QImage>().convertToFormat(QImage::Format_RGB32), picture);
        // The module outlives this function but the study does not, so the pointer must be cleared
        // before the study is destroyed.
        alpha->setCurrentStudy(nullptr);
        QCOMPARE(manager->releaseStudyDocuments(), 0);
    }

    // Every loaded module is told to give back what it kept for its screen.
    void releaseScreenData()
    {
        manager->releaseScreenData();
        // Called twice so that the count proves each call reaches each module. The expected 2 also
        // means that no earlier test may call it on these modules.
        manager->releaseScreenData();
        for (const QString &uuid : {kAlpha, kBeta, kGamma}) {
            LMVPluginInterface *plugin = manager->getPlugin(uuid);
            QVERIFY2(plugin, qPrintable(uuid));
            QCOMPARE(plugin->property("screenDataReleased").toInt(), 2);
        }
    }
};

QTEST_MAIN(TestPluginManager)
#include "tst_pluginmanager.moc"
