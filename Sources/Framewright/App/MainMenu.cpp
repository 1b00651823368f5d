/*
 * Builds menu bars from stored descriptions and refills the bars of a kind when its description is
 * set again. A window may attach before or after its entries arrive: attach() fills the bar with
 * what is stored, and setEntries() fills it later. Routed commands go through CommandRouting with
 * the bar's own window, the rest to the handlers given at construction. The handlers in a bar
 * point back to this object, which therefore has to outlive the bars.
 */
#include "Framewright/App/MainMenu.h"

#include "Framewright/App/CommandRouting.h"

#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

MainMenu::MainMenu(MenuWidgets::Perform perform, MenuWidgets::Validate validate, QObject *parent)
    : QObject(parent), m_perform(std::move(perform)), m_validate(std::move(validate))
{ }

void MainMenu::setEntries(WindowMenus menus, const QList<MenuEntry> &entries)
{
    m_entries.insert(menus, entries);
    // The weak pointers turn null when a window takes its bar with it; those records are dropped
    // here.
    m_bars.removeIf([](const Bar &bar) { return !bar.bar; });
    for (const Bar &bar : std::as_const(m_bars)) {
        if (bar.menus == menus)
            fill(bar.bar, menus);
    }
}

QMenuBar *MainMenu::attach(QWidget *window, WindowMenus menus)
{
    if (!window)
        return nullptr;
    for (const Bar &bar : std::as_const(m_bars)) {
        if (bar.bar && bar.bar->window() == window)
            return bar.bar;
    }
    QMenuBar *bar = nullptr;
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window)) {
        bar = new QMenuBar(mainWindow);
        mainWindow->setMenuBar(bar);
    } else if (QLayout *layout = window->layout()) {
        bar = new QMenuBar(window);
        layout->setMenuBar(bar);
    } else {
        // With neither a main window nor a layout there is no place for a bar, and nothing is
        // recorded.
        return nullptr;
    }
    // Never handed to a desktop-wide menu service: each window shows its own.
    bar->setNativeMenuBar(false);
    m_bars.append({ bar, menus });
    fill(bar, menus);
    return bar;
}

QList<QMenuBar *> MainMenu::bars() const
{
    QList<QMenuBar *> live;
    for (const Bar &bar : m_bars) {
        if (bar.bar)
            live.append(bar.bar);
    }
    return live;
}

void MainMenu::fill(QMenuBar *bar, WindowMenus menus)
{
    const QPointer<QMenuBar> guard(bar);
    MenuWidgets::Perform perform = [this, guard](const MenuCommand &command) {
        if (command.target == MenuCommand::Target::routed) {
            CommandRouting::perform(command.routed, guard ? guard->window() : nullptr);
            return;
        }
        if (m_perform)
            m_perform(command);
    };
    MenuWidgets::Validate validate = [this, guard](QAction *action, const MenuCommand &command) {
        if (command.target == MenuCommand::Target::routed) {
            QWidget *window = guard ? guard->window() : nullptr;
            action->setEnabled(CommandRouting::canPerform(command.routed, window));
            // The answering widget may name the step it would undo; the entry's own title comes back otherwise.
            const QVariant own = action->property("fw.ownTitle");
            // Kept on the first validation only, while the text is still the built one, tab and
            // key words included; later the text may be a named step.
            if (!own.isValid())
                action->setProperty("fw.ownTitle", action->text());
            const QString named = CommandRouting::title(command.routed, window);
            action->setText(named.isEmpty() ? action->property("fw.ownTitle").toString() : named);
            return;
        }
        if (m_validate)
            m_validate(action, command);
    };
    MenuWidgets::fillMenuBar(bar, m_entries.value(menus), perform, validate);
}
