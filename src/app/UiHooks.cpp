#include "app/UiHooks.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include "app/GbkText.h"

namespace sorvane {

namespace {

UiHooks::MessageHook& MessageHookSlot() {
    static UiHooks::MessageHook hook;
    return hook;
}

UiHooks::OpenUrlHook& OpenUrlHookSlot() {
    static UiHooks::OpenUrlHook hook;
    return hook;
}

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

void UiHooks::SetMessageHook(MessageHook hook) { MessageHookSlot() = std::move(hook); }

void UiHooks::SetOpenUrlHook(OpenUrlHook hook) { OpenUrlHookSlot() = std::move(hook); }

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

bool UiHooks::OpenLink(const std::string& gbkLink) {
    const QUrl url(GbkToQString(gbkLink), QUrl::TolerantMode);
    if (!IsWebLink(url)) return false;
    if (OpenUrlHookSlot()) {
        OpenUrlHookSlot()(url);
        return true;
    }
    // A failed open (no browser) is not reported.
    QDesktopServices::openUrl(url);
    return true;
}

}  // namespace sorvane
