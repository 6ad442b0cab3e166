/*
 * Turns the file screens' tiles, chips and sections into the variant maps the QML side reads, and
 * holds the steps that several file screens share. A tile's actions are split by place: buttons
 * and menu entries go to the "butoane" and "meniu" lists, and a Badge action becomes the tile's
 * "badge" map. FileLibraryState keeps the chosen type, the search text and the types present in
 * the last load. Changing either filter reloads through _incarca, and showCards rebuilds the
 * sections and chips after each load. The FileFlows helpers download and save files, send requests
 * and reload the screen, and build and submit dialogs, reporting what happened on the messenger.
 */
#include "mechanisms/file_library.h"

#include "platform/file_picker_helper.h"

#include <QSaveFile>

QVariantMap TileAction::toVariant() const
{
    return {{QStringLiteral("key"), key},     {QStringLiteral("icon"), icon},       {QStringLiteral("text"), text},
            {QStringLiteral("color"), color}, {QStringLiteral("enabled"), enabled}, {QStringLiteral("detail"), detail}};
}

QVariantMap FileTile::toVariant() const
{
    QVariantList lines;
    for (const QList<TileSegment> &line : linii) {
        QVariantList segments;
        for (const TileSegment &segment : line)
            segments.append(QVariantMap{{QStringLiteral("text"), segment.text},
                                        {QStringLiteral("icon"), segment.icon},
                                        {QStringLiteral("color"), segment.color},
                                        {QStringLiteral("chip"), segment.chip}});
        // Wrapping the list in a QVariant keeps each line as one nested list; appending the
        // QVariantList itself would splice its segments into the outer list.
        lines.append(QVariant(segments));
    }
    QVariantMap tile{{QStringLiteral("insigna"), insigna},         {QStringLiteral("color"), color},
                     {QStringLiteral("insignaChip"), insignaChip}, {QStringLiteral("titlu"), titlu},
                     {QStringLiteral("descriere"), descriere},     {QStringLiteral("linii"), lines}};
    QVariantList buttons;
    QVariantList menu;
    for (const TileAction &action : actions) {
        switch (action.place) {
        case ActionPlace::Button:
            buttons.append(action.toVariant());
            break;
        case ActionPlace::Menu:
            menu.append(action.toVariant());
            break;
        // The badge is a single map, so a second Badge action overwrites the first and only the
        // last one in the list shows. Its detail travels as "tooltip" and its key as "action".
        case ActionPlace::Badge:
            tile.insert(QStringLiteral("badge"), QVariantMap{{QStringLiteral("text"), action.text},
                                                             {QStringLiteral("icon"), action.icon},
                                                             {QStringLiteral("color"), action.color},
                                                             {QStringLiteral("tooltip"), action.detail},
                                                             {QStringLiteral("action"), action.key}});
            break;
        }
    }
    tile.insert(QStringLiteral("butoane"), buttons);
    tile.insert(QStringLiteral("meniu"), menu);
    return tile;
}

QString extensionColor(const QString &extensie)
{
    static const QHash<QString, QString> culori{
        {QStringLiteral("pdf"), QStringLiteral("red")},       {QStringLiteral("doc"), QStringLiteral("blue")},
        {QStringLiteral("docx"), QStringLiteral("blue700")},  {QStringLiteral("xls"), QStringLiteral("green")},
        {QStringLiteral("xlsx"), QStringLiteral("green700")},
    };
    // The lookup lowercases first, so "PDF" is red like "pdf". An unknown or empty extension, such
    // as "rtf", falls back to "grey".
    return culori.value(extensie.toLower(), QStringLiteral("grey"));
}

QVariantList FileLibraryState::chips() const
{
    // The strip is hidden when the screen has no type chips. Unless it is always shown, it is also
    // hidden while the last load brought no types and no type is chosen.
    if (!hasTypeChips() || (!chipsAlwaysShown() && m_typesPresent.isEmpty() && m_tip.isEmpty()))
        return {};
    // "Toate" carries an empty key and is selected exactly when no type filter is set.
    QVariantList chips{QVariantMap{{QStringLiteral("key"), QString()},
                                   {QStringLiteral("label"), QStringLiteral("Toate")},
                                   {QStringLiteral("selected"), m_tip.isEmpty()}}};
    // Chips follow the vocabulary's order, not the load's. A type present but outside the
    // vocabulary gets no chip. The chosen type keeps its chip even when the current load has none
    // of it, so the user can still clear it.
    for (const TipuriDocument::Tip &tip : TipuriDocument::toate()) {
        if (tip.key == m_tip || m_typesPresent.contains(tip.key))
            chips.append(QVariantMap{{QStringLiteral("key"), tip.key},
                                     {QStringLiteral("label"), tip.label},
                                     {QStringLiteral("selected"), tip.key == m_tip}});
    }
    return chips;
}

void FileLibraryState::_cauta(const QString &text)
{
    // Trimming makes "  x " and "x" the same search.
    m_textCautat = text.trimmed();
    _incarca();
}

void FileLibraryState::_alegeTip(const QString &key)
{
    // Tapping the selected chip clears the filter; "Toate" always leaves it empty. filtreChanged
    // fires before the reload, so the chips update at once.
    m_tip = key == m_tip ? QString() : key;
    Q_EMIT filtreChanged();
    _incarca();
}

QString FileLibraryState::sectionSubtitle(qsizetype n) const
{
    // One tile reads "1 template"; any other count, zero included, reads "N template-uri", e.g. "3
    // template-uri".
    return n == 1 ? QStringLiteral("%1 template").arg(n) : QStringLiteral("%1 template-uri").arg(n);
}

void FileLibraryState::showCards(const QList<ListCard> &cards, const QList<FileSection> &sections,
                                 const QStringList &types)
{
    // Cards are counted per section key. A section with no cards gets 0 from count.value, so its
    // subtitle reads "0 template-uri".
    QHash<QString, qsizetype> count;
    for (const ListCard &card : cards)
        ++count[card.sectiune];
    // The map is rebuilt on every load, so sections missing from this load disappear. Two sections
    // with the same key keep only the later one.
    m_sections.clear();
    for (const FileSection &section : sections)
        m_sections.insert(section.key,
                          QVariantMap{{QStringLiteral("titlu"), section.titlu},
                                      {QStringLiteral("subtitlu"), sectionSubtitle(count.value(section.key))},
                                      {QStringLiteral("icon"), section.icon},
                                      {QStringLiteral("color"), section.color}});
    m_typesPresent = types;
    // The model takes the cards before the signals fire, so QML reading sections and chips sees
    // them together with the new tiles.
    m_model.setCards(cards);
    Q_EMIT sectiuniChanged();
    Q_EMIT filtreChanged();
}

namespace FileFlows {

namespace {

const QStringList &documentExtensions()
{
    // These are the extensions the upload field's picker offers.
    static const QStringList extensions{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("pdf"),
                                        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("rtf"),
                                        QStringLiteral("odt"), QStringLiteral("txt")};
    return extensions;
}

// A request whose transport error becomes a refusal "Eroare: {eroare}".
QCoro::Task<Envelope> withErrorAsRefusal(QCoro::Task<Envelope> request)
{
    try {
        // Only AppError is turned into a refusal; any other exception still propagates to the
        // caller.
        co_return co_await std::move(request);
    } catch (const AppError &error) {
        co_return Envelope::transportFailure(error);
    }
}

// A refusal's message on red; never an empty snack-bar, "Eroare" when it has none.
void showRefusal(const Ports &ports, const Envelope &answer, int durationMs)
{
    ports.messenger->show(answer.errorMessage(), MessageKind::Error, durationMs);
}

// The write of a downloaded file; the error that stopped it, if any.
std::optional<QString> write(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file at path untouched. A short write counts as failure too.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

std::optional<QString> textOrNone(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    // A value of only spaces counts as none.
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QString trimmedText(const QVariantMap &values, const QString &key)
{
    return values.value(key).toString().trimmed();
}

DraftField choiceField(QString key, QString label, QVariantList options, QString value)
{
    return {.key = std::move(key),
            .kind = DraftField::Kind::Choice,
            .label = std::move(label),
            .value = value,
            .options = std::move(options)};
}

DraftField fileField(QString label, QString pickTitle, bool showSize)
{
    return {.key = QStringLiteral("fisier"),
            .kind = DraftField::Kind::File,
            .label = std::move(label),
            .value = QString(),
            .filters = FilePickerHelper::nameFilters(documentExtensions()),
            .pickTitle = std::move(pickTitle),
            .showSize = showSize};
}

DraftField dateField(QString label, QDate value)
{
    // The picker is limited to dates from 2020-01-01 up to 2100-01-01.
    return {.key = QStringLiteral("data"),
            .kind = DraftField::Kind::Date,
            .label = std::move(label),
            .value = value,
            .first = QDate(2020, 1, 1),
            .last = QDate(2100, 1, 1),
            .half = true,
            .dateSeparator = QStringLiteral(".")};
}

QString pickedPath(const QVariantMap &values)
{
    return values.value(QStringLiteral("fisier")).toString();
}

void showAnswer(const Ports &ports, const Envelope &answer)
{
    // A success without a message shows nothing.
    if (answer.success()) {
        const QString message = answer.message();
        if (!message.isEmpty())
            ports.messenger->show(message, MessageKind::Success);
        return;
    }
    showRefusal(ports, answer, 4000);
}

QCoro::Task<> downloadAndSave(Ports ports, QPointer<QObject> screen, QCoro::Task<std::optional<QByteArray>> download,
                              QString fileName, QString title, bool announce)
{
    if (announce)
        ports.messenger->show(QString::fromUtf8("Se descarcă..."), MessageKind::Info, 1000);
    // A download that throws AppError is treated like one that returned nothing.
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await std::move(download);
    } catch (const AppError &) {
        bytes.reset();
    }
    if (!bytes) {
        // Messages are shown only while the screen is still alive.
        if (screen)
            ports.messenger->show(QString::fromUtf8("Eroare la descărcare"), MessageKind::Error, 4000);
        co_return;
    }
    // The save dialog does not depend on the screen. Cancelling it ends the download silently, and
    // the bytes are dropped.
    const std::optional<QString> path = co_await FilePickerHelper::saveAs(*ports.dialogs, fileName, title);
    if (!path)
        co_return;
    // A file that could not be written is said, never announced as saved.
    if (const std::optional<QString> problem = write(*path, *bytes)) {
        if (screen)
            ports.messenger->show(QString::fromUtf8("Fișierul nu a putut fi scris: %1").arg(*problem),
                                  MessageKind::Error, 4000);
        co_return;
    }
    if (screen)
        ports.messenger->show(QString::fromUtf8("Salvat: %1").arg(fileName), MessageKind::Success, 2000);
}

QCoro::Task<> sendAndReload(Ports ports, QPointer<ListScreenState> screen, QCoro::Task<Envelope> request, QString done,
                            int durationMs)
{
    // g++ 12 loses a temporary inside co_await: the guarded request is made first.
    QCoro::Task<Envelope> guarded = withErrorAsRefusal(std::move(request));
    const Envelope answer = co_await std::move(guarded);
    // A screen closed while the request was in flight gets neither a message nor a reload, though
    // the request has already been answered.
    if (!screen)
        co_return;
    if (!answer.success()) {
        showRefusal(ports, answer, durationMs);
        co_return;
    }
    ports.messenger->show(done, MessageKind::Success, durationMs);
    // The reload follows only a success, after the message.
    screen->_incarca();
}

QCoro::Task<> submitFromDialog(Ports ports, QPointer<ListScreenState> screen, DialogDraft draft,
                               std::function<QCoro::Task<Envelope>(const QVariantMap &)> submit, bool reload,
                               std::function<void(const Envelope &)> showResult)
{
    // DialogSubmit returns an optional task; this wrapper always returns one.
    DialogSubmit send = [submit = std::move(submit)](const QVariantMap &values) {
        return std::optional<QCoro::Task<Envelope>>(submit(values));
    };
    // When a showResult is supplied, it replaces showAnswer entirely. The reload is independent of
    // which of them reported the answer.
    auto answered = [ports, screen, reload, showResult = std::move(showResult)](const Envelope &answer) {
        if (showResult)
            showResult(answer);
        else
            showAnswer(ports, answer);
        if (answer.success() && reload)
            screen->_incarca();
    };
    return untilAccepted(ports, screen.data(), std::move(draft), std::move(send), std::move(answered));
}

DialogDraft createDocumentDialog(const QString &box, const QString &icon, const QString &titlu,
                                 const QString &numarLabel, QDate today)
{
    DialogDraft draft{
        .title = QStringLiteral("Creează document din template"),
        .width = 500,
        .icon = QStringLiteral("plusCircle"),
        .fields = {DraftField::box(box, icon, QStringLiteral("grey")),
                   DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu document *"), titlu),
                   DraftField::text(QStringLiteral("numar"), numarLabel, QString(), true),
                   dateField(QStringLiteral("Data"), today),
                   DraftField::area(QStringLiteral("observatii"), QStringLiteral("Observații"), QString(), 2)},
        .submitText = QStringLiteral("Creează")};
    // The check returns a map of field errors; an empty map lets the dialog submit.
    draft.check = [](const QVariantMap &values) {
        return requiredText(values, QStringLiteral("titlu"), QStringLiteral("Titlul e obligatoriu"));
    };
    return draft;
}

QCoro::Task<Envelope> createDocument(CreateDocumentCall create, int templateId, const QVariantMap &values)
{
    // An invalid or missing date is sent as none; a valid one is sent as "yyyy-MM-dd".
    const QDate data = values.value(QStringLiteral("data")).toDate();
    // The title is always sent, trimmed; the dialog's check has already required it.
    return create(templateId, values.value(QStringLiteral("titlu")).toString().trimmed(),
                  textOrNone(values.value(QStringLiteral("numar"))),
                  data.isValid() ? std::optional(data.toString(Qt::ISODate)) : std::nullopt,
                  textOrNone(values.value(QStringLiteral("observatii"))));
}

std::function<void(const Envelope &)> showCreated(Ports ports)
{
    return [ports](const Envelope &answer) {
        // Both outcomes stay 3000 ms on screen.
        if (answer.success())
            ports.messenger->show(QStringLiteral("Document creat — îl găsești în \"Documentele mele\""),
                                  MessageKind::Success, 3000);
        else
            showRefusal(ports, answer, 3000);
    };
}

QVariantMap requiredText(const QVariantMap &values, const QString &key, const QString &message)
{
    // A value of only spaces fails, giving a one-entry map from the key to the message.
    if (values.value(key).toString().trimmed().isEmpty())
        return {{key, message}};
    return {};
}

QVariantList typeOptions(const QList<TipuriDocument::Tip> &types, const QString &value)
{
    // The pairs keep the vocabulary's order and are handed to choiceOptions together with the
    // stored value.
    QList<std::pair<QString, QString>> entries;
    for (const TipuriDocument::Tip &type : types)
        entries.append({type.key, type.label});
    return choiceOptions(entries, value);
}

} // namespace FileFlows
