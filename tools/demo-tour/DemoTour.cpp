// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoTour.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <chrono>
#include <nlohmann/json.hpp>

#include "app/ControlIds.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/ReportList.h"
#include "app/SorvaneDlg.h"
#include "app/UiHooks.h"
#include "common/AtomicFileWriter.h"
#include "common/CodePageConverter.h"

namespace sorvane {

bool DemoTour::WaitIdle(CSorvaneDlg& window, int seconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window.RunningWorkers() == 0 && window.Control(kDownloadButton)->isEnabled())
            return true;
        QThread::msleep(5);
    }
    return false;
}

bool DemoTour::ShieldOneMore(CSorvaneDlg& window, std::string& error) {
    // The site stops listing one item: its title's search finds nothing from now on.
    std::string title;
    for (const ItemRow& row : window.Items()->Rows())
        if (row.item.id == m_options.shieldId) title = GbkToUtf8(row.item.name);
    if (title.empty()) {
        error = "item " + m_options.shieldId + " is not in the list";
        return false;
    }
    const nlohmann::json catalog = {
        {"extends", "demo"},
        {"faults",
         {{{"path", "/search"},
           {"query", title},
           {"body", "<html><body><p>没有找到相关的宝贝</p></body></html>"}}}}};
    const std::string text = catalog.dump(2);
    AtomicFileWriter writer(m_options.catalogPath);
    if (!writer.Open() || !writer.Write(text.data(), text.size()) || !writer.Commit()) {
        error = "cannot write " + m_options.catalogPath;
        return false;
    }
    return true;
}

bool DemoTour::Run(std::string& error) {
    // No box may wait for a click nobody makes.
    UiHooks::SetMessageHook([](QWidget*, const std::string& text) {
        std::fprintf(stderr, "demo-tour: message: %s\n", GbkToUtf8(text).c_str());
    });
    CSorvaneDlg window(m_options.programDir, m_options.programDir);
    window.CheckSettings().pause = std::chrono::milliseconds(50);
    window.DownloadSettings().finishWait = std::chrono::milliseconds(200);
    window.resize(window.minimumSize().width() + 240, window.minimumSize().height() + 120);
    window.show();

    const std::string account = Utf8ToGbk(m_options.account);
    ReportList* accounts = window.ShopkeeperList();
    for (int row = 0; row < accounts->rowCount(); ++row) {
        if (accounts->CellText(row, 0) == account) accounts->selectRow(row);
    }
    if (accounts->FirstSelectedRow() < 0) {
        error = "no account " + m_options.account + " in the profile";
        return false;
    }
    window.OnClickShopkeeperList();
    window.OnDownload();
    if (!WaitIdle(window, 120) || window.ItemRowCount() == 0) {
        error = "the download did not bring the items";
        return false;
    }
    window.OnStartCheck();
    if (!WaitIdle(window, 300)) {
        error = "the first check did not end";
        return false;
    }
    if (!ShieldOneMore(window, error)) return false;
    window.OnStartCheck();
    if (!WaitIdle(window, 300)) {
        error = "the second check did not end";
        return false;
    }
    // The misses first, so the picture shows the dropped row.
    window.ItemList()->sortByColumn(kColStatus, Qt::AscendingOrder);
    window.ItemList()->scrollToTop();
    QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(m_options.screenshot))) {
        error = "cannot save " + m_options.screenshot;
        return false;
    }
    std::printf("%s\n", GbkToUtf8(window.GetDlgItemText(kStatusLine)).c_str());
    return true;
}

}  // namespace sorvane
