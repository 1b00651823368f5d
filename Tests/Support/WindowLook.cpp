#include "Support/WindowLook.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace WindowLook {

namespace {

double luminance(const QColor &color)
{
    const auto channel
        = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    return name;
}

// The colour most pixels of the area have: the background under a line of text.
QColor commonest(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

QColor over(const QColor &top, const QColor &under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
        float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
}

bool isLargeText(const QFont &font)
{
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
}

// The part of the widget that shows, in the window's coordinates: its rectangle cut by every
// parent's, except that a scroll area's content may run past the viewport it scrolls in.
QRect shownRect(const QWidget *widget, const QWidget *window)
{
    QRect shown(widget->mapTo(window, QPoint()), widget->size());
    for (const QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint()), parent->size());
    return shown & window->rect();
}

bool scrolledContent(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    const auto *area = viewport ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport;
}

// The pieces Qt builds inside its own controls (a line edit's clear button, a spin box's field) have
// nominal least sizes; the control they belong to is checked instead.
bool qtPiece(const QWidget *widget)
{
    return widget->objectName().startsWith(QStringLiteral("qt_"))
        || qobject_cast<const QLineEdit *>(widget->parentWidget());
}

QString size(const QSize &size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

// Whether the widget paints anything in the part of it that its parent cuts off: a margin left clear
// for a ring or a shadow may run past the parent unseen.
bool paintsOutside(const QWidget *widget, const QRect &parentRect)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const_cast<QWidget *>(widget)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect kept = parentRect.translated(-widget->pos());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!kept.contains(x, y) && qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

void checkScrolledContent(const QWidget *content, QStringList &found)
{
    const QWidget *viewport = content->parentWidget();
    const auto *area = static_cast<const QAbstractScrollArea *>(viewport->parentWidget());
    // What runs past the viewport where no scroll bar shows can never be seen.
    const bool across = area->horizontalScrollBar() && area->horizontalScrollBar()->isVisible();
    const bool down = area->verticalScrollBar() && area->verticalScrollBar()->isVisible();
    if ((!across && content->width() > viewport->width() + 1) || (!down && content->height() > viewport->height() + 1))
        found << QStringLiteral("%1 cut off by the view it scrolls in: %2 in %3 without a scroll bar")
                     .arg(nameOf(content), size(content->size()), size(viewport->size()));
    // A sideways scroll bar for a few pixels is one the upright bar brought: the content was laid out
    // for the width before the bar took its share.
    const int sideways = content->width() - viewport->width();
    if (across && sideways > 0 && sideways <= 24)
        found << QStringLiteral("%1 scrolls sideways by only %2 px in %3")
                     .arg(nameOf(content))
                     .arg(sideways)
                     .arg(size(viewport->size()));
}

void checkPlace(const QWidget *widget, QStringList &found)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent || qtPiece(widget))
        return;
    if (scrolledContent(widget)) {
        checkScrolledContent(widget, found);
        return;
    }
    const QRect inParent = widget->geometry();
    if (!parent->rect().adjusted(-1, -1, 1, 1).contains(inParent) && paintsOutside(widget, parent->rect()))
        found << QStringLiteral("%1 runs outside %2: %3,%4 %5 in %6")
                     .arg(nameOf(widget), nameOf(parent))
                     .arg(inParent.x())
                     .arg(inParent.y())
                     .arg(size(inParent.size()), size(parent->size()));
    if (qobject_cast<const QLabel *>(widget))
        return;
    const QSizePolicy policy = widget->sizePolicy();
    if (policy.horizontalPolicy() == QSizePolicy::Ignored || policy.verticalPolicy() == QSizePolicy::Ignored
        || widget->minimumSize() != QSize(0, 0))
        return;
    QSize least = widget->minimumSizeHint();
    if (!least.isValid())
        return;
    // Where the height follows the width, the least height is the one at the width given.
    if (widget->hasHeightForWidth())
        least.setHeight(widget->heightForWidth(widget->width()));
    if (widget->width() < least.width() || widget->height() < least.height())
        found << QStringLiteral("%1 squeezed to %2 under its least size %3")
                     .arg(nameOf(widget), size(widget->size()), size(least));
}

void checkLabel(const QLabel *label, const QWidget *window, const QImage &picture, QStringList &found)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull())
        return;
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            found << QStringLiteral("%1 cut off: needs %2 px of height at %3 px wide, has %4")
                         .arg(nameOf(label))
                         .arg(needed)
                         .arg(label->width())
                         .arg(label->height());
    } else if (!text.contains(u'…')) {
        const QSize needed = label->sizeHint();
        if (needed.width() > label->width() + 1 || label->fontMetrics().height() > label->height() + 1)
            found << QStringLiteral("%1 cut off: needs %2×%3, has %4×%5")
                         .arg(nameOf(label))
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(label->width())
                         .arg(label->height());
    }
    if (!label->isEnabled())
        return;
    const QRect shown = shownRect(label, window);
    if (shown.isEmpty())
        return;
    const qreal ratio = picture.devicePixelRatio();
    const QRect area(QPoint(qFloor(shown.x() * ratio), qFloor(shown.y() * ratio)), shown.size() * ratio);
    const QColor background = commonest(picture, area);
    const QColor ink = over(label->palette().color(label->foregroundRole()), background);
    const double ratioFound = contrast(ink, background);
    const double least = isLargeText(label->font()) ? 3.0 : 4.5;
    if (ratioFound < least)
        found << QStringLiteral("%1 hard to read: %2 on %3 is %4:1")
                     .arg(nameOf(label), ink.name(), background.name())
                     .arg(ratioFound, 0, 'f', 2);
}

// Whether a picture shows nothing: every pixel transparent, or all of one colour.
bool blank(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0 && line[x] != first)
                return false;
        }
    }
    return true;
}

// An image where one belongs that shows nothing: a label given a picture, a button given an icon.
void checkImage(const QWidget *widget, QStringList &found)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty() && !label->pixmap().isNull() && blank(label->pixmap().toImage()))
            found << QStringLiteral("%1 shows an empty picture").arg(nameOf(widget));
        return;
    }
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button || button->icon().isNull())
        return;
    const QSize size = button->iconSize().isValid() ? button->iconSize() : QSize(16, 16);
    if (blank(button->icon().pixmap(size).toImage()))
        found << QStringLiteral("%1 shows an empty icon").arg(nameOf(widget));
}

} // namespace

double contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QImage picture(QWidget *window)
{
    QImage own = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A window shaped by a mask (glass without a compositor) shows the screen behind it outside the mask.
    const bool translucent = window->testAttribute(Qt::WA_TranslucentBackground);
    const QRegion mask = window->mask();
    if (!translucent && mask.isEmpty())
        return own.convertToFormat(QImage::Format_RGB32);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect frame(window->mapToGlobal(QPoint()), window->size());
    QImage behind
        = screen ? screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage() : QImage();
    if (behind.isNull()) {
        behind = QImage(own.size(), QImage::Format_RGB32);
        behind.fill(Qt::black);
    }
    behind = behind.scaled(own.size()).convertToFormat(QImage::Format_RGB32);
    behind.setDevicePixelRatio(own.devicePixelRatio());
    {
        QPainter painter(&behind);
        if (!translucent)
            painter.setClipRegion(mask);
        painter.drawImage(QPoint(), own);
    }
    return behind;
}

QStringList findings(QWidget *window, const QImage &picture)
{
    QStringList found;
    const QRect screen = window->screen() ? window->screen()->geometry() : QRect(0, 0, 4096, 4096);
    if (window->width() < 40 || window->height() < 20 || window->width() > 2 * screen.width()
        || window->height() > 2 * screen.height())
        found << QStringLiteral("%1 is %2×%3").arg(nameOf(window)).arg(window->width()).arg(window->height());
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        checkPlace(widget, found);
        checkImage(widget, found);
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            checkLabel(label, window, picture, found);
    }
    return found;
}

bool save(const QImage &picture, const QString &name)
{
    const QString folder = QStringLiteral(FW_BINARY_DIR "/tour");
    return QDir().mkpath(folder) && picture.save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace WindowLook
