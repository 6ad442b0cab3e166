#pragma once

#include "mechanisms/list_screen_state.h"
#include "models/tipuri_document.h"

#include <QDate>
#include <QVariantList>
#include <functional>
#include <optional>

// One action of a tile: a button with its tooltip, or an entry of the tile's overflow menu.
struct TileAction {
    QString key;
    QString icon;
    QString text;
    QString color; // a colour of the theme
    bool inMenu = false;
    bool enabled = true;
    QString detail; // a menu entry's second line

    [[nodiscard]] QVariantMap toVariant() const;
};

// A piece of a tile's line: a text, optionally after an icon, or a compact chip.
struct TileSegment {
    QString text;
    QString icon;
    QString color; // empty: the line's own colour
    bool chip = false;
};

// What one tile of a file screen shows: the leading circle (or chip), the title with an
// optional status badge, the lines under it and the actions.
struct FileTile {
    QString insigna;
    QString culoare;
    bool insignaChip = false; // the leading mark is a compact chip instead of a circle
    QString titlu;
    struct Badge {
        QString text;
        QString icon;
        QString color;
        QString tooltip;
        QString action; // the action a tap on the badge runs
    };
    std::optional<Badge> badge;
    QString descriere;               // one line under the title, when not empty
    QList<QList<TileSegment>> linii; // small lines under it
    QList<TileAction> actiuni;

    [[nodiscard]] QVariantMap toVariant() const;
};

// The section a record is listed under.
struct FileSection {
    QString key;
    QString titlu;
    QString icon;
    QString culoare;
};

// The colour of a file's extension in its tile.
[[nodiscard]] QString culoareExtensie(const QString &extensie);

// The state of a screen of stored files (templates or personal documents): tiles, optional
// sections, the type chips and the server-side search. The screens differ in their records,
// their tiles and their actions.
class FileLibraryState : public ListScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each file screen has a state of its own")
    Q_PROPERTY(QVariantList chips READ chips NOTIFY filtreChanged)
    Q_PROPERTY(QString tip READ tip NOTIFY filtreChanged)
    Q_PROPERTY(QVariantMap sectiuni READ sectiuni NOTIFY sectiuniChanged)

public:
    // "Toate" and the type chips, each with its key, label and whether it is selected; empty
    // when the strip is not shown.
    [[nodiscard]] QVariantList chips() const;
    [[nodiscard]] QString tip() const { return m_tip; }
    // By section key: the title, subtitle, icon and colour of each section.
    [[nodiscard]] QVariantMap sectiuni() const { return m_sectiuni; }
    [[nodiscard]] QString textCautat() const { return m_textCautat; }

    // The search field's Enter (and its clear button): searches for the trimmed text.
    Q_INVOKABLE void _cauta(const QString &text);
    // A chip: "" is "Toate"; the selected chip clears the filter, another one sets it.
    Q_INVOKABLE void _alegeTip(const QString &key);
    // One of a tile's actions, by its key.
    Q_INVOKABLE virtual void _actiune(int row, const QString &key) = 0;
    // A tap on a tile.
    Q_INVOKABLE virtual void _atinge(int) {}
    // The floating button.
    Q_INVOKABLE virtual void _nou() = 0;

Q_SIGNALS:
    void filtreChanged();
    void sectiuniChanged();

protected:
    FileLibraryState(Ports ports, QObject *parent) : ListScreenState(ports, parent) {}

    // Whether the screen filters by type, and whether its chip strip shows even while nothing
    // is loaded and no type is chosen.
    [[nodiscard]] virtual bool cuChips() const { return false; }
    [[nodiscard]] virtual bool chipsMereu() const { return false; }
    // The subtitle of a section of n tiles.
    [[nodiscard]] virtual QString subtitluSectiune(qsizetype n) const;
    // Shows the tiles grouped by section (groups in order of first appearance, tiles in the
    // backend's order within them) and the chips of the types present.
    void arata(const QList<ListCard> &cards, const QList<FileSection> &sectiuni, const QStringList &tipuri);

    QString m_tip;
    QString m_textCautat;

private:
    QStringList m_tipuriPrezente;
    QVariantMap m_sectiuni;
};

// A file screen over one kind of record; a row's record is found whatever the grouping.
template<typename Record>
class FileListOf : public FileLibraryState {
public:
    [[nodiscard]] const QList<Record> &records() const { return m_records; }
    [[nodiscard]] const Record *recordAt(int row) const
    {
        const int at = m_model.recordAt(row);
        return at < 0 ? nullptr : &m_records.at(at);
    }
    // Replaces the records, as a load does.
    void setRecords(const QList<Record> &records)
    {
        // Each section's records together, sections in order of first appearance.
        QList<FileSection> sectiuni;
        QList<QList<Record>> grupuri;
        for (const Record &record : records) {
            const FileSection sectiune = sectiuneDe(record);
            qsizetype at = 0;
            while (at < sectiuni.size() && sectiuni.at(at).key != sectiune.key)
                ++at;
            if (at == sectiuni.size()) {
                sectiuni.append(sectiune);
                grupuri.append(QList<Record>());
            }
            grupuri[at].append(record);
        }
        m_records.clear();
        QList<ListCard> cards;
        QStringList tipuri;
        for (qsizetype g = 0; g < grupuri.size(); ++g) {
            for (const Record &record : std::as_const(grupuri.at(g))) {
                m_records.append(record);
                tipuri.append(tipDe(record));
                cards.append(
                    {.titlu = titluDe(record), .sectiune = sectiuni.at(g).key, .tile = tile(record).toVariant()});
            }
        }
        arata(cards, sectiuni, tipuri);
    }

protected:
    using FileLibraryState::FileLibraryState;

    [[nodiscard]] virtual FileTile tile(const Record &record) const = 0;
    [[nodiscard]] virtual QString titluDe(const Record &record) const = 0;
    // The section of a record; a key that is empty for every record lists them without sections.
    [[nodiscard]] virtual FileSection sectiuneDe(const Record &) const { return {}; }
    // The type its chip stands for.
    [[nodiscard]] virtual QString tipDe(const Record &) const { return {}; }

private:
    QList<Record> m_records;
};

// The steps that several file screens share.
namespace FileFlows {

// The trimmed text, none when empty.
[[nodiscard]] std::optional<QString> textSauNimic(const QVariant &value);

// Downloads a stored file and saves it where the user chooses. "Se descarcă..." first when
// `anunta`; "Eroare la descărcare" when nothing came back; "Salvat: {nume}" once written; a
// file that could not be written is said in red.
QCoro::Task<> descarca(Ports ports, QPointer<QObject> screen, QCoro::Task<std::optional<QByteArray>> download,
                       QString fileName, QString title, bool anunta);

// Runs a dialog until what it was confirmed with is accepted by the server: a refusal (or a
// file that cannot be read) is said, and the dialog opens again with the values as they were.
// The server's answer is shown by `raspuns`, by default as `arataRaspuns` shows it; on success
// the screen reloads when `reincarca`.
QCoro::Task<> trimiteDinDialog(Ports ports, QPointer<ListScreenState> screen, DialogDraft draft,
                               std::function<QCoro::Task<Envelope>(const QVariantMap &)> trimite, bool reincarca,
                               std::function<void(const Envelope &)> raspuns = {});

// The server's answer on the snack-bar: its message on green (nothing when it has none), a
// refusal's message, or "Eroare", on red.
void arataRaspuns(const Ports &ports, const Envelope &answer);

// The dialog that creates a personal document from a template: the box that names the
// template, the title (required), the number, today's date and the remarks.
[[nodiscard]] DialogDraft creareDocument(const QString &caseta, const QString &icon, const QString &titlu,
                                         const QString &numarLabel, QDate azi);

// The create-document call with the dialog's values: id of the template, title, number, date
// as "yyyy-MM-dd", remarks.
using CreareDocument = QCoro::Task<Envelope> (*)(int, QString, std::optional<QString>, std::optional<QString>,
                                                 std::optional<QString>);
[[nodiscard]] QCoro::Task<Envelope> creeazaDocument(CreareDocument create, int templateId, const QVariantMap &valori);

// A required text: "" when it holds more than spaces, else the error `mesaj`.
[[nodiscard]] QVariantMap obligatoriu(const QVariantMap &valori, const QString &key, const QString &mesaj);

// A drop-down over a type vocabulary that also offers a stored key outside it.
[[nodiscard]] QVariantList optiuniTip(const QList<TipuriDocument::Tip> &tipuri, const QString &valoare);

} // namespace FileFlows
