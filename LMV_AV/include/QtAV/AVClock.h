#pragma once

#include <QtAV/QtAV_Global.h>
#include <QObject>
#include <atomic>

namespace QtAV {

// The master clock of a player. Only video is played, so every clock type follows the video
// time stamps; the type is kept for callers that set it.
class Q_AV_EXPORT AVClock : public QObject
{
    Q_OBJECT
public:
    enum ClockType { AudioClock, ExternalClock, VideoClock };
    Q_ENUM(ClockType)

    explicit AVClock(QObject *parent = nullptr);

    void setClockType(ClockType type);
    ClockType clockType() const;
    bool isActive() const;
    // Time of the last frame shown, in seconds.
    double value() const;
    void updateValue(double seconds);
    void setSpeed(double speed);
    double speed() const;

Q_SIGNALS:
    void clockTypeChanged();

private:
    std::atomic<int> m_type{AudioClock};
    std::atomic<double> m_value{0.0};
    std::atomic<double> m_speed{1.0};
};

} // namespace QtAV
