// Creation time of the QML component library's gallery page (tests/ui/gallery/Gallery.qml), which
// holds every component once: the first creation (compiling every file) and warm creations from
// the compiled component, each placed in an offscreen window and polished.

#include "UiBench.h"

#include "LMVRegistration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoreApplication>

namespace {

QString galleryPath()
{
    const QByteArray source = qgetenv("LMV_SOURCE_DIR");
    const QDir root = source.isEmpty() ? QDir(QStringLiteral(LMV_BENCH_SOURCE_DIR))
                                       : QDir(QString::fromLocal8Bit(source));
    return QDir::cleanPath(root.filePath(QStringLiteral("tests/ui/gallery/Gallery.qml")));
}

// Milliseconds to create the page from the component and show it once; -1 on failure.
double createOnce(QQmlComponent &component, QQuickWindow &window)
{
    QElapsedTimer timer;
    timer.start();
    QObject *object = component.create();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        return -1;
    }
    item->setParentItem(window.contentItem());
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    delete item;
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

LMV_UI_BENCH(20, "library")
{
    QQmlEngine engine;
    LMVCommon::registerTypes(engine.rootContext());
    QQuickWindow window;
    window.resize(1024, 768);
    window.show();

    QElapsedTimer timer;
    timer.start();
    QQmlComponent component(&engine, QUrl::fromLocalFile(galleryPath()));
    if (!component.isReady()) {
        qWarning("gallery: %s", qPrintable(component.errorString()));
        return {UiFigure{QStringLiteral("ui_gallery_create_warm_ms"), -1, QStringLiteral("ms"), true, false}};
    }
    const double compileMs = timer.nsecsElapsed() / 1e6;
    const double first = createOnce(component, window);

    QList<double> warm;
    for (int i = 0; i < 7; ++i)
        warm << createOnce(component, window);
    const double warmMedian = uiBenchMedian(warm);
    return {
        UiFigure{QStringLiteral("ui_gallery_create_first_ms"), compileMs + first, QStringLiteral("ms")},
        UiFigure{QStringLiteral("ui_gallery_create_warm_ms"), warmMedian, QStringLiteral("ms"), true,
                 warmMedian >= 0 && warmMedian < 150},
    };
}
