#pragma once

#include "Framewright/Services/SettingsController.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The panes of the settings window, in sidebar order, with what the sidebar shows of each.
namespace SettingsPanes {

const QList<SettingsPane> &all();
QString rawValue(SettingsPane pane);
std::optional<SettingsPane> fromRawValue(const QString &raw);
// The sidebar row's title, which is also the window's title while the pane shows.
QString title(SettingsPane pane);
QString symbol(SettingsPane pane);
// The icon tile's gradient, top then bottom.
std::pair<QColor, QColor> colors(SettingsPane pane);
// The pane's icon tile: the symbol in white on its gradient.
QIcon icon(SettingsPane pane);

} // namespace SettingsPanes
