// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and the desktop's "open" go through these hooks, so tests can answer and
// observe them instead of blocking on a modal box or starting a browser.
#pragma once

#include <QUrl>
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace sorvane {

class UiHooks {
public:
    using MessageHook = std::function<void(QWidget* parent, const std::string& gbkText)>;
    // Returns whether the desktop could open it.
    using OpenUrlHook = std::function<bool(const QUrl& url)>;
    // A question with two answers; true for `yes`.
    using AskHook = std::function<bool(QWidget* parent, const std::string& gbkText,
                                       const QString& yes, const QString& no)>;
    // A save dialog; returns the chosen path (empty: cancelled).
    using SavePathHook = std::function<QString(QWidget* parent, const QString& suggested)>;
    // A dialog of our own shown modally (history); tests look at it instead.
    using DialogHook = std::function<void(QDialog* dialog)>;

    // An empty hook restores the default (a box with an OK button; the desktop's opener).
    static void SetMessageHook(MessageHook hook);
    static void SetOpenUrlHook(OpenUrlHook hook);
    static void SetAskHook(AskHook hook);
    static void SetSavePathHook(SavePathHook hook);
    static void SetDialogHook(DialogHook hook);

    // A question box with two buttons; returns true when `yes` was chosen. Esc means `no`.
    static bool Ask(QWidget* parent, const std::string& gbkText, const QString& yes,
                    const QString& no);
    // Asks where to save a file; empty when cancelled.
    static QString SavePath(QWidget* parent, const QString& suggested);
    // Runs a dialog of ours modally.
    static void RunDialog(QDialog* dialog);
    // Opens a local file of ours (an evidence page) in the desktop's viewer; when the desktop
    // cannot, a box under `parent` says so.
    static void OpenFile(QWidget* parent, const std::string& path);

    // A message box with an OK button; returns when it has been answered. UI thread only.
    static void ShowMessage(QWidget* parent, const std::string& gbkText);

    // Opens a web address in the user's browser. Links come from web pages and from an
    // editable file, and the desktop's opener would run a program for a file: path or a
    // script, so only http:// and https:// addresses with a host are handed on; false for
    // any other. When no browser opens it, a box under `parent` says so.
    static bool OpenLink(QWidget* parent, const QString& link);
    static bool IsWebLink(const QUrl& url);
};

}  // namespace sorvane
