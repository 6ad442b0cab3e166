#include "mechanisms/file_library.h"

#include "platform/file_picker_helper.h"

#include <QSaveFile>

QVariantMap TileAction::toVariant() const
{
    return {{QStringLiteral("key"), key},      {QStringLiteral("icon"), icon},     {QStringLiteral("text"), text},
            {QStringLiteral("color"), color},  {QStringLiteral("inMenu"), inMenu}, {QStringLiteral("enabled"), enabled},
            {QStringLiteral("detail"), detail}};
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
        lines.append(QVariant(segments));
    }
    QVariantList buttons;
    QVariantList menu;
    for (const TileAction &action : actiuni)
        (action.inMenu ? menu : buttons).append(action.toVariant());
    QVariantMap tile{{QStringLiteral("insigna"), insigna},         {QStringLiteral("culoare"), culoare},
                     {QStringLiteral("insignaChip"), insignaChip}, {QStringLiteral("titlu"), titlu},
                     {QStringLiteral("descriere"), descriere},     {QStringLiteral("linii"), lines},
                     {QStringLiteral("butoane"), buttons},         {QStringLiteral("meniu"), menu}};
    if (badge)
        tile.insert(QStringLiteral("badge"), QVariantMap{{QStringLiteral("text"), badge->text},
                                                         {QStringLiteral("icon"), badge->icon},
                                                         {QStringLiteral("color"), badge->color},
                                                         {QStringLiteral("tooltip"), badge->tooltip},
                                                         {QStringLiteral("action"), badge->action}});
    return tile;
}

QString culoareExtensie(const QString &extensie)
{
    static const QHash<QString, QString> culori{
        {QStringLiteral("pdf"), QStringLiteral("red")},       {QStringLiteral("doc"), QStringLiteral("blue")},
        {QStringLiteral("docx"), QStringLiteral("blue700")},  {QStringLiteral("xls"), QStringLiteral("green")},
        {QStringLiteral("xlsx"), QStringLiteral("green700")},
    };
    return culori.value(extensie.toLower(), QStringLiteral("grey"));
}

QVariantList FileLibraryState::chips() const
{
    if (!cuChips() || (!chipsMereu() && m_tipuriPrezente.isEmpty() && m_tip.isEmpty()))
        return {};
    QVariantList chips{QVariantMap{{QStringLiteral("key"), QString()},
                                   {QStringLiteral("label"), QStringLiteral("Toate")},
                                   {QStringLiteral("selected"), m_tip.isEmpty()}}};
    for (const TipuriDocument::Tip &tip : TipuriDocument::toate()) {
        if (tip.key == m_tip || m_tipuriPrezente.contains(tip.key))
            chips.append(QVariantMap{{QStringLiteral("key"), tip.key},
                                     {QStringLiteral("label"), tip.label},
                                     {QStringLiteral("selected"), tip.key == m_tip}});
    }
    return chips;
}

void FileLibraryState::_cauta(const QString &text)
{
    m_textCautat = text.trimmed();
    _incarca();
}

void FileLibraryState::_alegeTip(const QString &key)
{
    m_tip = key == m_tip ? QString() : key;
    Q_EMIT filtreChanged();
    _incarca();
}

QString FileLibraryState::subtitluSectiune(qsizetype n) const
{
    return n == 1 ? QStringLiteral("%1 template").arg(n) : QStringLiteral("%1 template-uri").arg(n);
}

void FileLibraryState::arata(const QList<ListCard> &cards, const QList<FileSection> &sectiuni,
                             const QStringList &tipuri)
{
    QHash<QString, qsizetype> numar;
    for (const ListCard &card : cards)
        ++numar[card.sectiune];
    m_sectiuni.clear();
    for (const FileSection &sectiune : sectiuni)
        m_sectiuni.insert(sectiune.key,
                          QVariantMap{{QStringLiteral("titlu"), sectiune.titlu},
                                      {QStringLiteral("subtitlu"), subtitluSectiune(numar.value(sectiune.key))},
                                      {QStringLiteral("icon"), sectiune.icon},
                                      {QStringLiteral("culoare"), sectiune.culoare}});
    m_tipuriPrezente = tipuri;
    m_model.setCards(cards);
    Q_EMIT sectiuniChanged();
    Q_EMIT filtreChanged();
}

namespace FileFlows {

void arataRaspuns(const Ports &ports, const Envelope &answer)
{
    const QString message = answer.message();
    if (answer.success()) {
        if (!message.isEmpty())
            ports.messenger->show(message, MessageKind::Success);
        return;
    }
    // A refusal never leaves an empty snack-bar.
    ports.messenger->show(message.isEmpty() ? QStringLiteral("Eroare") : message, MessageKind::Error);
}

std::optional<QString> textSauNimic(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

namespace {

// The write of a downloaded file; the error that stopped it, if any.
std::optional<QString> scrie(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QCoro::Task<> descarca(Ports ports, QPointer<QObject> screen, QCoro::Task<std::optional<QByteArray>> download,
                       QString fileName, QString title, bool anunta)
{
    if (anunta)
        ports.messenger->show(QString::fromUtf8("Se descarcă..."), MessageKind::Info, 1000);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await std::move(download);
    } catch (const AppError &) {
        bytes.reset();
    }
    if (!bytes) {
        if (screen)
            ports.messenger->show(QString::fromUtf8("Eroare la descărcare"), MessageKind::Error, 4000);
        co_return;
    }
    const std::optional<QString> path = co_await FilePickerHelper::saveAs(*ports.dialogs, fileName, title);
    if (!path)
        co_return;
    // A file that could not be written is said, never announced as saved.
    if (const std::optional<QString> problema = scrie(*path, *bytes)) {
        if (screen)
            ports.messenger->show(QString::fromUtf8("Fișierul nu a putut fi scris: %1").arg(*problema),
                                  MessageKind::Error, 4000);
        co_return;
    }
    if (screen)
        ports.messenger->show(QString::fromUtf8("Salvat: %1").arg(fileName), MessageKind::Success, 2000);
}

QCoro::Task<> trimiteDinDialog(Ports ports, QPointer<ListScreenState> screen, DialogDraft draft,
                               std::function<QCoro::Task<Envelope>(const QVariantMap &)> trimite, bool reincarca,
                               std::function<void(const Envelope &)> raspuns)
{
    while (true) {
        const std::optional<QVariantMap> valori = co_await ports.dialogs->editDraft(draft);
        if (!valori || !screen)
            co_return;
        Envelope answer;
        try {
            // g++ 12 loses the temporary of a call inside co_await: the request is made first.
            QCoro::Task<Envelope> request = trimite(*valori);
            answer = co_await std::move(request);
        } catch (const AppError &error) {
            answer = Envelope::failure(QString::fromUtf8("Eroare: %1").arg(error.text()));
        }
        if (!screen)
            co_return;
        if (raspuns)
            raspuns(answer);
        else
            arataRaspuns(ports, answer);
        if (answer.success()) {
            if (reincarca)
                screen->_incarca();
            co_return;
        }
        // Nothing typed or picked is lost: the dialog opens again as it was confirmed.
        for (DraftField &field : draft.fields) {
            if (field.kind != DraftField::Kind::Note)
                field.value = valori->value(field.key, field.value);
        }
    }
}

DialogDraft creareDocument(const QString &caseta, const QString &icon, const QString &titlu, const QString &numarLabel,
                           QDate azi)
{
    DraftField data{.key = QStringLiteral("data"),
                    .kind = DraftField::Kind::Date,
                    .label = QStringLiteral("Data"),
                    .value = azi,
                    .first = QDate(2020, 1, 1),
                    .last = QDate(2100, 1, 1),
                    .half = true,
                    .dateSeparator = QStringLiteral(".")};
    DialogDraft draft{
        .title = QStringLiteral("Creează document din template"),
        .width = 500,
        .icon = QStringLiteral("plusCircle"),
        .fields = {DraftField::box(caseta, icon, QStringLiteral("grey")),
                   DraftField::text(QStringLiteral("titlu"), QStringLiteral("Titlu document *"), titlu),
                   DraftField::text(QStringLiteral("numar"), numarLabel, QString(), true), data,
                   DraftField::area(QStringLiteral("observatii"), QStringLiteral("Observații"), QString(), 2)},
        .submitText = QStringLiteral("Creează")};
    draft.check = [](const QVariantMap &valori) {
        return obligatoriu(valori, QStringLiteral("titlu"), QStringLiteral("Titlul e obligatoriu"));
    };
    return draft;
}

QCoro::Task<Envelope> creeazaDocument(CreareDocument create, int templateId, const QVariantMap &valori)
{
    const QDate data = valori.value(QStringLiteral("data")).toDate();
    return create(templateId, valori.value(QStringLiteral("titlu")).toString().trimmed(),
                  textSauNimic(valori.value(QStringLiteral("numar"))),
                  data.isValid() ? std::optional(data.toString(Qt::ISODate)) : std::nullopt,
                  textSauNimic(valori.value(QStringLiteral("observatii"))));
}

QVariantMap obligatoriu(const QVariantMap &valori, const QString &key, const QString &mesaj)
{
    if (valori.value(key).toString().trimmed().isEmpty())
        return {{key, mesaj}};
    return {};
}

QVariantList optiuniTip(const QList<TipuriDocument::Tip> &tipuri, const QString &valoare)
{
    QList<std::pair<QString, QString>> intrari;
    for (const TipuriDocument::Tip &tip : tipuri)
        intrari.append({tip.key, tip.label});
    return choiceOptions(intrari, valoare);
}

} // namespace FileFlows
