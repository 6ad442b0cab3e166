// The application's keys: the table is well formed, a pressed key is matched the way the views
// need it (Shift+Tab arriving as Backtab, the keypad's arrows and Enter, a modifier that changes
// the action), tooltips name the key, the README lists every key, and the focus is shown from a
// key press until a pointer press.
#include "shell/key_map.h"
#include "shell/keyboard_focus.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

class KeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each action name goes into a set, so a second binding for the same action fails at once and
    // names it. Each binding needs at least one sequence, and each sequence must parse to exactly
    // one chord with a known key: "Ctrl+K, Ctrl+S" has a count of 2 and fails, and so does a
    // misspelt key.
    void everyActionOnceEveryKeyOneChord()
    {
        QSet<QString> actions;
        for (const KeyMap::Binding &binding : KeyMap::table()) {
            QVERIFY2(!actions.contains(binding.action), qPrintable(binding.action));
            actions.insert(binding.action);
            QVERIFY(!binding.sequences.isEmpty());
            for (const QString &sequence : binding.sequences) {
                const QKeySequence keys(sequence);
                QVERIFY2(keys.count() == 1 && keys[0].key() != Qt::Key_unknown, qPrintable(sequence));
            }
        }
    }

    // Keys and modifiers are stored as ints and cast back in the test. Paired rows show that one
    // key reaches a different action under another modifier: Ctrl+Down matches moveDown but not
    // next, and F10 needs Shift to open the context menu.
    void pressedKeysMatchTheirActions_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("matches");
        const int none = Qt::NoModifier;
        // Qt delivers Shift+Tab as Key_Backtab with Shift still set, so this row sends Backtab
        // with Ctrl and Shift, the way a real Ctrl+Shift+Tab arrives.
        QTest::newRow("Ctrl+Shift+Tab arrives as Backtab")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << "previousTab" << true;
        QTest::newRow("Ctrl+Tab is not Ctrl+Shift+Tab")
            << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "previousTab" << false;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "nextTab" << true;
        // Keypad arrows and Enter carry KeypadModifier, and these rows expect matching to
        // disregard it.
        QTest::newRow("the keypad's Down") << int(Qt::Key_Down) << int(Qt::KeypadModifier) << "next" << true;
        QTest::newRow("the keypad's Enter accepts")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "accept" << true;
        QTest::newRow("Ctrl+Down moves, it does not step")
            << int(Qt::Key_Down) << int(Qt::ControlModifier) << "next" << false;
        QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << int(Qt::ControlModifier) << "moveDown" << true;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "contextMenu" << true;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << none << "contextMenu" << false;
        QTest::newRow("the Menu key") << int(Qt::Key_Menu) << none << "contextMenu" << true;
        QTest::newRow("Space opens a card") << int(Qt::Key_Space) << none << "open" << true;
        QTest::newRow("Space does not accept a dialog") << int(Qt::Key_Space) << none << "accept" << false;
        QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << "word"
                                      << true;
        QTest::newRow("Ctrl+W is not Word") << int(Qt::Key_W) << int(Qt::ControlModifier) << "word" << false;
        // An action absent from the table matches no key at all.
        QTest::newRow("an unknown action") << int(Qt::Key_S) << int(Qt::ControlModifier) << "nothing" << false;
    }
    void pressedKeysMatchTheirActions()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, action);
        QFETCH(bool, matches);
        // The ints become a QKeyCombination again, and the result says whether that chord is one
        // of the action's sequences.
        QCOMPARE(KeyMap::matches(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)), action), matches);
    }

    // Only the first sequence is appended, in parentheses. The label with diacritics checks that
    // non-ASCII text passes through unchanged, and an unknown action leaves the label bare.
    void tooltipsNameTheFirstKey()
    {
        QCOMPARE(KeyMap::tooltip(QString::fromUtf8("Salvează conținutul"), QStringLiteral("save")),
                 QString::fromUtf8("Salvează conținutul (Ctrl+S)"));
        QCOMPARE(KeyMap::tooltip(QStringLiteral("Word"), QStringLiteral("word")),
                 QStringLiteral("Word (Ctrl+Shift+W)"));
        QCOMPARE(KeyMap::tooltip(QStringLiteral("Înapoi"), QStringLiteral("nothing")), QStringLiteral("Înapoi"));
    }

    // The README's keyboard section names every key of the table, as `Key`.
    void theReadmeListsEveryKey()
    {
        // SCRIVELA_SOURCE_DIR must point at the source tree; when it is unset, the path is just
        // "/README.md" and the failure message shows that name.
        QFile readme(qEnvironmentVariable("SCRIVELA_SOURCE_DIR") + QStringLiteral("/README.md"));
        QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(readme.fileName()));
        const QString text = QString::fromUtf8(readme.readAll());
        const qsizetype start = text.indexOf(QStringLiteral("\n## Keyboard"));
        QVERIFY(start >= 0);
        // When no heading follows, end is -1, the length is negative, and mid takes the rest of
        // the text.
        const qsizetype end = text.indexOf(QStringLiteral("\n## "), start + 1);
        const QString section = text.mid(start, end - start);
        QSet<QString> named;
        const QRegularExpression code(QStringLiteral("`([^`]+)`"));
        for (auto match = code.globalMatch(section); match.hasNext();)
            named.insert(match.next().captured(1));
        for (const KeyMap::Binding &binding : KeyMap::table())
            for (const QString &sequence : binding.sequences) {
                // NativeText gives the platform's own rendering of the chord, so the README must
                // spell each key exactly as this platform shows it.
                const QString shown = QKeySequence(sequence).toString(QKeySequence::NativeText);
                QVERIFY2(named.contains(shown), qPrintable(binding.action + QStringLiteral(": ") + shown));
            }
    }

    void theFocusShowsFromAKeyUntilAPointer()
    {
        // Events go to a plain QObject, yet the test expects the state to change, so KeyboardFocus
        // must observe events sent to any object.
        KeyboardFocus focus;
        QObject target;
        QSignalSpy changes(&focus, &KeyboardFocus::shownChanged);
        QVERIFY(focus.shown()); // the first field has the focus before any input

        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
        QVERIFY(!focus.shown());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &key);
        QVERIFY(focus.shown());
        // A second Tab while the focus is already shown must emit nothing. The count of 2 is the
        // hide on the pointer press plus the show on the first Tab.
        QCoreApplication::sendEvent(&target, &key);
        QCOMPARE(changes.count(), 2);
    }
};

// QTEST_MAIN creates the application object that sendEvent and the signal spy rely on.
QTEST_MAIN(KeysTest)
#include "keys_test.moc"
