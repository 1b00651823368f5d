#pragma once

class NoticeClock;
class QuickAccessCard;

namespace CardGlow {

// The card glows at once and fades after a moment on the clock (at once with reduced motion): the
// card that just came, among others.
void play(QuickAccessCard *card, NoticeClock &clock);

} // namespace CardGlow
