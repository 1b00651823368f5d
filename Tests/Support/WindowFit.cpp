#include "Support/WindowFit.h"

#include "Support/WindowLook.h"

#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace WindowFit {

namespace {

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    const QString text = widget->property("text").toString();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

QList<const QWidget *> shownWidgets(const QWidget *window)
{
    QList<const QWidget *> shown;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->window() == window)
            shown.append(widget);
    }
    return shown;
}

// A widget that draws a text of its own the way a label does, without being one.
bool drawsText(const QWidget *widget)
{
    return !qobject_cast<const QLabel *>(widget) && widget->property("text").isValid()
        && widget->property("textColor").isValid();
}

void checkLabel(const QLabel *label, QStringList &found)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull() || label->wordWrap())
        return;
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText)
        return;
    const QFontMetricsF metrics(label->font());
    const int inset = 2 * label->margin() + std::max(0, label->indent());
    const qreal room = label->contentsRect().width() - inset;
    for (const QString &line : text.split(u'\n')) {
        if (line.contains(u'…'))
            continue;
        const qreal needed = metrics.horizontalAdvance(line);
        if (needed > room + 1)
            found << QStringLiteral("%1 cut at its end: the line needs %2 px, the label has %3")
                         .arg(nameOf(label))
                         .arg(std::ceil(needed))
                         .arg(room);
    }
    const qreal height = metrics.lineSpacing() * qreal(text.count(u'\n')) + metrics.height();
    if (height > label->contentsRect().height() + 1)
        found << QStringLiteral("%1 cut at top or bottom: needs %2 px of height, has %3")
                     .arg(nameOf(label))
                     .arg(std::ceil(height))
                     .arg(label->contentsRect().height());
}

// How many lines the text takes wrapped at the width.
int wrappedLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

void checkDrawnText(const QWidget *widget, QStringList &found)
{
    const QString text = widget->property("text").toString();
    if (text.isEmpty() || widget->width() <= 0)
        return;
    const QFontMetricsF metrics(widget->font());
    const int room = int(std::floor((widget->height() + 1) / metrics.lineSpacing()));
    if (room < 1) {
        found << QStringLiteral("%1 cut at top or bottom: %2 px high for lines of %3")
                     .arg(nameOf(widget))
                     .arg(widget->height())
                     .arg(metrics.lineSpacing());
        return;
    }
    // One line may elide a name on purpose; a text given more lines is meant to be read whole.
    const int needed = wrappedLines(text, widget->font(), widget->width());
    if (room > 1 && needed > room)
        found << QStringLiteral("%1 cut: needs %2 lines at %3 px wide, shows %4")
                     .arg(nameOf(widget))
                     .arg(needed)
                     .arg(widget->width())
                     .arg(room);
}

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

} // namespace

QStringList placement(const QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return {};
    const QRect frame = window->frameGeometry();
    const QRect available = screen->availableGeometry();
    if (available.contains(frame))
        return {};
    return { QStringLiteral("%1 runs off the usable screen: %2,%3 %4×%5 outside %6,%7 %8×%9")
                 .arg(nameOf(window))
                 .arg(frame.x())
                 .arg(frame.y())
                 .arg(frame.width())
                 .arg(frame.height())
                 .arg(available.x())
                 .arg(available.y())
                 .arg(available.width())
                 .arg(available.height()) };
}

QStringList cutText(const QWidget *window)
{
    QStringList found;
    for (const QWidget *widget : shownWidgets(window)) {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            checkLabel(label, found);
        else if (drawsText(widget))
            checkDrawnText(widget, found);
    }
    return found;
}

QStringList textContrast(const QWidget *window, const QImage &picture)
{
    QStringList found;
    const qreal ratio = picture.devicePixelRatio();
    for (const QWidget *widget : shownWidgets(window)) {
        if (!drawsText(widget) || widget->property("text").toString().isEmpty() || !widget->isEnabled())
            continue;
        QRect shown(widget->mapTo(window, QPoint()), widget->size());
        for (const QWidget *parent = widget->parentWidget(); parent && parent != window;
             parent = parent->parentWidget())
            shown &= QRect(parent->mapTo(window, QPoint()), parent->size());
        shown &= window->rect();
        if (shown.isEmpty())
            continue;
        const QRect area(QPoint(qFloor(shown.x() * ratio), qFloor(shown.y() * ratio)), shown.size() * ratio);
        const QColor background = commonest(picture, area);
        const QColor ink = over(widget->property("textColor").value<QColor>(), background);
        const double measured = WindowLook::contrast(ink, background);
        const double least = isLargeText(widget->font()) ? 3.0 : 4.5;
        if (measured < least)
            found << QStringLiteral("%1 hard to read: %2 on %3 is %4:1")
                         .arg(nameOf(widget), ink.name(), background.name())
                         .arg(measured, 0, 'f', 2);
    }
    return found;
}

} // namespace WindowFit
