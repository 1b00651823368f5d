#include "Framewright/Design/Theme.h"

namespace {

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

QColor ThemeColor::resolve(const QPalette &palette) const
{
    return Theme::isDark(palette) ? dark : light;
}

namespace Theme {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

ThemeColor raised()
{
    return { rgb(0.949, 0.949, 0.953), rgb(0.165, 0.165, 0.173) };
}

ThemeColor sidebar()
{
    return { rgb(0.965, 0.965, 0.969), rgb(0.098, 0.098, 0.106) };
}

ThemeColor ink2()
{
    return { rgb(0, 0, 0, 0.62), rgb(1, 1, 1, 0.6) };
}

ThemeColor accentInk()
{
    return { rgb(0.114, 0.114, 0.122), rgb(0.949, 0.949, 0.957) };
}

ThemeColor onAccent()
{
    return { rgb(1, 1, 1), rgb(0.114, 0.114, 0.122) };
}

ThemeColor live()
{
    return { rgb(0.91, 0.224, 0.176), rgb(1.0, 0.353, 0.306) };
}

QColor rule(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(isDark(palette) ? 0.16f : 0.1f);
    return color;
}

QColor dim()
{
    return rgb(0, 0, 0, 0.42);
}

QColor frame()
{
    return rgb(1, 1, 1);
}

QColor frameOutline()
{
    return rgb(0, 0, 0, 0.35);
}

const QList<AnnotationColor> &annotationColors()
{
    static const QList<AnnotationColor> colors {
        { QStringLiteral("Ink"), rgb(0.114, 0.114, 0.122) },
        { QStringLiteral("White"), rgb(1, 1, 1) },
        { QStringLiteral("Red"), rgb(0.812, 0.188, 0.141) },
        { QStringLiteral("Amber"), rgb(0.949, 0.651, 0.047) },
        { QStringLiteral("Blue"), rgb(0.122, 0.435, 0.898) },
    };
    return colors;
}

QFont tabular(const QFont &font)
{
    QFont result = font;
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    result.setFeature(QFont::Tag("tnum"), 1);
#endif
    // Before Qt 6.7 there is no way to ask for an OpenType feature; the interface fonts of the
    // desktops (DejaVu, Noto, Cantarell) draw tabular digits by default, so the font stays as it is.
    return result;
}

} // namespace Theme
