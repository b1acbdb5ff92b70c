/*
 * Exports the library's public symbols while it is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(LMV_FRAMEGRABBER_LIBRARY)
#define LMV_FRAMEGRABBER_EXPORT Q_DECL_EXPORT
#else
#define LMV_FRAMEGRABBER_EXPORT Q_DECL_IMPORT
#endif
