#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace lmv {

// Runs `f` on the thread of `object`: at once when called there, else queued to that thread's
// event loop (and dropped if the object is gone by then). For the modules' frame threads, which
// may move or reset a region item only on the item's own (GUI) thread.
template<class F>
void runOnObjectThread(QObject* object, F f)
{
    if (!object)
        return;
    if (object->thread() == QThread::currentThread())
        f();
    else
        QMetaObject::invokeMethod(object, std::move(f), Qt::QueuedConnection);
}

} // namespace lmv
