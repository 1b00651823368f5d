/*
 * Runs the setup dialog: copies the system checks into the model, which the view draws, and stores
 * the outcome when the user is finished. present refreshes before showing and starts the timer
 * that repeats refresh. Done, Escape and the close button all end in closeEvent; there m_quitting
 * holds back the write and m_recorded keeps it to a single one. The picture is read on a worker
 * thread and reaches the model later.
 */
#include "Framewright/Setup/SetupWindow.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Setup/SetupModel.h"
#include "Framewright/Setup/SetupView.h"
#include "Framewright/Shell/ScreenHelpers.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FirstRunSettings.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent>

SetupWindow::SetupWindow(SetupChecks &checks, LoginItemSwitch &loginItem, std::shared_ptr<SetupPictureSource> pictures,
    PreferencesStore &preferences, QWidget *parent)
    : QDialog(parent)
    , m_checks(checks)
    , m_loginItem(loginItem)
    , m_pictures(std::move(pictures))
    , m_preferences(preferences)
{
    m_model = new SetupModel(this);
    setWindowTitle(QStringLiteral("Set Up Lumatrope"));
    // Titled, closable and minimisable; its size is fixed, so there is nothing to maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog takes its size from the layout, which here means the view's fixed 560 × 780, and
    // cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // On a first run the switch starts on, whatever the login item says; later it shows the item.
    const bool shownBefore = FirstRunSettings(m_preferences.completeView()).setupShown;
    // On a first run the login item is not even asked, as the first operand already decides. This
    // comes before the view is built, so its check box starts in the right state.
    m_model->setOpenAtLogin(!shownBefore || m_loginItem.isOn());

    m_view = new SetupView(*m_model, this);
    layout->addWidget(m_view);
    connect(m_view, &SetupView::doneClicked, this, &SetupWindow::finish);
    // The action is looked up at the moment of the press, because it is assigned after
    // construction and may be replaced while the window is open.
    connect(m_view, &SetupView::tryItNowClicked, this, [this] {
        if (m_model->tryItNow)
            m_model->tryItNow();
    });
    connect(m_view, &SetupView::allowClicked, this, &SetupWindow::permissionWindowWanted);

    // Qt closes every window while the application quits or the session ends; those closes are not
    // the user's.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_quitting = true; });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });

    loadPicture();
}

SetupWindow::~SetupWindow()
{
    qApp->removeEventFilter(this);
}

// Without a shortcut the list is empty, which makes the view hide its shortcut block.
QStringList SetupWindow::keyCaps(const std::optional<Shortcut> &shortcut)
{
    if (!shortcut)
        return {};
    QStringList caps = Shortcut::symbols(shortcut->modifiers);
    caps.append(shortcut->keyName());
    return caps;
}

void SetupWindow::present()
{
    refresh();
    // A window already on screen stays where the user has put it.
    if (!isVisible()) {
        QScreen *screen = ScreenHelpers::pointerScreen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The size must be settled first, because the centring below uses width and height.
        adjustSize();
        if (screen) {
            const QRect available = screen->availableGeometry();
            // With an available area of 1920 × 1040 at the origin, the centre is (959, 519); less
            // half the page, (280, 390), the window goes to (679, 129).
            move(available.center() - QPoint(width() / 2, height() / 2));
        }
    }
    Q_EMIT presented(this);
    show();
    raise();
    activateWindow();
    // Created once, so presenting again neither adds a second timer nor restarts the interval.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(refreshIntervalMs);
        connect(m_timer, &QTimer::timeout, this, &SetupWindow::refresh);
        m_timer->start();
    }
}

void SetupWindow::refresh()
{
    SetupStatus status;
    status.screenRecording = m_checks.screenCaptureGranted();
    // Either answer is enough for input to count as available.
    status.accessibility = m_checks.accessibilityTrusted() || m_checks.postingEventsAllowed();
    status.loginNeedsApproval = m_loginItem.needsApproval();
    status.shortcut = keyCaps(m_checks.captureAreaShortcut());
    status.inputWatching = m_checks.watchingInputAllowed();
    status.microphone = m_checks.microphone();
    // The model announces only a change: an idle window redraws nothing.
    m_model->setStatus(status);
}

void SetupWindow::record()
{
    // finish records and then closes, and closeEvent records again; the flag makes the second call
    // do nothing.
    if (m_recorded)
        return;
    m_recorded = true;
    m_preferences.set(shownKey, true);
    // Until here the switch is only a choice held in the model; this applies it to the login item.
    m_loginItem.set(m_model->openAtLogin());
}

void SetupWindow::finish()
{
    record();
    close();
}

void SetupWindow::reject()
{
    // Escape closes the window as its close button does.
    close();
}

void SetupWindow::closeEvent(QCloseEvent *event)
{
    if (!m_quitting && !QCoreApplication::closingDown())
        record();
    // There is no timer if the window closes without ever having been presented.
    if (m_timer)
        m_timer->stop();
    // Not the dialog's own handling, which would turn the close into a rejection.
    event->accept();
}

// Presses that no child widget accepts arrive here, so the page can be dragged by its empty parts
// and labels. The move itself is left to the window system, which needs the native window handle.
void SetupWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

// The filter sees Quit before the application acts on it by closing its windows, so the flag is
// already set when closeEvent runs. The event itself is passed on.
bool SetupWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit)
        m_quitting = true;
    return QDialog::eventFilter(watched, event);
}

void SetupWindow::loadPicture()
{
    if (!m_pictures)
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (!screen)
        return;
    // Screen and palette are read here, on the GUI thread; the worker gets plain copies.
    const QSizeF size = screen->geometry().size();
    const qreal scale = screen->devicePixelRatio();
    const bool dark = Theme::isDark(palette());
    // The watcher belongs to the model: a picture that arrives after the window has gone is dropped.
    auto *watcher = new QFutureWatcher<QImage>(m_model);
    connect(watcher, &QFutureWatcher<QImage>::finished, m_model, [model = m_model, watcher] {
        const QImage picture = watcher->result();
        // A null image means no picture could be had, and the model keeps what it has.
        if (!picture.isNull())
            model->setPicture(picture);
        watcher->deleteLater();
    });
    // Set after the connection, so finished cannot be missed. The task holds its own share of the
    // picture source and not the window, so it can run to its end after the window is gone.
    watcher->setFuture(QtConcurrent::run(
        [pictures = m_pictures, size, scale, dark] { return pictures->practicePicture(size, scale, dark); }));
}
