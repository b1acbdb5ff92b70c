// Stand-ins of the player tests: generated media (mediaFixtures), an analysis module that counts
// what it is handed (moduleProbe), and capture devices played through libavdevice's lavfi input
// (liveDevices), which CI has in place of a camera.

#include "../../av/AvTestFiles.h"
#include "Encoder.h"
#include "FakeModule.h"
#include "FakeLavfiDevice.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <mutex>

namespace {

class MediaFixtures : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl clip READ clip CONSTANT)
    Q_PROPERTY(QUrl soundClip READ soundClip CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
public:
    explicit MediaFixtures(QObject *parent) : QObject(parent)
    {
        static QTemporaryDir dir;
        static QString error;
        static bool made = false;
        m_dir = dir.path();
        if (!made) {
            made = true;
            // 50 numbered frames at 25 fps: 2 s, frame n at n / 25 s.
            error = avtest::makeNumberedClip(dir.filePath("clip25.mp4"), 50, 25, 160, 120);
            // The same pictures with a sound track running half a second longer.
            if (error.isEmpty())
                error = avtest::addLongerSound(dir.filePath("clip25.mp4"), dir.filePath("sound25.mp4"), 2.0, 0.5);
        }
        m_error = error;
    }
    QUrl clip() const { return QUrl::fromLocalFile(m_dir + "/clip25.mp4"); }
    QUrl soundClip() const { return QUrl::fromLocalFile(m_dir + "/sound25.mp4"); }
    QString error() const { return m_error; }

    // A PNG of the given size: a grey ramp with a white frame; returned as a file URL.
    Q_INVOKABLE QString image(int w, int h) const
    {
        const QString path = QStringLiteral("%1/image_%2x%3.png").arg(m_dir).arg(w).arg(h);
        if (!QFile::exists(path)) {
            QImage img(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    img.setPixel(x, y, qRgb(x * 255 / w, 80, y * 255 / h));
            QPainter p(&img);
            p.setPen(Qt::white);
            p.drawRect(0, 0, w - 1, h - 1);
            p.end();
            img.save(path);
        }
        return QUrl::fromLocalFile(path).toString();
    }

private:
    QString m_dir;
    QString m_error;
};

// The module's view of the frames, readable from QML.
class ModuleProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *module READ module CONSTANT)
public:
    explicit ModuleProbe(QObject *parent) : QObject(parent)
    {
        m_module.videoFrameHook = [this](const QtAV::VideoFrame &f) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_frames;
            m_last = f.timestamp();
            m_lastNumber = avtest::frameNumber(f);
            m_allArgb = m_allArgb && f.isValid() && f.pixelFormat() == QtAV::VideoFormat::Format_ARGB32;
            m_size = f.size();
        };
    }
    QObject *module() { return &m_module; }
    Q_INVOKABLE int frames() const { std::lock_guard<std::mutex> l(m_mutex); return m_frames; }
    Q_INVOKABLE double lastTime() const { std::lock_guard<std::mutex> l(m_mutex); return m_last; }
    Q_INVOKABLE int lastNumber() const { std::lock_guard<std::mutex> l(m_mutex); return m_lastNumber; }
    Q_INVOKABLE bool allArgb() const { std::lock_guard<std::mutex> l(m_mutex); return m_allArgb; }
    Q_INVOKABLE QSize size() const { std::lock_guard<std::mutex> l(m_mutex); return m_size; }
    Q_INVOKABLE void clear()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_frames = 0;
        m_last = -1;
        m_lastNumber = -1;
        m_allArgb = true;
    }

private:
    FakeModule m_module;
    mutable std::mutex m_mutex;
    int m_frames = 0;
    double m_last = -1;
    int m_lastNumber = -1;
    bool m_allArgb = true;
    QSize m_size;
};

class LiveDevices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // A device of "avdevice:lavfi:<graph>"; rate 0 leaves the device's frame rate unknown.
    Q_INVOKABLE QObject *lavfi(const QString &graph, double rate)
    {
        auto *d = new FakeLavfiDevice(QStringLiteral("avdevice:lavfi:") + graph, this);
        d->setFrameRate(rate);
        return d;
    }
    Q_INVOKABLE QString tempFile(const QString &name) const
    {
        static QTemporaryDir dir;
        return QUrl::fromLocalFile(dir.filePath(name)).toString();
    }
    // Every encoder write from the given packet on fails as on a full disk (-1: off).
    Q_INVOKABLE void failWritesAfter(int packets) { Encoder::setWriteFaultForTesting(packets); }
    Q_INVOKABLE qint64 fileSize(const QString &url) const
    {
        const QFileInfo info(QUrl(url).toLocalFile());
        return info.exists() ? info.size() : -1;
    }
};

} // namespace

void lmvQmlTestExtraSetup(QQmlEngine *engine)
{
    QQmlContext *context = engine->rootContext();
    context->setContextProperty(QStringLiteral("mediaFixtures"), new MediaFixtures(engine));
    context->setContextProperty(QStringLiteral("moduleProbe"), new ModuleProbe(engine));
    context->setContextProperty(QStringLiteral("liveDevices"), new LiveDevices(engine));
}

#include "PlayerQmlSetup.moc"
