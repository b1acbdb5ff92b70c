// The carotid plug-in loaded by the program's plug-in manager from the program's folder: it is
// listed, recorded in the archive, publishes "CAR", enters its friendly names and serves its
// dashboard icon.

#include "FakeArchive.h"
#include "LMVPluginInterface.h"
#include "PluginManager.h"
#include "StringsManager.h"

#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

class TestOrvellaManager : public QObject {
    Q_OBJECT

private slots:
    void loadedFromTheProgramsFolder();
};

void TestOrvellaManager::loadedFromTheProgramsFolder()
{
    StringsManager::init(this, nullptr);
    FakeArchive archive;
    QVERIFY(archive.ok());
    QQmlEngine engine;
    const QString folder = QFileInfo(QStringLiteral(LMV_ORVELLA_PLUGIN_FILE)).absolutePath();
    PluginManager manager(nullptr, engine.rootContext(), folder);

    LMVPluginInterface* car = manager.getPluginByType(QStringLiteral("Orvella"));
    QVERIFY(car);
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

QTEST_MAIN(TestOrvellaManager)
#include "tst_orvella_manager.moc"
