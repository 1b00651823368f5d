/*
 * Puts up the toast of a text capture, fades it in and out, and opens the window with the whole
 * text. show() builds and places a panel and starts a single-shot timer; when that runs out, its
 * handler starts it again if the pointer is over the panel, or else calls dismiss(). m_panel
 * refers to the toast only until its fade-out begins, so neither the timer nor a second dismiss()
 * acts on a panel that is leaving.
 */
#include "Framewright/QuickAccess/TextToastController.h"

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDPanel.h"
#include "Framewright/Design/Motion.h"
#include "Framewright/QuickAccess/TextToastView.h"
#include "Framewright/Shell/ScreenHelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int shownMs = 4000;
constexpr int recheckMs = 1000;

} // namespace

TextToastController::TextToastController(QObject *parent) : QObject(parent), m_dismiss(new QTimer(this))
{
    m_dismiss->setSingleShot(true);
    connect(m_dismiss, &QTimer::timeout, this, [this] {
        if (!m_panel)
            return;
        // The frame takes in the room of the shadow, so a pointer just outside the plate holds the
        // toast too.
        if (m_panel->frameGeometry().contains(QCursor::pos()))
            scheduleDismiss(recheckMs);
        else
            dismiss();
    });
}

TextToastController::~TextToastController()
{
    delete m_panel.data();
    delete m_textWindow.data();
}

void TextToastController::show(const QString &text)
{
    m_dismiss->stop();
    delete m_panel.data();

    auto *view = new TextToastView(text);
    connect(view, &TextToastView::showRequested, this, [this, text] { showFullText(text); });
    auto *panel = new HUDPanel(glass(view, GlassShape::roundedRect(18)), HUDPanel::floating);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(QStringLiteral("Text copied"));
    panel->refit();
    QScreen *screen = ScreenHelpers::pointerScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // The plate, not the room of its shadow, hangs 12 points below the top.
        const QMargins shadow = GlassBackground::shadowMargins(panel->isTranslucent());
        const int plateWidth = panel->width() - shadow.left() - shadow.right();
        // The plate is centred and the window set back by its shadow: a 380-wide plate on a
        // 1920-wide area starting at 0 has its left edge at 770, so with a shadow of 20 the window
        // goes to 750.
        panel->move(
            available.x() + (available.width() - plateWidth) / 2 - shadow.left(), available.y() + 12 - shadow.top());
    }
    m_panel = panel;
    if (Motion::reduceMotion()) {
        panel->showInFront();
    } else {
        // Set before the panel appears, or it would flash at full strength before the fade's first
        // step.
        panel->setWindowOpacity(0);
        panel->showInFront();
        auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
        fade->setDuration(200);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    scheduleDismiss(shownMs);
}

void TextToastController::scheduleDismiss(int milliseconds)
{
    m_dismiss->start(milliseconds);
}

void TextToastController::dismiss()
{
    QPointer<HUDPanel> panel = m_panel;
    m_panel.clear();
    if (!panel)
        return;
    if (Motion::reduceMotion()) {
        panel->close();
        return;
    }
    // With no start value the fade begins at the present opacity: 100 ms into the 200 ms fade-in
    // that is about 0.5.
    auto *fade = new QPropertyAnimation(panel, "windowOpacity", panel);
    fade->setDuration(250);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, panel, [panel] {
        if (panel)
            panel->close();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void TextToastController::showFullText(const QString &text)
{
    // WA_DeleteOnClose puts the deletion off to the event loop, so the view whose click led here
    // lives until its signal has returned.
    if (m_panel) {
        m_dismiss->stop();
        dismiss();
    }
    if (m_textWindow)
        m_textWindow->close();

    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Keeps this window out of Qt's count of windows whose closing quits the application.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(QStringLiteral("Text"));
    window->setMinimumSize(320, 200);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RecognizedTextView(text, window));
    window->resize(440, 320);
    QScreen *screen = ScreenHelpers::pointerScreen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() - QPoint(220, 160));
    m_textWindow = window;
    Q_EMIT windowMade(window);
    window->show();
    window->raise();
    window->activateWindow();
}
