// Stand-ins of the form, tag, review and preset component tests: "formsFixture" switches build
// flags, adds operators and makes saved studies with documents of the fake module; "presetManager"
// is the library's preset store as the program publishes it.
#include "FakeArchive.h"
#include "FakeDocument.h"
#include "PresetManager.h"
#include "QmlFixture.h"
#include "StudyEntity.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>

class FormsFixture : public QmlFixture
{
    Q_OBJECT
public:
    using QmlFixture::QmlFixture;

    // A saved study of the fake plug-in (uuid) for a patient, with `documents` saved documents of
    // the fake module. Owned by the fixture.
    Q_INVOKABLE QObject *makeStudy(const QString &pluginUuid, int patientId, int documents)
    {
        FakeArchive::exec(QStringLiteral("INSERT OR IGNORE INTO plugins (uuid, name, version) VALUES (?, 'Fake', '1.0')"),
                          {pluginUuid});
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
