#pragma once

#include "lmvglobal.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

// Hands the per-frame result maps of a module to a screen without turning their long lists (the
// contour points, hundreds a frame) into script values: the screen receives the map without the
// held entries, and has the held lists shown on an overlay or stored in a per-frame list here,
// where they stay C++ values. Converting them to script arrays and back was a large part of the
// screen's time per frame.
class LMV_COMMON_EXPORT ResultMapRelay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    // The source's signal, by name; it carries one QVariantMap.
    Q_PROPERTY(QString signalName READ signalName WRITE setSignalName NOTIFY signalNameChanged)
    Q_PROPERTY(QStringList heldKeys READ heldKeys WRITE setHeldKeys NOTIFY heldKeysChanged)

public:
    explicit ResultMapRelay(QObject *parent = nullptr);

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    QString signalName() const { return m_signalName; }
    void setSignalName(const QString &name);
    QStringList heldKeys() const { return m_heldKeys; }
    void setHeldKeys(const QStringList &keys);

    // The held lists of `keys`, one after the other, as received last.
    QVariantList held(const QStringList &keys) const;
    // Shows them as point set `set` of an OverlayCanvas. False when `overlay` is not one.
    Q_INVOKABLE bool showHeld(QObject *overlay, int set, const QStringList &keys) const;
    // Inserts them at `seconds` into a TimedList, its null value when they are empty. False when
    // `list` is not one.
    Q_INVOKABLE bool insertHeld(QObject *list, const QStringList &keys, double seconds) const;

public slots:
    // What the source's signal delivers.
    void take(const QVariantMap &map);

signals:
    void sourceChanged();
    void signalNameChanged();
    void heldKeysChanged();
    // The map without the held entries.
    void received(const QVariantMap &values);

private:
    void reconnect();

    QPointer<QObject> m_source;
    QString m_signalName;
    QStringList m_heldKeys;
    QVariantMap m_held;
    QMetaObject::Connection m_connection;
};
