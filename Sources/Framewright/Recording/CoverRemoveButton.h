#pragma once

#include <QWidget>

// The small round button at a cover's corner that removes the cover.
class CoverRemoveButton : public QWidget
{
    Q_OBJECT

public:
    explicit CoverRemoveButton(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(28, 28); }

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};
