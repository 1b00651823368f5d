#include "Framewright/Shell/LoginItem.h"

#include "Platform/Desktop/AutostartEntry.h"

#include <QCoreApplication>

namespace LoginItem {

bool isOn()
{
    return AutostartEntry::isEnabled();
}

void set(bool on)
{
    if (on == isOn())
        return;
    AutostartEntry::setEnabled(on, QCoreApplication::applicationFilePath());
}

} // namespace LoginItem
