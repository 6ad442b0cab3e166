#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Every key of the application, by the action it does: the views take their shortcuts, their
// key handlers and the keys shown in tooltips from here, so that a key is changed in one place
// and the README's keyboard section can be checked against the whole list.
class KeyMap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Binding {
        QString action;
        QStringList sequences; // in QKeySequence's portable text; the first one is shown
    };
    static const QList<Binding> &table();

    explicit KeyMap(QObject *parent = nullptr) : QObject(parent) {}

    // The sequences of an action, for a Shortcut's `sequences`; empty for an unknown action.
    [[nodiscard]] Q_INVOKABLE static QStringList sequences(const QString &action);
    // A button's tooltip with the action's first key after it: "Salvează conținutul (Ctrl+S)".
    [[nodiscard]] Q_INVOKABLE static QString tooltip(const QString &text, const QString &action);
    // Whether a QML key event (its `key` and `modifiers`) is one of an action's keys. Shift+Tab
    // arrives as Backtab, and the arrows of the numeric keypad count as the arrows.
    [[nodiscard]] Q_INVOKABLE static bool matches(const QObject *event, const QString &action);
    [[nodiscard]] static bool matches(QKeyCombination pressed, const QString &action);
};
