#pragma once

#include <QtAV/QtAV_Global.h>
#include <QtAV/VideoFrame.h>
#include <QObject>
#include <QPointer>
#include <atomic>

namespace QtAV {

class AVPlayer;

// A frame filter installed on a player. Filters run on the player's threads (the decoding thread,
// or its filtering helper while the player plays a file unpaced), one frame at a time, in
// decoding order and install order, before the renderers; a disabled filter passes frames through.
class Q_AV_EXPORT Filter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit Filter(QObject *parent = nullptr);
    ~Filter() override;

    bool isEnabled() const { return m_enabled.load(); }
    void setEnabled(bool enabled);

    // Installs on the player at the given position of its filter list (clamped to the list).
    bool installTo(AVPlayer *player, int index = 0x7FFFFFFF);
    bool uninstall();
    AVPlayer *player() const;

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    friend class AVPlayer;
    std::atomic<bool> m_enabled{true};
    QPointer<AVPlayer> m_player;
};

class Q_AV_EXPORT VideoFilter : public Filter
{
    Q_OBJECT
public:
    explicit VideoFilter(QObject *parent = nullptr);

    // A player's thread (see above). Replaces *frame by the filtered frame; an invalid result drops the frame.
    virtual void process(VideoFrame *frame) = 0;
};

} // namespace QtAV
