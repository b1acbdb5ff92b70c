#include "FrameGrabber.h"

#include "GrabberManager.h"
#include "QGrabberController.h"
#include "VendorLibrary.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace FrameGrabber {

void init(QQmlContext *context)
{
    qRegisterMetaType<GrabberDevice *>("GrabberDevice*");
    if (context)
        context->setContextProperty(QStringLiteral("GrabberManager"), GrabberManager::instance());
    qmlRegisterType<QGrabberController>("Brivane", 1, 0, "GrabberController");
    // Looked up here rather than at load time, so that its log lines reach the run's log.
    VendorLibrary::instance();
}

void uninit() {}

} // namespace FrameGrabber
