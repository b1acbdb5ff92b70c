/*
 * Checks that registerTypes() makes the entities and their list models usable from QML: the models
 * as properties of the root context, the classes as types of the Brivane module. An inline QML
 * document creates one object of each class, and the C++ side reads some of the resulting
 * properties back.
 */
#include "ArchiveFixture.h"

#include "LMVQueryModel.h"
#include "LMVRegistration.h"
#include "Patient.h"
#include "User.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

class TestEntityRegistration : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { storage::closeDatabase(); }

    void typesAndListModels()
    {
        // The archive must be open before registerTypes(), because the list models it puts into
        // the context are built on database tables.
        QVERIFY(fixture::freshArchive());
        QQmlEngine engine;
        LMVCommon::registerTypes(engine.rootContext());

        for (const char *name : {"userModel", "patientsModel", "instituteModel", "protocolModel", "tagModel"}) {
            auto *model = qobject_cast<LMVQueryModel *>(engine.rootContext()->contextProperty(name).value<QObject *>());
            QVERIFY2(model, name);
            // As children of the root context, the models are deleted along with the engine.
            QCOMPARE(model->parent(), engine.rootContext());
        }
        QVERIFY(QMetaType::type("User*") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("Tag*") != QMetaType::UnknownType);

        QQmlComponent component(&engine);
        component.setData("import QtQml 2.0\n"
                          "import Brivane 1.0\n"
                          "QtObject {\n"
                          "  property Patient patient: Patient { first_name: \"Anna\" }\n"
                          "  property User user: User { username: \"u\"; permissions: User.CAN_READ_ARCHIVES }\n"
                          "  property Institute institute: Institute { name: \"I\" }\n"
                          "  property Protocol protocol: Protocol { name: \"P\" }\n"
                          "  property Tag tag: Tag { name: \"T\" }\n"
                          "  property LMVQueryModel model: LMVQueryModel { sortColumn: \"name\" }\n"
                          "  property string admin: { userModel.refresh(); return userModel.get(0).username }\n"
                          "  property bool noPassword: userModel.get(0).password === undefined\n"
                          "}\n",
                          QUrl("inline.qml"));
        // create() returns null if a type or property in the text cannot be resolved, and
        // errorString() then gives the reason. The root object is declared after the engine and so
        // is destroyed before it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("patient").value<Patient *>()->getFirstName(), QString("Anna"));
        QCOMPARE(root->property("user").value<User *>()->getPermissions(), uint(User::CAN_READ_ARCHIVES));
        QCOMPARE(root->property("admin").toString(), QString("doziv"));
        QVERIFY(root->property("noPassword").toBool());
    }
};

QTEST_MAIN(TestEntityRegistration)
#include "tst_entity_registration.moc"
