#include "Framewright/RecordingHUD/TakeControls.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/RecordingDim.h"
#include "Framewright/RecordingHUD/RegionOutline.h"

TakeControls::TakeControls(const QRect &area, bool dimOutside, QObject *parent) : QObject(parent)
{
    if (dimOutside)
        m_dim = RecordingDim::make(area);
    m_outline = std::make_unique<RegionOutline>(area, Theme::live().resolve());
}

TakeControls::~TakeControls() = default;
