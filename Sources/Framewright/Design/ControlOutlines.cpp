#include "Framewright/Design/ControlOutlines.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace ControlContrast {
namespace {

double luminance(const QColor &color)
{
    const auto channel
        = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double ratio(const QColor &a, const QColor &b)
{
    const double one = luminance(a), other = luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

} // namespace ControlContrast

namespace {

// Fusion's edge is the window colour darkened (by 140 % for most controls, 150 % for radio buttons),
// and the check box lightens that by 10 %. The window colour handed to it is the wanted edge
// lightened by the same amount, so that Fusion's arithmetic lands on it.
int lighteningFor(QStyle::PrimitiveElement element)
{
    switch (element) {
    case QStyle::PE_IndicatorCheckBox:
    case QStyle::PE_IndicatorItemViewItemCheck:
        return 127; // 140 / 1.1
    case QStyle::PE_IndicatorRadioButton:
        return 150;
    case QStyle::PE_FrameLineEdit:
    case QStyle::PE_PanelButtonCommand:
        return 140;
    default:
        return 0;
    }
}

int lighteningFor(QStyle::ComplexControl control)
{
    switch (control) {
    case QStyle::CC_Slider:
    case QStyle::CC_SpinBox:
        return 140;
    default:
        return 0;
    }
}

// Fusion draws a combo box or a spin box through the primitives above; those inner calls keep the
// colour already handed down.
thread_local int depth = 0;

struct Nested
{
    Nested() { ++depth; }
    ~Nested() { --depth; }
    Nested(const Nested &) = delete;
    Nested &operator=(const Nested &) = delete;
};

void handDown(QPalette &palette, int lightening)
{
    const QColor edge = ControlOutlineStyle::outline(palette);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::Window, edge.lighter(lightening));
}

} // namespace

void ControlOutlineStyle::install()
{
    if (qobject_cast<ControlOutlineStyle *>(QApplication::style()))
        return;
    // The proxy takes the style over; Qt's own default style is made afresh for it.
    QApplication::setStyle(new ControlOutlineStyle(QStyleFactory::create(QApplication::style()->name())));
}

QColor ControlOutlineStyle::outline(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor grounds[] = { window, palette.color(QPalette::Active, QPalette::Base),
        palette.color(QPalette::Active, QPalette::AlternateBase), palette.color(QPalette::Active, QPalette::Button) };
    // A little above the floor, so that Fusion's rounding and antialiasing stay above it.
    const double wanted = floor + 0.3;
    QColor mixed = text;
    for (int step = 6; step <= 20; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(float(window.redF() + (text.redF() - window.redF()) * t),
            float(window.greenF() + (text.greenF() - window.greenF()) * t),
            float(window.blueF() + (text.blueF() - window.blueF()) * t));
        bool enough = true;
        for (const QColor &ground : grounds)
            enough = enough && ControlContrast::ratio(mixed, ground) >= wanted;
        if (enough)
            return mixed;
    }
    return text;
}

bool ControlOutlineStyle::fusionBelow() const
{
    return baseStyle() && baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void ControlOutlineStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const int lightening = lighteningFor(element);
    if (!option || !lightening || depth > 0 || !fusionBelow()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Nested nested;
    // Every option type Fusion reads here keeps its own fields: only the palette is changed, in place
    // on a copy of the whole option.
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
        QStyleOptionButton copy(*button);
        handDown(copy.palette, lightening);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    } else if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
        QStyleOptionFrame copy(*frame);
        handDown(copy.palette, lightening);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    } else if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
        QStyleOptionViewItem copy(*item);
        handDown(copy.palette, lightening);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    } else {
        QStyleOption copy(*option);
        handDown(copy.palette, lightening);
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    }
}

void ControlOutlineStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    const int lightening = lighteningFor(control);
    if (!option || !lightening || depth > 0 || !fusionBelow()) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const Nested nested;
    if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
        QStyleOptionSlider copy(*slider);
        handDown(copy.palette, lightening);
        QProxyStyle::drawComplexControl(control, &copy, painter, widget);
    } else if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
        QStyleOptionSpinBox copy(*spin);
        handDown(copy.palette, lightening);
        QProxyStyle::drawComplexControl(control, &copy, painter, widget);
    } else {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}
