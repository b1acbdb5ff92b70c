#pragma once

#include "lmvframegrabber_global.h"

class QQmlContext;

namespace FrameGrabber {
// Start of the library, on the GUI thread after LMVCommon::init: the device meta-type, the
// context property "GrabberManager", the QML type "GrabberController", and the lookup of the
// capture vendor's optional library.
LMV_FRAMEGRABBER_EXPORT void init(QQmlContext *context);
// Nothing to release; called at shut-down.
LMV_FRAMEGRABBER_EXPORT void uninit();
} // namespace FrameGrabber
