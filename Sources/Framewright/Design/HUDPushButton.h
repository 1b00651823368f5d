#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPalette>

// The capsule push button of the small floating panels (scrolling capture, coach tips, search):
// 13-point text, 28 points tall, 14 points either side; a prominent one is filled with the accent.
class HUDPushButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HUDPushButton(const QString &text, bool prominent = false, QWidget *parent = nullptr);

    void setProminent(bool prominent);

    // Prominent: the accent, 0.85 while pressed. Plain: the label colour at 0.14 pressed, 0.10
    // hovered (enabled only), 0.06 at rest.
    static QColor fillColor(bool prominent, bool pressed, bool hovered, bool enabled, const QPalette &palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_prominent = false;
    bool m_hovered = false;
};
