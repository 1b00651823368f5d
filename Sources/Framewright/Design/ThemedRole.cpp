#include "Framewright/Design/ThemedRole.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ThemedRole::ThemedRole(QWidget *widget, QPalette::ColorRole role, ThemeColor color)
    : QObject(widget), m_widget(widget), m_role(role), m_color(std::move(color))
{
    widget->installEventFilter(this);
    apply();
}

bool ThemedRole::eventFilter(QObject *watched, QEvent *event)
{
    // A change of appearance reaches the widget as a change of the palette it inherits.
    if (watched == m_widget
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange))
        apply();
    return QObject::eventFilter(watched, event);
}

void ThemedRole::apply()
{
    // The appearance is the application's: a parent's palette may not have
    // followed it yet.
    const QColor wanted = m_color.resolve(QApplication::palette());
    QPalette colors = m_widget->palette();
    // Setting the palette sends another change: the colour already there ends the round.
    if (colors.color(m_role) == wanted && colors.isBrushSet(QPalette::Active, m_role))
        return;
    colors.setColor(m_role, wanted);
    m_widget->setPalette(colors);
}
