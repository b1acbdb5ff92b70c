// The carotid plug-in loaded by the program's plug-in manager from the program's folder: it is
// listed, recorded in the archive, publishes "CAR", enters its friendly names and serves its
// dashboard icon; and it creates carotid studies.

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

class TestOrvellaManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loadedFromTheProgramsFolder();
    void createsCarotidStudies();

private:
    FakeArchive* m_archive = nullptr;
    LMVPluginInterface* m_car = nullptr;
};

void TestOrvellaManager::initTestCase()
{
    StringsManager::init(this, nullptr);
    m_archive = new FakeArchive;
    QVERIFY(m_archive->ok());
}

void TestOrvellaManager::cleanupTestCase()
{
    delete m_archive;
}

void TestOrvellaManager::loadedFromTheProgramsFolder()
{
    QQmlEngine engine;
    const QString folder = QFileInfo(QStringLiteral(LMV_ORVELLA_PLUGIN_FILE)).absolutePath();
    PluginManager manager(nullptr, engine.rootContext(), folder);

    LMVPluginInterface* car = manager.getPluginByType(QStringLiteral("Orvella"));
    QVERIFY(car);
    m_car = car;
    QCOMPARE(car->getPluginCode(), QStringLiteral("Orvella_4"));
    QCOMPARE(manager.getPlugin(QStringLiteral("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}")), car);
    QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("CAR")).value<QObject*>(),
             static_cast<QObject*>(car));

    QCOMPARE(FakeArchive::value(QStringLiteral("SELECT name || ' ' || version FROM plugins WHERE uuid = ?"),
                                {QStringLiteral("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}")})
                 .toString(),
             QStringLiteral("Orvella_4 4.0"));

    QCOMPARE(stringsManager()->getFriendlyName(QStringLiteral("Orvella")), QStringLiteral("Orvella"));
    QCOMPARE(stringsManager()->getFriendlyName(QStringLiteral("StiffnessAndIMT")), QStringLiteral("Stiffness and IMT"));
    QCOMPARE(stringsManager()->getFriendlyName(QStringLiteral("SingleImage")), QStringLiteral("Single Image"));

    // The dashboard's icon, by index and by identifier as the settings page asks for it.
    const int index = manager.pluginList().indexOf(car);
    QSize size;
    const QImage byIndex = manager.requestImage(QString::number(index), &size, QSize(100, 100));
    QCOMPARE(byIndex.size(), QSize(100, 100));
    const QImage byId = manager.requestImage(
        QString::fromUtf8(QUrl::toPercentEncoding(car->getPluginUUID().toString())), &size, QSize(100, 100));
    QCOMPARE(byId, byIndex);
}

// Through the contract only: the study becomes a carotid study and the module's current one; a
// call refused before it starts changes neither.
void TestOrvellaManager::createsCarotidStudies()
{
    QVERIFY(m_car);
    const int patient = FakeArchive::addPatient("P210101000000001", "Anna", "Rossi", QDate(1970, 6, 15));
    const int institute = FakeArchive::addInstitute("Clinic");
    const int creator = FakeArchive::addOperator("jdoe", "John", "Doe");
    auto newStudy = [&]() {
        auto* study = new StudyEntity(this);
        study->setPluginUUID(m_car->getPluginUUID().toString());
        study->setStudyType(QStringLiteral("Unknown"));
        study->setPatientId(patient);
        study->setInstituteId(institute);
        study->setCreatorId(creator);
        return study;
    };

    StudyEntity* study = newStudy();
    QSignalSpy complete(m_car, &LMVPluginInterface::studyCreateComplete);
    QSignalSpy current(m_car, &LMVPluginInterface::currentStudyChanged);
    QVERIFY(m_car->createStudy(study, QString(), true, false));
    QCOMPARE(study->study_type(), QStringLiteral("Orvella"));
    QCOMPARE(m_car->currentStudy(), study);
    QCOMPARE(current.count(), 1);
    QVERIFY(complete.count() == 1 || complete.wait(30000));
    QVERIFY(complete.first().first().toBool());
    QVERIFY(study->id() >= 0);

    StudyEntity* refused = newStudy();
    const QString missing = QUrl::fromLocalFile(QDir::temp().filePath("no-such-clip.avi")).toString();
    QVERIFY(!m_car->createStudy(refused, missing, true, false));
    QCOMPARE(m_car->studyCreationErrorNumber(), 21);
    QCOMPARE(m_car->currentStudy(), study);
    QCOMPARE(current.count(), 1);
}

QTEST_MAIN(TestOrvellaManager)
#include "tst_orvella_manager.moc"
