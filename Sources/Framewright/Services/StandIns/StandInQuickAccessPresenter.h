#pragma once

#include "Framewright/Capture/QuickAccessPresenter.h"

class StandInJournal;

// Stand-in of the quick-access stack and the shutter flight until they exist: the flight lands at
// once, and a card is recorded as "quickAccess.show <width>x<height> <arrival> status=<status or none>".
class StandInQuickAccessPresenter : public QuickAccessPresenter
{
public:
    explicit StandInQuickAccessPresenter(StandInJournal &journal) : m_journal(journal) { }

    void playShutter(
        const QImage &image, const QRectF &fromGlobal, quint32 displayID, std::function<void()> landed) override;
    void show(const PresentedCard &card, quint32 displayID, CardArrival arrival, bool highlight) override;

private:
    StandInJournal &m_journal;
};
