#pragma once

#include "lmvglobal.h"

#include <QObject>
#include <QUrl>

// Reads the real base frame rate of a local video file.
class LMV_COMMON_EXPORT VideoFileInfos : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl inputFile READ inputFile WRITE setInputFile)
    Q_PROPERTY(double r_frameRate READ r_frameRate NOTIFY r_frameRateChanged)

public:
    explicit VideoFileInfos(QObject *parent = nullptr);

    QUrl inputFile() const { return m_inputFile; }
    void setInputFile(const QUrl &url);
    // Frames per second; 0 when the file gives no usable rate.
    double r_frameRate() const { return m_rFrameRate; }

signals:
    void r_frameRateChanged(double r_framerate);

private:
    QUrl m_inputFile;
    double m_rFrameRate = 0.0;
};
