// Message boxes and the desktop's "open" go through these hooks, so tests can answer and
// observe them instead of blocking on a modal box or starting a browser.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

class QWidget;

namespace sorvane {

class UiHooks {
public:
    using MessageHook = std::function<void(QWidget* parent, const std::string& gbkText)>;
    using OpenUrlHook = std::function<void(const QUrl& url)>;

    // An empty hook restores the default (a box with an OK button; the desktop's opener).
    static void SetMessageHook(MessageHook hook);
    static void SetOpenUrlHook(OpenUrlHook hook);

    // A message box with an OK button; returns when it has been answered. UI thread only.
    static void ShowMessage(QWidget* parent, const std::string& gbkText);

    // Opens a web address in the user's browser. Links come from web pages and from an
    // editable file, and the desktop's opener would run a program for a file: path or a
    // script, so only http:// and https:// addresses with a host are handed on.
    static bool OpenLink(const std::string& gbkLink);
    static bool IsWebLink(const QUrl& url);
};

}  // namespace sorvane
