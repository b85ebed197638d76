// SPDX-License-Identifier: GPL-3.0-or-later
// The message as a mail over SMTP (libcurl): smtp:// upgrades to TLS when the server offers
// STARTTLS, smtps:// speaks TLS from the start; certificates are verified. The body is UTF-8
// in base64, so that any server carries it unchanged; the subject is an RFC 2047 word.
#pragma once

#include <chrono>
#include <string>

#include "notify/AlertChannel.h"
#include "notify/NotifySettings.h"

namespace sorvane {

class MailChannel : public AlertChannel {
public:
    static constexpr std::chrono::seconds kConnectTimeout{15};
    static constexpr std::chrono::seconds kTimeout{60};

    explicit MailChannel(MailSettings settings) : m_settings(std::move(settings)) {}

    std::string Name() const override { return "mail"; }
    std::string Target() const override;
    bool Send(const AlertMessage& message, std::string& answer) override;

    // The whole mail as it goes on the wire, headers and body, CRLF line ends.
    static std::string Compose(const MailSettings& settings, const AlertMessage& message);
    // `text` (UTF-8) as RFC 2047 encoded words, folded so that no line grows past 76 columns;
    // ASCII without specials stays as it is.
    static std::string EncodeHeader(const std::string& text);

private:
    MailSettings m_settings;
};

}  // namespace sorvane
