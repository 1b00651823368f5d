/*
 * Builds a fixed-height row with an icon label and a title label as its children, so deleting the
 * row, or the parent it was given, frees them all.
 */
#include "Framewright/RecordingHUD/HUDLabelStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

QWidget *HUDLabelStyle::label(const QIcon &icon, const QString &title, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // Covers the child labels too, so neither of them catches a press.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setFixedHeight(height);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignCenter);
    auto *image = new QLabel(row);
    image->setObjectName(QStringLiteral("icon"));
    // The icon is as tall as a line of text in the row's font, measured once here: a later font
    // change leaves the pixmap at its old size.
    const int side = row->fontMetrics().height();
    image->setPixmap(icon.pixmap(side, side));
    layout->addWidget(image, 0, Qt::AlignVCenter);
    auto *text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("title"));
    layout->addWidget(text, 0, Qt::AlignVCenter);
    return row;
}
