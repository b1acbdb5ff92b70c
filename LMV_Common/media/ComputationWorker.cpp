/*
 * Passes live frames to the bound module, read once per frame; without a module they are dropped.
 */
#include "ComputationWorker.h"

#include "LMVPluginInterface.h"

ComputationWorker::ComputationWorker(QObject *parent) : QObject(parent) {}

void ComputationWorker::analyzeFrame(cv::Mat frame, double timestamp, bool bValid)
{
    if (LMVPluginInterface *module = m_plugin.load())
        module->onFrameReceived(frame, timestamp, bValid);
}
