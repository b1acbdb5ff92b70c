// The carotid settings page in Qt Quick Test (PluginSettingsQmlSetup), with the real plug-in object
// as "CAR" and stand-ins for what the shell provides at run time: "settingsManager" (its
// configuration flags), the image provider "plugins" and, in the test file, the settings screen's
// "confirmDeleteDialog". Any QML warning fails the run.

#include "LMVOrvella.h"
#include "PluginSettingsQmlSetup.h"

#include <QQmlContext>
#include <QtQuickTest>

// The shell's settings object as far as the page uses it.
class SettingsManagerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool grayLevelNormalization MEMBER m_grayLevel)
public:
    using QObject::QObject;
    Q_INVOKABLE QVariant getConfigSettingValue(const QString& key) const
    {
        if (key == QLatin1String("CAR_GRAYLEVEL_NORMALIZATION"))
            return m_grayLevel;
        return QVariant();
    }

private:
    bool m_grayLevel = false;
};

LMVPluginInterface* createSettingsPlugin(QObject* owner)
{
    return new LMVOrvella(owner);
}

void addSettingsStandIns(QQmlContext* context, QObject* owner)
{
    // One for all the engines of the run, as the shell has one.
    auto* settings = owner->findChild<SettingsManagerStandIn*>();
    if (!settings)
        settings = new SettingsManagerStandIn(owner);
    context->setContextProperty(QStringLiteral("settingsManager"), settings);
}

QUICK_TEST_MAIN_WITH_SETUP(tst_orvella_settings_qml, PluginSettingsQmlSetup)
#include "tst_orvella_settings_qml.moc"
