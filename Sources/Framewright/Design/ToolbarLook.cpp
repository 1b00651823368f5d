#include "Framewright/Design/ToolbarLook.h"

#include "Framewright/Design/ToolbarLookSetting.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

namespace ToolbarLooks {

const QList<ToolbarLook> &all()
{
    static const QList<ToolbarLook> looks { ToolbarLook::iconAndText, ToolbarLook::iconOnly, ToolbarLook::textOnly };
    return looks;
}

QString rawValue(ToolbarLook look)
{
    switch (look) {
    case ToolbarLook::iconAndText:
        return QStringLiteral("iconAndText");
    case ToolbarLook::iconOnly:
        return QStringLiteral("iconOnly");
    case ToolbarLook::textOnly:
        return QStringLiteral("textOnly");
    }
    return {};
}

std::optional<ToolbarLook> fromRawValue(const QString &raw)
{
    for (ToolbarLook look : all()) {
        if (rawValue(look) == raw)
            return look;
    }
    return std::nullopt;
}

QString menuTitle(ToolbarLook look)
{
    switch (look) {
    case ToolbarLook::iconAndText:
        return QStringLiteral("Icon and Text");
    case ToolbarLook::iconOnly:
        return QStringLiteral("Icon Only");
    case ToolbarLook::textOnly:
        return QStringLiteral("Text Only");
    }
    return {};
}

ToolbarLook current(const QVariantMap &completeView)
{
    const QVariant stored = completeView.value(storedKey);
    if (stored.typeId() == QMetaType::QString) {
        if (const auto look = fromRawValue(stored.toString()))
            return *look;
    }
    return ToolbarLook::iconOnly;
}

void useToolbarLook(QToolBar *toolbar, ToolbarLook look)
{
    if (!toolbar)
        return;
    toolbar->setToolButtonStyle(
        look == ToolbarLook::iconAndText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // No customisation: the window's own toolbar menu (show or hide toolbars) goes away.
    toolbar->toggleViewAction()->setVisible(false);
}

} // namespace ToolbarLooks

ToolbarLookMenu::ToolbarLookMenu(QWidget *window, ToolbarLookSetting &setting, QObject *parent)
    : QObject(parent), m_window(window), m_setting(setting)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_monitoring = true;
    }
}

ToolbarLookMenu::~ToolbarLookMenu()
{
    invalidate();
}

void ToolbarLookMenu::invalidate()
{
    if (!m_monitoring)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_monitoring = false;
}

QMenu *ToolbarLookMenu::buildMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("Toolbar"), parent);
    const ToolbarLook now = m_setting.look();
    for (ToolbarLook look : ToolbarLooks::all()) {
        QAction *item = menu->addAction(ToolbarLooks::menuTitle(look));
        item->setCheckable(true);
        item->setChecked(look == now);
        item->setData(ToolbarLooks::rawValue(look));
        connect(item, &QAction::triggered, this, [this, item] { choose(item); });
    }
    return menu;
}

void ToolbarLookMenu::choose(QAction *item)
{
    if (!item)
        return;
    const QVariant data = item->data();
    if (data.typeId() != QMetaType::QString)
        return;
    if (const auto look = ToolbarLooks::fromRawValue(data.toString()))
        m_setting.setLook(*look);
}

bool ToolbarLookMenu::isOnToolbarStrip(const QPoint &windowPosition) const
{
    if (!m_window)
        return false;
    // The strip is everything above the content: the menu bar and the toolbars of a main window.
    if (auto *main = qobject_cast<QMainWindow *>(m_window.data()); main && main->centralWidget())
        return windowPosition.y() < main->centralWidget()->geometry().top();
    QWidget *hit = m_window->childAt(windowPosition);
    for (QWidget *w = hit; w && w != m_window; w = w->parentWidget()) {
        if (qobject_cast<QToolBar *>(w) || qobject_cast<QMenuBar *>(w))
            return true;
    }
    return false;
}

bool ToolbarLookMenu::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_window || !widget || widget->window() != m_window)
        return QObject::eventFilter(watched, event);

    QPoint windowPosition;
    QPoint globalPosition;
    if (type == QEvent::ContextMenu) {
        auto *context = static_cast<QContextMenuEvent *>(event);
        globalPosition = context->globalPos();
        windowPosition = m_window->mapFromGlobal(globalPosition);
        // The press already showed the menu; the context-menu event that follows it is swallowed.
        return isOnToolbarStrip(windowPosition);
    }
    auto *mouse = static_cast<QMouseEvent *>(event);
    const bool contextClick = mouse->button() == Qt::RightButton
        || (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::MetaModifier));
    globalPosition = mouse->globalPosition().toPoint();
    windowPosition = m_window->mapFromGlobal(globalPosition);
    if (!contextClick || !isOnToolbarStrip(windowPosition))
        return QObject::eventFilter(watched, event);
    QMenu *menu = buildMenu(m_window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
    return true;
}
