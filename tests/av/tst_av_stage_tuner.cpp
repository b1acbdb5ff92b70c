// The choice between filtering on the decoding thread and on the helper, fed with delivery times
// of a made-up playback whose cost per frame for each way is known.
#include <QtTest>

#include "StageTuner.h"

namespace {
// Plays `frames` frames at the given costs (seconds per frame) and returns how many went the
// staged way; `now` carries the clock on.
int play(StageTuner &tuner, double &now, int frames, double inlineCost, double stagedCost)
{
    int staged = 0;
    for (int i = 0; i < frames; ++i) {
        const bool s = tuner.staged();
        staged += s ? 1 : 0;
        now += s ? stagedCost : inlineCost;
        tuner.delivered(now);
    }
    return staged;
}
} // namespace

class TestStageTuner : public QObject
{
    Q_OBJECT
private slots:
    void runsTheFasterWay_data();
    void runsTheFasterWay();
    void followsAChangeOfLoad();
    void breaksAreNotTimed();
};

void TestStageTuner::runsTheFasterWay_data()
{
    QTest::addColumn<double>("inlineCost");
    QTest::addColumn<double>("stagedCost");
    QTest::addRow("inline faster by a fifth") << 200e-6 << 250e-6;
    QTest::addRow("staged faster by a fifth") << 250e-6 << 200e-6;
    QTest::addRow("inline faster by 3 percent") << 1.00e-3 << 1.03e-3;
    QTest::addRow("staged faster, slow module") << 2.4e-3 << 2.0e-3;
}

void TestStageTuner::runsTheFasterWay()
{
    QFETCH(double, inlineCost);
    QFETCH(double, stagedCost);
    const bool stagedWins = stagedCost < inlineCost;
    StageTuner tuner;
    QVERIFY(tuner.staged()); // the helper is tried first
    double now = 100.0;
    // The first two windows try both ways, each after settling.
    play(tuner, now, 2 * (StageTuner::kWindow + StageTuner::kSettle), inlineCost, stagedCost);
    QCOMPARE(tuner.staged(), stagedWins);
    QVERIFY(qAbs(tuner.cost(false) - inlineCost) < 1e-9);
    QVERIFY(qAbs(tuner.cost(true) - stagedCost) < 1e-9);
    // Over a long playback the other way only runs for its trials.
    const int frames = 20000;
    const int staged = play(tuner, now, frames, inlineCost, stagedCost);
    const int slower = stagedWins ? frames - staged : staged;
    const int trialShare = frames * (StageTuner::kWindow + StageTuner::kSettle)
                           / ((StageTuner::kRunWindows + 1) * StageTuner::kWindow) + StageTuner::kWindow;
    QVERIFY2(slower > 0, "the slower way is timed again now and then");
    QVERIFY2(slower <= trialShare, qPrintable(QString("%1 frames the slower way").arg(slower)));
}

void TestStageTuner::followsAChangeOfLoad()
{
    // Idle at first (the decoding thread alone is faster), then the machine gets busy.
    StageTuner tuner;
    double now = 0.0;
    play(tuner, now, 3000, 200e-6, 260e-6);
    QVERIFY(!tuner.staged());
    const int window = StageTuner::kWindow + StageTuner::kSettle;
    const int within = (StageTuner::kRunWindows + 3) * window;
    int frames = 0;
    while (!tuner.staged() || frames < within / 2) {
        play(tuner, now, 1, 400e-6, 300e-6);
        if (++frames > within)
            QFAIL("the helper is not taken up once it is faster");
    }
    // It stays there: a few trials later most frames go staged.
    const int staged = play(tuner, now, 4000, 400e-6, 300e-6);
    QVERIFY2(staged > 3400, qPrintable(QString::number(staged)));
}

void TestStageTuner::breaksAreNotTimed()
{
    // A pause of ten seconds inside a window of the faster way must not make it look slow.
    StageTuner tuner;
    double now = 0.0;
    play(tuner, now, 1000, 200e-6, 260e-6);
    QVERIFY(!tuner.staged());
    const double before = tuner.cost(false);
    play(tuner, now, StageTuner::kWindow / 2, 200e-6, 260e-6);
    tuner.interrupt();
    now += 10.0;
    play(tuner, now, 3000, 200e-6, 260e-6);
    QVERIFY(!tuner.staged() || tuner.cost(false) < tuner.cost(true));
    QVERIFY(qAbs(tuner.cost(false) - before) < 1e-9);
}

QTEST_APPLESS_MAIN(TestStageTuner)
#include "tst_av_stage_tuner.moc"
