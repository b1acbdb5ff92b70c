// The settings files: a write that fails part-way keeps the settings stored before it.
#include "SettingsFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // The file size limit stands in for a disk that fills up: during the write (large settings),
    // or only when the last buffered bytes go out as the file is put in place (small ones).
    void failedWriteKeepsStoredSettings_data()
    {
        QTest::addColumn<int>("pictureBytes");
        QTest::addColumn<int>("limit");
        QTest::newRow("during the write") << 256 * 1024 << 4096;
        QTest::newRow("at the last write") << 16 << 1;
    }
    void failedWriteKeepsStoredSettings()
    {
        QFETCH(int, pictureBytes);
        QFETCH(int, limit);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("settings.dat");
        const QVariantMap stored{{"language", "it"}, {"version", "1"}};
        QVERIFY(storage::writeSettingsFile(path, stored));
        QCOMPARE(storage::readSettingsFile(path, {}), stored);

        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QVariantMap larger = stored;
        larger.insert("picture", QByteArray(pictureBytes, 'x'));
        const bool written = storage::writeSettingsFile(path, larger);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &previous), 0);

        QVERIFY(!written);
        QCOMPARE(storage::readSettingsFile(path, {}), stored);
    }
};

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
