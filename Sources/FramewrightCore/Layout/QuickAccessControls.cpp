#include "FramewrightCore/Layout/QuickAccessControls.h"

QuickAccessControls::QuickAccessControls(QuickAccessSize size)
    : corner(18 + 2 * double(Options::rawValue(size)))
    , symbol(10)
    , inset(6)
    , pillHeight(27)
    , pillFont(12)
    , pillPadding(9)
    , dividerHeight(13)
    , spacing(6)
    , captionFont(11)
    , captionHeight(20)
    , cardWidth(QuickAccessSizes::cardWidth(size))
    , cardHeight(QuickAccessSizes::cardHeight(size))
{ }
