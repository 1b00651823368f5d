#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPalette>

#include <optional>

class QVariantAnimation;

// The plate and label colours of the HUD button, as pure functions of its state.
namespace HUDButtonStyle {

struct State
{
    bool isOn = false;
    bool prominent = false;
    bool filled = false;
    bool pressed = false;
    bool hovered = false;
};

// First matching rule wins: prominent (accent plate, 0.85 while pressed), on (control background at
// 0.92), pressed (label colour at 0.12), filled (0.1 hovered, 0.06 at rest), hovered (0.07), clear.
QColor plateColor(const State &state, const QPalette &palette);
QColor labelColor(const State &state, const std::optional<QColor> &tint, const QPalette &palette);
// 0.97 while pressed, 1 otherwise.
qreal scale(const State &state);

} // namespace HUDButtonStyle

// The button of the floating bars: a capsule plate behind an icon and/or a title, 13-point text,
// at least 36 × 32 points, with hover and press feedback. Widgets laid inside it (a title label, a key
// cap) draw in its label colour: on the prominent plate that is the accent's own ink, not the window's
// text, which would be dark on dark.
class HUDButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HUDButton(const QString &text = QString(), QWidget *parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setOn(bool on);
    void setProminent(bool prominent);
    void setFilled(bool filled);

    HUDButtonStyle::State state() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void setHovered(bool hovered);
    void colourChildren();

    bool m_isOn = false;
    bool m_prominent = false;
    bool m_filled = false;
    bool m_hovered = false;
    qreal m_hoverProgress = 0; // animated 0 → 1 as the pointer enters
    QVariantAnimation *m_hoverAnimation = nullptr;
};
