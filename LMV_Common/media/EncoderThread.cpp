/*
 * Drives an Encoder that lives on its own thread, so that encoding and file writing do not hold up
 * the caller. Public calls wrap their work in a lambda and pass it to run(), which executes it at
 * once or queues it on the encoder's thread. Queued work runs in the order posted, so file name
 * and rates set before startRecording() are in place when it runs. Only finish() waits for its
 * work.
 */
#include "EncoderThread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

EncoderThread::EncoderThread()
{
    m_encoder.setBitRate(m_bitRate);
    m_encoder.setQuantizer(m_quantizer);
}

EncoderThread::~EncoderThread()
{
    finish();
}

void EncoderThread::start()
{
    if (m_thread.isRunning())
        return;
    m_encoder.moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

void EncoderThread::run(std::function<void()> work, bool blocking)
{
    QThread *thread = m_encoder.thread();
    // Direct execution is needed here: a blocking call queued to the current thread would
    // deadlock, and one queued to a stopped thread would never return.
    if (thread == QThread::currentThread() || !thread->isRunning())
        work();
    else
        QMetaObject::invokeMethod(&m_encoder, std::move(work),
                                  blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void EncoderThread::setFrameRate(double fps)
{
    // The copy changes immediately, while a running encoder gets the value only when its queue
    // reaches this call.
    m_frameRate = fps;
    run([this, fps] { m_encoder.setFrameRate(fps); });
}

void EncoderThread::setBitRate(unsigned bitRate)
{
    m_bitRate = bitRate;
    run([this, bitRate] { m_encoder.setBitRate(bitRate); });
}

void EncoderThread::setQuantizer(unsigned quantizer)
{
    m_quantizer = quantizer;
    run([this, quantizer] { m_encoder.setQuantizer(quantizer); });
}

void EncoderThread::setOutputFile(const QString &fileName)
{
    run([this, fileName] { m_encoder.outputFile().setFileName(fileName); });
}

void EncoderThread::startRecording()
{
    run([this] {
        m_acceptFrames = true;
        m_encoder.startRecording();
    });
}

void EncoderThread::stopRecording()
{
    // Returns before the file is closed; a failure arrives later through recordingIncomplete.
    run([this] {
        m_acceptFrames = false;
        m_encoder.finishRecording();
    });
}

QList<QMetaObject::Connection> EncoderThread::connectFailures(QObject *context,
                                                              std::function<void(const QString &)> report)
{
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(&m_encoder, &Encoder::encoderError, context, [this, report] {
        // The negated comparison also catches NaN.
        if (!(frameRate() > 0))
            report(QCoreApplication::translate("EncoderThread", "The recording could not be started: the video source gives no frame rate."));
        else
            report(QCoreApplication::translate("EncoderThread", "The recording could not be started: the video file could not be written."));
    });
    connections << QObject::connect(&m_encoder, &Encoder::recordingIncomplete, context,
                                    [report](const QString &, const QString &keptAs) {
        if (keptAs.isEmpty())
            report(QCoreApplication::translate("EncoderThread", "The recording could not be finished: the video file could not be written completely and cannot be played."));
        else
            report(QCoreApplication::translate("EncoderThread", "The recording could not be finished: the video file could not be written completely (is the disk full?). What was recorded is kept as %1.")
                       .arg(QFileInfo(keptAs).fileName()));
    });
    return connections;
}

void EncoderThread::finish()
{
    // Blocks so that the file is closed before the event loop is told to quit. A repeated call
    // finds no open output and skips this.
    run([this] {
        m_acceptFrames = false;
        if (m_encoder.isOpened())
            m_encoder.finishRecording();
    }, true);
    if (!m_thread.isRunning())
        return;
    m_thread.quit();
    if (!m_thread.wait(3000)) {
        qWarning() << "Encoder thread did not terminate after 3 seconds, killing";
        m_thread.terminate();
        // terminate() may not act immediately, and destroying a QThread that still runs aborts the
        // program.
        m_thread.wait();
    }
}
