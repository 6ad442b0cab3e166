// The cards of the list screens: search, on-screen moves, and the model's contract with views.
#include "mechanisms/card_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Each card's title is the name and its detail is "despre " plus the name. Its search text also
// holds a second field, "x", so every card matches "x". Cards keep the order of the names.
QList<ListCard> cardsNamed(const QStringList &names)
{
    QList<ListCard> cards;
    for (const QString &name : names)
        cards.append({.titlu = name,
                      .detaliu = QStringLiteral("despre ") + name,
                      .cautare = searchText({name, QStringLiteral("x")})});
    return cards;
}

// Reads the titles through data() with TitluRole, row by row, as a view would see them.
QStringList shown(const CardListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row), CardListModel::TitluRole).toString());
    return names;
}

} // namespace

class CardListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fields are lowered, but each stays apart. Neither "napocacluj" nor "napoca cluj" may appear,
    // so a query cannot match across the boundary between two fields.
    void searchTextKeepsFieldsApart()
    {
        const QString text = searchText({QStringLiteral("Cluj-Napoca"), std::nullopt, QStringLiteral("CLUJ")});
        QVERIFY(text.contains(QStringLiteral("cluj-napoca")));
        QVERIFY(text.contains(QStringLiteral("cluj")));
        QVERIFY(!text.contains(QStringLiteral("napocacluj")));
        QVERIFY(!text.contains(QStringLiteral("napoca cluj")));
    }

    void filterShowsMatchesInLoadedOrder()
    {
        CardListModel model;
        // The tester checks every signal, index and row count the model reports against the Qt
        // item model contract, failing through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &CardListModel::countChanged);
        model.setCards(cardsNamed({QStringLiteral("beta"), QStringLiteral("alfa"), QStringLiteral("alfabet")}));
        // Loading cards emits countChanged once.
        QCOMPARE(count.count(), 1);
        model.filter(QStringLiteral("alfa"));
        QCOMPARE(shown(model), (QStringList{QStringLiteral("alfa"), QStringLiteral("alfabet")}));
        QCOMPARE(count.count(), 2);
        // Row 1 shows "alfabet", the third card loaded, so recordAt maps a shown row back to its
        // loaded position, 2.
        QCOMPARE(model.recordAt(1), 2);

        // The same cards again change nothing that a view would see.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // "alf" matches the same two cards, so the model must not reset.
        model.filter(QStringLiteral("alf"));
        QCOMPARE(reset.count(), 0);

        // New cards are filtered by the search in force.
        model.setCards(cardsNamed({QStringLiteral("alfa nou"), QStringLiteral("gama")}));
        // The "alfa" search is still in force, so "gama" is hidden until the search is cleared.
        QCOMPARE(shown(model), QStringList{QStringLiteral("alfa nou")});
        model.filter(QString());
        QCOMPARE(shown(model), (QStringList{QStringLiteral("alfa nou"), QStringLiteral("gama")}));
        QCOMPARE(model.data(model.index(0), CardListModel::DetaliuRole).toString(), QStringLiteral("despre alfa nou"));
        QVERIFY(model.data(model.index(0), CardListModel::AreDetaliuRole).toBool());
        // A row past the end gives an invalid QVariant, not a default title.
        QVERIFY(!model.data(model.index(2), CardListModel::TitluRole).isValid());
    }

    // The position given is the one before the card is taken out: a card dropped below its
    // own place ends one higher than that position.
    void moveRule_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // Example: A at 0 dropped at 2 is taken out, leaving BCD, and lands one higher, at 1,
        // giving BACD. Dropped at 2 from 1, it lands back at 1. Positions outside the list change
        // nothing.
        QTest::newRow("first down one") << 0 << 2 << QStringLiteral("BACD");
        QTest::newRow("first to the end") << 0 << 4 << QStringLiteral("BCDA");
        QTest::newRow("last to the top") << 3 << 0 << QStringLiteral("DABC");
        QTest::newRow("up one") << 2 << 1 << QStringLiteral("ACBD");
        QTest::newRow("onto itself") << 1 << 1 << QStringLiteral("ABCD");
        QTest::newRow("just below itself") << 1 << 2 << QStringLiteral("ABCD");
        QTest::newRow("outside the list") << 1 << 9 << QStringLiteral("ABCD");
        QTest::newRow("from outside the list") << -1 << 2 << QStringLiteral("ABCD");
    }

    void moveRule()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        CardListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Four cards named A to D, so each card's loaded position matches its letter's offset from
        // 'A'.
        model.setCards(
            cardsNamed({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
        model.move(from, to);
        QCOMPARE(shown(model).join(QString()), order);
        // Each row still shows its own record.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(QString(QChar(u'A' + model.recordAt(row))), order.at(row));
    }

    // The model starts as loading. setLoading emits loadingChanged only when the value actually
    // changes.
    void loadingStartsTrueAndSignalsChangesOnly()
    {
        CardListModel model;
        QVERIFY(model.loading());
        QSignalSpy spy(&model, &CardListModel::loadingChanged);
        model.setLoading(true);
        QCOMPARE(spy.count(), 0);
        model.setLoading(false);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(CardListModelTest)
#include "card_list_model_test.moc"
