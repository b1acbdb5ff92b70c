// Editing a plaque on the carotid single-image screen: the plaque tools of the screen
// (LMV_Carotid_Plaques) over a 640 x 480 vessel image shown at 1.5 times its size, with the two
// borders, the centre line and three plaques loaded from a plaque document as a re-analysis does.
// A round drags the middle knot of a plaque (hover, press, move, release) and waits for the frame
// that shows the new results: the edit ends in the plaque computation on the whole image, the
// results element replaced on the canvas and the result texts, then the repaint.

#include "UiBench.h"

#include "CanvasManager.h"
#include "LMVCarotidDocumentPlaque.h"
#include "LMVRegistration.h"
#include "PlaqueData.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QMouseEvent>
#include <QTest>

namespace {

const int kRounds = bench::pick(25, 5);
constexpr double kTargetMs = 30.0;
constexpr double kScale = 1.5;
constexpr double kLeft = 40, kRight = 600, kTop = 140, kBottom = 340;

// The screen's names the plaque tools use, with the canvas of the media layer.
const char *kScene = R"(
import QtQuick 2.15
import ROIs 1.0
import LMVCommon 1.0
import "qrc:/LMV_Orvella/qml"
Item {
    id: root
    width: 960; height: 800
    property string plaqueMinDiameter
    property string plaqueMaxDiameter
    property string plaqueLinearStenosis
    property string plaqueAreaStenosis
    property string plaqueArea
    property string plaquePerimeter
    property string plaqueMean
    property string plaqueStdDev
    property string plaqueSkewness
    property string plaqueKurtosis
    property string plaqueBlackValue
    property string plaqueWhiteValue
    property string plaqueNumber
    property real nullValue: 3.4028234663852886e+38
    property var currentSettings: ({ grayLevelNormalization: true })
    property QtObject lmvGlobalStyle: GlobalStyle {}
    property Item overlayLMVDialog: dialogs
    property Item mediaPanel: panel
    property Item playerContainer: player

    Item { id: dialogs; anchors.fill: parent }
    Item { id: panel; property alias areaScale: areaScale; Scale { id: areaScale; xScale: 1.5; yScale: 1.5 } }
    Item { id: player; function getImage() { return benchImage } }
    Item {
        width: 640; height: 480; scale: 1.5; transformOrigin: Item.TopLeft
        CanvasManager {
            id: canvas
            objectName: "canvas"
            anchors.fill: parent
            property bool drawingBorder0: false
            property bool drawingBorder1: false
            property bool drawingPlaque: false
            property var bordo0: null
            property var bordo1: null
            property var centerLine: null
            property var result: null
            property int numPlacche: 0
            function reset() {
                bordo0 = null; bordo1 = null; centerLine = null; result = null; numPlacche = 0
                clear()
            }
        }
    }
    LMV_Carotid_Plaques { objectName: "tools"; canvas: canvas; calibration: 10; y: 730 }
}
)";

// A vessel: bright walls above and below a dark lumen, with grey plaques and some texture.
QImage vesselImage()
{
    QImage image(640, 480, QImage::Format_ARGB32);
    image.fill(QColor(210, 210, 210));
    QPainter p(&image);
    p.fillRect(QRectF(0, kTop, 640, kBottom - kTop), QColor(20, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 120, 120));
    p.drawEllipse(QPointF(305, kBottom), 75, 50);
    p.drawEllipse(QPointF(470, kTop), 50, 25);
    for (int x = 0; x < 640; x += 7)
        for (int y = 0; y < 480; y += 5)
            image.setPixelColor(x, y, QColor((x * 13 + y * 7) % 255, (x * 13 + y * 7) % 255, (x * 13 + y * 7) % 255));
    return image;
}

// A plaque standing on a straight horizontal border (arc positions measured from its left end).
PlaqueData plaque(const QString &border, std::initializer_list<QPointF> knots)
{
    PlaqueData data;
    data.borderName = border;
    data.knots = QPolygonF(QVector<QPointF>(knots));
    data.startPos = float(data.knots.first().x() - kLeft);
    data.endPos = float(data.knots.last().x() - kLeft);
    return data;
}

// The pointer's events handed to the canvas in its own coordinates, as the window hands them.
void hover(CanvasManager *canvas, QPointF p)
{
    QHoverEvent event(QEvent::HoverMove, p, p);
    QCoreApplication::sendEvent(canvas, &event);
}

void mouse(CanvasManager *canvas, QEvent::Type type, QPointF p)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, canvas->mapToScene(p), canvas->mapToScene(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &event);
}

} // namespace

LMV_UI_BENCH(40, "plaque")
{
    const UiFigure failed{QStringLiteral("plaque_knot_drag_to_results"), -1, QStringLiteral("ms"), true, false};
    QQmlEngine engine;
    LMVCommon::registerTypes(engine.rootContext());
    const QImage image = vesselImage();
    engine.rootContext()->setContextProperty(QStringLiteral("benchImage"), image);
    QQuickWindow window;
    window.resize(960, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("plaque: the window is not shown");

    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("bench_plaque.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        qWarning("plaque: %s", qPrintable(component.errorString()));
        return {failed};
    }
    root->setParentItem(window.contentItem());
    auto *canvas = root->findChild<CanvasManager *>(QStringLiteral("canvas"));
    QObject *tools = root->findChild<QObject *>(QStringLiteral("tools"));

    LMVCarotidDocumentPlaque doc;
    doc.setBorder0(QPolygonF({QPointF(kLeft, kTop), QPointF(320, kTop), QPointF(kRight, kTop)}));
    doc.setBorder1(QPolygonF({QPointF(kLeft, kBottom), QPointF(320, kBottom), QPointF(kRight, kBottom)}));
    doc.setCenterLine(QPolygonF({QPointF(kLeft, 240), QPointF(180, 240), QPointF(320, 240), QPointF(460, 240), QPointF(kRight, 240)}));
    doc.setPlaques({QVariant::fromValue(plaque(QStringLiteral("border_1"), {QPointF(230, kBottom), QPointF(305, 290), QPointF(380, kBottom)})),
                    QVariant::fromValue(plaque(QStringLiteral("border_0"), {QPointF(420, kTop), QPointF(470, 165), QPointF(520, kTop)})),
                    QVariant::fromValue(plaque(QStringLiteral("border_1"), {QPointF(480, kBottom), QPointF(520, 320), QPointF(560, kBottom)}))});
    QMetaObject::invokeMethod(tools, "loadDocument", Q_ARG(QVariant, QVariant::fromValue<QObject *>(&doc)));
    QCoreApplication::processEvents();
    if (root->property("plaqueLinearStenosis").toString().isEmpty() || canvas->property("numPlacche").toInt() != 3) {
        qWarning("plaque: the document did not load");
        return {failed};
    }

    int computations = 0;
    // Each computation adds a new results element to the list.
    int listChanges = 0;
    QObject::connect(canvas, &CanvasManager::numElementsChanged, [&listChanges] { ++listChanges; });
    QList<double> rounds;
    for (int round = 0; round < kRounds + 3; ++round) {
        const QPointF knot(305, round % 2 == 0 ? 290 : 296);
        const QPointF target(305, round % 2 == 0 ? 296 : 290);
        hover(canvas, knot + QPointF(1, 0));
        hover(canvas, knot);
        QCoreApplication::processEvents();
        int swapped = 0;
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&swapped] { ++swapped; });
        const int changesBefore = listChanges;
        QElapsedTimer timer;
        timer.start();
        mouse(canvas, QEvent::MouseButtonPress, knot);
        mouse(canvas, QEvent::MouseMove, (knot + target) / 2);
        mouse(canvas, QEvent::MouseMove, target);
        mouse(canvas, QEvent::MouseButtonRelease, target);
        const bool recomputed = listChanges > changesBefore;
        swapped = 0;
        double ms = -1;
        while (recomputed && timer.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (swapped > 0) {
                ms = timer.nsecsElapsed() / 1e6;
                break;
            }
        }
        QObject::disconnect(connection);
        if (ms < 0) {
            qWarning("plaque: round %d gave no new results", round);
            return {failed};
        }
        ++computations;
        if (round >= 3)
            rounds << ms;
    }
    delete root;

    const double median = uiBenchMedian(rounds);
    return {
        UiFigure{QStringLiteral("plaque_knot_drag_to_results"), median, QStringLiteral("ms"), true, median < kTargetMs,
                 QStringLiteral("< 30 ms")},
        UiFigure{QStringLiteral("plaque_knot_drag_rounds"), double(computations), QStringLiteral("rounds")},
    };
}
