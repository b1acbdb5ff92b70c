/*
 * Checks a plug-in built as a library by loading it through a real PluginManager and then creating
 * studies with it. initTestCase sets up the strings and a fake archive, which the later steps
 * read. The first test loads the plug-in, compares what the manager published with the values from
 * managedModule(), and keeps the plug-in pointer in m_plugin. The second test works on that
 * pointer, so it depends on the first one having run, and Qt Test calls the slots in the order
 * they are declared.
 */
#include "ModuleManagerTest.h"

#include "FakeArchive.h"
#include "LMVPluginInterface.h"
#include "PluginManager.h"
#include "StringsManager.h"
#include "StudyEntity.h"

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

class TestModuleManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loadedFromTheProgramsFolder();
    void createsStudiesOfItsType();

private:
    const ManagedModule m_module = managedModule();
    FakeArchive* m_archive = nullptr;
    // Set by loadedFromTheProgramsFolder(); with that test left out it stays null and
    // createsStudiesOfItsType() stops at its first check.
    LMVPluginInterface* m_plugin = nullptr;
};

void TestModuleManager::initTestCase()
{
    StringsManager::init(this, nullptr);
    m_archive = new FakeArchive;
    // A failure here makes Qt Test skip the test functions, so none of them runs without an
    // archive.
    QVERIFY(m_archive->ok());
}

void TestModuleManager::cleanupTestCase()
{
    delete m_archive;
}

void TestModuleManager::loadedFromTheProgramsFolder()
{
    QQmlEngine engine;
    const QString folder = QFileInfo(m_module.pluginFile).absolutePath();
    PluginManager manager(nullptr, engine.rootContext(), folder);

    LMVPluginInterface* plugin = manager.getPluginByType(m_module.type);
    QVERIFY(plugin);
    m_plugin = plugin;
    QCOMPARE(plugin->getPluginCode(), m_module.code);
    QCOMPARE(manager.getPlugin(m_module.uuid), plugin);
    // The context property comes back as a QVariant holding a QObject pointer; the cast gives both
    // sides of QCOMPARE the same type.
    QCOMPARE(engine.rootContext()->contextProperty(m_module.contextName).value<QObject*>(),
             static_cast<QObject*>(plugin));

    // The query joins name and version with a space, so for a code of "Fake_1" the row has to read
    // "Fake_1 4.0". The name column is thus expected to hold the plug-in's code.
    QCOMPARE(FakeArchive::value(QStringLiteral("SELECT name || ' ' || version FROM plugins WHERE uuid = ?"),
                                {m_module.uuid})
                 .toString(),
             m_module.code + QStringLiteral(" 4.0"));

    for (const auto& names : m_module.friendlyNames)
        QCOMPARE(stringsManager()->getFriendlyName(names.first), names.second);

    // The dashboard's icon, by index and by identifier as the settings page asks for it.
    const int index = manager.pluginList().indexOf(plugin);
    QSize size;
    const QImage byIndex = manager.requestImage(QString::number(index), &size, QSize(100, 100));
    QCOMPARE(byIndex.size(), QSize(100, 100));
    // The identifier's text form has braces, which are percent-encoded for use in an image
    // address: "{" becomes "%7B".
    const QImage byId = manager.requestImage(
        QString::fromUtf8(QUrl::toPercentEncoding(plugin->getPluginUUID().toString())), &size, QSize(100, 100));
    QCOMPARE(byId, byIndex);
}

// Through the contract only: the study becomes a study of the module's type and the module's
// current one; a call refused before it starts changes neither.
void TestModuleManager::createsStudiesOfItsType()
{
    QVERIFY(m_plugin);
    const int patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15));
    const int institute = FakeArchive::addInstitute("Clinic");
    const int creator = FakeArchive::addOperator("jdoe", "John", "Doe");
    auto newStudy = [&]() {
        auto* study = new StudyEntity(this);
        study->setPluginUUID(m_plugin->getPluginUUID().toString());
        // A type that differs from the module's, so that the later comparison shows createStudy()
        // set it.
        study->setStudyType(QStringLiteral("Unknown"));
        study->setPatientId(patient);
        study->setInstituteId(institute);
        study->setCreatorId(creator);
        return study;
    };

    StudyEntity* study = newStudy();
    // Both spies exist before the call, so signals emitted while createStudy() is still running
    // are counted too.
    QSignalSpy complete(m_plugin, &LMVPluginInterface::studyCreateComplete);
    QSignalSpy current(m_plugin, &LMVPluginInterface::currentStudyChanged);
    QVERIFY(m_plugin->createStudy(study, QString(), true, false));
    QCOMPARE(study->study_type(), m_module.type);
    QCOMPARE(m_plugin->currentStudy(), study);
    QCOMPARE(current.count(), 1);
    // The signal may already have come before createStudy() returned; waiting then would look for
    // a second one and time out after 30 seconds.
    QVERIFY(complete.count() == 1 || complete.wait(30000));
    QVERIFY(complete.first().first().toBool());
    QVERIFY(study->id() >= 0);

    StudyEntity* refused = newStudy();
    const QString missing = QUrl::fromLocalFile(QDir::temp().filePath("no-such-clip.avi")).toString();
    QVERIFY(!m_plugin->createStudy(refused, missing, true, false));
    QCOMPARE(m_plugin->studyCreationErrorNumber(), 21);
    QCOMPARE(m_plugin->currentStudy(), study);
    // The one change counted is still that of the first study.
    QCOMPARE(current.count(), 1);
}

QTEST_MAIN(TestModuleManager)
#include "ModuleManagerTest.moc"
