#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class HUDPanel;
class NoticeClock;
class QScreen;
class QTimer;
class QuickAccessModel;

// The floating panel that shows the quick-access stack: where it stands on a screen, following the
// pointer to another screen, sliding out of sight and back, and going a moment after its last card.
// A panel that cannot be shown again is replaced by a new one from `make`. GUI thread only.
class StackPanel : public QObject
{
    Q_OBJECT

public:
    StackPanel(QuickAccessModel &model, NoticeClock &clock, std::function<HUDPanel *()> make);
    ~StackPanel() override;

    HUDPanel *panel() const { return m_panel; }
    bool isHidden() const { return m_hidden; }
    // Whether there is a panel that is out of sight: slid away, or not shown.
    bool isOutOfSight() const;
    // The panel's frame on a screen, in Qt's desktop coordinates.
    QRectF frame(const QScreen *screen) const;
    // The screen the stack was last shown on, while it is there.
    QScreen *screen() const;

    // Brings the panel, whole, to the front on the screen.
    void showOn(QScreen *screen);
    // The layout or edge changed: the panel takes its new frame where it shows.
    void relayout();
    // Moves with the pointer to the screen it is on, checked every half second, or stops.
    void followPointer(bool follow);
    // The last card left: the panel goes in a moment unless a card comes meanwhile.
    void removeSoon();
    // Slides the stack out of sight, or back; `starting` learns which as the slide begins,
    // `cameBack` runs once the panel is back in sight.
    void toggleHidden(std::function<void(bool hiding)> starting, std::function<void()> cameBack);

private:
    void replace();
    void moveToPointer();

    QuickAccessModel &m_model;
    NoticeClock &m_clock;
    std::function<HUDPanel *()> m_make;
    QPointer<HUDPanel> m_panel;
    std::optional<quint32> m_displayID;
    QPointer<QTimer> m_pointerWatch;
    quint64 m_removal = 0;
    bool m_hidden = false;
};
