#pragma once

#include <QMetaType>
#include <opencv2/core.hpp>

// Image matrices travel in variants and queued signals (live capture hands them across threads).
Q_DECLARE_METATYPE(cv::Mat)
