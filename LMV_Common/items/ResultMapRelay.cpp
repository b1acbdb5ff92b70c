/*
 * Connects to a signal chosen by name at run time and splits each map it delivers. Entries listed
 * in the held keys stay here until the next map arrives; the rest goes out through received(). A
 * handler of that signal can then pass the held lists to an overlay or a timed list by key.
 */
#include "ResultMapRelay.h"

#include "OverlayCanvas.h"
#include "TimedList.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QtQml>

namespace {
void registerResultMapRelay()
{
    qmlRegisterType<ResultMapRelay>("LMVCommon.Drawing", 1, 0, "ResultMapRelay");
}
} // namespace

// Runs when the application object is constructed, so the type is known before QML that imports it
// is loaded.
Q_COREAPP_STARTUP_FUNCTION(registerResultMapRelay)

ResultMapRelay::ResultMapRelay(QObject *parent) : QObject(parent) {}

void ResultMapRelay::setSource(QObject *source)
{
    if (source == m_source)
        return;
    m_source = source;
    reconnect();
    emit sourceChanged();
}

void ResultMapRelay::setSignalName(const QString &name)
{
    if (name == m_signalName)
        return;
    m_signalName = name;
    reconnect();
    emit signalNameChanged();
}

void ResultMapRelay::setHeldKeys(const QStringList &keys)
{
    if (keys == m_heldKeys)
        return;
    m_heldKeys = keys;
    emit heldKeysChanged();
}

// Source and name may be set in either order: the connection is made once both are present, and
// the old one is dropped first so that no map arrives twice.
void ResultMapRelay::reconnect()
{
    disconnect(m_connection);
    m_connection = {};
    if (!m_source || m_signalName.isEmpty())
        return;
    // Signals are looked up by full signature, so a name such as "ready" is searched as
    // "ready(QVariantMap)".
    const QByteArray signature = m_signalName.toLatin1() + "(QVariantMap)";
    const int index = m_source->metaObject()->indexOfSignal(signature.constData());
    if (index < 0) {
        qWarning("ResultMapRelay: %s has no signal %s", m_source->metaObject()->className(), signature.constData());
        return;
    }
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("take(QVariantMap)"));
    m_connection = connect(m_source.data(), m_source->metaObject()->method(index), this, slot);
}

void ResultMapRelay::take(const QVariantMap &map)
{
    QVariantMap rest = map;
    // Clearing first keeps a key absent from this map from showing the previous map's list.
    m_held.clear();
    for (const QString &key : qAsConst(m_heldKeys)) {
        const auto it = rest.find(key);
        if (it == rest.end())
            continue;
        m_held.insert(key, it.value());
        rest.erase(it);
    }
    // Emitted last, so handlers already find this map's lists in held().
    emit received(rest);
}

QVariantList ResultMapRelay::held(const QStringList &keys) const
{
    QVariantList all;
    // A key that is not held yields an empty list and adds nothing.
    for (const QString &key : keys)
        all += m_held.value(key).toList();
    return all;
}

bool ResultMapRelay::showHeld(QObject *overlay, int set, const QStringList &keys) const
{
    auto *canvas = qobject_cast<OverlayCanvas *>(overlay);
    if (!canvas)
        return false;
    canvas->setPointSet(set, held(keys));
    return true;
}

bool ResultMapRelay::insertHeld(QObject *list, const QStringList &keys, double seconds) const
{
    auto *timed = qobject_cast<TimedList *>(list);
    if (!timed)
        return false;
    const QVariantList points = held(keys);
    timed->insert(points.isEmpty() ? TimedList::nullValue() : QVariant(points), seconds);
    return true;
}
