// Stand-ins of the form, tag, review and preset component tests: "formsFixture" switches build
// flags, adds operators and makes saved studies with documents of the fake module; "presetManager"
// is the library's preset store as the program publishes it.
#include "AuthenticationManager.h"
#include "FakeDocument.h"
#include "LMVDatabase.h"
#include "PasswordHash.h"
#include "PresetManager.h"
#include "SettingsManager.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlError>
#include <QSqlQuery>

namespace {
int insert(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(storage::db());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning() << "fixture insert failed:" << sql << query.lastError().text();
        return -1;
    }
    return query.lastInsertId().toInt();
}
} // namespace

class FormsFixture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void setFlag(const QString &name, const QVariant &value)
    {
        SettingsManager::overrideConfigSettingForTesting(name, value);
    }
    Q_INVOKABLE void clearFlags() { SettingsManager::clearConfigSettingOverridesForTesting(); }

    Q_INVOKABLE bool loginAdmin()
    {
        return authenticationManager()->login(QStringLiteral("doziv"), SettingsManager::defaultAdministratorPassword());
    }

    Q_INVOKABLE int addOperator(const QString &username, const QString &password, int permissions)
    {
        const QString stamp = QStringLiteral("2021-01-01T00:00:00.000Z");
        return insert(QStringLiteral("INSERT INTO operators (id_lmv, username, password, first_name, last_name, "
                                     "permissions, creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("X") + username, username, storage::hashPassword(password), username,
                       QStringLiteral("Tester"), permissions, stamp, stamp});
    }

    Q_INVOKABLE int addPatient(const QString &idLmv, const QString &first, const QString &middle, const QString &last,
                               const QDate &birthdate)
    {
        const QString stamp = QStringLiteral("2021-01-01T00:00:00.000Z");
        return insert(QStringLiteral("INSERT INTO patients (id_lmv, first_name, middle_name, last_name, birthdate, "
                                     "creation_date, modification_date) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {idLmv, first, middle, last,
                       birthdate.isValid() ? QVariant(birthdate.toString(Qt::ISODate)) : QVariant(), stamp, stamp});
    }

    // A saved study of the fake plug-in (uuid) for a patient, with `documents` saved documents of
    // the fake module. Owned by the fixture.
    Q_INVOKABLE QObject *makeStudy(const QString &pluginUuid, int patientId, int documents)
    {
        QSqlQuery known(storage::db());
        known.prepare(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES (?, 'Fake', '1.0')"));
        known.addBindValue(pluginUuid);
        known.exec();
        auto *study = new StudyEntity(this);
        QQmlEngine::setObjectOwnership(study, QQmlEngine::CppOwnership);
        study->setPluginUUID(pluginUuid);
        study->setStudyType(QStringLiteral("Orvella"));
        study->setPatientId(patientId);
        study->setCreatorId(1);
        if (!study->save()) {
            qWarning() << "fixture study not saved";
            return study;
        }
        for (int i = 0; i < documents; ++i) {
            auto *document = new FakeDocument(nullptr, -1, -1, 1);
            study->addDocument(document);
            document->setNotes(QStringLiteral("note %1").arg(i));
            if (!document->save())
                qWarning() << "fixture document not saved";
        }
        return study;
    }

    // An unsaved document with notes, for the notes editor.
    Q_INVOKABLE QObject *makeDocument()
    {
        auto *document = new FakeDocument(this);
        QQmlEngine::setObjectOwnership(document, QQmlEngine::CppOwnership);
        return document;
    }

    Q_INVOKABLE int count(const QString &sql) const
    {
        QSqlQuery query(storage::db());
        if (!query.exec(sql) || !query.next())
            return -1;
        return query.value(0).toInt();
    }
};

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("formsFixture"), new FormsFixture(engine));
    auto *presets = new PresetManager(engine);
    presets->loadPresets();
    context->setContextProperty(QStringLiteral("presetManager"), presets);
}

#include "FormsQmlSetup.moc"
