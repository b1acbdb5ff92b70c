// End to end: a synthetic clip (an artery whose walls move, beside a Doppler strip) is encoded
// with the program's encoder, played through the player layer into the FMD plug-in, and the
// diameters the plug-in publishes are compared with the truth of every frame.
#include "Encoder.h"
#include "FMDSynthetic.h"
#include "LMVTesmira.h"
#include "Processor.h"
#include "ROI_Rectangle.h"

#include <QTemporaryDir>
#include <QtAV/AVPlayer.h>
#include <QtTest>

#include <cmath>
#include <mutex>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Frames = 60;
constexpr double Fps = 25.0;
constexpr double PxPerMm = 10.0;

// Lumen diameter (pixels) and centre row of frame i.
double truthDiameter(int i) { return 40.0 + 3.0 * std::sin(i * 0.15); }
double truthCentre(int i) { return 200.0 + 2.0 * std::sin(i * 0.1); }

cv::Mat clipFrame(int i)
{
    cv::Mat frame = fmdtest::uniformFrame(Width, Height, 10);
    fmdtest::Vessel v;
    v.centreX = 320;
    v.centreY = truthCentre(i);
    v.diameter = truthDiameter(i);
    v.wallThickness = 14;
    cv::Mat top = frame.rowRange(0, 320);
    fmdtest::drawVessel(top, v);
    // The Doppler strip below: a bright zero line and a spectrum that pulses with the frame.
    const int zeroRow = 400;
    for (int c = 0; c < Width; ++c)
        fmdtest::setGrey(frame, c, zeroRow, 255);
    for (int c = 80; c < 560; ++c)
        fmdtest::drawSpectrumColumn(frame, c, zeroRow, 20 + int(20 * std::fabs(std::sin((c + i * 8) * 0.03))), 8, 180);
    return frame;
}

struct Seen
{
    double time;
    double diameterPx;
};

} // namespace

class TestTesmiraClip : public QObject
{
    Q_OBJECT

private slots:
    void playedClipGivesTrueDiameters()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("fmd_clip.mp4");
        {
            Encoder encoder;
            encoder.setFrameRate(Fps);
            encoder.setQuantizer(2);
            encoder.outputFile().setFileName(file);
            encoder.startRecording();
            for (int i = 0; i < Frames; ++i)
                encoder.processCvFrame(clipFrame(i), i * 1000.0 / Fps);
            encoder.stopRecording();
        }
        QVERIFY(QFile(file).size() > 0);

        LMVTesmira plugin;
        ROI_Rectangle roi, dopplerRoi;
        roi.setSize(QSizeF(Width, Height));
        dopplerRoi.setSize(QSizeF(Width, Height));
        roi.setData(QPointF(320, 200), QPointF(240, 110), 0.0);
        dopplerRoi.setData(QPointF(320, 395), QPointF(500, 120), 0.0);
        plugin.setDiameterCalibration(float(PxPerMm));
        plugin.setDiameterRoi(&roi);
        plugin.setDopplerRoi(&dopplerRoi);
        plugin.setDopplerCalibration(QPointF(100, 1));
        plugin.setEnableDoppler(true);

        std::mutex mutex;
        QList<Seen> seen;
        int velocities = 0;
        connect(&plugin, &LMVTesmira::diameterReady, &plugin, [&](const QVariantMap& m) {
            const double d = m.value("currDiameter").toDouble();
            std::lock_guard<std::mutex> lock(mutex);
            if (d < 1e30)
                seen.append({m.value("timestamp").toDouble(), d * PxPerMm});
        }, Qt::DirectConnection);
        connect(&plugin, &LMVTesmira::dopplerReady, &plugin, [&](const QVariantMap& m) {
            std::lock_guard<std::mutex> lock(mutex);
            if (m.value("meanVelPos").toDouble() > 0 && m.value("meanVelPos").toDouble() < 1e30)
                ++velocities;
        }, Qt::DirectConnection);

        Processor proc;
        proc.setPlugin(&plugin);
        proc.setStartFrameTime(-1.0);
        proc.setStopFrameTime(1e9);
        QtAV::AVPlayer player;
        player.setPaced(false);
        player.setFile(file);
        proc.setPlayer(&player);
        QObject::disconnect(&player, nullptr, &proc, nullptr); // no restart at the end
        QSignalSpy stopped(&player, &QtAV::AVPlayer::stopped);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 30000);
        proc.setPlayer(nullptr);

        std::lock_guard<std::mutex> lock(mutex);
        QVERIFY2(seen.size() >= Frames - 2, qPrintable(QString::number(seen.size())));
        double worst = 0;
        for (const Seen& s : seen) {
            const int frame = int(std::lround(s.time * Fps));
            QVERIFY(frame >= 0 && frame < Frames);
            worst = std::max(worst, std::abs(s.diameterPx - truthDiameter(frame)));
        }
        qInfo("largest diameter error %.3f px over %d frames", worst, int(seen.size()));
        QVERIFY2(worst < 0.5, qPrintable(QString("largest error %1 px").arg(worst)));
        QVERIFY(velocities > Frames / 2);
    }
};

QTEST_MAIN(TestTesmiraClip)
#include "tst_tesmira_clip.moc"
