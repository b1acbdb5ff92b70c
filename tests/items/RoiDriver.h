/*
 * Pointer and key events are built on the stack and passed straight to the item's handlers, so no
 * window or event loop takes part and a handler has finished when the call returns.
 */
#pragma once

#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSizeF>

// Drives a region item headless: pointer and key events go straight to its handlers.
template <typename Base>
class Driven : public Base
{
public:
    explicit Driven(const QSizeF &size = QSizeF(640, 480)) { this->setSize(size); }

    void press(const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
    {
        QMouseEvent e(QEvent::MouseButtonPress, p, b, b, Qt::NoModifier);
        this->mousePressEvent(&e);
    }
    void move(const QPoint &p)
    {
        // A move is caused by no button; the held left one goes into the buttons, so the handler
        // sees a left drag.
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        this->mouseMoveEvent(&e);
    }
    void release(const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
    {
        // On release the button is named as the cause but no longer counts as held.
        QMouseEvent e(QEvent::MouseButtonRelease, p, b, Qt::NoButton, Qt::NoModifier);
        this->mouseReleaseEvent(&e);
    }
    void dragFromTo(const QPoint &from, const QPoint &to)
    {
        press(from);
        move(to);
        release(to);
    }
    void click(const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
    {
        press(p, b);
        release(p, b);
    }
    void hover(const QPoint &p)
    {
        QHoverEvent e(QEvent::HoverMove, p, p);
        this->hoverMoveEvent(&e);
    }
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        this->keyPressEvent(&e);
    }
};
