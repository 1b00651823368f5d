#include "Framewright/Shell/LoginItem.h"

#include "Platform/Desktop/AutostartEntry.h"
#include "Platform/Updates/UpdateInstallRoot.h"

#include <QCoreApplication>

namespace LoginItem {

bool isOn()
{
    return AutostartEntry::isEnabled();
}

void set(bool on)
{
    set(on, QCoreApplication::applicationFilePath());
}

void set(bool on, const QString &executable)
{
    if (on == isOn())
        return;
    AutostartEntry::setEnabled(on, UpdateInstallRoot::launcherFor(executable));
}

void refresh(const QString &executable)
{
    const std::optional<UpdateInstallRoot> root = UpdateInstallRoot::containing(executable);
    if (!root || !isOn())
        return;
    if (AutostartEntry::program().startsWith(root->path() + QStringLiteral("/versions/")))
        AutostartEntry::setEnabled(true, root->program());
}

} // namespace LoginItem
