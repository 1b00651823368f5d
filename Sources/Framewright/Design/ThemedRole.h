#pragma once

#include "Framewright/Design/Theme.h"

#include <QObject>
#include <QPalette>

class QWidget;

// Keeps one colour role of a widget's palette on a theme colour, in whichever
// appearance is chosen, also after a change of appearance while the widget
// shows: a role set once keeps the colour of the appearance it was set in,
// while the roles left alone follow the new one (light text on a light ground,
// or the reverse). It lives as long as the widget.
class ThemedRole : public QObject
{
    Q_OBJECT

public:
    ThemedRole(QWidget *widget, QPalette::ColorRole role, ThemeColor color);

    static void keep(QWidget *widget, QPalette::ColorRole role, ThemeColor color)
    {
        new ThemedRole(widget, role, std::move(color));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_widget;
    QPalette::ColorRole m_role;
    ThemeColor m_color;
};
