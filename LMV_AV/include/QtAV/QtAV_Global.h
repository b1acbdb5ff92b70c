#pragma once

#include <QtCore/qglobal.h>

#if defined(LMV_AV_LIBRARY)
#define Q_AV_EXPORT Q_DECL_EXPORT
#else
#define Q_AV_EXPORT Q_DECL_IMPORT
#endif

namespace QtAV {
// Registers the meta-types and the QML module "QtAV" (AVPlayer, MediaPlayer, VideoOutput).
// Runs by itself when the application object is created; calling it again does nothing.
Q_AV_EXPORT void registerTypes();
} // namespace QtAV
