// Diameter tracking on phantom clips of double-line walls (bright intima, dark media, adventitia, a
// dark layer and a fascia band beyond) whose walls are plain: the tracker as it was before any wall
// check measures them right. A faint echo crossing the lumen now and then (a spell of a second) is
// no reason to give those frames up, nor to measure them wrong.
#include "FMDDoubleLineTable.h"

#include <QtTest>

using namespace fmd_table;

class TestTesmiraDoubleLine : public QObject
{
    Q_OBJECT
private slots:
    void plainWalls_data()
    {
        QTest::addColumn<int>("index");
        // Cases of the table (fmd_wall_table) whose walls the old tracker measures on every frame:
        // echoes across the lumen in one to three spells of the clip, runs started in one of them
        // or carried into it, 12 to 30 px/mm, a media of grey 30 and 70 and of -40 dB.
        const std::vector<Case> all = cases(150);
        for (const int i : {15, 22, 40, 43, 46, 47, 54, 63})
            QTest::addRow("%s", all[size_t(i)].name().c_str()) << i;
    }
    void plainWalls()
    {
        QFETCH(int, index);
        const Case c = cases(150)[size_t(index)];
        const Counts n = run(c);
        QVERIFY2(n.oldRight >= n.frames - 1, qPrintable(QString("the old tracker measured %1 of %2").arg(n.oldRight).arg(n.frames)));
        QString wrong;
        for (const int f : n.wrongFrames)
            wrong += QString(" %1 (%2 mm, truth %3)").arg(f).arg(double(n.diameters[size_t(f)]), 0, 'f', 3).arg(double(n.truths[size_t(f)]), 0, 'f', 3);
        QVERIFY2(n.newWrong == 0, qPrintable("wrong at" + wrong));
        QString missed;
        for (const int f : n.falseNullFrames)
            missed += QString(" %1 (code %2)").arg(f).arg(n.codes[size_t(f)]);
        QVERIFY2(n.falseNulls <= 3, qPrintable(QString("%1 frames without a diameter:").arg(n.falseNulls) + missed));
    }

    void runStartedInAnEcho_data()
    {
        QTest::addColumn<int>("index");
        // Runs that start during a spell of a faint oblique echo across the lumen: the columns
        // whose pairs stand out are those the echo ends, and the lines through them run apart.
        // The lines fitted to every column's pair are the walls' (the old tracker measured them
        // from the first frame on); no frame more is measured wrong than by the old tracker.
        // The bound is the old tracker's count (95 of 150 and none), and today's code gives just
        // that: both rows pin today's count, so a single frame more measured wrong fails.
        const std::vector<Case> all = cases(150);
        for (const int i : {14, 63})
            QTest::addRow("%s", all[size_t(i)].name().c_str()) << i;
    }
    void runStartedInAnEcho()
    {
        QFETCH(int, index);
        const Counts n = run(cases(150)[size_t(index)]);
        QVERIFY(n.streaks.front());
        QString missed;
        for (const int f : n.falseNullFrames)
            missed += QString(" %1 (%2)").arg(f).arg(QString::fromStdString(describe(n.checks[size_t(f)])));
        QVERIFY2(n.falseNulls == 0, qPrintable(QString("%1 frames without a diameter:").arg(n.falseNulls) + missed));
        QVERIFY2(n.newWrong <= n.oldWrong, qPrintable(QString("%1 frames measured wrong, %2 before").arg(n.newWrong).arg(n.oldWrong)));
    }

    void realLookingClips_data()
    {
        QTest::addColumn<int>("index");
        // A small artery (2.2-2.4 mm at 8-13.5 px/mm) as clips bring it: compressed (H.264 crf 35,
        // JPEG 50 and 70 with 4:2:0 chroma), with a duplex screen's overlays fixed on the screen
        // (the Doppler cursor steered 20 degrees, also on a column the border search samples; the
        // gate marks in the lumen or 0.08 lumen inside the walls; the colour box's outline): every
        // frame the old tracker measures is measured, none more wrong.
        const std::vector<Case> all = realCases(150);
        for (const int i : {6, 13, 18, 20, 130})
            QTest::addRow("%s", all[size_t(i)].name().c_str()) << i;
    }
    void realLookingClips()
    {
        QFETCH(int, index);
        const Counts n = run(realCases(150)[size_t(index)]);
        QCOMPARE(n.frames, 150);
        QVERIFY2(n.oldRight >= 140, qPrintable(QString("the old tracker measured %1 right").arg(n.oldRight)));
        QString missed;
        for (const int f : n.falseNullFrames)
            missed += QString(" %1 (%2)").arg(f).arg(QString::fromStdString(describe(n.checks[size_t(f)])));
        QVERIFY2(n.falseNulls == 0, qPrintable(QString("%1 frames without a diameter:").arg(n.falseNulls) + missed));
        QVERIFY2(n.newWrong <= n.oldWrong, qPrintable(QString("%1 frames measured wrong, %2 before").arg(n.newWrong).arg(n.oldWrong)));
    }

    void outerLinesNotMeasuredMore_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("wrongPercent");
        // Cases whose lines keep to the outer edge of a double-line wall (the old tracker is wrong
        // on every frame): an echo crossing the lumen is not set aside between such lines, whose
        // lumen holds the intima, and far fewer of their frames are measured wrong than before.
        // Each row allows a stated share of the old tracker's wrong frames, a few frames above
        // what the code gives today, so that a frame or two moved by a change elsewhere in the
        // tracker does not fail while a slide back towards the outer lines does:
        //   13: 60 % of 150 (90; today 87), 24: 45 % of 149 (67; today 61),
        //   29: 10 % of 150 (15; today 11, where 69 were allowed before).
        const std::vector<Case> all = cases(150);
        for (const auto& [i, percent] : {std::pair{13, 60}, std::pair{24, 45}, std::pair{29, 10}})
            QTest::addRow("%s", all[size_t(i)].name().c_str()) << i << percent;
    }
    void outerLinesNotMeasuredMore()
    {
        QFETCH(int, index);
        QFETCH(int, wrongPercent);
        const Counts n = run(cases(150)[size_t(index)]);
        QVERIFY2(n.oldWrong >= n.frames - 1, qPrintable(QString("the old tracker measured %1 of %2 wrong").arg(n.oldWrong).arg(n.frames)));
        const int wrongAtMost = n.oldWrong * wrongPercent / 100;
        QVERIFY2(n.newWrong <= wrongAtMost,
                 qPrintable(QString("%1 frames measured wrong, at most %2 (%3 % of the old tracker's %4)")
                                .arg(n.newWrong).arg(wrongAtMost).arg(wrongPercent).arg(n.oldWrong)));
    }
};

QTEST_GUILESS_MAIN(TestTesmiraDoubleLine)
#include "tst_tesmira_doubleline.moc"
