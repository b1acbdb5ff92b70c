#pragma once

#include "lmvglobal.h"
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

class QQmlContext;

// The process-wide settings object ("settingsManager" in QML): the build configuration flags,
// the product facts and the low-resolution-monitor flag.
class LMV_COMMON_EXPORT SettingsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool lowResMonitor READ lowResMonitor WRITE setLowResMonitor NOTIFY lowResMonitorChanged)
    Q_PROPERTY(QString softwareVersion READ softwareVersion CONSTANT)
    Q_PROPERTY(QDate softwareReleaseDate READ softwareReleaseDate CONSTANT)
    Q_PROPERTY(QString fabricationYear READ fabricationYear CONSTANT)
    Q_PROPERTY(QString copyrightStatement READ copyrightStatement CONSTANT)

public:
    ~SettingsManager() override;

    static void init(QObject *parent, QQmlContext *context);
    static void uninit();

    static QString softwareVersion();
    static QDate softwareReleaseDate();
    static QString fabricationYear();
    static QString copyrightStatement();

    // The password of the default administrator of a new archive. Kept here only, so that the
    // archive creation and the login screen's pre-fill agree.
    static QString defaultAdministratorPassword();
    static QString settingsFileName();

    // The compiled flag table, readable from any thread without the singleton.
    static QVariant configSetting(const QString &key);
    // Test support only: replaces a compiled flag for this process (an invalid value removes the
    // replacement), so that both branches of a flag can be exercised.
    static void overrideConfigSettingForTesting(const QString &key, const QVariant &value);
    static void clearConfigSettingOverridesForTesting();

    bool lowResMonitor() const { return m_lowResMonitor; }
    void setLowResMonitor(bool lowResMonitor);

    Q_INVOKABLE QVariant getConfigSettingValue(const QString &key) const;
    Q_INVOKABLE QString getStartingFile() const;

signals:
    void lowResMonitorChanged();

private:
    explicit SettingsManager(QObject *parent);
    bool m_lowResMonitor = false;
};

LMV_COMMON_EXPORT SettingsManager *settingsManager();
