#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// The label of the recording controls' buttons: the icon, then the title, side by side and centred
// in a row 36 points tall.
struct HUDLabelStyle
{
    static constexpr int spacing = 6;
    static constexpr int height = 36;

    // A label widget laid out in this style; it ignores the mouse so that the button under it gets
    // every press.
    static QWidget *label(const QIcon &icon, const QString &title, QWidget *parent = nullptr);
};
