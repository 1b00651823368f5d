/*
 * Builds the labels and rows in which release notes are shown, and shortens version numbers for
 * display. The text widgets all come from plainLabel(), which fixes the text format, and the
 * callers then set font and colour. Widgets belong to the parent passed in, or to the caller where
 * there is none.
 */
#include "Framewright/Updates/ReleaseNotesViews.h"

#include "Framewright/Design/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ReleaseNotesViews {

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // QLabel's default format guesses from the text whether it is markup, so the plain format is
    // set before any text arrives.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

QLabel *heading(const QString &title, QWidget *parent)
{
    QLabel *label = plainLabel(title, parent);
    QFont font = label->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QWidget *bullet(const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    QLabel *dot = plainLabel(QStringLiteral("•"), row);
    dot->setWordWrap(false);
    layout->addWidget(dot, 0, Qt::AlignTop);
    // The stretch of 1 gives the text the remaining width, so that it wraps beside the dot and not
    // below it.
    layout->addWidget(secondaryText(text, 13, row), 1);
    return row;
}

QLabel *secondaryText(const QString &text, int pointSize, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::ink2().resolve(palette));
    label->setPalette(palette);
    return label;
}

QString displayVersion(const QString &version)
{
    if (version.endsWith(QStringLiteral(".0")) && version.split(u'.', Qt::SkipEmptyParts).size() == 3)
        return version.chopped(2);
    return version;
}

} // namespace ReleaseNotesViews
