// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DownloadController.h"

#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "common/CodePageConverter.h"
#include "download/DownloadTexts.h"

namespace sorvane {

DownloadController::DownloadController(ItemModel* model, DownloadOptions options, QObject* parent)
    : QObject(parent), m_model(model), m_options(std::move(options)) {}

DownloadController::~DownloadController() { Shutdown(std::chrono::milliseconds(0)); }

// Refuses a second download while one has a front. The front of the download before is freed here,
// where no signal of its own is running.
bool DownloadController::Start(const std::string& name, const std::string& password) {
    if (m_front) return false;
    m_lastFront.reset();
    // The front's signals reach these slots through Qt's default connection, which queues them
    // onto this object's thread when they are emitted from the worker.
    auto front = std::make_shared<WindowDownloadFront>();
    connect(front.get(), &WindowDownloadFront::StatusChanged, this,
            &DownloadController::ProgressText);
    connect(front.get(), &WindowDownloadFront::PageStarted, this, [this](int page, int soFar) {
        // The GBK pieces are converted once; the line is built in GBK and converted to QString
        // once, giving the page text, then the count read so far between the two pieces.
        static const std::string kRead = Utf8ToGbk("（已读取");
        static const std::string kItems = Utf8ToGbk("个宝贝）");
        emit ProgressText(
            GbkToQString(TextPageProgress(page) + kRead + std::to_string(soFar) + kItems));
    });
    connect(front.get(), &WindowDownloadFront::RowsRead, this,
            [this](std::vector<ItemRecord>& items) { m_model->AppendRows(std::move(items)); });
    connect(front.get(), &WindowDownloadFront::Told, this, &DownloadController::Tell);
    connect(front.get(), &WindowDownloadFront::Ended, this, &DownloadController::End);
    m_downloading = true;
    m_finished = false;
    WindowDownloadFront* to = front.get();
    const DownloadOptions options = m_options;
    // The options are copied into the worker, so a later Options() edit does not reach a download
    // under way; m_finished turns true only after RunDownload returns, which Shutdown polls.
    m_thread = m_launcher([this, to, name, password, options] {
        RunDownload(name, password, *to, m_downloading, options);
        m_finished = true;
    });
    // A launcher that yields no joinable thread counts as finished, and m_front stays empty, so
    // Running() stays false.
    if (!m_thread.joinable()) {
        m_finished = true;
        return false;
    }
    m_front = std::move(front);
    return true;
}

// With no thread there is nothing to stop. With a limit of zero, as in the destructor, the polling
// loop is skipped and join waits for as long as the worker takes.
void DownloadController::Shutdown(std::chrono::milliseconds limit) {
    if (!m_thread.joinable()) return;
    Cancel();
    // A page on its way is abandoned at the cancel, so the wait is short; the worker never
    // waits for this thread.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!m_finished && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_thread.join();
    m_front.reset();
}

// Counts nested tellings: an End that arrives while a message box is open is parked, and replayed
// once the outermost Tell returns.
void DownloadController::Tell(const std::string& text) {
    ++m_telling;
    emit Told(text);
    --m_telling;
    if (m_telling == 0 && m_endWaits) {
        m_endWaits = false;
        End(m_waitingSummary);
    }
}

// A parked end keeps only the latest summary. Without a front the end has already been handled, so
// a repeat is ignored.
void DownloadController::End(const DownloadSummary& summary) {
    if (m_telling > 0) {
        m_endWaits = true;
        m_waitingSummary = summary;
        return;
    }
    if (!m_front) return;
    if (m_thread.joinable()) m_thread.join();
    // The front is kept rather than freed, because this runs inside that front's own signal.
    m_lastFront = std::move(m_front);
    emit Ended(summary);
}

}  // namespace sorvane
