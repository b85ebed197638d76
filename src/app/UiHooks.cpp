// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UiHooks.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/AppTexts.h"
#include "app/GbkText.h"

namespace sorvane {

namespace {

// Each slot is a function-local static that is built on first use, so it exists before any setter
// runs. A slot stays empty, meaning the default behaviour, until a hook is set.
UiHooks::MessageHook& MessageHookSlot() {
    static UiHooks::MessageHook hook;
    return hook;
}

UiHooks::OpenUrlHook& OpenUrlHookSlot() {
    static UiHooks::OpenUrlHook hook;
    return hook;
}

UiHooks::AskHook& AskHookSlot() {
    static UiHooks::AskHook hook;
    return hook;
}

UiHooks::SavePathHook& SavePathHookSlot() {
    static UiHooks::SavePathHook hook;
    return hook;
}

UiHooks::DialogHook& DialogHookSlot() {
    static UiHooks::DialogHook hook;
    return hook;
}

// This is the default for ShowMessage. The one OK button is both the default and the escape
// button, so Enter, Esc and the close box all end the box the same way.
void DefaultMessageBox(QWidget* parent, const std::string& gbkText) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Sorvane"));
    box.setIcon(QMessageBox::Information);
    box.setText(GbkToQString(gbkText));
    QPushButton* ok = box.addButton(QString::fromUtf8("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

// Moving an empty function in restores the default, because every caller tests whether the slot is
// set before it uses the hook.
void UiHooks::SetMessageHook(MessageHook hook) { MessageHookSlot() = std::move(hook); }

void UiHooks::SetOpenUrlHook(OpenUrlHook hook) { OpenUrlHookSlot() = std::move(hook); }

void UiHooks::SetAskHook(AskHook hook) { AskHookSlot() = std::move(hook); }

void UiHooks::SetSavePathHook(SavePathHook hook) { SavePathHookSlot() = std::move(hook); }

void UiHooks::SetDialogHook(DialogHook hook) { DialogHookSlot() = std::move(hook); }

bool UiHooks::Ask(QWidget* parent, const std::string& gbkText, const QString& yes,
                  const QString& no) {
    // A set hook gives the whole answer, and no box is built.
    if (AskHookSlot()) return AskHookSlot()(parent, gbkText, yes, no);
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Sorvane"));
    box.setIcon(QMessageBox::Question);
    box.setText(GbkToQString(gbkText));
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
    // The safe answer is the default: Enter or Esc never destroys anything.
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Esc and the close box count as the no button, so the result is true only when the yes button
    // itself was clicked.
    return box.clickedButton() == yesButton;
}

QString UiHooks::SavePath(QWidget* parent, const QString& suggested) {
    // QFileDialog returns an empty string when cancelled, which matches the hook's contract.
    if (SavePathHookSlot()) return SavePathHookSlot()(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QString::fromUtf8("导出结果"), suggested,
                                        QString::fromUtf8("CSV 文件 (*.csv)"));
}

void UiHooks::RunDialog(QDialog* dialog) {
    // With a hook set, the dialog is handed to the hook and never executed here.
    if (DialogHookSlot()) {
        DialogHookSlot()(dialog);
        return;
    }
    dialog->exec();
}

namespace {

// Hands `url` to the desktop (or the test's hook); a box says so when nothing opened it.
void OpenUrl(QWidget* parent, const QUrl& url) {
    // A hook's result stands in for QDesktopServices::openUrl; false from either one shows the
    // no-browser text, with the address turned into GBK.
    const bool opened = OpenUrlHookSlot() ? OpenUrlHookSlot()(url) : QDesktopServices::openUrl(url);
    if (!opened) UiHooks::ShowMessage(parent, NoBrowserText(QStringToGbk(url.toString())));
}

}  // namespace

void UiHooks::OpenFile(QWidget* parent, const std::string& path) {
    // An empty path returns at once, with no message box. The path bytes are read in the local
    // 8-bit encoding.
    if (path.empty()) return;
    OpenUrl(parent, QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
}

void UiHooks::ShowMessage(QWidget* parent, const std::string& gbkText) {
    if (MessageHookSlot()) {
        MessageHookSlot()(parent, gbkText);
        return;
    }
    DefaultMessageBox(parent, gbkText);
}

bool UiHooks::IsWebLink(const QUrl& url) {
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme();  // QUrl keeps schemes in lower case
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !url.host().isEmpty();
}

bool UiHooks::OpenLink(QWidget* parent, const QString& link) {
    const QUrl url(link, QUrl::TolerantMode);
    // Returns true once the link has been handed on, even when no browser opened it; in that case
    // OpenUrl has already shown a box.
    if (!IsWebLink(url)) return false;
    OpenUrl(parent, url);
    return true;
}

}  // namespace sorvane
