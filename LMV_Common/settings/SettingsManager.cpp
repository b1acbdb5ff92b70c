#include "SettingsManager.h"

#include <QMap>
#include <QQmlContext>
#include <QReadWriteLock>
#include <QStringList>

namespace {

// Built at library load, in this order, and never changed afterwards.
const QString kVersionString = QStringLiteral("4.5.0.86");
const QString kBuildWord = QStringLiteral("build");
const QDate kReleaseDate = QDate::fromString(QStringLiteral("2022-03-30"), Qt::ISODate);
const QString kFabricationYear = QString::number(kReleaseDate.year());
const QString kCopyright = QStringLiteral("Copyright (C) 2012-%1 Brivane. All rights reserved.").arg(kFabricationYear);

// A key that is not listed gives an invalid QVariant, which converts to false, so a misspelt flag
// reads as switched off without any message.
const QMap<QString, QVariant> kConfigFlags = {
    {QStringLiteral("KELDOR_LOGO"), false},
    {QStringLiteral("KELDOR_UI_CONNECT"), false},
    {QStringLiteral("TESMIRA_PRESSURE_IN_FMD"), false},
    {QStringLiteral("AUTO_LOGIN"), false},
    {QStringLiteral("KELDOR_FMD_REPORT"), false},
    {QStringLiteral("HIDE_FMD_ZEROLINE_ADJ"), false},
    {QStringLiteral("HIDE_FMD_FLOW_VELOCITY"), false},
    {QStringLiteral("AUTO_ADMIN_PASSWORD"), false},
    {QStringLiteral("ENABLE_ALL_GRABBERS"), false},
    {QStringLiteral("ENABLE_VIDEO_DEBUG_DATA"), false},
    {QStringLiteral("TESTING_BUILD"), false},
    {QStringLiteral("START_FMD_OFFLINE"), false},
    {QStringLiteral("START_FMD_ONLINE"), false},
    {QStringLiteral("START_CAR_CIN_OFFLINE"), false},
    {QStringLiteral("START_CAR_CIN_ONLINE"), false},
    {QStringLiteral("START_CAR_SI_OFFLINE"), false},
    {QStringLiteral("START_CAR_SI_ONLINE"), false},
    {QStringLiteral("ENABLE_PROFILING"), false},
    {QStringLiteral("ENABLE_REANALYSIS"), false},
    {QStringLiteral("ENABLE_ADD_SOURCE"), true},
    {QStringLiteral("ENABLE_CAR_AUTO_ROI"), true},
    {QStringLiteral("ENABLE_FMD_AUTO_ROI"), true},
    {QStringLiteral("ENABLE_PDF_REPORT_PREVIEW"), false},
    {QStringLiteral("SUCCESSFUL_EXPORT_DIALOG"), false},
    {QStringLiteral("USE_CUSTOM_TAGS"), true},
    {QStringLiteral("CHECK_DATABASE_VERSION"), true},
    {QStringLiteral("CAR_GRAYLEVEL_NORMALIZATION"), false},
};

const QString kStartingFile = QStringLiteral("/Path/file.mp4");
const QString kSettingsFileName = QStringLiteral("general.cfg");
const QString kDefaultAdministratorPassword = QStringLiteral("lumevia");

// Test-time replacements of flags; empty in every normal run.
QReadWriteLock overridesLock;
// Touched only with overridesLock held, because lookups may come from several threads.
QMap<QString, QVariant> overrides;

SettingsManager *instance = nullptr;

} // namespace

SettingsManager::SettingsManager(QObject *parent)
    : QObject(parent)
{
}

SettingsManager::~SettingsManager()
{
    // Also covers deletion by the parent: settingsManager() then returns null and a later uninit()
    // deletes nothing.
    if (instance == this)
        instance = nullptr;
}

void SettingsManager::init(QObject *parent, QQmlContext *context)
{
    // A repeated call keeps the existing object and its parent, but can still publish it to
    // another context.
    if (!instance)
        instance = new SettingsManager(parent);
    if (context)
        context->setContextProperty(QStringLiteral("settingsManager"), instance);
}

void SettingsManager::uninit()
{
    delete instance;
    instance = nullptr;
}

SettingsManager *settingsManager()
{
    return instance;
}

QString SettingsManager::softwareVersion()
{
    const QStringList parts = kVersionString.split(QLatin1Char('.'));
    return QStringLiteral("%1.%2.%3 (%4 %5)").arg(parts.value(0), parts.value(1), parts.value(2), kBuildWord, parts.value(3));
}

QDate SettingsManager::softwareReleaseDate()
{
    return kReleaseDate;
}

QString SettingsManager::fabricationYear()
{
    return kFabricationYear;
}

QString SettingsManager::copyrightStatement()
{
    return kCopyright;
}

QString SettingsManager::defaultAdministratorPassword()
{
    return kDefaultAdministratorPassword;
}

QString SettingsManager::settingsFileName()
{
    return kSettingsFileName;
}

QVariant SettingsManager::configSetting(const QString &key)
{
    {
        // The value is copied out while the lock is held. The compiled table never changes, so it
        // is read after the lock is released.
        QReadLocker lock(&overridesLock);
        const auto it = overrides.constFind(key);
        if (it != overrides.constEnd())
            return it.value();
    }
    return kConfigFlags.value(key);
}

void SettingsManager::overrideConfigSettingForTesting(const QString &key, const QVariant &value)
{
    QWriteLocker lock(&overridesLock);
    // An invalid value is never stored: it removes the entry, and the compiled flag shows through
    // again.
    if (value.isValid())
        overrides.insert(key, value);
    else
        overrides.remove(key);
}

void SettingsManager::clearConfigSettingOverridesForTesting()
{
    QWriteLocker lock(&overridesLock);
    overrides.clear();
}

// Signals on every call, even when the flag keeps its value.
void SettingsManager::setLowResMonitor(bool lowResMonitor)
{
    m_lowResMonitor = lowResMonitor;
    emit lowResMonitorChanged();
}

// Gives QML the static lookup, replacements included.
QVariant SettingsManager::getConfigSettingValue(const QString &key) const
{
    return configSetting(key);
}

QString SettingsManager::getStartingFile() const
{
    return kStartingFile;
}
