#include "WindowFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace {
// A window not yet on the screen has no frame yet: the largest frame of the windows shown stands
// in for it (the window manager draws them all alike).
QMargins expectedFrame(const QWindow *window)
{
    QMargins frame = window->frameMargins();
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow *other : windows) {
        if (other == window || !other->isVisible())
            continue;
        const QMargins m = other->frameMargins();
        frame = QMargins(std::max(frame.left(), m.left()), std::max(frame.top(), m.top()),
                         std::max(frame.right(), m.right()), std::max(frame.bottom(), m.bottom()));
    }
    return frame;
}

int fitAxis(int start, int size, int areaStart, int areaSize)
{
    // Past the far edge: moved back; past the near edge (or larger than the area): at the near edge.
    return std::max(areaStart, std::min(start, areaStart + areaSize - size));
}
} // namespace

void WindowFit::installOn(QCoreApplication *app)
{
    if (!app)
        return;
    app->installEventFilter(new WindowFit(app));
}

QRect WindowFit::fitted(const QRect &client, const QMargins &frame, const QSize &minimum, const QRect &area)
{
    const int roomWidth = area.width() - frame.left() - frame.right();
    const int roomHeight = area.height() - frame.top() - frame.bottom();
    const QSize size(std::max(std::min(client.width(), roomWidth), minimum.width()),
                     std::max(std::min(client.height(), roomHeight), minimum.height()));
    const int frameWidth = size.width() + frame.left() + frame.right();
    const int frameHeight = size.height() + frame.top() + frame.bottom();
    const int x = fitAxis(client.x() - frame.left(), frameWidth, area.x(), area.width()) + frame.left();
    const int y = fitAxis(client.y() - frame.top(), frameHeight, area.y(), area.height()) + frame.top();
    return QRect(QPoint(x, y), size);
}

void WindowFit::fitToScreen(QWindow *window)
{
    if (!window)
        return;
    QScreen *screen = window->transientParent() && window->transientParent()->screen()
        ? window->transientParent()->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect before = window->geometry();
    QRect wanted = before;
    // A window of another one that nobody placed opens centred on it (the window manager would
    // place it anywhere, also past the screen's edge).
    if (window->transientParent() && (before.topLeft() == QPoint(0, 0) || window->framePosition() == QPoint(0, 0)))
        wanted.moveCenter(window->transientParent()->geometry().center());
    const QRect after = fitted(wanted, expectedFrame(window), window->minimumSize(), area);
    if (after.size() != before.size())
        window->resize(after.size());
    if (after.topLeft() != before.topLeft())
        window->setPosition(after.topLeft());
}

bool WindowFit::eventFilter(QObject *watched, QEvent *event)
{
    // Qt Quick windows only: the widget dialogs are fitted on their own.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (window && (window->type() == Qt::Window || window->type() == Qt::Dialog))
            fitToScreen(window);
    }
    return QObject::eventFilter(watched, event);
}
