// The analysis preset store: files in "<data>/presets/<module>/", their exact bytes, the loaded
// list and its queries, and names that would lead outside the module's folder.
#include "PresetManager.h"

#include "../entities/StreamBytes.h"
#include "LMVFileCopy.h"
#include "LMVFolders.h"
#include "LMVRegistration.h"
#include "LMVStream.h"
#include "PermissionHook.h"
#include "RectExt.h"

#include <QDirIterator>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {
QString dataPath(const QString &relative)
{
    return QDir(storage::appDataLocation()).filePath(relative);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file under the data folder with its contents.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> files;
    QDirIterator it(storage::appDataLocation(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readAll(path));
    }
    return files;
}

QVariantMap preset(const QString &modality, const QString &name)
{
    return {{QStringLiteral("modalityType"), modality}, {QStringLiteral("preset_name"), name}};
}
// The logged operator's rights, as the login answers them.
class Rights : public PermissionHook
{
public:
    bool settings = true;
    bool write = true;
    bool isLoggedIn() const override { return true; }
    bool isAdmin() const override { return false; }
    bool canEditSettings() const override { return settings; }
    bool canReadArchives() const override { return true; }
    bool canWriteArchives() const override { return write; }
    int loggedUserId() const override { return 1; }
};
} // namespace

class TestPresets : public QObject
{
    Q_OBJECT

    Rights rights;

private slots:
    void initTestCase()
    {
        // The value types a preset holds are registered first, as the library's start does.
        LMVCommon::registerTypes(nullptr);
        QVERIFY(QDir().mkpath(storage::appDataLocation()));
        PermissionHook::install(&rights);
    }

    void init()
    {
        rights.settings = rights.write = true;
        QVERIFY(QDir(dataPath("presets")).removeRecursively());
    }

    // Presets are kept by operators who analyse (write the archive) or set the program up; a
    // reader changes none, whatever a screen asks.
    void rightsAreChecked()
    {
        PresetManager manager;
        rights.settings = false;
        QVERIFY(manager.savePreset(preset("CINE", "analyst"), "analyst", "CAR"));
        rights.write = false;
        rights.settings = true;
        QVERIFY(manager.savePreset(preset("CINE", "admin"), "admin", "CAR"));
        rights.settings = false;
        const QMap<QString, QByteArray> before = snapshot();
        QTest::ignoreMessage(QtWarningMsg, "Preset save refused: the logged operator may neither edit settings nor write archives");
        QVERIFY(!manager.savePreset(preset("CINE", "reader"), "reader", "CAR"));
        QTest::ignoreMessage(QtWarningMsg, "Preset removal refused: the logged operator may neither edit settings nor write archives");
        QVERIFY(!manager.deletePreset("CAR", "CINE", "admin"));
        QCOMPARE(snapshot(), before);
    }

    // The file is the map as the settings file writes one: count, then pairs in descending key
    // order; a region travels under its type name and reads back equal.
    void regionPresetBytesAndRoundTrip()
    {
        const RectExt roi(120.5, 80.25, 60, 40, 12.5);
        QVariantMap map = preset("CINE", "neck");
        map.insert("roi", QVariant::fromValue(roi));
        map.insert("threshold", 0.75);

        PresetManager manager;
        QVERIFY(manager.savePreset(map, "neck", "CAR"));
        const QString path = dataPath("presets/car/neck.CINE");
        QVERIFY(QFileInfo::exists(path));

        QByteArray roiBytes;
        {
            QDataStream s(&roiBytes, QIODevice::WriteOnly);
            storage::prepareStream(s);
            s << roi;
        }
        Bytes expected;
        expected.u32(4);
        expected.str("threshold").header(6).i64(qint64(0x3FE8000000000000)); // 0.75
        expected.str("roi").header(1024).u32(8);
        expected.data.append("RectExt", 8);
        expected.data.append(roiBytes);
        expected.str("preset_name").vString("neck");
        expected.str("modalityType").vString("CINE");
        QCOMPARE(readAll(path).toHex(), expected.data.toHex());

        manager.refresh();
        const QVariantMap loaded = manager.getModalityPreset("CINE", "neck");
        QCOMPARE(loaded.value("roi").userType(), qMetaTypeId<RectExt>());
        QVERIFY(loaded.value("roi").value<RectExt>() == roi);
        QCOMPARE(loaded.value("threshold").toDouble(), 0.75);
        QCOMPARE(loaded.value("preset_name").toString(), QString("neck"));
    }

    // Save and delete leave the list as it was loaded; refresh shows the change.
    void listFollowsRefreshOnly()
    {
        PresetManager manager;
        manager.loadPresets(); // no folder yet: an empty list
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList());

        QVERIFY(manager.savePreset(preset("CINE", "b"), "b", "CAR"));
        QVERIFY(manager.savePreset(preset("CINE", "A"), "A", "CAR"));
        QVERIFY(manager.savePreset(preset("SI", "c"), "c", "CAR"));
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList());
        QVERIFY(manager.getModalityPreset("CINE", "b").isEmpty());

        manager.refresh();
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList({"A", "b"}));
        QCOMPARE(manager.getModalityPresets("SI").toStringList(), QStringList({"c"}));
        QVERIFY(manager.getModalityPreset("CINE", "a").isEmpty()); // exact comparison

        QVERIFY(manager.deletePreset("CAR", "CINE", "b"));
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList({"A", "b"}));
        manager.refresh();
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList({"A"}));

        // Nothing to remove: false, nothing changes.
        QVERIFY(!manager.deletePreset("CAR", "CINE", "b"));
        QVERIFY(!manager.deletePreset("FMD", "CINE", "A"));
        manager.refresh();
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList({"A"}));
    }

    // The same name and modality in two modules: both load, the first folder by name wins.
    void modulesKeepTheirOwnFolders()
    {
        PresetManager manager;
        QVariantMap car = preset("CINE", "same");
        car.insert("from", "car");
        QVariantMap fmd = preset("CINE", "same");
        fmd.insert("from", "fmd");
        QVERIFY(manager.savePreset(fmd, "same", "FMD"));
        QVERIFY(manager.savePreset(car, "same", "CAR"));
        QVERIFY(QFileInfo::exists(dataPath("presets/car/same.CINE")));
        QVERIFY(QFileInfo::exists(dataPath("presets/fmd/same.CINE")));
        manager.refresh();
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList({"same", "same"}));
        QCOMPARE(manager.getModalityPreset("CINE", "same").value("from").toString(), QString("car"));
    }

    // No modality: the file ends in "." and no modality lists it. A damaged or foreign file is an
    // empty preset and does not stop the others from loading.
    void oddFiles()
    {
        PresetManager manager;
        QVERIFY(manager.savePreset(QVariantMap{{"preset_name", "bare"}}, "bare", "CAR"));
        QVERIFY(QFileInfo::exists(dataPath("presets/car/bare.")));
        writeFile(dataPath("presets/car/aaa.CINE"), QByteArray("\x00\x00\x7f\xff garbage", 12));
        writeFile(dataPath("presets/car/aab.CINE"), QByteArray());
        QVERIFY(manager.savePreset(preset("CINE", "good"), "good", "CAR"));
        manager.refresh();
        QCOMPARE(manager.getModalityPresets("CINE").toStringList(), QStringList({"good"}));
        QCOMPARE(manager.getModalityPresets("").toStringList(), QStringList());
    }

    // Names come from the keyboard: none may lead outside the module's folder, and a refused name
    // writes and removes nothing anywhere.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("modality");
        QTest::newRow("parent") << "CAR" << "../x" << "CINE";
        QTest::newRow("sub-folder") << "CAR" << "a/b" << "CINE";
        QTest::newRow("dot-dot") << "CAR" << ".." << "CINE";
        QTest::newRow("dot") << "CAR" << "." << "CINE";
        QTest::newRow("backslash") << "CAR" << "a\\b" << "CINE";
        QTest::newRow("nul") << "CAR" << QString("a") + QChar(0) + "b" << "CINE";
        QTest::newRow("empty") << "CAR" << "" << "CINE";
        QTest::newRow("modality with separator") << "CAR" << "x" << "/../../x";
        QTest::newRow("plugin parent") << ".." << "x" << "CINE";
        QTest::newRow("plugin with separator") << "car/../.." << "x" << "CINE";
    }

    void refusedNames()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, name);
        QFETCH(QString, modality);
        // Bait files where a path escaping the folder would land.
        writeFile(dataPath("presets/x.CINE"), "outside");
        writeFile(dataPath("x.CINE"), "outside");
        writeFile(dataPath("presets/car/a/b.CINE"), "inside a sub-folder");
        writeFile(dataPath("presets/car/keep.CINE"), "keep");
        const QMap<QString, QByteArray> before = snapshot();

        PresetManager manager;
        QVERIFY(PresetManager::presetFilePath(plugin, name, modality).isEmpty());
        QVERIFY(!manager.savePreset(preset(modality, name), name, plugin));
        QVERIFY(!manager.deletePreset(plugin, modality, name));
        QCOMPARE(snapshot(), before);
    }

    // A save or removal that does not happen says why, in words the preset panel shows; the next
    // success clears the reason.
    void failuresSayWhy()
    {
        PresetManager manager;
        QVERIFY(!manager.savePreset(preset("CINE", "a/b"), "a/b", "CAR"));
        QCOMPARE(manager.lastError(), QString("A preset name cannot contain \"/\" or \"\\\" and cannot be \".\" or \"..\"."));
        QVERIFY(manager.savePreset(preset("CINE", "ok"), "ok", "CAR"));
        QCOMPARE(manager.lastError(), QString());

        writeFile(dataPath("presets/fmd"), "a file where the module's folder goes");
        QVERIFY(!manager.savePreset(preset("CINE", "x"), "x", "FMD"));
        QCOMPARE(manager.lastError(), QString("The presets folder cannot be made."));

        QVERIFY(!manager.deletePreset("CAR", "CINE", "missing"));
        QCOMPARE(manager.lastError(), QString("The preset does not exist."));

        rights.settings = rights.write = false;
        QTest::ignoreMessage(QtWarningMsg, "Preset save refused: the logged operator may neither edit settings nor write archives");
        QVERIFY(!manager.savePreset(preset("CINE", "y"), "y", "CAR"));
        QCOMPARE(manager.lastError(), QString("Your account may not change presets."));
        QTest::ignoreMessage(QtWarningMsg, "Preset removal refused: the logged operator may neither edit settings nor write archives");
        QVERIFY(!manager.deletePreset("CAR", "CINE", "ok"));
        QCOMPARE(manager.lastError(), QString("Your account may not change presets."));
        rights.settings = true;
        QVERIFY(manager.deletePreset("CAR", "CINE", "ok"));
        QCOMPARE(manager.lastError(), QString());
    }

    // A disk that is full when the last buffered bytes go out, or that does not sync them: the save
    // fails with the reason and the stored preset stays whole (not an empty file), nothing beside it.
    void failedWriteKeepsThePreset_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << "full" << "The preset file cannot be written";
        QTest::newRow("disk does not sync") << "sync" << "The preset file cannot be written: Input/output error";
        // The new file is in place when its folder fails to sync: the earlier one takes the name back.
        QTest::newRow("folder does not sync after the rename") << "folder sync" << "The preset file cannot be written: Input/output error";
    }
    void failedWriteKeepsThePreset()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        PresetManager manager;
        QVERIFY(manager.savePreset(preset("CINE", "kept"), "kept", "CAR"));
        const QMap<QString, QByteArray> before = snapshot();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit full = previous;
        full.rlim_cur = 1;
        if (fault == "full")
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        else if (fault == "sync")
            storage::setSyncFaultForTesting([](const QString &file) { return file.endsWith("kept.CINE") ? EIO : 0; });
        else
            storage::setSyncFaultForTesting([](const QString &file) { return QFileInfo(file).isDir() ? EIO : 0; });
        QVariantMap changed = preset("CINE", "kept");
        changed.insert("threshold", 12);
        const bool saved = manager.savePreset(changed, "kept", "CAR");
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &previous), 0);
        storage::setSyncFaultForTesting(nullptr);
        QVERIFY(!saved);
        QVERIFY2(manager.lastError().startsWith(reason), qPrintable(manager.lastError()));
        QCOMPARE(snapshot(), before);
    }

    // A link in the folder is never written through.
    void linkIsNotFollowed()
    {
        writeFile(dataPath("target.bin"), "untouched");
        QVERIFY(QDir().mkpath(dataPath("presets/car")));
        QVERIFY(QFile::link(dataPath("target.bin"), dataPath("presets/car/link.CINE")));
        PresetManager manager;
        QVERIFY(!manager.savePreset(preset("CINE", "link"), "link", "CAR"));
        QCOMPARE(readAll(dataPath("target.bin")), QByteArray("untouched"));
        // Removing it removes the link only.
        QVERIFY(manager.deletePreset("CAR", "CINE", "link"));
        QCOMPARE(readAll(dataPath("target.bin")), QByteArray("untouched"));
    }
};

QTEST_GUILESS_MAIN(TestPresets)
#include "tst_presets.moc"
