#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DesktopNoticeSink;
class HUDPanel;
class NoticeClock;
class NoticeDesktop;
class NoticeView;

// The program's transient messages: a small glass card at the top centre of the screen under the
// pointer, with a symbol, a bold title, a message and up to two buttons.
//
// A transient notice stays 4 s, then is tested again every second while the pointer rests on it;
// there is one at a time and a new one replaces it at once (cancelling its pending dismissal). A
// waiting notice (with a later button) stays until it is answered; there is one at a time, and a
// transient notice that would overlap it goes below it. A button acts only on its own notice: one
// of a notice that was replaced meanwhile never dismisses the newer one. Notices never take focus.
//
// GUI thread only. The owner (the application) creates one and hands it to whoever shows notices.
class Notices : public QObject
{
    Q_OBJECT

public:
    // Timers of a real clock, the real pointer and the desktop's motion setting.
    explicit Notices(QObject *parent = nullptr);
    // The clock's timers and the desktop's answers, each the real one when null; both must outlive
    // the notices. Tests replace them.
    Notices(NoticeClock *clock, NoticeDesktop *desktop, QObject *parent = nullptr);
    ~Notices() override;

    // A transient notice. The action button shows only when both an action title and an action are
    // given; pressing it runs the action and then dismisses the notice.
    void show(const QString &title, const QString &message, const QString &symbol,
        const std::optional<QString> &actionTitle = std::nullopt, std::function<void()> action = {});

    // A transient notice for a file that was just written: "Saved to <folder>", the file's name,
    // and a "Show" button that shows the file in the file manager.
    void showSaved(const QString &filePath);

    // The waiting notice: stays until one of its buttons is pressed. The action button runs
    // `action` and then dismisses the notice; the later button runs `later` (when given) and then
    // dismisses it. A waiting notice already showing is closed at once.
    void showWaiting(const QString &title, const QString &message, const QString &symbol, const QString &actionTitle,
        const QString &laterTitle, std::function<void()> action, std::function<void()> later = {});

    // Where notices a user may miss go when the desktop keeps a place for them; null (the default):
    // they show here. The sink must outlive the notices.
    void setDesktopSink(DesktopNoticeSink *sink) { m_desktopSink = sink; }
    // A notice a user may miss while the program shows no window (a recovered capture, a ready
    // update): the desktop's notification daemon gets it where one exists, and this window shows it
    // where none does or the daemon did not take it. The same arguments as show and showWaiting.
    void showMissable(const QString &title, const QString &message, const QString &symbol,
        const std::optional<QString> &actionTitle = std::nullopt, std::function<void()> action = {});
    void showWaitingMissable(const QString &title, const QString &message, const QString &symbol,
        const QString &actionTitle, const QString &laterTitle, std::function<void()> action,
        std::function<void()> later = {});

    // The panels showing now (tests, and owners that need to know).
    HUDPanel *transientPanel() const { return m_panel; }
    HUDPanel *waitingPanel() const { return m_waitingPanel; }
    // The card of a notice panel and its frame on screen (the panel less its shadow's room).
    static NoticeView *view(const HUDPanel *panel);
    static QRect cardFrame(const HUDPanel *panel);

Q_SIGNALS:
    // A saved notice's "Show": the file should be shown in the file manager.
    void revealRequested(const QString &filePath);

private:
    void present(const QString &title, const QString &message, bool isFileName, const QString &symbol,
        const std::optional<QString> &actionTitle, const std::optional<QString> &laterTitle,
        std::function<void()> action, std::function<void()> later);
    void dismiss(HUDPanel *panel);
    void scheduleDismiss(double seconds);
    void keepClearOfWaitingNotice();
    void closeNow(HUDPanel *panel);
    static void moveCard(HUDPanel *panel, const QPoint &cardTopLeft);

    DesktopNoticeSink *m_desktopSink = nullptr;
    NoticeClock *m_clock = nullptr;
    NoticeDesktop *m_desktop = nullptr;
    std::unique_ptr<NoticeClock> m_ownClock;
    std::unique_ptr<NoticeDesktop> m_ownDesktop;
    QPointer<HUDPanel> m_panel;
    QPointer<HUDPanel> m_waitingPanel;
    QList<QPointer<HUDPanel>> m_fading; // dismissed, fading out
    quint64 m_dismissTask = 0;
};
