#pragma once

#include <QPushButton>

// The filled accent button of small windows (permissions, setup, updates): the label on an accent plate
// with rounded corners, a little lighter while pressed or under the pointer, faded when disabled.
class InkButton : public QPushButton
{
    Q_OBJECT

public:
    explicit InkButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The plate's opacity for the button's state: 0.8 pressed, 0.9 under the pointer, else 1.
    static qreal plateOpacity(bool pressed, bool hovered);
    // The whole button's opacity: 0.45 when disabled.
    static qreal buttonOpacity(bool enabled) { return enabled ? 1.0 : 0.45; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_hovered = false;
};
