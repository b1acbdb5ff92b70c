// End to end: a synthetic clip (an artery whose walls move, beside a Doppler strip) is encoded
// with the program's encoder, played through the player layer into the FMD plug-in, and the
// diameters the plug-in publishes are compared with the truth of every frame.
#include "Encoder.h"
#include "FMDSynthetic.h"
#include "LMVTesmira.h"
#include "Processor.h"
#include "ROI_Rectangle.h"

#include <QHash>
#include <QTemporaryDir>
#include <QVector3D>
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

// The Doppler strip of a duplex screen in a scanner's colour map: a zero line (row 400), a
// spectrum of varied greys above it (its top between rows 345 and 370) and a little reverse flow
// below, each grey g drawn as g times the map's shares; the scanner's yellow "+" above the
// spectrum and inside it.
cv::Mat tintedStripFrame(int i, const QVector3D& shares)
{
    cv::Mat frame = fmdtest::uniformFrame(Width, Height, 10);
    const int zeroRow = 400;
    for (int c = 0; c < Width; ++c)
        fmdtest::setGrey(frame, c, zeroRow, 255);
    for (int c = 80; c < 560; ++c) {
        const int up = 30 + int(25 * std::fabs(std::sin((c + i * 8) * 0.03)));
        for (int k = 1; k <= up; ++k)
            fmdtest::setGrey(frame, c, zeroRow - k, 60 + (c * 13 + k * 29) % 180);
        for (int k = 1; k <= 6; ++k)
            fmdtest::setGrey(frame, c, zeroRow + k, 60 + (c * 7 + k * 31) % 180);
    }
    for (int r = 0; r < Height; ++r)
        for (int c = 0; c < Width; ++c) {
            cv::Vec4b& px = frame.at<cv::Vec4b>(r, c);
            const double g = px[1];
            px = cv::Vec4b(uchar(std::lround(g * double(shares.z()))), uchar(std::lround(g * double(shares.y()))),
                           uchar(std::lround(g * double(shares.x()))), 255);
        }
    const cv::Vec4b yellow(0, 255, 255, 255);
    for (const cv::Point centre : {cv::Point(200, 330), cv::Point(300, 388)})
        for (int d = -7; d <= 7; ++d)
            for (int w = 0; w < 2; ++w) {
                frame.at<cv::Vec4b>(centre.y + w, centre.x + d) = yellow;
                frame.at<cv::Vec4b>(centre.y + d, centre.x + w) = yellow;
            }
    return frame;
}

// The envelope rows (column -> row) and mean velocities the plug-in publishes for each frame of
// the strip in `shares`, encoded with the program's encoder and played through the player layer.
struct StripTrace
{
    QHash<int, QHash<int, double>> rows; // frame -> column -> row
    QHash<int, double> velocity;         // frame -> mean velocity above the line
};

StripTrace traceStrip(const QString& file, const QVector3D& shares, int frames)
{
    {
        Encoder encoder;
        encoder.setFrameRate(Fps);
        encoder.setQuantizer(2);
        encoder.outputFile().setFileName(file);
        encoder.startRecording();
        for (int i = 0; i < frames; ++i)
            encoder.processCvFrame(tintedStripFrame(i, shares), i * 1000.0 / Fps);
        encoder.stopRecording();
    }
    LMVTesmira plugin;
    ROI_Rectangle dopplerRoi;
    dopplerRoi.setSize(QSizeF(Width, Height));
    dopplerRoi.setData(QPointF(320, 385), QPointF(500, 140), 0.0);
    plugin.setDopplerRoi(&dopplerRoi);
    plugin.setDopplerCalibration(QPointF(100, 1));
    // Above the compressed background's ringing, as on the analysis screen's clip.
    plugin.setDopplerThreshold(30);
    plugin.setEnableDoppler(true);
    std::mutex mutex;
    StripTrace trace;
    QObject::connect(&plugin, &LMVTesmira::dopplerReady, &plugin, [&](const QVariantMap& m) {
        const int frame = int(std::lround(m.value("timestamp").toDouble() * Fps));
        const QVariantList zero = m.value("zeroLine").toList();
        QHash<int, double> rows;
        double heights = 0;
        for (const QVariant& p : m.value("contourPos").toList()) {
            rows.insert(int(p.toPointF().x()), p.toPointF().y());
            if (!zero.isEmpty())
                heights += std::trunc(zero.first().toPointF().y() - p.toPointF().y());
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (frame < 0 || frame >= frames)
            return;
        trace.rows.insert(frame, rows);
        // The frame's own mean velocity (the published one is smoothed over 25 frames): its
        // heights at 1 px per cm/s over the ROI's 500 columns.
        trace.velocity.insert(frame, heights / 500.0);
    }, Qt::DirectConnection);
    Processor proc;
    proc.setPlugin(&plugin);
    proc.setStartFrameTime(-1.0);
    proc.setStopFrameTime(1e9);
    QtAV::AVPlayer player;
    player.setPaced(false);
    player.setFile(file);
    proc.setPlayer(&player);
    QObject::disconnect(&player, nullptr, &proc, nullptr);
    QSignalSpy stopped(&player, &QtAV::AVPlayer::stopped);
    player.play();
    if (!stopped.wait(30000) && stopped.isEmpty())
        qWarning("the strip clip did not end");
    proc.setPlayer(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    return trace;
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

    // The same strip in the colour maps scanners draw spectra in, through the codec (its colour
    // kept at half the resolution, its edges rung): each map traces the grey map's envelope
    // within a third of a row and its velocity within 1 %, the yellow "+" left out.
    void tintedStripThroughTheCodec_data()
    {
        QTest::addColumn<QVector3D>("shares");
        QTest::newRow("sepia") << QVector3D(1, 0.8f, 0.6f);
        QTest::newRow("deep sepia") << QVector3D(1, 0.75f, 0.5f);
        QTest::newRow("blue") << QVector3D(0.6f, 0.8f, 1);
        QTest::newRow("deep blue") << QVector3D(0.5f, 0.7f, 1);
        QTest::newRow("gold") << QVector3D(1, 0.85f, 0.4f);
        QTest::newRow("green") << QVector3D(0.55f, 1, 0.6f);
    }
    void tintedStripThroughTheCodec()
    {
        QFETCH(QVector3D, shares);
        constexpr int frames = 6;
        QTemporaryDir dir;
        const StripTrace grey = traceStrip(dir.filePath("grey.mp4"), QVector3D(1, 1, 1), frames);
        const StripTrace tinted = traceStrip(dir.filePath("tinted.mp4"), shares, frames);
        QCOMPARE(grey.rows.size(), frames);
        QCOMPARE(tinted.rows.size(), frames);
        for (int f = 0; f < frames; ++f) {
            const QHash<int, double>& g = grey.rows[f];
            const QHash<int, double>& t = tinted.rows[f];
            double sum = 0;
            int missing = 0;
            for (auto it = g.begin(); it != g.end(); ++it) {
                if (!t.contains(it.key()))
                    ++missing;
                else
                    sum += std::fabs(t.value(it.key()) - it.value());
            }
            const double error = g.isEmpty() ? 0.0 : sum / double(g.size());
            const double vg = grey.velocity[f], vt = tinted.velocity[f];
            qInfo("frame %d: grey %d points, tinted %d, %d missing, envelope error %.3f rows, velocity %.3f / %.3f cm/s",
                  f, int(g.size()), int(t.size()), missing, error, vg, vt);
            QVERIFY(g.size() >= 450);
            QCOMPARE(t.size(), g.size());
            QCOMPARE(missing, 0);
            QVERIFY2(error <= 1.0 / 3.0, qPrintable(QString::number(error)));
            QVERIFY(vg > 0 && vg < 1e30);
            QVERIFY2(std::fabs(vt / vg - 1.0) <= 0.01, qPrintable(QString("%1 / %2").arg(vt).arg(vg)));
            // The "+" above the spectrum (rows 323 to 338, columns 193 to 208) is no envelope.
            for (int c = 190; c <= 211; ++c)
                QVERIFY2(t.value(c, 400) > 340, qPrintable(QString("column %1 row %2").arg(c).arg(t.value(c))));
        }
    }
};

QTEST_MAIN(TestTesmiraClip)
#include "tst_tesmira_clip.moc"
