// SPDX-License-Identifier: GPL-3.0-or-later
// Worker threads touch the windows only through this: the call runs on the thread that owns
// `context` and returns when it has run.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>

namespace sorvane {

inline void RunOnUiThread(QObject* context, const std::function<void()>& fn) {
    if (QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
}

}  // namespace sorvane
