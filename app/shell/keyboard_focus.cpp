/*
 * Tracks whether keyboard focus should be drawn. An application-wide event filter turns the flag
 * on at any key press and off at any mouse, touch or tablet press, and QML hears of it through
 * shownChanged only when the flag flips. isStop tells QML whether an item is a place Tab can land.
 */
#include "shell/keyboard_focus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyboardFocus::isStop(const QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    if (item->activeFocusOnTab())
        return true;
    // Controls say it through their focus policy.
    const QVariant policy = item->property("focusPolicy");
    return policy.isValid() && (policy.toInt() & Qt::TabFocus) != 0;
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setShown(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        setShown(false);
        break;
    default:
        break;
    }
    // Events are only watched, never consumed, so every object still receives them.
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}
