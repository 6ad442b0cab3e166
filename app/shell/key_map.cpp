/*
 * Holds one static table of actions and their key sequences and answers three questions from it:
 * an action's sequences, a tooltip with its first key, and whether a pressed key belongs to an
 * action. Lookups scan the table in order and take the first entry whose action name matches. An
 * unknown action gives an empty list, the bare text or false.
 */
#include "shell/key_map.h"

#include <QVariant>

const QList<KeyMap::Binding> &KeyMap::table()
{
    // Built once on the first call and never changed, so the references and pointers that table()
    // and binding() hand out stay valid for the whole process.
    static const QList<Binding> bindings{
        // Anywhere on a list or file screen.
        {QStringLiteral("search"), {QStringLiteral("Ctrl+F")}},
        {QStringLiteral("add"), {QStringLiteral("Ctrl+N")}},
        // A page above the dashboard.
        {QStringLiteral("back"), {QStringLiteral("Esc"), QStringLiteral("Alt+Left")}},
        // A card of a list, and the list around it (and the dashboard's rail).
        {QStringLiteral("open"), {QStringLiteral("Return"), QStringLiteral("Enter"), QStringLiteral("Space")}},
        {QStringLiteral("contextMenu"), {QStringLiteral("Menu"), QStringLiteral("Shift+F10")}},
        {QStringLiteral("previous"), {QStringLiteral("Up")}},
        {QStringLiteral("next"), {QStringLiteral("Down")}},
        {QStringLiteral("first"), {QStringLiteral("Home")}},
        {QStringLiteral("last"), {QStringLiteral("End")}},
        // The dashboard's bottom bar, which lists the destinations in a row.
        {QStringLiteral("previousInRow"), {QStringLiteral("Left")}},
        {QStringLiteral("nextInRow"), {QStringLiteral("Right")}},
        // A detail page: its tabs, and the focused module card.
        {QStringLiteral("nextTab"), {QStringLiteral("Ctrl+Tab")}},
        {QStringLiteral("previousTab"), {QStringLiteral("Ctrl+Shift+Tab")}},
        {QStringLiteral("moveUp"), {QStringLiteral("Ctrl+Up")}},
        {QStringLiteral("moveDown"), {QStringLiteral("Ctrl+Down")}},
        {QStringLiteral("remove"), {QStringLiteral("Del")}},
        // A document's preview.
        {QStringLiteral("edit"), {QStringLiteral("Ctrl+E")}},
        {QStringLiteral("save"), {QStringLiteral("Ctrl+S")}},
        {QStringLiteral("pdf"), {QStringLiteral("Ctrl+P")}},
        {QStringLiteral("word"), {QStringLiteral("Ctrl+Shift+W")}},
        // A dialog: its default answer, never a destructive one.
        {QStringLiteral("accept"), {QStringLiteral("Return"), QStringLiteral("Enter")}},
    };
    return bindings;
}

namespace {

const KeyMap::Binding *binding(const QString &action)
{
    // A linear scan over twenty-one entries, cheap enough to repeat on every key press.
    for (const KeyMap::Binding &entry : KeyMap::table())
        if (entry.action == action)
            return &entry;
    return nullptr;
}

} // namespace

QStringList KeyMap::sequences(const QString &action)
{
    const Binding *entry = binding(action);
    return entry ? entry->sequences : QStringList();
}

QString KeyMap::tooltip(const QString &text, const QString &action)
{
    const Binding *entry = binding(action);
    if (!entry)
        return text;
    // NativeText spells the portable text the way the platform writes keys; only the first
    // sequence is shown, so back shows Esc and not Alt+Left.
    const QString key = QKeySequence(entry->sequences.constFirst()).toString(QKeySequence::NativeText);
    return QStringLiteral("%1 (%2)").arg(text, key);
}

bool KeyMap::matches(const QObject *event, const QString &action)
{
    if (!event)
        return false;
    // Reads key and modifiers as plain properties, so any object that carries those two properties
    // can be passed.
    const auto key = Qt::Key(event->property("key").toInt());
    const auto modifiers = Qt::KeyboardModifiers(event->property("modifiers").toInt());
    return matches(QKeyCombination(modifiers, key), action);
}

bool KeyMap::matches(QKeyCombination pressed, const QString &action)
{
    const Binding *entry = binding(action);
    if (!entry)
        return false;
    Qt::Key key = pressed.key();
    // Dropping KeypadModifier lets the keypad's Up arrow, which arrives as Up with KeypadModifier,
    // match the plain Up binding.
    Qt::KeyboardModifiers modifiers = pressed.keyboardModifiers() & ~Qt::KeypadModifier;
    // Shift+Tab arrives as Backtab. Rewriting it turns Ctrl plus Backtab into Ctrl+Shift+Tab,
    // which matches previousTab, and the |= sets Shift whether or not the event already had it.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    const QKeyCombination normalised(modifiers, key);
    for (const QString &sequence : entry->sequences)
        if (QKeySequence(sequence)[0] == normalised)
            return true;
    return false;
}
