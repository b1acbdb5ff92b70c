// The start-up decisions taken before and around the application object: display scale, locale,
// translation files and the manual's path.
#include "ArchiveLock.h"
#include "LMVProgram.h"
#include "StartupRules.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

namespace {

// The smallest translation file QTranslator accepts: its magic number and one empty section.
bool writeTranslation(const QString &path)
{
    // Written with the array's size, since the bytes are not a text with an end mark.
    static const uchar magic[] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                  0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    // The callers name a file in a languages folder that does not exist yet, and QFile does not
    // make folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char *>(magic), sizeof magic);
    const char hashes[] = {0x42, 0, 0, 0, 0}; // tag "hashes", length 0
    file.write(hashes, sizeof hashes);
    return true;
}

} // namespace

// Calls the start-up functions directly, without starting the program, mostly over tables of rows.
// Tests that need files build them in a temporary folder of their own, so rows do not affect each
// other and nothing depends on an installed copy.
class TestStartupRules : public QObject
{
    Q_OBJECT

private slots:
    void screenHeights_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("lowResolution");
        QTest::addColumn<QByteArray>("scale");
        QTest::newRow("768") << 768 << true << QByteArray("1");
        // 849 and 850 sit on either side of the limit: 850 is the first height that no longer
        // counts as low resolution.
        QTest::newRow("849") << 849 << true << QByteArray("1");
        QTest::newRow("850") << 850 << false << QByteArray("1");
        QTest::newRow("1080") << 1080 << false << QByteArray("1");
        // The factor is the height divided by 1080, written with six significant digits: 1440 /
        // 1080 gives 1.33333 and 2160 / 1080 gives 2. Smaller heights stay at 1 and do not shrink
        // the display.
        QTest::newRow("1440") << 1440 << false << QByteArray("1.33333");
        QTest::newRow("2160") << 2160 << false << QByteArray("2");
    }

    void screenHeights()
    {
        QFETCH(int, height);
        QFETCH(bool, lowResolution);
        QFETCH(QByteArray, scale);
        QCOMPARE(startup::isLowResolution(height), lowResolution);
        QCOMPARE(startup::scaleFactorText(height), scale);
    }

    // The tests run without a display: the probe answers its defaults.
    void probeWithoutDisplay()
    {
        // A precondition: with a display set, the probe could answer the size of a real screen.
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        QCOMPARE(startup::probePrimaryScreen(), QSize(startup::kDefaultScreenWidth, startup::kDefaultScreenHeight));
    }

    void locales_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("files");     // translation files present
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("loaded");

        QTest::newRow("exact file") << "it_IT" << QStringList{"lmv_it_IT.qm"} << "it_IT" << "it" << true;
        // The language file serves when the one for the full locale is absent, yet the name stays
        // it_IT.
        QTest::newRow("language file only") << "it_IT" << QStringList{"lmv_it.qm"} << "it_IT" << "it" << true;
        QTest::newRow("no file") << "de_DE" << QStringList{"lmv_it.qm"} << "de_DE" << "de" << false;
        // Both Japanese files are present, so it is the rule that skips them, not a missing file.
        // The name becomes xx_XX, for which no file exists, and nothing is loaded.
        QTest::newRow("japanese skipped") << "ja_JP" << QStringList{"lmv_ja_JP.qm", "lmv_ja.qm"} << "xx_XX" << "xx" << false;
        QTest::newRow("C locale") << "C" << QStringList() << "C" << "C" << false;
    }

    void locales()
    {
        QFETCH(QString, system);
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(bool, loaded);
        QTemporaryDir dir;
        for (const QString &file : files)
            QVERIFY(writeTranslation(dir.filePath("languages/" + file)));
        const startup::LocaleChoice choice = startup::resolveLocale(system);
        QCOMPARE(choice.name, name);
        QCOMPARE(choice.language, language);
        QCOMPARE(choice.skipped, system.startsWith("ja"));
        QTranslator translator;
        // Takes the folder above languages, where the files were written.
        QCOMPARE(startup::loadTranslation(translator, choice, dir.path()), loaded);
    }

    // The pictures are in the program's resources, at twice the size they are shown.
    void splash_data()
    {
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<QString>("picture");
        QTest::newRow("flag false") << QVariant(false) << ":/images/splash_brivane.png";
        QTest::newRow("flag true") << QVariant(true) << ":/images/splash_keldor.png";
    }

    void splash()
    {
        QFETCH(QVariant, flag);
        QFETCH(QString, picture);
        QCOMPARE(startup::splashPicture(flag), picture);
        QCOMPARE(QImage(picture).size(), QSize(800, 450));
    }

    void manual()
    {
        QTemporaryDir dir;
        // Only the Italian manual is made, so the other two languages have to fall back to
        // English, and the returned path names a file that is not there.
        QDir(dir.path()).mkpath("manual/it");
        QFile it(dir.filePath("manual/it/index.html"));
        QVERIFY(it.open(QIODevice::WriteOnly));
        it.close();
        QCOMPARE(startup::manualPath(dir.path(), "it"), dir.filePath("manual/it/index.html"));
        // English whether or not it exists.
        QCOMPARE(startup::manualPath(dir.path(), "de"), dir.filePath("manual/en/index.html"));
        QCOMPARE(startup::manualPath(dir.path(), "xx"), dir.filePath("manual/en/index.html"));
    }

    // A data folder the program cannot use ends the start with a message box naming the folder,
    // why, and what to do (the error stream alone is read by nobody).
    void dataFolder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("said"); // empty: usable
        // An empty text means that the folder must be usable and no message shown; in the other
        // rows it is a part of the message's details.
        QTest::newRow("missing: made with its parents") << "missing" << "";
        QTest::newRow("a file in its place") << "file" << "something that is not a folder is in its place. Move it away";
        QTest::newRow("its parent a file") << "parent file" << "does not exist and cannot be made (Not a directory)";
        QTest::newRow("a link to a disk not connected") << "dangling link" << "is a link to /media/not-connected/lumevia4, which is not there";
        QTest::newRow("read-only") << "read-only" << "cannot be written (Permission denied). Make it writable";
    }
    void dataFolder()
    {
        QFETCH(QString, setup);
        QFETCH(QString, said);
        // Root may write in spite of the permission bits, so the folder would turn out usable and
        // the row would fail.
        if (setup == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("permissions do not hold for root (tst_startup runs the program on a read-only mount)");
        QTemporaryDir home;
        // Neither a nor b exists yet, so the "missing" row also needs the parents made.
        QString path = home.filePath("a/b/lumevia4");
        // Both rows put a file at lumevia4. "parent file" then asks for a folder below it, which
        // the system refuses because a file cannot hold one.
        if (setup == QLatin1String("file") || setup == QLatin1String("parent file")) {
            path = home.filePath("lumevia4");
            QFile blocker(path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            if (setup == QLatin1String("parent file"))
                path += "/data";
        } else if (setup == QLatin1String("dangling link")) {
            path = home.filePath("lumevia4");
            // The target comes first and the link second. The target need not exist for the link
            // to be made.
            QVERIFY(QFile::link("/media/not-connected/lumevia4", path));
        } else if (setup == QLatin1String("read-only")) {
            QVERIFY(QDir().mkpath(path));
            // Read and enter, but not write.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        }
        QStringList shown;
        // Takes the place of the message box and adds four strings for each message. It refers to
        // the local list, so it has to be removed before this function returns.
        storage::setStartMessageHandler([&shown](bool critical, const QString &title, const QString &text, const QString &details) {
            shown << (critical ? "critical" : "warning") << title << text << details;
        });
        const bool usable = program::openDataFolder(path);
        storage::setStartMessageHandler({});
        // Done before the checks, which may leave the function early: the folder should be
        // writable again when the temporary home is removed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(usable, said.isEmpty());
        if (usable) {
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(shown, QStringList());
            return;
        }
        // Four strings are exactly one message; a second one would make eight.
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.mid(0, 3), (QStringList{"critical", "Data folder", "The program cannot use its data folder."}));
        QVERIFY2(shown.at(3).contains(path) && shown.at(3).contains(said) && shown.at(3).endsWith("then start again."),
                 qPrintable(shown.at(3)));
    }
};

QTEST_GUILESS_MAIN(TestStartupRules)
#include "tst_startuprules.moc"
