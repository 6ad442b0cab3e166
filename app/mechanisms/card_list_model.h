#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <initializer_list>
#include <optional>

// What one card of a list screen shows, and the text its search looks into.
struct ListCard {
    QString titlu;
    std::optional<QString> detaliu; // the lines under the title; none: the card has a single line
    QString insigna;                // the round badge's text (a module's order); empty: the avatar icon
    QString cautare;                // the searched fields, already in lower case
    // A register's document: its status chip and the chip's colour name (also the avatar's),
    // the small badge after the title, the amber warning badge beside it, the duplicate button's
    // tooltip, whether it may be deleted, and the filter values that list it.
    QString stare;
    QString culoare;
    QString eticheta;
    QString avertizare;
    QString duplicare;
    bool stergibil = false;
    QStringList grupuri;
    // A file screen's tile: the section it is listed under (empty: the list has none) and
    // what the tile shows, as its view reads it.
    QString sectiune;
    QVariantMap tile;
};

// The text a card's search looks into: the fields in lower case, an absent one as empty text.
// They are kept apart by a control character that no search field can hold, so that a search
// never matches across two fields.
[[nodiscard]] QString searchText(std::initializer_list<std::optional<QString>> fields);

// The cards a list screen shows: every loaded record's card, narrowed by the search text and
// reordered by dragging. Each row remembers which loaded record it shows, so a row's edit or
// delete button reaches the right record whatever the filter or the on-screen order.
class CardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each list screen's state owns its cards")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TitluRole = Qt::UserRole,
        DetaliuRole,
        AreDetaliuRole,
        InsignaRole,
        StareRole,
        CuloareRole,
        EtichetaRole,
        AvertizareRole,
        DuplicareRole,
        StergibilRole,
        SectiuneRole,
        TileRole,
    };
    Q_ENUM(Role)

    explicit CardListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] bool loading() const { return m_loading; }
    void setLoading(bool loading);

    // Replaces every card (one per loaded record, in loaded order) and shows those that match
    // the current search; answers the cards it replaced, for the caller to free where it likes.
    QList<ListCard> setCards(QList<ListCard> cards);
    // Shows, in loaded order, the cards whose search text contains `needle` (trimmed and in
    // lower case by the caller); an empty needle shows every card.
    void filter(const QString &needle);
    // Keeps to the cards listed under `grup` (a register's filter value); empty keeps all.
    void setGrup(const QString &grup);
    // Moves the card at `from` so that it lands before the card that was at `to` (a drop
    // below its own place therefore ends at `to - 1`). Only the screen changes.
    void move(int from, int to);

    // The loaded record that a row shows.
    [[nodiscard]] int recordAt(int row) const { return m_rows.value(row, -1); }
    // The section a row is listed under ("" without sections or outside the rows): the keys
    // walk the section headers between the rows.
    [[nodiscard]] Q_INVOKABLE QString sectiuneAt(int row) const
    {
        return row >= 0 && row < m_rows.size() ? cardAt(row).sectiune : QString();
    }
    [[nodiscard]] const ListCard &cardAt(int row) const { return m_cards.at(m_rows.at(row)); }

Q_SIGNALS:
    void loadingChanged();
    void countChanged();

private:
    [[nodiscard]] QList<int> matching(const QString &needle) const;
    void showRows(QList<int> rows);

    QList<ListCard> m_cards;
    QList<int> m_rows; // indices into m_cards, in on-screen order
    QString m_needle;
    QString m_grup;
    bool m_loading = true;
};
