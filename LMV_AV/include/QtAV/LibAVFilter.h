#pragma once

#include <QtAV/Filter.h>
#include <QMutex>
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

    void process(VideoFrame *frame) override;

Q_SIGNALS:
    void optionsChanged();

private:
    struct Graph;
    void releaseGraph();

    mutable QMutex m_mutex;
    QString m_options;
    int m_revision = 0;
    Graph *m_graph = nullptr; // decoding thread only
};

} // namespace QtAV
