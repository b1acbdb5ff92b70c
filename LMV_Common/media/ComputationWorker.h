#pragma once

#include "CvMatMetaType.h"
#include "lmvglobal.h"

#include <QObject>
#include <atomic>

class LMVPluginInterface;

// Calls the bound module with live camera frames, on the worker thread it lives in.
class LMV_COMMON_EXPORT ComputationWorker : public QObject
{
    Q_OBJECT
public:
    explicit ComputationWorker(QObject *parent = nullptr);

    void setPlugin(LMVPluginInterface *plugin) { m_plugin = plugin; }
    LMVPluginInterface *plugin() const { return m_plugin.load(); }

public slots:
    void analyzeFrame(cv::Mat frame, double timestamp, bool bValid);

private:
    std::atomic<LMVPluginInterface *> m_plugin{nullptr};
};
