/*
 * Maps a stored text to the normalised copy a multi-line field shows, keeping for each shown
 * position the stored position it came from. merge uses that map to splice an edit back in: it
 * finds the longest common prefix and suffix of the shown and edited texts and replaces only the
 * stored characters between them.
 */
#include "models/edited_text.h"

#include <QList>

namespace {

constexpr char16_t noBreakSpace = 0x00A0;
constexpr char16_t lineSeparator = 0x2028;
constexpr char16_t paragraphSeparator = 0x2029;

// The shown text, and for each of its positions (and its end) the position in the stored text
// it comes from.
struct ShownText {
    QString text;
    // One entry more than text, for its end. A CRLF pair maps its single shown newline to the
    // index of the CR.
    QList<qsizetype> storedAt;
};

ShownText show(const QString &stored)
{
    ShownText shown;
    shown.text.reserve(stored.size());
    shown.storedAt.reserve(stored.size() + 1);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char16_t c = stored.at(i).unicode();
        shown.storedAt.append(i);
        if (c == noBreakSpace) {
            shown.text.append(u' ');
        } else if (c == u'\r' || c == lineSeparator || c == paragraphSeparator) {
            if (c == u'\r' && i + 1 < stored.size() && stored.at(i + 1) == u'\n')
                ++i;
            shown.text.append(u'\n');
        } else {
            shown.text.append(QChar(c));
        }
    }
    shown.storedAt.append(stored.size());
    return shown;
}

} // namespace

namespace EditedText {

QString shown(const QString &stored)
{
    return show(stored).text;
}

QString merge(const QString &stored, const QString &edited)
{
    const ShownText before = show(stored);
    const QString &was = before.text;
    if (was == edited)
        return stored;
    const qsizetype shorter = std::min(was.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && was.at(prefix) == edited.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // Bounded by shorter - prefix so the suffix never overlaps the prefix: with was "aa" and
    // edited "aaa", prefix is 2 and suffix 0, and one "a" is appended.
    while (suffix < shorter - prefix && was.at(was.size() - 1 - suffix) == edited.at(edited.size() - 1 - suffix))
        ++suffix;
    return stored.left(before.storedAt.at(prefix)) + edited.mid(prefix, edited.size() - prefix - suffix) +
           stored.mid(before.storedAt.at(was.size() - suffix));
}

} // namespace EditedText
