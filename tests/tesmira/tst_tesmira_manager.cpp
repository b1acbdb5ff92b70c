// The FMD plug-in loaded by the program's plug-in manager from the program's folder: it is
// listed, recorded in the archive, publishes "FMD", enters its friendly names and serves its
// dashboard icon; and it creates FMD studies.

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

class TestTesmiraManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loadedFromTheProgramsFolder();
    void createsFmdStudies();

private:
    FakeArchive* m_archive = nullptr;
    LMVPluginInterface* m_fmd = nullptr;
};

void TestTesmiraManager::initTestCase()
{
    StringsManager::init(this, nullptr);
    m_archive = new FakeArchive;
    QVERIFY(m_archive->ok());
}

void TestTesmiraManager::cleanupTestCase()
{
    delete m_archive;
}

void TestTesmiraManager::loadedFromTheProgramsFolder()
{
    QQmlEngine engine;
    const QString folder = QFileInfo(QStringLiteral(LMV_TESMIRA_PLUGIN_FILE)).absolutePath();
    PluginManager manager(nullptr, engine.rootContext(), folder);

    LMVPluginInterface* fmd = manager.getPluginByType(QStringLiteral("Tesmira"));
    QVERIFY(fmd);
    m_fmd = fmd;
    QCOMPARE(fmd->getPluginCode(), QStringLiteral("Tesmira_4"));
    QCOMPARE(manager.getPlugin(QStringLiteral("{28bce87a-3526-4d5a-8524-e7fa3f0a763e}")), fmd);
    QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("FMD")).value<QObject*>(),
             static_cast<QObject*>(fmd));

    QCOMPARE(FakeArchive::value(QStringLiteral("SELECT name || ' ' || version FROM plugins WHERE uuid = ?"),
                                {QStringLiteral("{28bce87a-3526-4d5a-8524-e7fa3f0a763e}")})
                 .toString(),
             QStringLiteral("Tesmira_4 4.0"));

    QCOMPARE(stringsManager()->getFriendlyName(QStringLiteral("Tesmira")), QStringLiteral("Tesmira"));
    QCOMPARE(stringsManager()->getFriendlyName(QStringLiteral("Vasodilation")), QStringLiteral("Vasodilation"));

    // The dashboard's icon, by index and by identifier as the settings page asks for it.
    const int index = manager.pluginList().indexOf(fmd);
    QSize size;
    const QImage byIndex = manager.requestImage(QString::number(index), &size, QSize(100, 100));
    QCOMPARE(byIndex.size(), QSize(100, 100));
    const QImage byId = manager.requestImage(
        QString::fromUtf8(QUrl::toPercentEncoding(fmd->getPluginUUID().toString())), &size, QSize(100, 100));
    QCOMPARE(byId, byIndex);
}

// Through the contract only: the study becomes an FMD study and the module's current one; a
// call refused before it starts changes neither.
void TestTesmiraManager::createsFmdStudies()
{
    QVERIFY(m_fmd);
    const int patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15));
    const int institute = FakeArchive::addInstitute("Clinic");
    const int creator = FakeArchive::addOperator("jdoe", "John", "Doe");
    auto newStudy = [&]() {
        auto* study = new StudyEntity(this);
        study->setPluginUUID(m_fmd->getPluginUUID().toString());
        study->setStudyType(QStringLiteral("Unknown"));
        study->setPatientId(patient);
        study->setInstituteId(institute);
        study->setCreatorId(creator);
        return study;
    };

    StudyEntity* study = newStudy();
    QSignalSpy complete(m_fmd, &LMVPluginInterface::studyCreateComplete);
    QSignalSpy current(m_fmd, &LMVPluginInterface::currentStudyChanged);
    QVERIFY(m_fmd->createStudy(study, QString(), true, false));
    QCOMPARE(study->study_type(), QStringLiteral("Tesmira"));
    QCOMPARE(m_fmd->currentStudy(), study);
    QCOMPARE(current.count(), 1);
    QVERIFY(complete.count() == 1 || complete.wait(30000));
    QVERIFY(complete.first().first().toBool());
    QVERIFY(study->id() >= 0);

    StudyEntity* refused = newStudy();
    const QString missing = QUrl::fromLocalFile(QDir::temp().filePath("no-such-clip.avi")).toString();
    QVERIFY(!m_fmd->createStudy(refused, missing, true, false));
    QCOMPARE(m_fmd->studyCreationErrorNumber(), 21);
    QCOMPARE(m_fmd->currentStudy(), study);
    QCOMPARE(current.count(), 1);
}

QTEST_MAIN(TestTesmiraManager)
#include "tst_tesmira_manager.moc"
