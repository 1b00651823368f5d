#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class ToolbarLookSetting;
class QAction;
class QMenu;
class QToolBar;
class QWidget;

// How toolbars show their items. Stored under "toolbarLook" as the raw value; ToolbarLookSetting
// announces a change so that every open window follows.
enum class ToolbarLook { iconAndText, iconOnly, textOnly };

namespace ToolbarLooks {

inline const QString storedKey = QStringLiteral("toolbarLook");

const QList<ToolbarLook> &all();
QString rawValue(ToolbarLook look);
std::optional<ToolbarLook> fromRawValue(const QString &raw);
QString menuTitle(ToolbarLook look);

// The stored look; a missing value or one that is not a raw value gives iconOnly.
ToolbarLook current(const QVariantMap &completeView);
// Applies a look to a toolbar: icons with their labels under them, or icons only (also for the
// text-only look, whose items carry their own text); the toolbar cannot be moved or floated.
void useToolbarLook(QToolBar *toolbar, ToolbarLook look);

} // namespace ToolbarLooks

// The "Toolbar" context menu of a window: a right-click (or Ctrl-click) on the window's toolbar
// strip offers the three looks, with the current one checked. Clicks elsewhere pass on unchanged.
// The window's controller keeps the object and calls invalidate() when the window closes.
class ToolbarLookMenu : public QObject
{
    Q_OBJECT

public:
    ToolbarLookMenu(QWidget *window, ToolbarLookSetting &setting, QObject *parent = nullptr);
    ~ToolbarLookMenu() override;

    // Stops watching the window.
    void invalidate();
    // The menu as it would pop up now.
    QMenu *buildMenu(QWidget *parent = nullptr);
    // The action of the menu items.
    void choose(QAction *item);
    // Whether a point of the window (window coordinates) lies on its toolbar strip.
    bool isOnToolbarStrip(const QPoint &windowPosition) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    ToolbarLookSetting &m_setting;
    bool m_monitoring = false;
};
