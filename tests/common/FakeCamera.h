/*
 * Plays the part of a live camera by pushing generated pictures into a video surface from a timer.
 * Once setViewfinder has supplied a surface and start has been called, each timeout makes one
 * picture and presents it, so the thread needs a running event loop. Viewfinder settings are
 * stored and returned but do not affect the pictures.
 */
#pragma once

#include "LiveCamera.h"

#include <QAbstractVideoSurface>
#include <QImage>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSurfaceFormat>

#include <functional>

// A camera of the platform's list as the camera players see it (LiveCamera::setFactory): frames of
// one size, made by a function of the frame's number, 25 per second from a timer.
class FakeCamera : public LiveCamera
{
public:
    FakeCamera(QSize size, std::function<QImage(int)> frame) : m_size(size), m_frame(std::move(frame))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { presentNext(); });
    }
    void setViewfinder(QAbstractVideoSurface *surface) override { m_surface = surface; }
    // 40 ms between pictures gives 1000 / 40 = 25 per second, matching the frame rate range
    // reported below.
    void start() override { m_timer.start(40); }
    void stop() override { m_timer.stop(); }
    QList<QSize> supportedViewfinderResolutions() const override { return {m_size}; }
    QList<QCamera::FrameRateRange> supportedViewfinderFrameRateRanges(const QSize &) const override { return {{25, 25}}; }
    QCameraViewfinderSettings viewfinderSettings() const override { return m_settings; }
    void setViewfinderSettings(const QCameraViewfinderSettings &settings) override { m_settings = settings; }

private:
    void presentNext()
    {
        // Without a surface the frame number does not advance, so the first picture shown is
        // number 0.
        if (!m_surface)
            return;
        const QVideoFrame video(m_frame(m_count++).convertToFormat(QImage::Format_ARGB32));
        const QVideoSurfaceFormat format(video.size(), video.pixelFormat());
        // The surface is restarted only when the format differs, as on the first picture or after
        // a change of size.
        if (m_surface->surfaceFormat() != format) {
            m_surface->stop();
            m_surface->start(format);
        }
        m_surface->present(video);
    }

    QSize m_size;
    std::function<QImage(int)> m_frame;
    // Not owned; it must stay alive while the timer runs or be replaced through setViewfinder.
    QAbstractVideoSurface *m_surface = nullptr;
    QCameraViewfinderSettings m_settings;
    QTimer m_timer;
    // Runs on across stop and start, so a restarted camera continues the numbering.
    int m_count = 0;
};
