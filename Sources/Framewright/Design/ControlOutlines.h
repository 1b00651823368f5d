#pragma once

#include <QColor>
#include <QProxyStyle>

class QPalette;

// Draws the edges of check boxes (the settings' switches among them), radio buttons, sliders, spin
// boxes, text fields and push buttons so that they stand out at least 3 : 1 from every surface the
// palette paints, in the light and in the dark appearance. Qt's Fusion style takes those edges from
// the window colour made 40 % darker: on a dark palette that is all but the colour of the box's own
// fill, and an unchecked box disappears. The style keeps Fusion's shapes and only hands it a window
// colour from which it derives the wanted edge; under any other style it changes nothing.
class ControlOutlineStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    // Puts the style over the application's own, once.
    static void install();

    // The edge colour for the palette: its text colour mixed into its window colour just far enough to
    // keep the contrast above the floor against the window, the base, the alternate base and the
    // buttons.
    static QColor outline(const QPalette &palette);
    // The contrast floor for control edges (WCAG's non-text contrast).
    static constexpr double floor = 3.0;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget = nullptr) const override;

private:
    bool fusionBelow() const;
};

namespace ControlContrast {

// The WCAG contrast ratio of two opaque colours, from 1 to 21.
double ratio(const QColor &a, const QColor &b);

} // namespace ControlContrast
