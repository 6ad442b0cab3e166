#include "mail/mail_message.h"

#include "common/secrets.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

bool isPlainAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || (c < 0x20 && c != '\t'))
            return false;
    return true;
}

// Date in RFC 5322 form, with the numeric offset of the server's time zone; English names, as
// the standard wants, whatever the locale.
std::string dateHeader(std::time_t date)
{
    static constexpr std::array<const char *, 7> weekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char *, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&date, &local);
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  weekdays.at(static_cast<std::size_t>(local.tm_wday)), local.tm_mday,
                  months.at(static_cast<std::size_t>(local.tm_mon)), local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::string domainOf(const std::string &address)
{
    const std::size_t at = address.rfind('@');
    const std::string domain = at == std::string::npos ? "" : address.substr(at + 1);
    return domain.empty() || domain.find_first_of("<> \t\r\n") != std::string::npos ? "localhost" : domain;
}

// Base64 in lines of 76 characters, of the text with its lines ended in CRLF (MIME's canonical
// form of text).
std::string bodyLines(std::string_view body)
{
    std::string canonical;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] == '\n' && (at == 0 || body[at - 1] != '\r'))
            canonical += '\r';
        canonical += body[at];
    }
    const std::string encoded = base64Encode(canonical);
    std::string lines;
    for (std::size_t at = 0; at < encoded.size(); at += 76)
        lines += encoded.substr(at, 76) + "\r\n";
    return lines;
}

// A header value stays on its line: a line break in it would start a header of its own.
std::string oneLine(std::string_view text)
{
    std::string line;
    for (const char c : text)
        line += c == '\r' || c == '\n' ? ' ' : c;
    return line;
}

} // namespace

std::string encodeHeaderText(std::string_view text)
{
    if (isPlainAscii(text))
        return std::string(text);
    // "=?UTF-8?B?" + "?=" leave 63 characters of base64: 45 bytes of text per word, cut only
    // before the first byte of a character.
    constexpr std::size_t bytesPerWord = 45;
    std::string encoded;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = std::min(text.size(), at + bytesPerWord);
        while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        if (!encoded.empty())
            encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + base64Encode(text.substr(at, end - at)) + "?=";
        at = end;
    }
    return encoded;
}

std::string formatMessage(const MailMessage &message)
{
    std::string text;
    text += "Date: " + dateHeader(message.date) + "\r\n";
    text += "From: " + oneLine(message.from) + "\r\n";
    text += "To: " + oneLine(message.to) + "\r\n";
    text += "Subject: " + encodeHeaderText(oneLine(message.subject)) + "\r\n";
    text += "Message-ID: <" + randomHex(16) + "@" + domainOf(message.from) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    text += bodyLines(message.body);
    return text;
}
