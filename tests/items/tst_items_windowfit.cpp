// The program's windows fitted to the free part of their screen as they are shown.
#include "WindowFit.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

Q_DECLARE_METATYPE(QMargins)

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void fitted_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect screen1024(0, 0, 1024, 718); // a 1024 x 768 screen with a 50-pixel panel below
        const QMargins title(0, 28, 0, 0);
        QTest::newRow("fits as it is") << QRect(50, 60, 800, 600) << title << QSize(100, 100) << screen1024
                                       << QRect(50, 60, 800, 600);
        // The study window: 768 high with its frame on a 718-pixel area, least height 686.
        QTest::newRow("too tall: shortened") << QRect(0, 28, 1024, 768) << title << QSize(1024, 686) << screen1024
                                             << QRect(0, 28, 1024, 690);
        QTest::newRow("past the bottom: moved up") << QRect(50, 150, 1024, 600) << title << QSize(1024, 500)
                                                   << screen1024 << QRect(0, 118, 1024, 600);
        QTest::newRow("least size larger than the area: title bar on the screen")
            << QRect(10, 200, 1024, 768) << title << QSize(1024, 726) << screen1024 << QRect(0, 28, 1024, 726);
        // The review window on a 1280 x 1024 screen: opened 15 pixels past the bottom.
        QTest::newRow("review at 1280x1024") << QRect(128, 285, 1024, 768) << title << QSize(1024, 726)
                                             << QRect(0, 0, 1280, 1024) << QRect(128, 256, 1024, 768);
        QTest::newRow("area not at the origin") << QRect(0, 0, 400, 300) << QMargins() << QSize() << QRect(100, 40, 800, 600)
                                                << QRect(100, 40, 400, 300);
    }

    void fitted()
    {
        QFETCH(QRect, client);
        QFETCH(QMargins, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(WindowFit::fitted(client, frame, minimum, area), expected);
    }

    // Shown through the application's filter: a window taller than the screen is shortened to it
    // and placed on it; one of another window, never placed, opens centred on that one.
    void shownWindowsFit()
    {
        WindowFit::installOn(QCoreApplication::instance());
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();

        QQuickWindow tall;
        tall.setMinimumSize(QSize(100, 100));
        tall.setGeometry(area.x() + 20, area.y() + 40, area.width() / 2, area.height() + 200);
        tall.show();
        QVERIFY(area.contains(tall.frameGeometry()));
        QCOMPARE(tall.height(), area.height() - tall.frameMargins().top() - tall.frameMargins().bottom());

        QQuickWindow child;
        child.setTransientParent(&tall);
        child.resize(200, 100);
        child.show();
        QCOMPARE(child.geometry().center(), tall.geometry().center());
        QVERIFY(area.contains(child.frameGeometry()));
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_items_windowfit.moc"
