// SPDX-License-Identifier: GPL-3.0-or-later
// Holds a window's repaints to one per frame interval. A check writes into the item list
// from three threads far faster than any screen shows; painting after every write would
// keep the UI thread busy painting frames nobody sees, and the workers wait on that thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class QWidget;

namespace sorvane {

class RepaintThrottle : public QObject {
    Q_OBJECT

public:
    explicit RepaintThrottle(QWidget* window,
                             std::chrono::milliseconds interval = std::chrono::milliseconds(16));

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::chrono::milliseconds m_interval;
    QElapsedTimer m_sinceRepaint;
    QTimer m_deferred;
};

}  // namespace sorvane
