#pragma once

#include "Framewright/Selection/SelectionTipsPanels.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

// A small drawing of a window with a dimmed selection over it, for the tips' cards.
class TipScene : public QWidget
{
    Q_OBJECT

public:
    enum class Framing { content, scrollBar, window };

    TipScene(Framing framing, const std::optional<QString> &arrow, bool blurred, QWidget *parent = nullptr);

    // The drawn window, and the selection for a framing, in the scene's points.
    static QRectF drawnWindow();
    static QRectF selection(Framing framing);

    QSize sizeHint() const override { return QSize(164, 110); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Framing m_framing;
    std::optional<QString> m_arrow;
    bool m_blurred;
};

// The four-page tips of the scrolling capture: frame only what scrolls, scroll up or down, take it
// slowly, and what makes the stitching lose its place. Start Capture on the last page confirms the
// selection (`start`); any other way of closing runs `closed` once. Return turns to the next page or
// starts; Escape closes. It floats above the selection overlay and takes the keyboard while it shows.
class ScrollingTipsPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pageCount = 4;

    ScrollingTipsPanel(int page, std::function<void()> start, std::function<void()> closed, QWidget *parent = nullptr);
    ~ScrollingTipsPanel() override;

    int page() const { return m_page; }
    void setPage(int page);
    // The main button: Next, or Start Capture on the last page.
    void advance();
    void back();

    QPushButton *mainButton() const { return m_main; }
    QPushButton *backButton() const { return m_back; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_start;
    std::function<void()> m_onClosed;
    int m_page = 0;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_dots = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_main = nullptr;
};

// The scrolling capture's tips, for the selection's tips button.
class ScrollingTipsPanels : public SelectionTipsPanels
{
public:
    QWidget *open(int page, std::function<void()> start, std::function<void()> closed) const override;
};
