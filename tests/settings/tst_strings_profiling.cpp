/*
 * Checks the friendly-name table and the profiling timer under Qt Test. The exact timer tests give
 * ProfilingManager a clock that returns m_now, so they move time by adding to that field and can
 * compare exact nanosecond figures. Printed figures are caught by swapping the global Qt message
 * handler for a short scope and comparing the text. The singleton tests pair init with uninit
 * around a local QML engine and check that the global accessor is null afterwards.
 */
#include "ProfilingManager.h"
#include "StringsManager.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {
// At namespace scope because a Qt message handler is a plain function pointer and cannot carry an
// object of its own.
QStringList capturedMessages;
void captureHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}
// Construction empties the list, so a scope sees just its own messages; destruction puts the
// previous handler back, also when a failed QCOMPARE returns early from the test.
struct MessageCapture {
    QtMessageHandler previous;
    MessageCapture()
    {
        capturedMessages.clear();
        previous = qInstallMessageHandler(captureHandler);
    }
    ~MessageCapture() { qInstallMessageHandler(previous); }
};
} // namespace

class TestStringsProfiling : public QObject
{
    Q_OBJECT

    qint64 m_now = 0;
    // The lambda reads m_now at each call through this, so time added after the manager was built
    // is seen.
    ProfilingManager::Clock clock()
    {
        return [this]() { return m_now; };
    }
    void span(ProfilingManager &p, qint64 ns)
    {
        p.setStartProfileTime();
        m_now += ns;
        p.setEndProfileTime();
    }

private slots:
    void friendlyNames()
    {
        QQmlEngine engine;
        StringsManager::init(&engine, engine.rootContext());
        StringsManager *names = stringsManager();
        QVERIFY(names);
        QCOMPARE(engine.rootContext()->contextProperty("stringsManager").value<QObject *>(), names);
        QCOMPARE(names->getFriendlyName("IMT"), QString("--UNDEFINED--"));
        // An empty friendly name counts as no entry: the lookup still gives the placeholder.
        names->addConversionEntry("IMT", QString());
        QCOMPARE(names->getFriendlyName("IMT"), QString("--UNDEFINED--"));
        names->addConversionEntry("IMT", "Intima-media thickness");
        QCOMPARE(names->getFriendlyName("IMT"), QString("Intima-media thickness"));
        names->addConversionEntry("IMT", "IMT study");
        QCOMPARE(names->getFriendlyName("IMT"), QString("IMT study"));
        StringsManager::uninit();
        QVERIFY(!stringsManager());
    }

    void startStopTimer()
    {
        ProfilingManager p(nullptr, clock());
        QCOMPARE(p.getMeanProfileTime(), qint64(0));
        // With no span measured the minimum is the largest qint64, so the first ordinary span
        // becomes the minimum.
        QCOMPARE(p.getMinProfileTime(), std::numeric_limits<qint64>::max());
        span(p, 10);
        span(p, 30);
        span(p, 20);
        QCOMPARE(p.getProfileTime(), qint64(20));
        QCOMPARE(p.getMeanProfileTime(), qint64(20));
        QCOMPARE(p.getMinProfileTime(), qint64(10));
        QCOMPARE(p.getMaxProfileTime(), qint64(30));
        QCOMPARE(p.profileCount(), qint64(3));
        span(p, 1); // integer mean: 61 / 4
        QCOMPARE(p.getMeanProfileTime(), qint64(15));
        {
            MessageCapture capture;
            p.consoleProfileTime();
            QCOMPARE(capturedMessages, QStringList{"time[ns]: 1  mean[ns]: 15  min[ns]: 1  max[ns]: 30  n: 4"});
        }

        p.clearProfileTime();
        QCOMPARE(p.getMinProfileTime(), std::numeric_limits<qint64>::max());
        QCOMPARE(p.getMaxProfileTime(), qint64(0));
        QCOMPARE(p.getMeanProfileTime(), qint64(0));
        // Had clearing set the minimum to 0, this span could not lower it and the check below
        // would fail.
        span(p, 5000000);
        QCOMPARE(p.getMinProfileTime(), qint64(5000000));

        // Numbers are written in the default locale, with its digit grouping.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        {
            MessageCapture capture;
            p.consoleProfileTime();
            QCOMPARE(capturedMessages,
                     QStringList{"time[ns]: 5,000,000  mean[ns]: 5,000,000  min[ns]: 5,000,000  max[ns]: 5,000,000  n: 1"});
        }
        QLocale::setDefault(previous);
    }

    void lapTimer()
    {
        m_now = 1000;
        ProfilingManager p(nullptr, clock());
        {
            MessageCapture capture;
            p.consoleDeltaTime();
            QCOMPARE(capturedMessages, QStringList{"delta[ns]: none"});
        }
        // Laps of 1 to 11 ns. The first gives 1 and not 1001, so it counts from the clock's
        // starting value of 1000. The history keeps ten laps, so 1 drops out and 2 to 11 remain.
        for (int i = 1; i <= 11; ++i) {
            m_now += i;
            QCOMPARE(p.getDeltaTime(), qint64(i));
        }
        QCOMPARE(p.deltaTimeHistory(), (QList<qint64>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        {
            MessageCapture capture;
            p.consoleDeltaTime();
            // Both calls print the same lap of 11, so printing takes no new one.
            p.consoleDeltaTime("decode");
            QCOMPARE(capturedMessages, (QStringList{"delta[ns]: 11", "decode delta[ns]: 11"}));
        }
        {
            MessageCapture capture;
            // Printing the history also empties it, as the check after this block shows.
            p.consoleDeltaTimeHistory();
            QCOMPARE(capturedMessages.size(), 10);
            QCOMPARE(capturedMessages.first(), QString("delta0[ns]: 2"));
            QCOMPARE(capturedMessages.last(), QString("delta9[ns]: 11"));
        }
        QVERIFY(p.deltaTimeHistory().isEmpty());

        // clearDeltaTime moves the reference without recording a lap.
        m_now += 500;
        // Without the clear the next lap would be 500 + 7 = 507.
        p.clearDeltaTime();
        m_now += 7;
        QCOMPARE(p.getDeltaTime(), qint64(7));
        p.clearDeltaTimeHistory();
        QVERIFY(p.deltaTimeHistory().isEmpty());
    }

    void displayValuesAlwaysSignal()
    {
        ProfilingManager p;
        QCOMPARE(p.profileData3(), 0.0);
        QSignalSpy spy(&p, &ProfilingManager::profileData3Changed);
        p.setProfileData3(1.5);
        // Setting the same value again still emits the signal, so the count is 2.
        p.setProfileData3(1.5);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(p.property("profileData3").toDouble(), 1.5);
    }

    void singleton()
    {
        QQmlEngine engine;
        ProfilingManager::init(&engine, engine.rootContext());
        QVERIFY(profilingManager());
        QCOMPARE(engine.rootContext()->contextProperty("profilingManager").value<QObject *>(), profilingManager());
        // The real clock is monotonic.
        profilingManager()->setStartProfileTime();
        profilingManager()->setEndProfileTime();
        QVERIFY(profilingManager()->getProfileTime() >= 0);
        ProfilingManager::uninit();
        QVERIFY(!profilingManager());
    }
};

QTEST_GUILESS_MAIN(TestStringsProfiling)
#include "tst_strings_profiling.moc"
