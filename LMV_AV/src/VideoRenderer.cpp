#include "QtAV/VideoRenderer.h"
#include "QtAV/AVPlayer.h"

namespace QtAV {

VideoRenderer::VideoRenderer() = default;

VideoRenderer::~VideoRenderer()
{
    // A renderer destroyed while still added must not be called again.
    if (m_player)
        m_player->removeVideoRenderer(this);
}

bool VideoRenderer::isSupported(VideoFormat::PixelFormat pixfmt) const
{
    return pixfmt != VideoFormat::Format_Invalid;
}

} // namespace QtAV
