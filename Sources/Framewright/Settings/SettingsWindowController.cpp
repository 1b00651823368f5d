#include "Framewright/Settings/SettingsWindowController.h"

#include "Framewright/Settings/SettingsWindow.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

std::optional<QRect> storedFrame(const QVariant &stored)
{
    const QVariantList list = stored.toList();
    if (stored.metaType().id() != QMetaType::QVariantList || list.size() != 4)
        return std::nullopt;
    int parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> number = StoredValues::wholeNumber(list.at(i));
        if (!number || *number < -100000 || *number > 100000)
            return std::nullopt;
        parts[i] = int(*number);
    }
    const QRect frame(parts[0], parts[1], parts[2], parts[3]);
    return frame.isValid() ? std::optional<QRect>(frame) : std::nullopt;
}

} // namespace

SettingsWindowController::SettingsWindowController(
    PreferencesStore &preferences, ShortcutStore &shortcuts, SettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_shortcuts(shortcuts), m_environment(std::move(environment))
{ }

SettingsWindowController::~SettingsWindowController()
{
    delete m_window.data();
}

void SettingsWindowController::setOnWindowMade(std::function<void(QWidget *)> onWindowMade)
{
    m_onWindowMade = std::move(onWindowMade);
}

void SettingsWindowController::show(std::optional<SettingsPane> pane)
{
    if (pane)
        m_pane = *pane;
    if (m_window) {
        m_window->setPane(m_pane);
    } else {
        m_window = build();
        if (m_onWindowMade)
            m_onWindowMade(m_window);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

SettingsWindow *SettingsWindowController::build()
{
    auto *window = new SettingsWindow(m_pane, m_preferences, m_shortcuts, m_environment);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &SettingsWindow::paneChosen, this, [this](SettingsPane pane) { m_pane = pane; });
    window->installEventFilter(this);
    placeWindow(window);
    return window;
}

void SettingsWindowController::placeWindow(SettingsWindow *window)
{
    window->resize(SettingsWindow::contentSize);
    if (const std::optional<QRect> frame = storedFrame(m_preferences.value(frameKey))) {
        // Only onto a screen that is still connected: a frame on a display that went away would put
        // the window out of reach.
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().contains(frame->center())) {
                window->move(frame->topLeft());
                return;
            }
        }
    }
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame(QPoint(), SettingsWindow::contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void SettingsWindowController::keepFrame(SettingsWindow *window)
{
    const QRect frame(window->pos(), window->size());
    const QVariantList stored { qint64(frame.x()), qint64(frame.y()), qint64(frame.width()), qint64(frame.height()) };
    if (m_preferences.value(frameKey) != QVariant(stored))
        m_preferences.set(frameKey, stored);
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == m_window.data())
        keepFrame(m_window);
    return QObject::eventFilter(watched, event);
}
