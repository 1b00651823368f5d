#pragma once

#include "Framewright/Services/PinController.h"

class StandInJournal;

// The stand-in of the pins: no pins unless a test says otherwise through the public fields.
class StandInPinController : public PinController
{
public:
    int pins = 0;
    bool hidden = false;

    explicit StandInPinController(StandInJournal &journal) : m_journal(journal) { }

    int pinCount() const override { return pins; }
    bool allHidden() const override { return hidden; }
    void setAllHidden(bool hide) override;
    void closeAll() override;

private:
    StandInJournal &m_journal;
};
