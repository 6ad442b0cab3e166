#pragma once

#include <QString>

// A stored text as the user edits it in a multi-line text field. Qt's text fields show a
// normalised copy: a no-break space becomes a space, and CRLF, CR, U+2028 and U+2029 become a
// line feed. Written back as it is, that copy would change text nobody touched (the no-break
// spaces that keep "nr. 12" or "10 000 RON" together, the line ends of an imported text).
namespace EditedText {

// The text as a multi-line field shows it.
[[nodiscard]] QString shown(const QString &stored);

// The stored text with the user's edit applied, where `edited` is what the field holds now:
// the stretch the user changed comes from the field, everything before and after it keeps its
// stored characters. A field that only shows the stored text gives it back unchanged.
[[nodiscard]] QString merge(const QString &stored, const QString &edited);

} // namespace EditedText
