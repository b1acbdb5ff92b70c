// The drawing overlays as the window shows them: what the scene graph puts on the window's surface
// is compared with the same dots and lines painted directly, after the first paint and after
// repaints that move them (nothing may stay behind where the window is redrawn only in part).

#include "LMVRegistration.h"
#include "OverlayCanvas.h"
#include "ResultMapRelay.h"
#include "TimedList.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const char *kScene = R"(
import QtQuick 2.15
import LMVCommon 1.0
Rectangle {
    width: 400; height: 300
    color: "#607080"
    // the video, zoomed by 1.5: the overlays draw at screen resolution in its coordinates
    Item {
        width: 200; height: 150
        scale: 1.5; transformOrigin: Item.TopLeft
        OverlayDiameter { objectName: "diameter"; pointRadius: 2; pointColor: "#00ffff" }
        OverlayDoppler { objectName: "doppler"; pointRadius: 1; pointColor: "#ffff00"; lineColor: "#00ff00" }
        OverlayCenterPoints { objectName: "centers"; pointRadius: 5; pointColor: "#ff0000"; enabled: false }
        OverlayDrawing {
            objectName: "custom"
            pointColor: "#ff00ff"
            property var dots: []
            property rect cleared
            onDotsChanged: requestPaint()
            function draw() {
                context.beginPath()
                for (var i = 0; i < dots.length; ++i)
                    context.ellipse(dots[i].x - 3, dots[i].y - 3, 6, 6)
                context.fill()
                if (cleared.width > 0)
                    context.clearRect(cleared.x, cleared.y, cleared.width, cleared.height)
            }
        }
    }
}
)";

constexpr qreal kScale = 1.5;
const QColor kBackground("#607080");

// Where a point of the video lands on the window (the overlays' half-pixel shift included).
QPointF onScreen(const QPointF &p)
{
    return QPointF(0.5 + kScale * p.x(), 0.5 + kScale * p.y());
}

class Reference
{
public:
    Reference()
        : image(400, 300, QImage::Format_RGB32)
    {
        image.fill(kBackground);
    }
    void dots(const QVector<QPointF> &centres, qreal radius, const QColor &color)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF &c : centres)
            p.drawEllipse(onScreen(c), radius, radius);
    }
    void line(const QPointF &a, const QPointF &b, qreal width, const QColor &color)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path(onScreen(a));
        path.lineTo(onScreen(b));
        p.strokePath(path, QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    QImage image;
};

QVariantList pointList(const QVector<QPointF> &points)
{
    QVariantList list;
    for (const QPointF &p : points)
        list << p;
    return list;
}

// Points along a wave, at fractions of a pixel.
QVector<QPointF> wave(int count, qreal phase, qreal y0, qreal amplitude)
{
    QVector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const qreal x = 3.3 + 190.0 * i / count;
        points << QPointF(x, y0 + amplitude * std::sin((x + phase) / 17.0));
    }
    return points;
}

// Pixels further apart than `tolerance` in a channel, and the first of them.
int differing(const QImage &a, const QImage &b, int tolerance, QPoint *first)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance) {
                if (count++ == 0)
                    *first = QPoint(x, y);
            }
        }
    }
    return count;
}

// A module's results, as a plug-in publishes them.
class ResultSource : public QObject
{
    Q_OBJECT
signals:
    void dopplerReady(const QVariantMap &map);
};

} // namespace

class TestOverlayCanvas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LMVCommon::registerTypes(nullptr); }
    void init();
    void cleanup();
    void dotsAndLinesWhereDrawn();
    void pointsInEveryForm_data();
    void pointsInEveryForm();
    void partialClearKeepsWhatLiesBelow();
    void heldResultsShownAndStoredAsGiven_data();
    void heldResultsShownAndStoredAsGiven();

private:
    // The window's surface once every overlay in `changed` has painted after `change`.
    template<typename Change>
    QImage shownAfter(const QList<QObject *> &changed, Change change);
    QObject *overlay(const char *name) const { return m_root->findChild<QObject *>(QLatin1String(name)); }
    void compareShown(const QImage &shown, const QImage &expected);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
};

void TestOverlayCanvas::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/imports"));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    QQmlComponent component(m_engine.get());
    component.setData(kScene, QUrl(QStringLiteral("overlay_scene.qml")));
    m_root = qobject_cast<QQuickItem *>(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_root->setParentItem(m_window->contentItem());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestOverlayCanvas::cleanup()
{
    delete m_root;
    m_root = nullptr;
    m_window.reset();
    m_engine.reset();
}

template<typename Change>
QImage TestOverlayCanvas::shownAfter(const QList<QObject *> &changed, Change change)
{
    int swaps = 0, swapsAtLastPaint = 0, painted = 0;
    QList<QMetaObject::Connection> connections;
    connections << connect(m_window.get(), &QQuickWindow::frameSwapped, this, [&] { ++swaps; });
    for (QObject *o : changed) {
        auto *canvas = qobject_cast<OverlayCanvas *>(o);
        if (!canvas)
            return QImage();
        connections << connect(canvas, &OverlayCanvas::paint, this, [&, canvas] {
            painted |= 1 << changed.indexOf(canvas);
            swapsAtLastPaint = swaps;
        });
    }
    change();
    // the frame that shows every change
    const bool shown = QTest::qWaitFor([&] { return painted == (1 << changed.size()) - 1 && swaps > swapsAtLastPaint; }, 3000);
    for (const auto &c : qAsConst(connections))
        disconnect(c);
    if (!shown)
        return QImage();
    // the window's surface as it is, not a fresh rendering of the scene
    return m_window->screen()->grabWindow(m_window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void TestOverlayCanvas::compareShown(const QImage &shown, const QImage &expected)
{
    QCOMPARE(shown.size(), expected.size());
    QPoint first;
    // dots are placed to an eighth of a pixel: their rims may differ a little from exact ones
    const int count = differing(shown, expected, 48, &first);
    if (count) {
        shown.save(QDir::temp().filePath(QStringLiteral("overlay_shown.png")));
        expected.save(QDir::temp().filePath(QStringLiteral("overlay_expected.png")));
    }
    QVERIFY2(count == 0, qPrintable(QStringLiteral("%1 pixels differ, first at (%2, %3): %4 instead of %5")
                                        .arg(count)
                                        .arg(first.x())
                                        .arg(first.y())
                                        .arg(QColor(shown.pixel(first)).name(), QColor(expected.pixel(first)).name())));
}

// Stamped dots (radius 1 and 2 on screen), large dots (radius 10) and a line, at fractional
// places; then everything moves, twice: the window shows the new drawing only.
void TestOverlayCanvas::dotsAndLinesWhereDrawn()
{
    QObject *diameter = overlay("diameter"), *doppler = overlay("doppler"), *centers = overlay("centers");
    for (int round = 0; round < 3; ++round) {
        const qreal phase = 37.0 * round;
        const QVector<QPointF> profile = wave(40, phase, 40, 8) + wave(40, phase, 110, -8);
        const QVector<QPointF> pos = wave(150, phase, 70, -25), neg = wave(150, phase + 30, 95, 10);
        const QPointF zeroA(0, 80.25), zeroB(200, 80.25 + round);
        const QPointF c0(50.3 + 10 * round, 20.7), c1(150.6, 130.1 - 10 * round);
        const QImage shown = shownAfter({diameter, doppler, centers}, [&] {
            centers->setProperty("enabled", true);
            diameter->setProperty("pointList", pointList(profile));
            doppler->setProperty("zeroLine", pointList({zeroA, zeroB}));
            doppler->setProperty("posPoints", pointList(pos));
            doppler->setProperty("negPoints", pointList(neg));
            centers->setProperty("point0", c0);
            centers->setProperty("point1", c1);
        });
        QVERIFY(!shown.isNull());

        Reference expected;
        expected.dots(profile, 2, QColor("#00ffff"));
        expected.dots(pos, 1, QColor("#ffff00"));
        QVector<QPointF> flattened;
        for (const QPointF &p : neg)
            flattened << QPointF(p.x(), zeroA.y());
        expected.dots(flattened, 1, QColor("#ffff00"));
        expected.line(zeroA, zeroB, 2, QColor("#00ff00"));
        expected.dots({c0, c1}, 10, QColor("#ff0000"));
        compareShown(shown, expected.image);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestOverlayCanvas::pointsInEveryForm_data()
{
    QTest::addColumn<QString>("points");
    QTest::newRow("Qt.point") << "[Qt.point(20.2, 30.7), Qt.point(120.9, 90.4)]";
    QTest::newRow("objects") << "[{x: 20.2, y: 30.7}, {x: 120.9, y: 90.4}]";
    QTest::newRow("mixed") << "[{x: 20.2, y: 30.7}, Qt.point(120.9, 90.4)]";
    // not numbers: drawn point by point, as script arithmetic reads them
    QTest::newRow("numbers as text") << "[{x: '20.2', y: '30.7'}, {x: 120.9, y: '90.4'}]";
}

// The dots of a list handed over from script land in the same places whatever form its points
// take.
void TestOverlayCanvas::pointsInEveryForm()
{
    QFETCH(QString, points);
    QObject *diameter = overlay("diameter");
    QQmlExpression expression(m_engine->rootContext(), diameter, QStringLiteral("pointList = ") + points);
    const QImage shown = shownAfter({diameter}, [&] { expression.evaluate(); });
    QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
    QVERIFY(!shown.isNull());
    Reference expected;
    expected.dots({QPointF(20.2, 30.7), QPointF(120.9, 90.4)}, 2, QColor("#00ffff"));
    compareShown(shown, expected.image);
}

// A clear of part of an overlay erases what that overlay drew there, not the video below.
void TestOverlayCanvas::partialClearKeepsWhatLiesBelow()
{
    QObject *custom = overlay("custom");
    const QVector<QPointF> dots{QPointF(30, 30), QPointF(90, 60), QPointF(150, 100)};
    const QImage shown = shownAfter({custom}, [&] {
        custom->setProperty("dots", pointList(dots));
        custom->setProperty("cleared", QRectF(60, 0, 140, 80)); // the second dot only
    });
    QVERIFY(!shown.isNull());
    Reference expected;
    expected.dots({dots.at(0), dots.at(2)}, 3 * kScale, QColor("#ff00ff"));
    compareShown(shown, expected.image);
}

void TestOverlayCanvas::heldResultsShownAndStoredAsGiven_data()
{
    QTest::addColumn<bool>("showNegative");
    QTest::newRow("negative flattened onto the zero line") << false;
    QTest::newRow("negative shown") << true;
}

// The results' point lists kept in C++ by the relay draw the same dots as the same lists handed
// over from script, and are stored per frame as the script stored them.
void TestOverlayCanvas::heldResultsShownAndStoredAsGiven()
{
    QFETCH(bool, showNegative);
    const QVector<QPointF> pos = wave(150, 0, 70, -25), neg = wave(150, 30, 95, 10);
    const QPointF zeroA(0, 80.25), zeroB(200, 82.25);
    ResultSource source;
    ResultMapRelay relay;
    relay.setSource(&source);
    relay.setSignalName(QStringLiteral("dopplerReady"));
    relay.setHeldKeys({QStringLiteral("contourPos"), QStringLiteral("contourNeg")});
    QSignalSpy received(&relay, &ResultMapRelay::received);
    emit source.dopplerReady({{QStringLiteral("timestamp"), 0.5},
                              {QStringLiteral("contourPos"), pointList(pos)},
                              {QStringLiteral("contourNeg"), pointList(neg)}});
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toMap(), (QVariantMap{{QStringLiteral("timestamp"), 0.5}}));

    QObject *doppler = overlay("doppler");
    doppler->setProperty("showNeg", showNegative);
    const QImage fromScript = shownAfter({doppler}, [&] {
        doppler->setProperty("zeroLine", pointList({zeroA, zeroB}));
        doppler->setProperty("posPoints", pointList(pos));
        doppler->setProperty("negPoints", pointList(neg));
    });
    QVERIFY(!fromScript.isNull());
    const QImage held = shownAfter({doppler}, [&] {
        doppler->setProperty("posPoints", QVariant());
        doppler->setProperty("negPoints", QVariant());
        QVERIFY(relay.showHeld(doppler, 0, {QStringLiteral("contourPos")}));
        QVERIFY(relay.showHeld(doppler, 1, {QStringLiteral("contourNeg")}));
    });
    QVERIFY(!held.isNull());
    compareShown(held, fromScript);

    TimedList list;
    list.setFps(25);
    QVERIFY(relay.insertHeld(&list, {QStringLiteral("contourPos"), QStringLiteral("contourNeg")}, 0.04));
    QCOMPARE(list.at(1), QVariant(pointList(pos) + pointList(neg)));
    QVERIFY(relay.insertHeld(&list, {QStringLiteral("zeroLine")}, 0.08)); // nothing held: the null value
    QVERIFY(!TimedList::isValid(list.at(2)));
    QVERIFY(!relay.insertHeld(doppler, {QStringLiteral("contourPos")}, 0.12));
    QVERIFY(!relay.showHeld(&list, 0, {QStringLiteral("contourPos")}));
}

QTEST_MAIN(TestOverlayCanvas)
#include "tst_items_overlaycanvas.moc"
