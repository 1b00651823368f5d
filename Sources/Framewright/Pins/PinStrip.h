#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class PinModel;
class QLabel;

// A round symbol button of the pin strip: lightly filled while hovered, more while pressed.
class PinStripButton : public QAbstractButton
{
    Q_OBJECT

public:
    PinStripButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovering = false;
};

// The small opacity slider: a track, a fill to the knob's centre and a white knob that grows while any
// opacity drag runs. A press anywhere jumps the knob there.
class PinOpacitySlider : public QWidget
{
    Q_OBJECT

public:
    explicit PinOpacitySlider(PinModel &model, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(96, 28); }
    QSize minimumSizeHint() const override { return QSize(64, 28); }

Q_SIGNALS:
    void valueChosen(double value);
    void editingChanged(bool editing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PinModel &m_model;
    bool m_dragging = false;
};

// The row of controls over the top of a pin: Close, Copy, the position lock and the opacity control
// (label, slider and percentage as the width allows; the texts can be dragged, or scrubbed, too). It
// keeps nothing but the progress of a drag: what it shows comes from the pin's model, and what it does
// goes out through its signals.
class PinStrip : public QWidget
{
    Q_OBJECT

public:
    explicit PinStrip(PinModel &model, QWidget *parent = nullptr);

    // Which opacity layout the width allows: 0 full, 1 compact (label and percentage), 2 percentage.
    int opacityLayout() const { return m_layout; }
    // The layout that fits an opacity area of that width.
    static int layoutFor(int areaWidth);

Q_SIGNALS:
    void closeRequested();
    void copyRequested();
    void lockToggled();
    void opacityChosen(double opacity);
    void editingOpacity(bool editing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void arrange();

    PinModel &m_model;
    PinStripButton *m_lock = nullptr;
    QWidget *m_area = nullptr;
    QLabel *m_label = nullptr;
    PinOpacitySlider *m_slider = nullptr;
    QLabel *m_percent = nullptr;
    int m_layout = 0;
    std::optional<double> m_opacityAtDragStart;
    QPointF m_scrubStart;
};
