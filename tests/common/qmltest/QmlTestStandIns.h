// Stand-ins for the names that the program's shell and the analysis modules give the library's
// QML components at run time. Made once per QML engine by the QML test main.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickImageProvider>
#include <QUuid>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// An analysis plug-in as the components see it: its type (untranslated, "Orvella" or "Tesmira")
// and its display name can be set by a test.
class FakePlugin : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY nameChanged)
    Q_PROPERTY(QString type MEMBER m_type NOTIFY nameChanged)
    Q_PROPERTY(QObject *currentStudy MEMBER m_currentStudy NOTIFY currentStudyChanged)
public:
    explicit FakePlugin(QObject *parent = nullptr);

    Q_INVOKABLE QUuid getPluginUUID() const { return m_uuid; }
    Q_INVOKABLE QString getPluginCode() const { return QStringLiteral("TST"); }
    Q_INVOKABLE QString getPluginName() const { return m_name; }
    Q_INVOKABLE QString getPluginType() const { return m_type; }
    Q_INVOKABLE QString getPluginColor() const { return QStringLiteral("#FFB10000"); }
    Q_INVOKABLE QString getPluginVersionNumber() const { return QStringLiteral("1.0.0"); }
    Q_INVOKABLE QString getPluginReviewQMLFile(const QString &documentType = QString()) const;

signals:
    void nameChanged();
    void currentStudyChanged();

private:
    QUuid m_uuid;
    QString m_name = QStringLiteral("Carotid");
    QString m_type = QStringLiteral("Orvella");
    QObject *m_currentStudy = nullptr;
};

// The program's plug-in manager as far as the components use it.
class FakePluginManager : public QObject
{
    Q_OBJECT
public:
    FakePluginManager(FakePlugin *plugin, QObject *parent);
    Q_INVOKABLE QObject *getPlugin(const QString &uuid) const;

private:
    FakePlugin *m_plugin;
};

// "image://plugins/<id>": a plain coloured square of the requested size; it counts requests.
class PluginIconProvider : public QQuickImageProvider
{
public:
    PluginIconProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

class QmlTestStandIns : public QObject
{
    Q_OBJECT
public:
    explicit QmlTestStandIns(QQmlEngine *engine);
    // Puts mainItem (and overlayLMVDialog inside it) into the test's window.
    void attachTo(QQuickWindow *window);

private:
    QPointer<QQuickItem> m_mainItem;
};
