#pragma once

#include <QtAV/Filter.h>
#include <mutex>
#include <QString>

namespace QtAV {

// A libavfilter graph given as text (for example "scale=iw/2:ih,setsar=1"). The graph is built
// on the decoding thread when the first frame arrives, and again whenever the text or the
// geometry, format or range of the incoming frames changes. An empty or broken graph passes
// frames through unchanged (a broken one is logged once).
class Q_AV_EXPORT LibAVFilterVideo : public VideoFilter
{
    Q_OBJECT
    Q_PROPERTY(QString options READ options WRITE setOptions NOTIFY optionsChanged)
public:
    explicit LibAVFilterVideo(QObject *parent = nullptr);
    ~LibAVFilterVideo() override;

    QString options() const;
    void setOptions(const QString &options);
    // The pixel format the graph should deliver (its last filter converts to it as part of its
    // work); Format_Invalid, the default, keeps whatever the graph produces. A renderer that
    // converts every frame anyway saves a whole pass this way.
    VideoFormat::PixelFormat preferredPixelFormat() const;
    void setPreferredPixelFormat(VideoFormat::PixelFormat format);

    void process(VideoFrame *frame) override;

Q_SIGNALS:
    void optionsChanged();

private:
    struct Graph;
    void releaseGraph();

    mutable std::mutex m_mutex;
    QString m_options;
    VideoFormat::PixelFormat m_preferred = VideoFormat::Format_Invalid;
    int m_revision = 0;
    Graph *m_graph = nullptr; // decoding thread only
};

} // namespace QtAV
