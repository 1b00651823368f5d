#include "Support/ControlEdges.h"

#include <QCheckBox>
#include <QColor>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

namespace ControlEdges {
namespace {

double luminance(const QColor &color)
{
    const auto channel
        = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double ratio(QRgb a, QRgb b)
{
    const double one = luminance(QColor::fromRgb(a)), other = luminance(QColor::fromRgb(b));
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// The strongest contrast with the first pixel of the walk, along the pixels from `outside` (on the
// surface around the control) to `inside` (a few pixels past its edge).
double walk(const QImage &picture, QPoint outside, QPoint inside)
{
    if (!picture.rect().contains(outside) || !picture.rect().contains(inside))
        return 0;
    const QRgb ground = picture.pixel(outside);
    const QPoint step((inside.x() > outside.x()) - (inside.x() < outside.x()),
        (inside.y() > outside.y()) - (inside.y() < outside.y()));
    double best = 1;
    for (QPoint at = outside + step;; at += step) {
        best = std::max(best, ratio(ground, picture.pixel(at)));
        if (at == inside)
            break;
    }
    return best;
}

// The box or the ring of a check box or a radio button: walked into from its left, along its middle.
double indicatorEdge(const QAbstractButton *button, const QWidget *window, const QImage &picture)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<const QRadioButton *>(button);
    const QRect box = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    const QPoint middle = button->mapTo(window, QPoint(box.left(), box.center().y()));
    // Three pixels in: past any antialiased half pixel, short of the mark a checked box carries.
    return walk(picture, middle - QPoint(2, 0), middle + QPoint(3, 0));
}

// A slider's groove, walked into from above (or from the left when it stands upright), at the end the
// handle is farthest from.
double grooveEdge(const QSlider *slider, const QWidget *window, const QImage &picture)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    if (slider->orientation() == Qt::Horizontal) {
        const int x = handle.center().x() < groove.center().x() ? groove.right() - 4 : groove.left() + 4;
        const QPoint top = slider->mapTo(window, QPoint(x, groove.top()));
        return walk(picture, top - QPoint(0, 2), top + QPoint(0, 3));
    }
    const int y = handle.center().y() < groove.center().y() ? groove.bottom() - 4 : groove.top() + 4;
    const QPoint left = slider->mapTo(window, QPoint(groove.left(), y));
    return walk(picture, left - QPoint(2, 0), left + QPoint(3, 0));
}

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text().left(40));
    else if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(widget->accessibleName().left(40));
    return name;
}

} // namespace

double contrast(const QWidget *control, const QWidget *window, const QImage &picture)
{
    if (!control->isVisibleTo(window))
        return 0;
    if (const auto *slider = qobject_cast<const QSlider *>(control))
        return grooveEdge(slider, window, picture);
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control))
        return indicatorEdge(static_cast<const QAbstractButton *>(control), window, picture);
    return 0;
}

QStringList findings(const QWidget *window, const QImage &picture)
{
    QStringList found;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!qobject_cast<const QCheckBox *>(widget) && !qobject_cast<const QRadioButton *>(widget)
            && !qobject_cast<const QSlider *>(widget))
            continue;
        if (!widget->isVisibleTo(window))
            continue;
        // A control scrolled partly out of sight is measured where it shows whole.
        const QRect whole(widget->mapTo(window, QPoint()), widget->size());
        QRect shown = whole & window->rect();
        for (const QWidget *parent = widget->parentWidget(); parent && parent != window;
             parent = parent->parentWidget())
            shown &= QRect(parent->mapTo(window, QPoint()), parent->size());
        if (shown != whole)
            continue;
        const double measured = contrast(widget, window, picture);
        if (measured > 0 && measured < 3.0)
            found << QStringLiteral("%1: its edge stands out only %2:1 from its background")
                         .arg(nameOf(widget))
                         .arg(measured, 0, 'f', 2);
    }
    return found;
}

QImage render(QWidget *parent)
{
    QImage image(parent->size(), QImage::Format_RGB32);
    image.fill(parent->palette().color(parent->backgroundRole()));
    parent->render(&image);
    return image;
}

} // namespace ControlEdges
