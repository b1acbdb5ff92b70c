#pragma once

#include <QObject>
#include <QSize>
#include <QVariant>

namespace QtAV {

class AVPlayer;

// What is known of the loaded media. Unknown values read as undefined in QML.
class MediaMetaData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant videoFrameRate READ videoFrameRate NOTIFY metaDataChanged)
    Q_PROPERTY(QVariant resolution READ resolution NOTIFY metaDataChanged)
    Q_PROPERTY(QVariant duration READ duration NOTIFY metaDataChanged)
public:
    explicit MediaMetaData(QObject *parent = nullptr);

    QVariant videoFrameRate() const;
    QVariant resolution() const;
    QVariant duration() const;

    void setFromPlayer(const AVPlayer *player);
    void clear();

Q_SIGNALS:
    void metaDataChanged();

private:
    double m_frameRate = 0.0;
    QSize m_resolution;
    qint64 m_duration = 0;
};

} // namespace QtAV
