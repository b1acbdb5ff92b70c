#pragma once

#include "lmvglobal.h"

#include <QAbstractVideoSurface>

class CameraProcessor;

// Receives the camera's frames for a camera processor, while it is running.
class LMV_COMMON_EXPORT CustomVideoSurface : public QAbstractVideoSurface
{
    Q_OBJECT
public:
    explicit CustomVideoSurface(CameraProcessor *processor, QObject *parent = nullptr);

    QList<QVideoFrame::PixelFormat> supportedPixelFormats(
        QAbstractVideoBuffer::HandleType type = QAbstractVideoBuffer::NoHandle) const override;
    bool present(const QVideoFrame &frame) override;

private:
    CameraProcessor *m_processor;
};
