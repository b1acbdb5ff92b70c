#pragma once

class LMVOrvella;
class QQmlEngine;

// Publishes the plug-in ("CAR") and the preset store to an engine; returns the plug-in.
LMVOrvella *orvellaScreenSetup(QQmlEngine *engine);
