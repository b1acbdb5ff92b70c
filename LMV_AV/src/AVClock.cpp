/*
 * Keeps the last time stored by updateValue(), in seconds; it stands still between updates, and
 * speed is only remembered, never applied to it.
 */
#include "QtAV/AVClock.h"

namespace QtAV {

AVClock::AVClock(QObject *parent) : QObject(parent) {}

void AVClock::setClockType(ClockType type)
{
    // The exchange yields the previous type, so repeating the current one emits nothing.
    if (m_type.exchange(type) != type)
        emit clockTypeChanged();
}

AVClock::ClockType AVClock::clockType() const { return ClockType(m_type.load()); }

bool AVClock::isActive() const { return true; }

double AVClock::value() const { return m_value.load(); }

void AVClock::updateValue(double seconds) { m_value.store(seconds); }

void AVClock::setSpeed(double speed) { m_speed.store(speed); }

double AVClock::speed() const { return m_speed.load(); }

} // namespace QtAV
