#pragma once

#include <QtAV/QtAV_Global.h>
#include <QtAV/AVClock.h>
#include <QtAV/AVPlayer.h>
#include <QtAV/Filter.h>
#include <QtAV/LibAVFilter.h>
#include <QtAV/VideoFormat.h>
#include <QtAV/VideoFrame.h>
#include <QtAV/VideoRenderer.h>
