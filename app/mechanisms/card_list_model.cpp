/*
 * Backs a list screen: m_cards holds every card in loaded order, and m_rows holds the indices of
 * the cards shown, in on-screen order. setCards, filter and setGrup rebuild m_rows through
 * matching, using the stored needle and group, and reset the model. move only reorders m_rows.
 * data reaches each card through cardAt, so a role always reads the card that its row points at.
 */
#include "mechanisms/card_list_model.h"

#include <utility>

// Example: {"Ana", nullopt, "X"} gives "ana", separator, an empty field, separator, "x". An absent
// field still gets its separator, so a needle cannot join the text of two neighbouring fields.
QString searchText(std::initializer_list<std::optional<QString>> fields)
{
    QString text;
    for (const std::optional<QString> &field : fields) {
        if (!text.isEmpty())
            text += QChar(0x1F);
        text += field.value_or(QString()).toLower();
    }
    return text;
}

CardListModel::CardListModel(QObject *parent) : QAbstractListModel(parent) {}

int CardListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ListCard &card = cardAt(index.row());
    switch (role) {
    case TitluRole:
        return card.titlu;
    case DetaliuRole:
        return card.detaliu.value_or(QString());
    case AreDetaliuRole:
        return card.detaliu.has_value();
    case InsignaRole:
        return card.insigna;
    case StareRole:
        return card.stare;
    case CuloareRole:
        return card.culoare;
    case EtichetaRole:
        return card.eticheta;
    case AvertizareRole:
        return card.avertizare;
    case DuplicareRole:
        return card.duplicare;
    case StergibilRole:
        return card.stergibil;
    case SectiuneRole:
        return card.sectiune;
    case TileRole:
        return card.tile;
    default:
        return {};
    }
}

QHash<int, QByteArray> CardListModel::roleNames() const
{
    return {{TitluRole, "titlu"},         {DetaliuRole, "detaliu"},       {AreDetaliuRole, "areDetaliu"},
            {InsignaRole, "insigna"},     {StareRole, "stare"},           {CuloareRole, "culoare"},
            {EtichetaRole, "eticheta"},   {AvertizareRole, "avertizare"}, {DuplicareRole, "duplicare"},
            {StergibilRole, "stergibil"}, {SectiuneRole, "sectiune"},     {TileRole, "tile"}};
}

void CardListModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QList<ListCard> CardListModel::setCards(QList<ListCard> cards)
{
    beginResetModel();
    // The stored needle and group are kept, so the new cards are filtered the way the old ones
    // were.
    QList<ListCard> replaced = std::exchange(m_cards, std::move(cards));
    m_rows = matching(m_needle);
    endResetModel();
    // Emitted even when the count stays the same.
    Q_EMIT countChanged();
    return replaced;
}

void CardListModel::filter(const QString &needle)
{
    m_needle = needle;
    showRows(matching(needle));
}

void CardListModel::setGrup(const QString &grup)
{
    m_grup = grup;
    showRows(matching(m_needle));
}

QList<int> CardListModel::matching(const QString &needle) const
{
    QList<int> rows;
    rows.reserve(m_cards.size());
    for (int i = 0; i < m_cards.size(); ++i) {
        const ListCard &card = m_cards.at(i);
        // The group must be one of the card's grupuri exactly, while the needle may match any part
        // of the search text.
        if ((m_grup.isEmpty() || card.grupuri.contains(m_grup)) && (needle.isEmpty() || card.cautare.contains(needle)))
            rows.append(i);
    }
    return rows;
}

void CardListModel::showRows(QList<int> rows)
{
    // A keystroke that keeps the same cards (a search letter added to an exact match, a space)
    // leaves the view and its delegates alone.
    if (rows == m_rows)
        return;
    // Decided before the move, which empties `rows`.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void CardListModel::move(int from, int to)
{
    // Example: with 5 rows, move(1, 4) passes destination 4 to beginMoveRows and moves the list
    // entry from 1 to 3. A `to` equal to from or from + 1 would leave the order as it is, so it is
    // ignored. A later filter or group change rebuilds m_rows in loaded order and drops any
    // dragged order.
    if (from < 0 || from >= m_rows.size() || to < 0 || to > m_rows.size() || to == from || to == from + 1)
        return;
    beginMoveRows({}, from, from, {}, to);
    m_rows.move(from, to > from ? to - 1 : to);
    endMoveRows();
}
