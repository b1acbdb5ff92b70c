// Player benchmark on a 640x480 MPEG-4 file with a key frame every 125 frames (made here with the
// ffmpeg program):
//  (a) every frame delivered as fast as possible (unpaced) through the processor (square-pixel
//      filter, conversion to ARGB32, window keeper) to a no-op module, against libavcodec decoding
//      every frame and converting it to ARGB32 as the processor does (the work any delivery to
//      the modules needs), in the same run: rounds of both are interleaved in pairs whose order
//      alternates, and the median of the pairs' ratios is the figure; target: at least 85 %.
//      Decoding alone is timed in the same rounds and its ratio printed, without a target: the
//      conversion costs about half as much as decoding these frames, so that ratio mostly tells
//      how many cores were idle to convert beside the decoder (near 100 % on an idle machine,
//      near 60 % when none is);
//  (b) median time of an accurate seek to a random frame of a paused player; target: < 20 ms;
//  (c) live hand-off: a 320x240 lavfi source paced in real time at 25 fps plays for 10 s through
//      the live processor to a no-op module while recording to MP4: frames delivered to the module
//      over frames produced (target: at least 99 %), and the delay from a frame's production to
//      the module (median; target: < 20 ms). The source writes the wall-clock millisecond at which
//      the real-time filter released each frame into the frame's first rows (24 bits as 8-pixel
//      blocks); the module reads it back, so the delay is measured on one clock, end to end. The
//      stamping filter's own time (about 2-3 ms) is counted in the delay.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtAV/AVPlayer.h>
#include <QtAV/VideoFrame.h>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "BenchReport.h"
#include "FakeModule.h"
#include "LiveProcessor.h"
#include "Processor.h"
#include "../../tests/media/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
// Processor time of all threads of this process, to tell work from waiting on a loaded machine.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A short run: 10 s, two key frames, a few seeks and pairs, 2 s live.
const int kFrames = bench::pick(1500, 250); // 60 s at 25 fps: twelve key frames
constexpr int kGop = 125;
const int kSeeks = bench::pick(41, 5);
const int kPairs = bench::pick(8, 1);
const int kLiveMs = bench::pick(10000, 2000);

bool makeFile(const QString &path)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
                       QString("testsrc2=size=640x480:rate=25:duration=%1").arg(kFrames / 25),
                       "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "3", "-g", QString::number(kGop),
                       "-bf", "0", path});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Frames per second of decoding, with the decoder set up as the player sets it up; with
// `convert`, every frame is also converted to ARGB32 as the processor converts it. -1 when none was.
double decodeRate(const QString &path, int *frames, bool convert)
{
    QElapsedTimer t;
    t.start();
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec *codec = nullptr;
    const int idx = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[idx]->codecpar);
    dec->thread_count = QtAV::AVPlayer::decoderThreads();
    avcodec_open2(dec, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frm = av_frame_alloc();
    int n = 0;
    QtAV::VideoFrame converted; // held until the next one, as the processor holds its last frame
    auto drain = [&] {
        while (avcodec_receive_frame(dec, frm) == 0) {
            ++n;
            if (convert)
                converted = QtAV::VideoFrame::fromAVFrame(frm).to(QtAV::VideoFormat::Format_ARGB32);
            av_frame_unref(frm);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == idx && avcodec_send_packet(dec, pkt) >= 0)
            drain();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    drain();
    av_frame_free(&frm);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    *frames = n;
    return n > 0 ? n / (t.nsecsElapsed() / 1e9) : -1;
}

// Frames per second delivered through the processor to the module, unpaced; -1 when none was.
double playerFps(const QString &path, int *frames)
{
    FakeModule module;
    Processor proc;
    proc.setPlugin(&module);
    proc.setStartFrameTime(-1.0); // no window: every frame passes
    proc.setStopFrameTime(1e9);
    QtAV::AVPlayer player;
    player.setPaced(false);
    player.setFile(path);
    proc.setPlayer(&player);
    // Only the per-frame path is measured: no restart after the end.
    QObject::disconnect(&player, nullptr, &proc, nullptr);
    QEventLoop loop;
    QObject::connect(&player, &QtAV::AVPlayer::stopped, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    player.play();
    loop.exec();
    const double secs = t.nsecsElapsed() / 1e9;
    *frames = module.videoFrameCount();
    proc.setPlayer(nullptr);
    return *frames > 0 ? *frames / secs : -1;
}

class Arrivals : public QtAV::VideoRenderer
{
public:
    QtAV::VideoRendererId id() const override { return 0xbe4c; }
    double waitFor(int seq)
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return count >= seq; });
        return last;
    }
    int arrived()
    {
        std::lock_guard<std::mutex> lock(m);
        return count;
    }

protected:
    bool receiveFrame(const QtAV::VideoFrame &f) override
    {
        std::lock_guard<std::mutex> lock(m);
        ++count;
        last = f.timestamp();
        cv.notify_all();
        return true;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    double last = -1;
};

double medianSeekMs(const QString &path, int *wrong)
{
    QtAV::AVPlayer player;
    Arrivals arrivals;
    player.addVideoRenderer(&arrivals);
    player.setFile(path);
    player.play();
    arrivals.waitFor(1);
    player.pause(true);
    QThread::msleep(100);
    QRandomGenerator rng(20261214);
    std::vector<double> times;
    *wrong = 0;
    for (int i = 0; i < kSeeks; ++i) {
        const int frame = rng.bounded(kFrames);
        const int before = arrivals.arrived();
        QElapsedTimer t;
        t.start();
        player.setPosition(qint64(frame) * 40);
        const double got = arrivals.waitFor(before + 1);
        if (arrivals.arrived() <= before)
            return -1; // no frame came after the seek
        times.push_back(t.nsecsElapsed() / 1e6);
        if (qRound(got * 25) != frame)
            ++*wrong;
    }
    player.stop();
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
struct LiveResult
{
    int produced = 0;
    int delivered = 0;
    double medianDelayMs = 0;
    int recorded = 0;
    int inFile = 0;
};

// Wall-clock milliseconds modulo 2^24, as the source stamps them.
constexpr qint64 kStampModulo = 1 << 24;

LiveResult liveHandOff(const QString &output)
{
    LiveResult r;
    FakeModule module;
    LiveProcessor proc;
    proc.componentComplete();
    proc.setPlugin(&module);
    proc.setFrameRate(25);
    proc.setOutput(QUrl::fromLocalFile(output));
    QtAV::AVPlayer player;
    player.setFile(QStringLiteral(
        "avdevice:lavfi:testsrc2=size=320x240:rate=25,realtime,settb=AVTB,setpts=RTCTIME,"
        "geq=lum='if(lt(Y,8),if(bitand(mod(floor(T*1000),16777216),pow(2,floor(X/8))),235,16),lum(X,Y))'"
        ":cb='if(lt(Y,4),128,cb(X,Y))':cr='if(lt(Y,4),128,cr(X,Y))'"));
    proc.setPlayer(&player);

    std::mutex m;
    std::vector<std::pair<qint64, qint64>> arrivals; // (production stamp, arrival), ms mod 2^24
    module.videoFrameHook = [&](const QtAV::VideoFrame &f) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() % kStampModulo;
        if (!f.isValid() || f.width() < 192 || f.height() < 8)
            return;
        const auto *row = reinterpret_cast<const quint32 *>(f.constBits() + 4 * f.bytesPerLine());
        qint64 stamp = 0;
        for (int b = 0; b < 24; ++b) {
            if (((row[b * 8 + 4] >> 8) & 0xff) > 128) // green of 0xAARRGGBB
                stamp |= qint64(1) << b;
        }
        std::lock_guard<std::mutex> lock(m);
        arrivals.emplace_back(stamp, now);
    };
    proc.startRecording();
    proc.setEncoding(true);
    player.play();
    QEventLoop loop;
    QTimer::singleShot(kLiveMs, &loop, &QEventLoop::quit);
    loop.exec();
    proc.setPlayer(nullptr);
    player.stop();
    r.recorded = proc.recordedFrames() + 1;
    proc.stopRecording();

    std::lock_guard<std::mutex> lock(m);
    if (arrivals.empty())
        return r;
    auto since = [](qint64 later, qint64 earlier) { return (later - earlier + kStampModulo) % kStampModulo; };
    r.produced = int(std::lround(since(arrivals.back().first, arrivals.front().first) / 40.0)) + 1;
    r.delivered = int(arrivals.size());
    std::vector<double> delays;
    for (const auto &a : arrivals)
        delays.push_back(double(since(a.second, a.first)));
    std::sort(delays.begin(), delays.end());
    r.medianDelayMs = delays[delays.size() / 2];
    QElapsedTimer closing;
    closing.start();
    VideoProbe probe;
    while (!(probe = probeVideo(output)).ok && closing.elapsed() < 10000)
        QThread::msleep(50);
    r.inFile = probe.frames;
    return r;
}
} // namespace

int main(int argc, char **argv)
{
    bench::takeShortOption(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath("bench640.mp4");
    if (!dir.isValid() || !makeFile(file)) {
        std::fprintf(stderr, "error: cannot make the test file with ffmpeg\n");
        bench::notMeasured("all");
        return bench::finish(QStringList{QStringLiteral("all")});
    }
    // The machine is shared: each pair measures both back to back, decoding first in one pair and
    // delivery first in the next, so that a load that rises or falls during a pair weighs on
    // both sides alike; the median pair counts.
    std::vector<double> decodeRates, convertRates, deliverRates, ratios, decodeRatios, cpuRatios;
    int decoded = 0, converted = 0, delivered = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        double dec = 0, conv = 0, del = 0, convCpu = 0, delCpu = 0;
        auto runDecode = [&] { dec = decodeRate(file, &decoded, false); };
        auto runConvert = [&] {
            const double c = cpuSeconds();
            conv = decodeRate(file, &converted, true);
            convCpu = (cpuSeconds() - c) / qMax(1, converted);
        };
        auto runDelivery = [&] {
            const double c = cpuSeconds();
            del = playerFps(file, &delivered);
            delCpu = (cpuSeconds() - c) / qMax(1, delivered);
        };
        if (pair % 2 == 0) {
            runConvert();
            runDelivery();
            runDecode();
        } else {
            runDecode();
            runDelivery();
            runConvert();
        }
        decodeRates.push_back(dec);
        convertRates.push_back(conv);
        deliverRates.push_back(del);
        ratios.push_back(bench::ratio(del, conv) * 100.0);
        decodeRatios.push_back(bench::ratio(del, dec) * 100.0);
        cpuRatios.push_back(bench::ratio(convCpu, delCpu) * 100.0);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("pair %d: decode %.0f fps, decode and convert %.0f fps (%.0f us cpu/frame), delivery %.0f fps "
                        "(%.0f us cpu/frame)\n",
                        pair, dec, conv, convCpu * 1e6, del, delCpu * 1e6);
    }
    // A pair with a side not measured leaves the figure not measured.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.front() < 0 ? -1 : v[v.size() / 2];
    };
    const double decodeFps = median(decodeRates);
    const double convertFps = median(convertRates);
    const double deliverFps = median(deliverRates);
    const double ratio = median(ratios);
    int wrong = 0;
    const double seekMs = medianSeekMs(file, &wrong);

    const LiveResult live = liveHandOff(dir.filePath("live.mp4"));
    const double liveRatio = bench::ratio(live.delivered, live.produced) * 100.0;

    bench::figure("decode_only_rate", decodeFps, 1, "fps");
    bench::figure("decode_convert_rate", convertFps, 1, "fps");
    bench::figure("delivery_rate", deliverFps, 1, "fps");
    bench::figure("delivery_vs_decode_convert_paired", ratio, 1, "%%");
    std::printf("delivery_vs_decode_convert_paired_target: 85 %%\n");
    // Processor time per frame of decoding and converting over that of delivery: what the
    // delivery path costs beyond that work, whatever the machine's load.
    bench::figure("delivery_vs_decode_convert_cpu", median(cpuRatios), 1, "%%");
    bench::figure("delivery_vs_decode_only_paired", median(decodeRatios), 1, "%%");
    bench::figure("delivered_frames", delivered, 0, "of %d", converted);
    bench::figure("seek_median", seekMs, 1, "ms");
    std::printf("seek_median_target: 20 ms\n");
    bench::figure("seek_wrong_frames", seekMs >= 0 ? wrong : -1, 0, "of %d", kSeeks);
    bench::figure("live_delivered_vs_produced", liveRatio, 1, "%% (%d of %d)", live.delivered, live.produced);
    bench::figure("live_delay_median", live.delivered > 0 ? live.medianDelayMs : -1, 1, "ms");
    bench::figure("live_recorded_frames_in_file", live.inFile, 0, "of %d", live.recorded);
    QStringList missed;
    if (ratio < 85.0 || delivered != converted || decoded != converted)
        missed << "delivery_vs_decode_convert_paired";
    if (seekMs >= 20.0 || wrong != 0)
        missed << "seek_median";
    if (liveRatio < 99.0 || live.inFile != live.recorded)
        missed << "live_delivered_vs_produced";
    if (live.medianDelayMs >= 20.0)
        missed << "live_delay_median";
    return bench::finish(missed);
}
