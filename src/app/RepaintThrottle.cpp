// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RepaintThrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace sorvane {

RepaintThrottle::RepaintThrottle(QWidget* window, std::chrono::milliseconds interval)
    : QObject(window), m_window(window), m_interval(interval) {
    m_deferred.setSingleShot(true);
    // The request held back is asked for again once the interval is over; the window's
    // dirty regions wait for it and are painted together.
    connect(&m_deferred, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    });
    window->installEventFilter(this);
}

bool RepaintThrottle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::UpdateRequest) return false;
    const qint64 interval = m_interval.count();
    if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= interval) {
        m_sinceRepaint.restart();
        return false;
    }
    if (!m_deferred.isActive())
        m_deferred.start(static_cast<int>(interval - m_sinceRepaint.elapsed()));
    return true;
}

}  // namespace sorvane
