/*
 * Runs video frames through a libavfilter graph described by a text. process() copies the settings
 * under the mutex, rebuilds the graph when the settings or the picture's geometry have changed,
 * then pushes the frame in and replaces it with what comes out. The setters never touch the graph:
 * they raise a revision number, which process() compares with the one the graph was built for. The
 * mutex guards the settings alone, so the graph may be used only by process() and, after
 * uninstalling, by the destructor.
 */
#include "QtAV/LibAVFilter.h"

#include "LazyLibAV.h"

#include <QDebug>
#include <mutex>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace QtAV {

// One built graph with the input properties it was built for. The source and sink contexts belong
// to the graph and go with it, so only graph is freed.
struct LibAVFilterVideo::Graph
{
    AVFilterGraph *graph = nullptr;
    AVFilterContext *src = nullptr;
    AVFilterContext *sink = nullptr;
    int width = 0, height = 0, format = -1;
    AVRational sar{0, 1};
    int revision = -1;
    // Set when building failed. The object is kept so that the same input and options are not
    // tried, and warned about, again for each frame.
    bool broken = false;

    ~Graph()
    {
        if (graph)
            libAVFilter().graph_free(&graph);
    }

    bool matches(const AVFrame *f, AVRational frameSar, int rev) const
    {
        return rev == revision && f->width == width && f->height == height && f->format == format
               && av_cmp_q(frameSar, sar) == 0;
    }
};

namespace {
// FFmpeg writes an unknown aspect as 0/1. Turning it into 1/1 gives the source filter a usable
// value and lets matches() compare like with like.
AVRational squareIfUnknown(AVRational sar)
{
    return (sar.num <= 0 || sar.den <= 0) ? AVRational{1, 1} : sar;
}
} // namespace

LibAVFilterVideo::LibAVFilterVideo(QObject *parent) : VideoFilter(parent) {}

LibAVFilterVideo::~LibAVFilterVideo()
{
    // Leave the player before this object is torn down: the decoding thread may be using it.
    uninstall();
    releaseGraph();
}

QString LibAVFilterVideo::options() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_options;
}

void LibAVFilterVideo::setOptions(const QString &options)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_options == options)
            return;
        m_options = options;
        // The graph in use no longer matches from here on, so the next processed frame rebuilds
        // it.
        ++m_revision;
    }
    // Emitted after the lock is released: a directly connected slot may call options(), which
    // takes the same non-recursive mutex.
    emit optionsChanged();
}

VideoFormat::PixelFormat LibAVFilterVideo::preferredPixelFormat() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_preferred;
}

void LibAVFilterVideo::setPreferredPixelFormat(VideoFormat::PixelFormat format)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_preferred == format)
        return;
    m_preferred = format;
    ++m_revision;
}

void LibAVFilterVideo::releaseGraph()
{
    delete m_graph;
    m_graph = nullptr;
}

void LibAVFilterVideo::process(VideoFrame *frame)
{
    if (!frame || !isEnabled())
        return;
    QString text;
    int revision;
    int preferred;
    {
        // Work on copies from here on, so a setter called from another thread does not wait while
        // a graph is built or a frame is filtered.
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_options;
        revision = m_revision;
        preferred = VideoFormat::pixelFormatToFFmpeg(m_preferred);
    }
    const AVFrame *in = frame->avFrame();
    // With a blank text the frame passes through untouched, and libavfilter is not even loaded.
    if (text.trimmed().isEmpty() || !in)
        return;
    const AVRational sar = squareIfUnknown(in->sample_aspect_ratio);

    const LibAVFilterApi &api = libAVFilter();
    if (!m_graph || !m_graph->matches(in, sar, revision)) {
        releaseGraph();
        m_graph = new Graph;
        m_graph->width = in->width;
        m_graph->height = in->height;
        m_graph->format = in->format;
        m_graph->sar = sar;
        m_graph->revision = revision;
        m_graph->graph = api.loaded ? api.graph_alloc() : nullptr;
        // The decoder already keeps the cores busy; slice threads here cost more than they
        // save on video-sized frames.
        if (m_graph->graph)
            m_graph->graph->nb_threads = 1;
        // The source filter must be told the exact input in advance, which is why a change of
        // size, format or aspect needs a new graph.
        const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/1000000:pixel_aspect=%4/%5")
                                    .arg(in->width).arg(in->height).arg(in->format)
                                    .arg(sar.num).arg(sar.den).toLatin1();
        int ret = m_graph->graph ? 0 : (api.loaded ? AVERROR(ENOMEM) : AVERROR(ENOSYS));
        if (ret >= 0)
            ret = api.graph_create_filter(&m_graph->src, api.get_by_name("buffer"), "in", args.constData(),
                                          nullptr, m_graph->graph);
        if (ret >= 0)
            ret = api.graph_create_filter(&m_graph->sink, api.get_by_name("buffersink"), "out", nullptr,
                                          nullptr, m_graph->graph);
        // Limits the sink to the preferred format, so that the graph converts to it where needed.
        // Without a preference the graph's own output format stands.
        if (ret >= 0 && preferred != AV_PIX_FMT_NONE) {
            const AVPixelFormat formats[] = {AVPixelFormat(preferred), AV_PIX_FMT_NONE};
            ret = av_opt_set_int_list(m_graph->sink, "pix_fmts", formats, AV_PIX_FMT_NONE,
                                      AV_OPT_SEARCH_CHILDREN);
        }
        if (ret >= 0) {
            AVFilterInOut *outputs = api.inout_alloc();
            AVFilterInOut *inputs = api.inout_alloc();
            if (outputs && inputs) {
                // The names look crossed because they are seen from the text's side: our source's
                // output feeds its open input "in", and its open output "out" leads to our sink.
                outputs->name = av_strdup("in");
                outputs->filter_ctx = m_graph->src;
                outputs->pad_idx = 0;
                outputs->next = nullptr;
                inputs->name = av_strdup("out");
                inputs->filter_ctx = m_graph->sink;
                inputs->pad_idx = 0;
                inputs->next = nullptr;
                const QByteArray graphText = text.toUtf8();
                ret = api.graph_parse_ptr(m_graph->graph, graphText.constData(), &inputs, &outputs, nullptr);
                if (ret >= 0)
                    ret = api.graph_config(m_graph->graph, nullptr);
            } else {
                ret = AVERROR(ENOMEM);
            }
            // Parsing may have changed both pointers to whatever was left unconnected, so they are
            // freed after it, on success and failure alike.
            api.inout_free(&inputs);
            api.inout_free(&outputs);
        }
        if (ret < 0) {
            char err[256] = {0};
            av_strerror(ret, err, sizeof(err));
            qWarning() << "Video filter graph" << text << "cannot be used:" << err;
            m_graph->broken = true;
        }
    }
    // A graph that cannot be built leaves the frame as it came, unlike the failures below, which
    // empty it.
    if (m_graph->broken)
        return;

    // The pts and aspect are set on a separate reference, so the caller's frame keeps its own
    // values while the pixels are shared.
    AVFrame *ref = av_frame_alloc();
    if (!ref || av_frame_ref(ref, in) < 0) {
        av_frame_free(&ref);
        return;
    }
    ref->sample_aspect_ratio = sar;
    // Seconds become microseconds to suit the time_base of 1/1000000: 1.5 s gives 1500000.
    ref->pts = llround(frame->timestamp() * 1e6);
    int ret = api.buffersrc_add_frame(m_graph->src, ref);
    av_frame_free(&ref);
    if (ret < 0) {
        *frame = VideoFrame();
        return;
    }
    AVFrame *out = av_frame_alloc();
    ret = out ? api.buffersink_get_frame(m_graph->sink, out) : AVERROR(ENOMEM);
    if (ret < 0) {
        av_frame_free(&out);
        *frame = VideoFrame(); // the graph keeps or drops this frame
        return;
    }
    // The result carries the timestamp of the frame that went in, whatever pts the graph gave it.
    VideoFrame result = VideoFrame::fromAVFrame(out, frame->timestamp());
    av_frame_free(&out);
    *frame = result;
}

} // namespace QtAV
