#pragma once

#include <QtAV/QtAV_Global.h>
#include <QtAV/VideoFrame.h>

namespace QtAV {

typedef int VideoRendererId;

class AVPlayer;

// Receiver of decoded (and filtered) frames. A player calls receive() on its decoding thread,
// once per frame, for every renderer added to it; a renderer that must touch GUI objects hands
// the work over to the GUI thread itself.
class Q_AV_EXPORT VideoRenderer
{
public:
    VideoRenderer();
    virtual ~VideoRenderer();

    virtual VideoRendererId id() const = 0;
    // Called by the player; returns what receiveFrame returns.
    bool receive(const VideoFrame &frame) { return receiveFrame(frame); }
    virtual bool isSupported(VideoFormat::PixelFormat pixfmt) const;

    // The player this renderer is added to (set by the player), or null.
    AVPlayer *player() const { return m_player; }

protected:
    virtual bool receiveFrame(const VideoFrame &frame) = 0;

private:
    friend class AVPlayer;
    AVPlayer *m_player = nullptr;
};

} // namespace QtAV
