/*
 * Parses UTF-8 JSON bytes with a recursive-descent Parser that walks one pointer from start to
 * end. At the first error it throws a ReadFailure holding a Romanian reason and the position;
 * JsonReader::read catches it and returns an Error with a byte offset. document() allows a byte
 * order mark, requires an object or array at the top and allows only whitespace after it. Strings
 * are decoded in runs between escapes through one reused UTF-8 decoder. Object members are
 * collected and sorted before insertion, and numbers keep an integer type whenever their value is
 * whole.
 */
#include "models/json_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct ReadFailure {
    // Always a string literal, so it stays valid after the throw.
    const char *reason;
    // The parser's position when it failed; read turns it into an offset.
    const char *at;
};

class Parser {
public:
    // Holds only pointers into text, so the caller's bytes must outlive the parser.
    explicit Parser(QByteArrayView text) : m_begin(text.data()), m_at(m_begin), m_end(m_begin + text.size()) {}

    QJsonDocument document()
    {
        static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (std::string_view(m_at, m_end).starts_with(kByteOrderMark))
            m_at += kByteOrderMark.size();
        skipSpace();
        QJsonDocument result;
        if (peek() == '{')
            result = QJsonDocument(object(1));
        else if (peek() == '[')
            result = QJsonDocument(array(1));
        else
            fail("documentul trebuie să fie un obiect sau o listă");
        skipSpace();
        if (m_at != m_end)
            fail("după document urmează alt text");
        return result;
    }

    qsizetype offsetOf(const char *at) const { return at - m_begin; }

private:
    // Reports m_at as it stands at the call, so callers move m_at to the spot they want reported
    // before failing.
    [[noreturn]] void fail(const char *reason) const { throw ReadFailure{reason, m_at}; }

    // Returns NUL at the end, which no branch accepts, so running out of text falls into the error
    // paths.
    char peek() const { return m_at < m_end ? *m_at : '\0'; }

    void skipSpace()
    {
        // Only the four JSON whitespace bytes are skipped; a form feed stops the skip and then
        // fails where a token is expected.
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    void expect(char c, const char *reason)
    {
        skipSpace();
        if (peek() != c)
            fail(reason);
        ++m_at;
    }

    QJsonValue value(int depth)
    {
        skipSpace();
        if (m_at == m_end)
            fail("documentul se încheie înainte de vreme");
        switch (peek()) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string();
        case 't':
            return literal("true", true);
        case 'f':
            return literal("false", false);
        case 'n':
            return literal("null", QJsonValue::Null);
        default:
            return number();
        }
    }

    QJsonValue literal(std::string_view word, const QJsonValue &meaning)
    {
        // Checks only the prefix: "trueX" reads true, and the enclosing container then fails at X.
        if (!std::string_view(m_at, m_end).starts_with(word))
            fail("valoare nerecunoscută");
        m_at += word.size();
        return meaning;
    }

    void enter(int depth) const
    {
        if (depth > JsonReader::kMaxDepth)
            fail("structura este imbricată prea adânc");
    }

    QJsonArray array(int depth)
    {
        enter(depth);
        ++m_at; // '['
        QJsonArray result;
        skipSpace();
        if (peek() == ']') {
            ++m_at;
            return result;
        }
        for (;;) {
            result.append(value(depth));
            skipSpace();
            if (peek() == ']') {
                ++m_at;
                return result;
            }
            if (peek() != ',')
                fail("în listă se aștepta „,” sau „]”");
            ++m_at;
        }
    }

    QJsonObject object(int depth)
    {
        enter(depth);
        ++m_at; // '{'
        // Collected first, so the keys can be sorted before they go into the QJsonObject.
        std::vector<std::pair<QString, QJsonValue>> members;
        skipSpace();
        if (peek() == '}')
            ++m_at;
        else
            for (;;) {
                skipSpace();
                if (peek() != '"')
                    fail("se aștepta un nume între ghilimele");
                QString key = string();
                expect(':', "după nume se aștepta „:”");
                members.emplace_back(std::move(key), value(depth));
                skipSpace();
                if (peek() == '}') {
                    ++m_at;
                    break;
                }
                if (peek() != ',')
                    fail("în obiect se aștepta „,” sau „}”");
                ++m_at;
            }
        // QJsonObject keeps its keys sorted: inserted in their order, each goes at the end instead
        // of moving all the larger ones. The sort is stable, so of a repeated key the last is kept.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QJsonObject result;
        for (auto member = members.begin(); member != members.end(); ++member) {
            const auto next = member + 1;
            // After the stable sort, equal keys sit together in input order and only the last of
            // each run is inserted: {"a":1,"a":2} gives a = 2.
            if (next == members.end() || next->first != member->first)
                result.insert(member->first, member->second);
        }
        return result;
    }

    // The closing quote of the string whose text starts at `from`: the first one not escaped.
    const char *closingQuote(const char *from) const
    {
        for (const char *at = from;;) {
            const auto *quote = static_cast<const char *>(std::memchr(at, '"', size_t(m_end - at)));
            if (!quote)
                fail("textul dintre ghilimele nu se încheie");
            const char *backslashes = quote;
            // Counts the backslashes just before the quote, but not before from. After an even
            // number, e.g. two, they escape each other and the quote closes the string; after an
            // odd number the quote is part of the text.
            while (backslashes > from && backslashes[-1] == '\\')
                --backslashes;
            if ((quote - backslashes) % 2 == 0)
                return quote;
            at = quote + 1;
        }
    }

    QString string()
    {
        const char *text = ++m_at; // past the opening quote
        const char *close = closingQuote(text);
        // UTF-8 and escapes never take fewer bytes than the UTF-16 units they decode to.
        QString result(close - text, Qt::Uninitialized);
        QChar *out = result.data();
        while (m_at < close) {
            const auto *escape = static_cast<const char *>(std::memchr(m_at, '\\', size_t(close - m_at)));
            const char *runEnd = escape ? escape : close;
            out = decodeRun(out, runEnd);
            if (escape)
                *out++ = unescape(close);
        }
        m_at = close + 1;
        // Drops the unused tail of the buffer sized by byte count.
        result.truncate(out - result.constData());
        return result;
    }

    // Decodes the UTF-8 up to `runEnd`, which holds no escape.
    QChar *decodeRun(QChar *out, const char *runEnd)
    {
        // JSON requires bytes below 0x20 to be escaped; m_at moves to the offending byte so the
        // error reports its position.
        const auto *control = std::find_if(m_at, runEnd, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (control != runEnd) {
            m_at = control;
            fail("caracter de control nescris ca secvență escape");
        }
        // Decodes straight into the string's buffer; invalid UTF-8 sets the decoder's error flag,
        // which is checked next.
        out = m_utf8.appendToBuffer(out, QByteArrayView(m_at, runEnd));
        if (m_utf8.hasError())
            fail("textul nu este UTF-8 valid");
        m_at = runEnd;
        return out;
    }

    // The character of the escape at m_at, which lies before `close`.
    QChar unescape(const char *close)
    {
        // Guarded so that kind is never read at or past the closing quote.
        const char kind = ++m_at < close ? *m_at : '\0';
        ++m_at;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            return QLatin1Char(kind);
        case 'b':
            return QLatin1Char('\b');
        case 'f':
            return QLatin1Char('\f');
        case 'n':
            return QLatin1Char('\n');
        case 'r':
            return QLatin1Char('\r');
        case 't':
            return QLatin1Char('\t');
        case 'u': {
            // A surrogate comes through as it is written, paired or not, as Qt's reader keeps it.
            unsigned unit = 0;
            const auto [end, status] = std::from_chars(m_at, std::min(m_at + 4, close), unit, 16);
            if (status != std::errc() || end != m_at + 4)
                fail("după \\u se așteptau patru cifre hexazecimale");
            m_at = end;
            return QChar(char16_t(unit));
        }
        default:
            // Steps back to the backslash, so the error offset points at the start of the
            // sequence.
            m_at -= 2;
            fail("secvență escape nepermisă");
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void digits(const char *reason)
    {
        if (!isDigit(peek()))
            fail(reason);
        while (isDigit(peek()))
            ++m_at;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    QJsonValue number()
    {
        const char *start = m_at;
        if (peek() == '-')
            ++m_at;
        // A leading zero takes no more digits: in "012" the number ends after 0 and the caller
        // fails at the 1.
        if (peek() == '0')
            ++m_at;
        else
            digits(m_at == start ? "valoare nerecunoscută" : "număr nevalid");
        bool whole = true;
        if (peek() == '.') {
            ++m_at;
            digits("după punctul zecimal se așteptau cifre");
            whole = false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            digits("exponentul numărului nu are cifre");
            whole = false;
        }
        if (whole) {
            qint64 integer = 0;
            // Tries an exact 64-bit integer first; a whole literal beyond that range, e.g.
            // 9223372036854775808, fails here and goes on as a double.
            if (std::from_chars(start, m_at, integer).ec == std::errc())
                return QJsonValue(integer);
        }
        double real = 0;
        // Values beyond double's range, e.g. 1e400 or 1e-400, fail here. m_at returns to the start
        // so the error points at the number.
        if (std::from_chars(start, m_at, real).ec != std::errc()) {
            m_at = start;
            fail("numărul nu poate fi reprezentat (prea mare sau prea mic)");
        }
        // A whole value keeps the integer type however it was written ("1e3", "2.0"), as in
        // the values Qt reads: whoever asks for an integer then gets it exactly.
        static constexpr double kIntegerLimit = 9223372036854775808.0; // 2^63
        // Here "2.0" and "1e3" become the integers 2 and 1000, while 2.5 and 1e19 stay doubles.
        if (std::trunc(real) == real && real >= -kIntegerLimit && real < kIntegerLimit)
            return QJsonValue(qint64(real));
        return QJsonValue(real);
    }

    const char *const m_begin;
    const char *m_at;
    const char *const m_end;
    // One decoder serves every string run in the document.
    QStringDecoder m_utf8{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

} // namespace

std::optional<QJsonDocument> JsonReader::read(QByteArrayView text, Error &error)
{
    Parser parser(text);
    try {
        // A ReadFailure from any depth unwinds straight to here, and no partial document is
        // returned.
        return parser.document();
    } catch (const ReadFailure &failure) {
        // The offset counts from the start of text, so a byte order mark is included in it.
        error = {QString::fromUtf8(failure.reason), parser.offsetOf(failure.at)};
        return std::nullopt;
    }
}
