#pragma once

#include "lmvglobal.h"
#include <QDate>
#include <QObject>
#include <QString>
#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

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

    // General settings ("general.cfg") and remembered last values (GeneralSettings.cpp).
    static QVariantMap defaultGeneralSettings();
    Q_INVOKABLE QVariantMap getGeneralSettings() const;
    Q_INVOKABLE bool setGeneralSettings(const QVariantMap &settings);
    // Why the last setGeneralSettings failed, in words for the operator; empty after a success.
    Q_INVOKABLE QString lastError() const { return m_lastError; }
    Q_INVOKABLE void resetGeneralSettings();
    Q_INVOKABLE QVariant getGeneralSettingValue(const QString &key) const;
    Q_INVOKABLE QVariant retrieveLastInstitute();
    Q_INVOKABLE void saveLastInstitute(const QString &id);
    Q_INVOKABLE void deleteLastInstitute(const QString &id);
    Q_INVOKABLE QVariantMap retrieveLastImageCropInfos();
    Q_INVOKABLE void saveLastImageCropInfos(const QSize &img_size, const QRect &crop_rect);
    Q_INVOKABLE void deleteLastImageCropInfos();
    Q_INVOKABLE QVariant retrieveLastProtocols();
    Q_INVOKABLE void clearLastProtocols();
    Q_INVOKABLE void insertLastProtocol(const QString &id);
    Q_INVOKABLE QStringList getFilesList(QUrl filePath, QStringList extensions);
    Q_INVOKABLE QString generateId_data(QDateTime dateTime, QString prefix);
    Q_INVOKABLE QVariant retrieveOperator(const QString &id);
    Q_INVOKABLE QVariant retrieveInstitute(const QString &id);
    Q_INVOKABLE QVariant retrieveStudyType(const QString &id);

signals:
    void lowResMonitorChanged();

private:
    explicit SettingsManager(QObject *parent);
    bool m_lowResMonitor = false;
    QString m_lastError;
};

LMV_COMMON_EXPORT SettingsManager *settingsManager();
