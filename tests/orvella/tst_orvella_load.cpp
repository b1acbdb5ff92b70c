// The carotid plug-in loaded the way the program's plug-in manager loads it: the library file in
// the program's folder, Qt's plug-in loader, the cast by interface identifier, then only the
// contract's calls.

#include "LMVPluginInterface.h"
#include "lmvglobal.h"

#include <QtAV/VideoFrame.h>

#include <QDir>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <opencv2/core.hpp>

// Exercises one plug-in object, held through its interface pointer, from identity and resources to
// its use from QML and its answer to empty frames. Qt Test runs initTestCase first and skips the
// remaining slots if it fails, so they can use the pointer unchecked. They run in the order
// declared and share the object's state: registration expects its initial threshold, so an earlier
// slot must not change it.
class TestOrvellaLoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void foundByTheManagersPattern();
    void metadataAndCast();
    void contractCalls();
    void registration();
    void invalidFramesGiveNullValues();

private:
    // Owns the root object that m_plugin points into, so nothing here deletes the plug-in, and
    // unloading would leave m_plugin dangling.
    QPluginLoader m_loader;
    LMVPluginInterface* m_plugin = nullptr;
};

void TestOrvellaLoad::initTestCase()
{
    m_loader.setFileName(QStringLiteral(LMV_ORVELLA_PLUGIN_FILE));
    QObject* root = m_loader.instance();
    QVERIFY2(root, qPrintable(m_loader.errorString()));
    // qt_metacast matches the identifier string and returns a void pointer already adjusted to the
    // interface, or null if the identifier differs. That is why a static_cast is enough here.
    m_plugin = static_cast<LMVPluginInterface*>(root->qt_metacast(LMVPluginInterface_iid));
    QVERIFY(m_plugin);
}

void TestOrvellaLoad::foundByTheManagersPattern()
{
    const QFileInfo file(QStringLiteral(LMV_ORVELLA_PLUGIN_FILE));
    QCOMPARE(file.fileName(), QStringLiteral("LMV_Orvella.so"));
    // entryList returns bare file names, so the check below compares against the name without its
    // folder.
    const QStringList found = file.dir().entryList({QStringLiteral("LMV_*.so")}, QDir::Files);
    QVERIFY(found.contains(QStringLiteral("LMV_Orvella.so")));
    QVERIFY(QLibrary::isLibrary(file.filePath()));
}

void TestOrvellaLoad::metadataAndCast()
{
    const QJsonObject meta = m_loader.metaData();
    // Spelled out instead of using the macro, so that a changed identifier fails here even when
    // both sides were rebuilt with it.
    QCOMPARE(meta.value("IID").toString(), QStringLiteral("brivane.lumevia.LMVPluginInterface"));
    QCOMPARE(meta.value("className").toString(), QStringLiteral("LMVOrvella"));
    QCOMPARE(qobject_cast<LMVPluginInterface*>(m_loader.instance()), m_plugin);
    // Loading again gives the same single object.
    QPluginLoader again(m_loader.fileName());
    QCOMPARE(again.instance(), m_loader.instance());
}

void TestOrvellaLoad::contractCalls()
{
    LMVPluginInterface* p = m_plugin;
    QCOMPARE(p->getPluginUUID(), QUuid(QStringLiteral("{fc1c7cd3-9d41-489d-bd4e-428a33620fe5}")));
    QCOMPARE(p->getPluginCode(), QStringLiteral("Orvella_4"));
    QCOMPARE(p->getPluginType(), QStringLiteral("Orvella"));
    QCOMPARE(p->getPluginName(), QStringLiteral("Orvella"));
    const QImage icon = p->getPluginDashboardIcon();
    QVERIFY(!icon.isNull()); // the library's own resources are there
    // The manager pairs names with friendly names by index.
    QCOMPARE(p->getPluginDocumentFriendlyTypes().size(), p->getPluginDocumentTypes().size());
    QCOMPARE(p->getPluginModalitiesFriendlyNames().size(), p->getPluginModalities().size());
    QCOMPARE(p->getPluginModalities(QStringLiteral("avi")), (QStringList{"Cineloop", "SingleImage"}));
    QVERIFY(p->modalitySupportsFile(QStringLiteral("SingleImage"), QStringLiteral("tif")));
    QCOMPARE(p->getPluginDocumentTypes(QStringLiteral("png")), (QStringList{"IMT", "Plaque"}));
    QCOMPARE(p->getPluginSettingsQMLFile(), QStringLiteral("qrc:/LMV_Orvella/qml/LMV_Orvella_Settings.qml"));
    // The same resource as the qrc URL above, in the colon form that QFile understands.
    QVERIFY(QFile::exists(QStringLiteral(":/LMV_Orvella/qml/LMV_Orvella_Settings.qml")));
    QVERIFY(p->exportStudyReportAvailable());
}

void TestOrvellaLoad::registration()
{
    QQmlEngine engine;
    m_plugin->registerProperties(engine.rootContext());
    QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("CAR")).value<QObject*>(),
             static_cast<QObject*>(m_plugin));
    // The lookup is by exact name, star included.
    QVERIFY(QMetaType::type("LMVCarotidResults*") != QMetaType::UnknownType);

    // The screens reach it by its context property.
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property string type: CAR.documentTypeCarotidVideo()\n"
                      "  property int threshold: CAR.imtThreshold\n"
                      "  property double calMax: CAR.diameterCalibrationMax\n"
                      "  property string settings: CAR.getPluginSettingsQMLFile()\n"
                      "}\n",
                      QUrl());
    // An unknown name in a binding only logs a warning: the object is still created, with the
    // property left at its default. A non-null object therefore doesn't prove that CAR was
    // reached; the values compared below do.
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("type").toString(), QStringLiteral("StiffnessAndIMT"));
    QCOMPARE(object->property("threshold").toInt(), 50);
    QCOMPARE(object->property("calMax").toDouble(), 100.0);
}

void TestOrvellaLoad::invalidFramesGiveNullValues()
{
    // The string form finds the signal at run time through the meta-object, as only the interface
    // type is known here; a wrong signature shows up in isValid.
    QSignalSpy spy(m_plugin, SIGNAL(diameterReady(QVariantMap)));
    QVERIFY(spy.isValid());
    m_plugin->onFrameReceived(QtAV::VideoFrame());
    m_plugin->onFrameReceived(cv::Mat(), 0.2, true);
    QCOMPARE(spy.count(), 2);
    for (const QList<QVariant>& args : spy) {
        const QVariantMap map = args.at(0).toMap();
        // A missing key would also read as false, so the size check backs up the two flags below.
        QCOMPARE(map.size(), 20);
        QVERIFY(!map.value("isValidFrame").toBool());
        QVERIFY(!map.value("diameterValid").toBool());
        QCOMPARE(map.value("diameter").toDouble(), lmv::NullValue);
        QCOMPARE(map.value("imt").toDouble(), lmv::NullValue);
    }
    QCOMPARE(spy.at(1).at(0).toMap().value("timestamp").toDouble(), 0.2);
}

QTEST_MAIN(TestOrvellaLoad)
#include "tst_orvella_load.moc"
