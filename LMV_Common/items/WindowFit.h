#pragma once

#include "lmvglobal.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QCoreApplication;
class QWindow;

// The program's own windows (the main window, a study, a review, the media windows) as they are
// shown: never taller or wider than the free part of their screen (the desktop's panels left
// out, with room for the window's frame), down to their least size, and placed so that the frame
// lies on that part, the title bar first when it cannot all fit.
class LMV_COMMON_EXPORT WindowFit : public QObject
{
    Q_OBJECT

public:
    // Every Qt Quick window the application shows from now on.
    static void installOn(QCoreApplication *app);

    // The window's client geometry fitted into `area` (the screen's free part), its frame being
    // `frame` around it and its least size `minimum`.
    static QRect fitted(const QRect &client, const QMargins &frame, const QSize &minimum, const QRect &area);

    static void fitToScreen(QWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
