/*
 * Turns each fresh listing into a stable set of device objects for QML. New devices are adopted
 * and remembered, while known ones only take over the new state.
 */
#include "GrabberManager.h"

#include <QQmlEngine>

GrabberManager::GrabberManager(DeviceSources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

GrabberManager::~GrabberManager() = default;

GrabberManager *GrabberManager::instance()
{
    static GrabberManager *manager = new GrabberManager;
    return manager;
}

QList<GrabberDevice *> GrabberManager::availableDevices()
{
    QList<GrabberDevice *> result;
    const QList<V4L2GrabberDevice *> found = V4L2GrabberDevice::getAvailableDevices(m_sources);
    for (V4L2GrabberDevice *device : found) {
        V4L2GrabberDevice *known = nullptr;
        for (V4L2GrabberDevice *k : qAsConst(m_known)) {
            // Source and name together identify a device, since one node can give two entries,
            // normal and widescreen.
            if (k->source() == device->source() && k->name() == device->name()) {
                known = k;
                break;
            }
        }
        if (known) {
            // The fresh object has no parent and nobody else has seen it, so it is deleted once
            // its state has moved.
            known->takeStateFrom(*device);
            delete device;
        } else {
            known = device;
            known->setParent(this);
            // Held by C++: QML's collector must never delete a device a player uses.
            QQmlEngine::setObjectOwnership(known, QQmlEngine::CppOwnership);
            // Entries are not removed here: an unplugged device drops out of the result, but its
            // object stays valid for its holders.
            m_known.append(known);
        }
        result.append(known);
    }
    return result;
}

QVariantList GrabberManager::getAvailableDevices()
{
    QVariantList list;
    const QList<GrabberDevice *> devices = availableDevices();
    for (GrabberDevice *d : devices)
        list.append(QVariant::fromValue(d));
    return list;
}
