// SPDX-License-Identifier: GPL-3.0-or-later
// 提醒设置: where a run's message goes (mail, group-chat web hooks, the desktop) and what is
// worth one, read from and saved to notify.json through NotifySettingsFile, the file both
// fronts read. Each channel's 发送测试提醒 sends the sample message at once on a thread of
// the dialog's own and shows the other side's answer.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "notify/NotifySettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace sorvane {

class AlertChannel;
class WorkerQueue;

class NotifyDlg : public QDialog {
    Q_OBJECT

public:
    // `path`: the settings file (NotifySettingsFile::DefaultPath() for the window).
    explicit NotifyDlg(std::string path, QWidget* parent = nullptr);
    ~NotifyDlg() override;

    // A test is under way (or its answer not shown yet).
    bool Testing() const;

private:
    QWidget* BuildMail();
    QWidget* BuildHooks();
    void Show(const NotifySettings& settings);
    // The fields as settings, checked as the file's reader checks them; false with the
    // reader's words in `error` (GBK).
    bool Gather(NotifySettings& settings, std::string& error) const;
    void AddHook(const WebhookSettings& hook);
    // The channel a test button sends on, made from the gathered settings; null with why
    // not (UTF-8) when there is none to make.
    using ChannelMaker =
        std::function<std::shared_ptr<AlertChannel>(const NotifySettings&, std::string& why)>;
    void Test(const char* buttonName, QLabel* result, const ChannelMaker& make);
    void OnSave();

    std::string m_path;
    QLabel* m_fileError = nullptr;
    QLineEdit* m_mailUrl = nullptr;
    QLineEdit* m_mailFrom = nullptr;
    QLineEdit* m_mailTo = nullptr;
    QLineEdit* m_mailUser = nullptr;
    QLineEdit* m_mailPassword = nullptr;
    QLabel* m_mailResult = nullptr;
    QTableWidget* m_hooks = nullptr;
    QLabel* m_hookResult = nullptr;
    QCheckBox* m_desktop = nullptr;
    QLabel* m_desktopResult = nullptr;
    QCheckBox* m_dailySummary = nullptr;
    QCheckBox* m_allCauses = nullptr;
    WorkerQueue* m_tests = nullptr;
};

}  // namespace sorvane
