#pragma once

#include <QPointer>
#include <QWidget>

class DrawingToolRow;
class HUDButton;
class QLabel;
class QSpacerItem;
class QVariantAnimation;
class RecordingPillModel;
class ShortcutStore;

// The pulsing red dot of the pill, a hollow ring while paused, and a still grey one while the take
// waits for its first frame.
class RecordingDot : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingDot(QWidget *parent = nullptr);

    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    bool isStarting() const { return m_starting; }
    void setStarting(bool starting);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_paused = false;
    bool m_starting = false;
    double m_halo = 0.22;
    QVariantAnimation *m_pulse = nullptr;
};

// The control pill of a take: the dot, the clock and the Pause or Resume, Restart, Discard, Draw, Clear
// and Stop buttons, and while the user draws the drawing tools under them. It only shows the model and
// reports presses through the model's signals; the take writes the new state. A press off the buttons
// drags the window that hosts it.
class RecordingPill : public QWidget
{
    Q_OBJECT

public:
    // `shortcuts` names the draw and clear shortcuts in the help texts; none leaves them out.
    // `translucent`: whether translucent marks can be shown (a compositor runs), for the tool row.
    RecordingPill(
        RecordingPillModel &model, const ShortcutStore *shortcuts, bool translucent = true, QWidget *parent = nullptr);

    HUDButton *pauseButton() const { return m_pause; }
    HUDButton *stopButton() const { return m_stop; }
    HUDButton *drawButton() const { return m_draw; }
    HUDButton *clearButton() const { return m_clear; }
    QLabel *clockLabel() const { return m_clock; }
    RecordingDot *dot() const { return m_dot; }
    // Shown only while the user draws; none before the first time.
    DrawingToolRow *toolRow() const { return m_toolRow; }
    // How much taller the pill is while the user draws: a hairline and the tool row.
    static constexpr int toolsHeight = 1 + 46;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refresh();

    QPointer<RecordingPillModel> m_model;
    const ShortcutStore *m_shortcuts = nullptr;
    RecordingDot *m_dot = nullptr;
    QLabel *m_clock = nullptr;
    QLabel *m_makingGIF = nullptr;
    HUDButton *m_pause = nullptr;
    HUDButton *m_restart = nullptr;
    HUDButton *m_discard = nullptr;
    QWidget *m_drawSeparator = nullptr;
    HUDButton *m_draw = nullptr;
    HUDButton *m_clear = nullptr;
    HUDButton *m_stop = nullptr;
    QSpacerItem *m_stopSpacer = nullptr;
    QWidget *m_hairline = nullptr;
    QWidget *m_tools = nullptr;
    DrawingToolRow *m_toolRow = nullptr;
    bool m_translucent = true;
};
