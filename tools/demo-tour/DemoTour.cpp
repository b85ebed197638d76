// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoTour.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <chrono>
#include <nlohmann/json.hpp>

#include "app/AccountPanel.h"
#include "app/CheckController.h"
#include "app/DownloadController.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/UiHooks.h"
#include "common/AtomicFileWriter.h"
#include "common/CodePageConverter.h"

namespace sorvane {

// Pumps the event loop in slices of up to 20 ms until neither the check controller nor the
// download controller reports running. It returns false once `seconds` have passed with either one
// still busy.
bool DemoTour::WaitIdle(MainWindow& window, int seconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window.findChild<CheckController*>()->Running() &&
            !window.findChild<DownloadController*>()->Running())
            return true;
        // The short sleep keeps the loop from spinning when no events are queued.
        QThread::msleep(5);
    }
    return false;
}

bool DemoTour::ShieldOneMore(MainWindow& window, std::string& error) {
    // The site stops listing one item: its title's search finds nothing from now on.
    std::string title;
    // When several rows carry the shield ID, the last one wins. Names are held as GBK and
    // converted here, because the catalog file is written in UTF-8.
    for (const ItemRow& row : window.findChild<ItemTable*>()->Items()->Rows())
        if (row.item.id == m_options.shieldId) title = GbkToUtf8(row.item.name);
    if (title.empty()) {
        error = "item " + m_options.shieldId + " is not in the list";
        return false;
    }
    // Because the catalog extends the demo, this single fault is appended to the demo's faults. It
    // matches /search requests whose query holds the title, and it answers with a page that lists
    // nothing.
    const nlohmann::json catalog = {
        {"extends", "demo"},
        {"faults",
         {{{"path", "/search"},
           {"query", title},
           {"body", "<html><body><p>没有找到相关的宝贝</p></body></html>"}}}}};
    const std::string text = catalog.dump(2);
    AtomicFileWriter writer(m_options.catalogPath);
    // A failure at open, write or commit is reported the same way, as one error naming the path.
    if (!writer.Open() || !writer.Write(text.data(), text.size()) || !writer.Commit()) {
        error = "cannot write " + m_options.catalogPath;
        return false;
    }
    return true;
}

bool DemoTour::Run(std::string& error) {
    // No box may wait for a click nobody makes.
    UiHooks::SetMessageHook([](QWidget*, const std::string& text) {
        // Every message box is replaced by a UTF-8 line on stderr, so the tour never blocks.
        std::fprintf(stderr, "demo-tour: message: %s\n", GbkToUtf8(text).c_str());
    });
    MainWindow window(m_options.programDir, m_options.programDir);
    // Sets the check controller's pause to 50 ms so the checks can end within the tour's
    // 300-second waits.
    window.findChild<CheckController*>()->Options().pause = std::chrono::milliseconds(50);
    // Sizes the window 240 by 120 pixels past its minimum, which fixes the size of the screenshot.
    window.resize(window.minimumSize().width() + 240, window.minimumSize().height() + 120);
    window.show();

    // The account is chosen as a seller chooses it: its row selected in the list.
    const std::string account = Utf8ToGbk(m_options.account);
    // Account names in the list are compared as GBK bytes, which is why the UTF-8 argument was
    // converted first.
    auto* accounts = window.findChild<ReportList*>(QStringLiteral("accounts"));
    for (int row = 0; row < accounts->rowCount(); ++row) {
        // Every matching row is selected in turn, so when two rows share a name the last one stays
        // selected.
        if (accounts->Name(row) == account) accounts->selectRow(row);
    }
    if (accounts->SelectedRow() < 0) {
        error = "no account " + m_options.account + " in the profile";
        return false;
    }
    auto* items = window.findChild<ItemTable*>(QStringLiteral("items"));
    auto click = [&window](const char* name) {
        window.findChild<QPushButton*>(QLatin1String(name))->click();
    };
    click("download");
    // A download that times out fails here, and so does one that ends with an empty item table.
    if (!WaitIdle(window, 120) || items->Items()->rowCount() == 0) {
        error = "the download did not bring the items";
        return false;
    }
    click("startCheck");
    if (!WaitIdle(window, 300)) {
        error = "the first check did not end";
        return false;
    }
    // The catalog changes only between the two checks, so only the second check sees the shielded
    // title missing from the search.
    if (!ShieldOneMore(window, error)) return false;
    click("startCheck");
    if (!WaitIdle(window, 300)) {
        error = "the second check did not end";
        return false;
    }
    // The misses first, so the picture shows the dropped row.
    items->sortByColumn(kColStatus, Qt::AscendingOrder);
    // Sorting alone may leave the view scrolled down, so it is moved to the top before the grab.
    items->scrollToTop();
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(m_options.screenshot))) {
        error = "cannot save " + m_options.screenshot;
        return false;
    }
    // The status line's text goes to stdout as the tour's visible result.
    std::printf("%s\n",
                qPrintable(window.findChild<QLabel*>(QStringLiteral("statusLine"))->text()));
    return true;
}

}  // namespace sorvane
