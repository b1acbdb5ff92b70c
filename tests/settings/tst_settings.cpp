/*
 * Pins the answers of SettingsManager: the default of each listed flag, the product's fixed texts
 * and dates, and the life of the single instance as C++ and QML see it. Flags can be asked through
 * the instance or through a static call that needs none, and both must agree. The instance and the
 * overrides are shared by the whole process, so a test that calls init also calls uninit, and
 * singletonAndQml starts by checking that no instance is left.
 */
#include "SettingsManager.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test row, also after a failed one. A failed check leaves its
    // function at once, so an override set there could otherwise reach the next row.
    void cleanup() { SettingsManager::clearConfigSettingOverridesForTesting(); }

    void flagTable_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("value");
        // Flags named here are expected to be true and the rest of the table false:
        // USE_CUSTOM_TAGS gives a true row, AUTO_LOGIN a false one. A new flag that is on by
        // default has to go into both lists.
        const QStringList onByDefault{"ENABLE_ADD_SOURCE", "ENABLE_CAR_AUTO_ROI", "ENABLE_FMD_AUTO_ROI", "USE_CUSTOM_TAGS",
                                      "CHECK_DATABASE_VERSION"};
        for (const char *flag :
             {"KELDOR_LOGO", "KELDOR_UI_CONNECT", "TESMIRA_PRESSURE_IN_FMD", "AUTO_LOGIN", "KELDOR_FMD_REPORT",
              "HIDE_FMD_ZEROLINE_ADJ", "HIDE_FMD_FLOW_VELOCITY", "AUTO_ADMIN_PASSWORD", "ENABLE_ALL_GRABBERS",
              "ENABLE_VIDEO_DEBUG_DATA", "TESTING_BUILD", "START_FMD_OFFLINE", "START_FMD_ONLINE", "START_CAR_CIN_OFFLINE",
              "START_CAR_CIN_ONLINE", "START_CAR_SI_OFFLINE", "START_CAR_SI_ONLINE", "ENABLE_PROFILING", "ENABLE_REANALYSIS",
              "ENABLE_ADD_SOURCE", "ENABLE_CAR_AUTO_ROI", "ENABLE_FMD_AUTO_ROI", "ENABLE_PDF_REPORT_PREVIEW",
              "SUCCESSFUL_EXPORT_DIALOG", "USE_CUSTOM_TAGS", "CHECK_DATABASE_VERSION", "CAR_GRAYLEVEL_NORMALIZATION"})
            QTest::newRow(flag) << QString(flag) << onByDefault.contains(flag);
    }

    void flagTable()
    {
        QFETCH(QString, flag);
        QFETCH(bool, value);
        SettingsManager::init(this, nullptr);
        const QVariant actual = settingsManager()->getConfigSettingValue(flag);
        // The type is checked on its own because comparing variants may convert between types, and
        // QML's strict comparison needs a real boolean.
        QCOMPARE(actual.userType(), int(QMetaType::Bool));
        QCOMPARE(actual, QVariant(value));
        QCOMPARE(SettingsManager::configSetting(flag), QVariant(value));

        // The test-only override reaches both branches and goes away again.
        SettingsManager::overrideConfigSettingForTesting(flag, !value);
        QCOMPARE(settingsManager()->getConfigSettingValue(flag), QVariant(!value));
        // An invalid variant takes the override away instead of storing a value. For AUTO_LOGIN
        // the answers run false, true under the override, then false again.
        SettingsManager::overrideConfigSettingForTesting(flag, QVariant());
        QCOMPARE(settingsManager()->getConfigSettingValue(flag), QVariant(value));
        SettingsManager::uninit();
    }

    void unknownFlagIsInvalid()
    {
        // An invalid variant keeps an unknown name apart from a flag that is off. The second name
        // differs from a known flag only by case, so the lookup must be case-sensitive.
        QVERIFY(!SettingsManager::configSetting("NO_SUCH_FLAG").isValid());
        QVERIFY(!SettingsManager::configSetting("use_custom_tags").isValid());
        QVERIFY(!SettingsManager::configSetting(QString()).isValid());
    }

    void productFacts()
    {
        // These are exact literals, so a new release has to change them here as well as in the QML
        // checks of singletonAndQml.
        QCOMPARE(SettingsManager::softwareVersion(), QString("4.5.0 (build 86)"));
        QCOMPARE(SettingsManager::softwareReleaseDate(), QDate(2022, 3, 30));
        QCOMPARE(SettingsManager::fabricationYear(), QString("2022"));
        QVERIFY(SettingsManager::copyrightStatement().contains("2022"));
        QVERIFY(!SettingsManager::copyrightStatement().contains('\n'));
        QCOMPARE(SettingsManager::settingsFileName(), QString("general.cfg"));
        QVERIFY(!SettingsManager::defaultAdministratorPassword().isEmpty());
    }

    void singletonAndQml()
    {
        QVERIFY(!settingsManager());
        QQmlEngine engine;
        // Passing the root context is what makes the instance reachable from QML as
        // settingsManager; flagTable passes null and uses C++ alone.
        SettingsManager::init(&engine, engine.rootContext());
        QVERIFY(settingsManager());
        QCOMPARE(settingsManager()->getStartingFile(), QString("/Path/file.mp4"));

        // Evaluates in the root context with no scope object, so names resolve as context
        // properties. A script error gives an invalid variant, which fails the comparisons with a
        // text or with true.
        auto evaluate = [&](const QString &expression) {
            QQmlExpression e(engine.rootContext(), nullptr, expression);
            return e.evaluate();
        };
        QCOMPARE(evaluate("settingsManager.softwareVersion").toString(), QString("4.5.0 (build 86)"));
        QCOMPARE(evaluate("settingsManager.fabricationYear").toString(), QString("2022"));
        QCOMPARE(evaluate("settingsManager.getConfigSettingValue('USE_CUSTOM_TAGS') === true").toBool(), true);
        // The invalid variant of an unknown flag arrives in QML as undefined, not as false.
        QCOMPARE(evaluate("settingsManager.getConfigSettingValue('NOPE') === undefined").toBool(), true);
        QCOMPARE(evaluate("settingsManager.getStartingFile()").toString(), QString("/Path/file.mp4"));

        // The spy counts only what is emitted after it is made, so it has to come before the
        // setters.
        QSignalSpy spy(settingsManager(), &SettingsManager::lowResMonitorChanged);
        QCOMPARE(evaluate("settingsManager.lowResMonitor").toBool(), false);
        settingsManager()->setLowResMonitor(true);
        settingsManager()->setLowResMonitor(true); // signalled also when unchanged
        QCOMPARE(spy.count(), 2);
        QCOMPARE(evaluate("settingsManager.lowResMonitor").toBool(), true);

        // Stopped while the engine given to init is still alive; afterwards the accessor must
        // return null again.
        SettingsManager::uninit();
        QVERIFY(!settingsManager());
        SettingsManager::uninit(); // a second stop is harmless
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
