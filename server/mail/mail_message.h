#pragma once

#include <ctime>
#include <string>
#include <string_view>

// A message as it goes on the wire: UTF-8 text in base64 (safe through any relay, whatever the
// line lengths), the subject as RFC 2047 encoded words when it is not plain ASCII, a Date in the
// server's time zone and a Message-ID under the sender's domain. Lines end in CRLF.
struct MailMessage {
    std::string from;
    std::string to;
    std::string subject;
    std::string body;
    std::time_t date = 0;
};

[[nodiscard]] std::string formatMessage(const MailMessage &message);

// A header value as encoded words ("=?UTF-8?B?...?="), each at most 75 characters and never
// splitting a character, folded onto continuation lines; plain ASCII is left as it is.
[[nodiscard]] std::string encodeHeaderText(std::string_view text);
