#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class HUDPushButton;
class QLabel;

// The outline of a coach tip: a rounded card with a small triangular pointer on its bottom edge (the
// card stands above what it points at) or its top edge (it stands below). `notchX` is the pointer's
// centre from the left edge of the rectangle.
namespace CoachTipShape {

QPainterPath path(const QRectF &rect, double notchX, bool pointsDown);

} // namespace CoachTipShape

// A coach tip's card: a title, one sentence and "Got It", on glass of the tip's shape, inside a clear
// margin that the placement counts with. The panel's window is shaped to the card where no
// compositor can show the margin as clear.
class CoachTipView : public QWidget
{
    Q_OBJECT

public:
    CoachTipView(
        const QString &title, const QString &message, double notchX, bool pointsDown, QWidget *parent = nullptr);

    void setPointer(double notchX, bool pointsDown);
    double notchX() const { return m_notchX; }
    bool pointsDown() const { return m_pointsDown; }
    HUDPushButton *gotItButton() const { return m_gotIt; }
    // The card with its pointer, in the view's coordinates.
    QPainterPath calloutPath() const;

Q_SIGNALS:
    void gotItClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool isTranslucent() const;
    void updateMargins();
    void updateWindowMask();

    double m_notchX;
    bool m_pointsDown;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    HUDPushButton *m_gotIt = nullptr;
    QImage m_shadow;
    QSize m_shadowFor;
    double m_shadowNotch = -1;
    bool m_shadowDown = true;
};
