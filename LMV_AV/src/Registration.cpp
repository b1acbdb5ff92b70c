/*
 * Makes the player's types known to Qt's meta-type system and to QML. This runs by itself when the
 * application object is created, and further calls to registerTypes() do nothing.
 */
#include "QtAV/QtAV_Global.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <atomic>

#include "MediaMetaData.h"
#include "QmlAVPlayer.h"
#include "QtAV/AVPlayer.h"
#include "QtAV/LibAVFilter.h"
#include "QtAV/VideoFrame.h"
#include "QuickVideoOutput.h"

namespace QtAV {

void registerTypes()
{
    static std::atomic<bool> done{false};
    // The exchange lets one caller through, even when several threads arrive together.
    if (done.exchange(true))
        return;
    // Registered under both spellings, since queued connections look a type up by the name written
    // in the signal.
    qRegisterMetaType<QtAV::VideoFrame>("QtAV::VideoFrame");
    qRegisterMetaType<QtAV::VideoFrame>("VideoFrame");
    qRegisterMetaType<QtAV::AVPlayer::State>("QtAV::AVPlayer::State");
    qRegisterMetaType<QtAV::AVPlayer::MediaStatus>("QtAV::AVPlayer::MediaStatus");
    qRegisterMetaType<QtAV::AVPlayer *>("QtAV::AVPlayer*");

    const char *uri = "QtAV";
    qmlRegisterModule(uri, 1, 7);
    // One class under two QML names, so either can be used.
    qmlRegisterType<QmlAVPlayer>(uri, 1, 0, "AVPlayer");
    qmlRegisterType<QmlAVPlayer>(uri, 1, 0, "MediaPlayer");
    qmlRegisterType<QuickVideoOutput>(uri, 1, 0, "VideoOutput");
    qmlRegisterType<LibAVFilterVideo>(uri, 1, 0, "LibAVFilterVideo");
    qmlRegisterUncreatableType<MediaMetaData>(uri, 1, 0, "MediaMetaData", QStringLiteral("read the player's metaData"));
}

} // namespace QtAV

static void lmvAvStartup() { QtAV::registerTypes(); }
Q_COREAPP_STARTUP_FUNCTION(lmvAvStartup)
