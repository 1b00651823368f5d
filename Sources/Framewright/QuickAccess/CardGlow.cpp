/*
 * Sets the card's highlight to full, waits on the notice clock, then drops it at once or animates
 * it to zero. With motion the glow lasts about 4 s: 1.2 s held and 2.8 s fading.
 */
#include "Framewright/QuickAccess/CardGlow.h"

#include "Framewright/Design/Motion.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/QuickAccess/QuickAccessCard.h"

#include <QPointer>
#include <QVariantAnimation>

namespace {

constexpr double glowSeconds = 1.2;

} // namespace

void CardGlow::play(QuickAccessCard *card, NoticeClock &clock)
{
    card->setHighlight(1);
    QPointer<QuickAccessCard> weak(card);
    clock.callAfter(glowSeconds, [weak] {
        if (!weak)
            return;
        if (Motion::reduceMotion()) {
            weak->setHighlight(0);
            return;
        }
        // The card is the parent, so a fade still running goes with it. OutQuad falls fastest at
        // first: halfway through, the strength is already 0.25.
        auto *fade = new QVariantAnimation(weak);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(2800);
        fade->setEasingCurve(QEasingCurve::OutQuad);
        QObject::connect(fade, &QVariantAnimation::valueChanged, weak,
            [weak](const QVariant &value) { weak->setHighlight(value.toDouble()); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
