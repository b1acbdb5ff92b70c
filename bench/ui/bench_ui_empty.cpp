// Start-up cost of the benchmark itself: the application object exists and the event loop turns.

#include "UiBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>

LMV_UI_BENCH(0, "eventloop")
{
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    return {UiFigure{QStringLiteral("ui_event_loop_turn"), timer.nsecsElapsed() / 1e6, QStringLiteral("ms")}};
}
