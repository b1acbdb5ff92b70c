// The FMD plug-in loaded the way the program loads it: the library file in the program's folder,
// Qt's plug-in loader, the cast by interface identifier, then only the contract's calls.
#include "LMVPluginInterface.h"
#include "StudyDocument.h"

#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

class TestTesmiraLoad : public QObject
{
    Q_OBJECT

private slots:
    void loadedAndUsedThroughTheContract()
    {
        const QFileInfo file(QStringLiteral(LMV_TESMIRA_PLUGIN_FILE));
        QCOMPARE(file.fileName(), QStringLiteral("LMV_Tesmira.so"));
        QPluginLoader loader(file.filePath());
        // The metadata is read from the library file without loading it, so a wrong identifier
        // fails here before any plug-in code runs.
        QCOMPARE(loader.metaData().value("IID").toString(), QStringLiteral("brivane.lumevia.LMVPluginInterface"));
        QCOMPARE(loader.metaData().value("className").toString(), QStringLiteral("LMVTesmira"));
        QObject* root = loader.instance();
        QVERIFY2(root, qPrintable(loader.errorString()));
        // qt_metacast returns a void pointer already adjusted to the interface part of the object,
        // which is why a static_cast is enough here. An identifier the class does not know gives
        // null, which the next check catches.
        auto* plugin = static_cast<LMVPluginInterface*>(root->qt_metacast(LMVPluginInterface_iid));
        QVERIFY(plugin);
        QCOMPARE(plugin->getPluginCode(), QStringLiteral("Tesmira_4"));
        QCOMPARE(plugin->getPluginUUID(), QUuid("28bce87a-3526-4d5a-8524-e7fa3f0a763e"));
        QVERIFY(!plugin->getPluginDashboardIcon().isNull());

        QQmlEngine engine;
        plugin->registerProperties(engine.rootContext());
        // The plug-in's root object itself must be what QML sees as "FMD", not a helper or a copy.
        QCOMPARE(engine.rootContext()->contextProperty("FMD").value<QObject*>(), root);

        // The caller owns the new document: the scoped pointer deletes it at the end of the test,
        // before the engine declared above it goes.
        QScopedPointer<StudyDocument> doc(plugin->createPluginStudyDocument(QStringLiteral("FMD")));
        QVERIFY(doc);
        QVERIFY(doc->qt_metacast(StudyDocument_iid));
        QCOMPARE(doc->getClassMagic(), 0x5DDE6BC4u);
        // This overload picks the document by number instead of by name.
        QScopedPointer<StudyDocument> gtn(plugin->createPluginStudyDocument(0xD013A737u));
        QVERIFY(gtn);
        QCOMPARE(gtn->getDocumentType(), QStringLiteral("Vasodilation"));
    }
};

QTEST_MAIN(TestTesmiraLoad)
#include "tst_tesmira_load.moc"
