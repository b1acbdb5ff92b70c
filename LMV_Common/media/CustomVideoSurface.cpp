/*
 * Tells Qt which pixel formats the camera may deliver and passes each frame on to the processor.
 */
#include "CustomVideoSurface.h"

#include "CameraProcessor.h"

CustomVideoSurface::CustomVideoSurface(CameraProcessor *processor, QObject *parent)
    : QAbstractVideoSurface(parent), m_processor(processor)
{
}

QList<QVideoFrame::PixelFormat> CustomVideoSurface::supportedPixelFormats(QAbstractVideoBuffer::HandleType) const
{
    return {QVideoFrame::Format_ARGB32, QVideoFrame::Format_YUV444, QVideoFrame::Format_BGRA32,
            QVideoFrame::Format_RGB32};
}

bool CustomVideoSurface::present(const QVideoFrame &frame)
{
    // Returning false refuses the frame, so none reaches the conversion after a stop.
    if (!m_processor->isRunning())
        return false;
    return m_processor->present(frame);
}
