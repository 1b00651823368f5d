#include "Framewright/Program/ProgramLoginItem.h"

#include "Framewright/Shell/LoginItem.h"

bool ProgramLoginItem::isOn()
{
    return LoginItem::isOn();
}

void ProgramLoginItem::set(bool on)
{
    LoginItem::set(on);
}

bool ProgramLoginItem::needsApproval()
{
    // An autostart entry takes effect at once: nothing waits for the user's approval.
    return false;
}
