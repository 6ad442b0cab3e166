#pragma once

#include "mechanisms/list_screen_state.h"
#include "models/tipuri_document.h"

#include <QDate>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <optional>

// Where a tile shows one of its actions.
enum class ActionPlace {
    Button,
    Menu,  // an entry of the tile's overflow menu
    Badge, // the status badge beside the title; a tap on it runs the action
};

// One action of a tile: a button with its tooltip, an entry of the overflow menu or the badge.
struct TileAction {
    QString key;
    QString icon;
    QString text;
    QString color; // a colour of the theme
    ActionPlace place = ActionPlace::Button;
    bool enabled = true;
    QString detail; // a menu entry's second line, the badge's tooltip

    [[nodiscard]] QVariantMap toVariant() const;
};

// A piece of a tile's line: a text, optionally after an icon, or a compact chip.
struct TileSegment {
    QString text;
    QString icon;
    QString color; // empty: the line's own colour
    bool chip = false;
};

// What one tile of a file screen shows: the leading circle (or chip), the title, the lines
// under it and the actions, the status badge among them.
struct FileTile {
    QString insigna;
    QString color;
    bool insignaChip = false; // the leading mark is a compact chip instead of a circle
    QString titlu;
    QString descriere;               // one line under the title, when not empty
    QList<QList<TileSegment>> linii; // small lines under it
    QList<TileAction> actions;

    [[nodiscard]] QVariantMap toVariant() const;
};

// A file screen's actions as one table: what each one shows, on which records' tiles and what
// it runs. A tile lists the rows offered to its record, and a chosen action runs only as its
// tile offers it, so the buttons and what they do cannot drift apart.
template<typename Screen, typename Record>
class TileActionTable {
public:
    struct Row {
        TileAction action;
        bool (*offered)(const Record &) = nullptr; // none: on every tile
        void (Screen::*run)(int row) = nullptr;    // none: it only says something, as a disabled entry
    };

    TileActionTable(std::initializer_list<Row> rows) : m_rows(rows) {}

    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    [[nodiscard]] static bool isOffered(const Row &row, const Record &record)
    {
        return !row.offered || row.offered(record);
    }
    // The actions of a record's tile, in the table's order.
    [[nodiscard]] QList<TileAction> offeredTo(const Record &record) const
    {
        QList<TileAction> actions;
        for (const Row &row : m_rows) {
            if (isOffered(row, record))
                actions.append(row.action);
        }
        return actions;
    }
    // The action `key` of the tile at `tileRow`; nothing when that tile does not offer it
    // enabled.
    void run(Screen &screen, int tileRow, const QString &key) const
    {
        const Record *record = screen.recordAt(tileRow);
        if (!record)
            return;
        for (const Row &row : m_rows) {
            if (row.action.key == key && isOffered(row, *record)) {
                if (row.action.enabled && row.run)
                    (screen.*row.run)(tileRow);
                return;
            }
        }
    }

private:
    QList<Row> m_rows;
};

// The section a record is listed under.
struct FileSection {
    QString key;
    QString titlu;
    QString icon;
    QString color;
};

// The colour of a file's extension in its tile.
[[nodiscard]] QString extensionColor(const QString &extensie);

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
    [[nodiscard]] QVariantMap sectiuni() const { return m_sections; }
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
    [[nodiscard]] virtual bool hasTypeChips() const { return false; }
    [[nodiscard]] virtual bool chipsAlwaysShown() const { return false; }
    // The subtitle of a section of n tiles.
    [[nodiscard]] virtual QString sectionSubtitle(qsizetype n) const;
    // Shows the tiles grouped by section (groups in order of first appearance, tiles in the
    // backend's order within them) and the chips of the types present.
    void showCards(const QList<ListCard> &cards, const QList<FileSection> &sections, const QStringList &types);

    QString m_tip;
    QString m_textCautat;

private:
    QStringList m_typesPresent;
    QVariantMap m_sections;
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
        QList<FileSection> sections;
        QList<QList<Record>> groups;
        for (const Record &record : records) {
            const FileSection section = sectionOf(record);
            qsizetype at = 0;
            while (at < sections.size() && sections.at(at).key != section.key)
                ++at;
            if (at == sections.size()) {
                sections.append(section);
                groups.append(QList<Record>());
            }
            groups[at].append(record);
        }
        m_records.clear();
        QList<ListCard> cards;
        QStringList types;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            for (const Record &record : std::as_const(groups.at(g))) {
                m_records.append(record);
                types.append(typeOf(record));
                cards.append(
                    {.titlu = titleOf(record), .sectiune = sections.at(g).key, .tile = tile(record).toVariant()});
            }
        }
        showCards(cards, sections, types);
    }

protected:
    using FileLibraryState::FileLibraryState;

    [[nodiscard]] virtual FileTile tile(const Record &record) const = 0;
    [[nodiscard]] virtual QString titleOf(const Record &record) const = 0;
    // The section of a record; a key that is empty for every record lists them without sections.
    [[nodiscard]] virtual FileSection sectionOf(const Record &) const { return {}; }
    // The type its chip stands for.
    [[nodiscard]] virtual QString typeOf(const Record &) const { return {}; }

private:
    QList<Record> m_records;
};

// The steps and dialog pieces that several file screens share.
namespace FileFlows {

// The trimmed text, none when empty.
[[nodiscard]] std::optional<QString> textOrNone(const QVariant &value);
// A dialog's value as a trimmed text.
[[nodiscard]] QString trimmedText(const QVariantMap &values, const QString &key);

// A drop-down field of a dialog.
[[nodiscard]] DraftField choiceField(QString key, QString label, QVariantList options, QString value);
// The "fisier" field of a dialog: the button that picks a document to upload.
[[nodiscard]] DraftField fileField(QString label, QString pickTitle, bool showSize);
// The "data" field of a dialog: a document's date, shown as "dd.MM.yyyy".
[[nodiscard]] DraftField dateField(QString label, QDate value);
// The path picked by the "fisier" field; empty when none was.
[[nodiscard]] QString pickedPath(const QVariantMap &values);

// Downloads a stored file and saves it where the user chooses. "Se descarcă..." first when
// `announce`; "Eroare la descărcare" when nothing came back; "Salvat: {nume}" once written; a
// file that could not be written is said in red.
QCoro::Task<> downloadAndSave(Ports ports, QPointer<QObject> screen, QCoro::Task<std::optional<QByteArray>> download,
                              QString fileName, QString title, bool announce);

// Sends a change made without a dialog: a refusal is said in red (its message, or "Eroare"),
// a success as `done`; then the screen reloads. Both stay `durationMs` on screen.
QCoro::Task<> sendAndReload(Ports ports, QPointer<ListScreenState> screen, QCoro::Task<Envelope> request, QString done,
                            int durationMs);

// Runs a dialog until what it was confirmed with is accepted by the server: a refusal (or a
// file that cannot be read) is said, and the dialog opens again with the values as they were.
// The server's answer is shown by `showResult`, by default as `showAnswer` shows it; on
// success the screen reloads when `reload`.
QCoro::Task<> submitFromDialog(Ports ports, QPointer<ListScreenState> screen, DialogDraft draft,
                               std::function<QCoro::Task<Envelope>(const QVariantMap &)> submit, bool reload,
                               std::function<void(const Envelope &)> showResult = {});

// The server's answer on the snack-bar: its message on green (nothing when it has none), a
// refusal's message, or "Eroare", on red.
void showAnswer(const Ports &ports, const Envelope &answer);

// The dialog that creates a personal document from a template: the box that names the
// template, the title (required), the number, today's date and the remarks.
[[nodiscard]] DialogDraft createDocumentDialog(const QString &box, const QString &icon, const QString &titlu,
                                               const QString &numarLabel, QDate today);

// The create-document call with the dialog's values: id of the template, title, number, date
// as "yyyy-MM-dd", remarks.
using CreateDocumentCall = QCoro::Task<Envelope> (*)(int, QString, std::optional<QString>, std::optional<QString>,
                                                     std::optional<QString>);
[[nodiscard]] QCoro::Task<Envelope> createDocument(CreateDocumentCall create, int templateId,
                                                   const QVariantMap &values);
// The answer of a create-document call: "Document creat — ..." on green, else the server's
// refusal or "Eroare" on red.
[[nodiscard]] std::function<void(const Envelope &)> showCreated(Ports ports);

// A required text: "" when it holds more than spaces, else the error `message`.
[[nodiscard]] QVariantMap requiredText(const QVariantMap &values, const QString &key, const QString &message);

// A drop-down over a type vocabulary that also offers a stored key outside it.
[[nodiscard]] QVariantList typeOptions(const QList<TipuriDocument::Tip> &types, const QString &value);

} // namespace FileFlows
