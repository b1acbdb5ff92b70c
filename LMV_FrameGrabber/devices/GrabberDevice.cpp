/*
 * Gives capture devices their default behaviour: no I/O device, no extra options, and control
 * calls that do nothing or report success, so a subclass overrides only what it needs.
 */
#include "GrabberDevice.h"

GrabberDevice::GrabberDevice(QObject *parent) : QObject(parent) {}

GrabberDevice::~GrabberDevice() = default;

QIODevice *GrabberDevice::getIODevice() { return nullptr; }
void GrabberDevice::play() {}
void GrabberDevice::stop() {}
void GrabberDevice::pause() {}
void GrabberDevice::setOptionsForDevice(QVariantHash &) {}
bool GrabberDevice::open() { return true; }
bool GrabberDevice::close() { return true; }
bool GrabberDevice::force43ratio() { return false; }

void GrabberDevice::setFrameSize(const QSize &size)
{
    // An unchanged size emits nothing, so refreshing a known device with equal values does not
    // disturb QML bindings.
    if (size == m_frameSize)
        return;
    m_frameSize = size;
    emit frameSizeChanged();
}

void GrabberDevice::setFrameRate(double rate)
{
    if (rate == m_frameRate)
        return;
    m_frameRate = rate;
    emit frameRateChanged();
}
