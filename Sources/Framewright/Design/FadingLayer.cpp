/*
 * Keeps a clamped opacity for a group of widgets and works out a widget's effective opacity by
 * walking up its parents to the window and multiplying every layer met, itself included.
 */
#include "Framewright/Design/FadingLayer.h"

#include <algorithm>

FadingLayer::FadingLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void FadingLayer::setOpacity(qreal opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // The children are painted with the layer's region.
    update();
}

qreal FadingLayer::opacityOf(const QWidget *widget)
{
    qreal opacity = 1.0;
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (const auto *layer = qobject_cast<const FadingLayer *>(at))
            opacity *= layer->opacity();
        // Tested after the multiplication, so a layer that is itself the window still counts.
        if (at->isWindow())
            break;
    }
    return opacity;
}
