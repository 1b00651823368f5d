#pragma once

#include "Framewright/Design/Glass.h"
#include "Framewright/Design/HUDButton.h"
#include "Framewright/Services/SelectionMode.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSizeF>

#include <functional>

// The small glass pieces that float over a selection: the confirm bar of record and scroll modes, the
// size read-out, the message shown on each screen when several take part, and the tips button of
// scroll mode. Each has a fixed size: its size hint, never stretched.

// The confirm button of the confirm bar: in record mode a dot before the word, and the key that confirms ("Enter") at
// 60 % after it.
class ConfirmButton : public HUDButton
{
    Q_OBJECT

public:
    ConfirmButton(const QString &word, bool dot, QWidget *parent = nullptr);

    QString word() const { return m_word; }
    bool hasDot() const { return m_dot; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_word;
    bool m_dot = false;
};

// Cancel and the confirm button under a finished area, the accessory (when given) in front.
class ConfirmBar : public GlassFrame
{
    Q_OBJECT

public:
    // "Record" in record mode, "Start" in scroll mode, "Capture" otherwise.
    static QString confirmWord(SelectionMode mode);

    ConfirmBar(SelectionMode mode, QWidget *accessory, std::function<void()> confirm, std::function<void()> cancel,
        QWidget *parent = nullptr);

    HUDButton *cancelButton() const { return m_cancel; }
    ConfirmButton *confirmButton() const { return m_confirm; }
    QWidget *accessory() const { return m_accessory; }

private:
    HUDButton *m_cancel = nullptr;
    ConfirmButton *m_confirm = nullptr;
    QPointer<QWidget> m_accessory;
};

// The size of the area: "1280 × 720", optionally followed by a smaller, dimmer unit on the same baseline.
class SizeReadout : public GlassFrame
{
    Q_OBJECT

public:
    explicit SizeReadout(QWidget *parent = nullptr);

    // Changes what the read-out says; its size hint follows.
    void setValues(const QSizeF &size, qreal scale, const QString &unit);
    QString text() const;
    QString unit() const;
};

// The large centred message on each screen while a selection spans several displays.
class ScreenMessage : public GlassFrame
{
    Q_OBJECT

public:
    explicit ScreenMessage(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
};

// The round question-mark button beside the confirm bar in scroll mode.
class TipsButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TipsButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_hovering = false;
};

// The tips button on its glass circle.
class TipsButtonFrame : public GlassFrame
{
    Q_OBJECT

public:
    explicit TipsButtonFrame(std::function<void()> action, QWidget *parent = nullptr);
    TipsButton *button() const { return m_button; }

private:
    TipsButton *m_button = nullptr;
};
