#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Whether the focus should be drawn: from the first key press until a pointer press, as a
// browser's :focus-visible. A mouse user sees no ring around what they clicked; a keyboard
// user always sees where the next key goes. Watches the input of every window of the process.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);

    [[nodiscard]] bool shown() const { return m_shown; }
    // An item that Tab stops at and that is on screen: what the focus may be left on. A page,
    // a list or a dialog's frame that holds the focus for its children is none.
    [[nodiscard]] Q_INVOKABLE static bool isStop(const QQuickItem *item);

Q_SIGNALS:
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setShown(bool shown);

    // Shown from the start: the first field of the login page has the focus before any input.
    bool m_shown = true;
};
