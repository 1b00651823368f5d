/*
 * Draws and runs the tips window for scrolling captures: a stack of pages with example drawings,
 * dots that mark the current page, and Back and main buttons. The constructor builds every page up
 * front, and from then on `setPage` alone keeps the stack, the dots and the buttons in step. The
 * window ends in one of two ways: the main button on the last page closes it and runs `start`,
 * while any other close runs `closed`. It holds the keyboard from being shown until it closes.
 */
#include "Framewright/Scrolling/ScrollingTips.h"

#include "Framewright/Design/CentredRow.h"
#include "Framewright/Design/CornerBrackets.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Permissions/InkButton.h"

#include <QCloseEvent>
#include <QGraphicsBlurEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <array>

namespace {

// Gives a grey, from black at 0 to white at 1.
QColor white(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// Works on its own copy of the font, so one base font can serve every label.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// An invalid colour, the default, leaves the label's palette alone. The label has no parent until
// a layout places it in a widget.
QLabel *label(const QString &text, const QFont &font, const QColor &color = QColor())
{
    auto *l = new QLabel(text);
    l->setFont(font);
    l->setWordWrap(true);
    if (color.isValid()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, color);
        l->setPalette(p);
    }
    return l;
}

// The dots under the pages: the current one darker.
class PageDots : public QWidget
{
public:
    PageDots(int count, QWidget *parent = nullptr) : QWidget(parent), m_count(count)
    {
        // Dots of 6 points with gaps of 6 start every 12 points. Four of them need 4 * 6 + 3 * 6 =
        // 42 points, and the last one runs from 36 to 42.
        setFixedSize(count * 6 + (count - 1) * 6, 6);
    }
    void setCurrent(int current)
    {
        m_current = current;
        // Pages count from 0 in the code but from 1 for a screen reader.
        setAccessibleName(QStringLiteral("Tip %1 of %2").arg(current + 1).arg(m_count));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor ink = palette().color(QPalette::WindowText);
        for (int i = 0; i < m_count; ++i) {
            ink.setAlphaF(i == m_current ? 0.75f : 0.18f);
            painter.setBrush(ink);
            painter.drawEllipse(QRectF(i * 12, 0, 6, 6));
        }
    }

private:
    int m_count;
    int m_current = 0;
};

// Puts a drawing above its caption. `good` picks the mark, the weight and the colour, and also the
// "Do: " or "Avoid: " of the accessible name, so the verdict does not depend on seeing the mark.
QWidget *card(TipScene::Framing framing, const std::optional<QString> &arrow, bool blurred, bool good,
    const QString &caption, const QFont &base, const QPalette &palette)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new TipScene(framing, arrow, blurred), 0, Qt::AlignHCenter);
    auto *line = new QHBoxLayout;
    line->setSpacing(5);
    auto *mark = new QLabel;
    mark->setPixmap(SymbolIcons::icon(good ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle"))
                        .pixmap(14, 14));
    auto *text = label(caption, sized(base, 12, good ? QFont::Medium : QFont::Normal),
        good ? QColor() : Theme::ink2().resolve(palette));
    // Undoes the wrapping that `label` turns on, so that the caption stays on one line between the
    // two stretches.
    text->setWordWrap(false);
    line->addStretch(1);
    line->addWidget(mark);
    line->addWidget(text);
    line->addStretch(1);
    column->addLayout(line);
    box->setAccessibleName((good ? QStringLiteral("Do: ") : QStringLiteral("Avoid: ")) + caption);
    return box;
}

QWidget *tipRow(const QString &symbol, const QString &text, const QFont &base)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *icon = new QLabel;
    icon->setFixedSize(30, 30);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(SymbolIcons::icon(symbol).pixmap(13, 13));
    // A radius of half the fixed 30-point size makes the background a circle. The HexArgb form
    // keeps the colour's alpha in the style sheet.
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 15px;").arg(Theme::raised().resolve().name(QColor::HexArgb)));
    line->addWidget(icon);
    line->addWidget(label(text, sized(base, 13)), 1);
    return row;
}

} // namespace

TipScene::TipScene(Framing framing, const std::optional<QString> &arrow, bool blurred, QWidget *parent)
    : QWidget(parent), m_framing(framing), m_arrow(arrow), m_blurred(blurred)
{
    setFixedSize(sizeHint());
}

QRectF TipScene::drawnWindow()
{
    return QRectF(22, 14, 120, 84);
}

// With the window at x 22 to 142 and y 14 to 98, `content` spans x 27 to 129 and y 32 to 94, which
// stops short of the scroll bar drawn at x 135 to 138. `scrollBar` spans x 27 to 149 and y 32 to
// 107, so it takes in the bar and passes the window's edge. `window` is the whole window with 5
// points around it. A change to the window or the bar must keep these relations, since they are
// what the cards teach.
QRectF TipScene::selection(Framing framing)
{
    const QRectF w = drawnWindow();
    switch (framing) {
    case Framing::content:
        return QRectF(w.x() + 5, w.y() + 18, w.width() - 18, w.height() - 22);
    case Framing::scrollBar:
        return QRectF(w.x() + 5, w.y() + 18, w.width() + 2, w.height() - 9);
    case Framing::window:
        break;
    }
    return w.adjusted(-5, -5, 5, 5);
}

void TipScene::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF canvas(0, 0, 164, 110);
    QPainterPath clip;
    clip.addRoundedRect(canvas, 10, 10);
    painter.setClipPath(clip);
    QLinearGradient desktop(canvas.topLeft(), canvas.bottomRight());
    desktop.setColorAt(0, white(0.36));
    desktop.setColorAt(1, white(0.16));
    painter.fillRect(canvas, desktop);

    const QRectF w = drawnWindow();
    QPainterPath window;
    window.addRoundedRect(w, 6, 6);
    painter.fillPath(window, white(0.97));
    painter.save();
    // Intersecting keeps the title bar inside both the canvas and the window's rounded corners.
    // The restore brings back the canvas clip for what follows.
    painter.setClipPath(window, Qt::IntersectClip);
    painter.fillRect(QRectF(w.x(), w.y(), w.width(), 13), white(0.88));
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.66));
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QRectF(w.x() + 6 + 7 * i, w.y() + 4.25, 4.5, 4.5));

    // The page text, blurred as if scrolled too fast.
    QImage text(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // The image is sized in device pixels but drawn on in points: at a ratio of 2, a width of 100
    // points holds 200 pixels.
    text.setDevicePixelRatio(devicePixelRatioF());
    text.fill(Qt::transparent);
    {
        QPainter lines(&text);
        lines.setRenderHint(QPainter::Antialiasing);
        lines.setPen(Qt::NoPen);
        static constexpr std::array<qreal, 7> widths { 0.42, 0.94, 0.80, 0.88, 0.56, 0.90, 0.70 };
        for (int k = 0; k < int(widths.size()); ++k) {
            const qreal top = w.y() + 22 + 9.5 * k;
            // Stops before a line of text comes too near the window's bottom. Tops are at 36 +
            // 9.5k and the limit is 98 - 5 = 93: k = 5 ends at 87.5 and is drawn, k = 6 would end
            // at 97, so six of the seven widths are used.
            if (top + 4 >= w.bottom() - 5)
                break;
            lines.setBrush(k == 0 ? white(0.60) : white(0.76));
            lines.drawRoundedRect(QRectF(w.x() + 10, top, (w.width() - 28) * widths[size_t(k)], 4), 2, 2);
        }
    }
    if (m_blurred) {
        QImage blurred(text.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.fill(Qt::transparent);
        // A cheap box blur of 1.6 points, enough for a still drawing.
        const int r = qMax(1, qRound(1.6 * devicePixelRatioF()));
        // Each output pixel is the mean of the square of side 2r + 1 around it: r is 2 at a ratio
        // of 1 and 3 at a ratio of 2. Neighbours outside the image are left out and `n` counts
        // only the rest, so a corner with r = 2 divides by 9 and not 25. The pixel itself is
        // inside, so `n` is at least 1. The channels can be averaged separately because the format
        // is premultiplied: transparent neighbours add no colour, and no colour ends up above its
        // alpha.
        for (int y = 0; y < text.height(); ++y) {
            auto *out = reinterpret_cast<QRgb *>(blurred.scanLine(y));
            for (int x = 0; x < text.width(); ++x) {
                int a = 0, red = 0, green = 0, blue = 0, n = 0;
                for (int dy = -r; dy <= r; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= text.height())
                        continue;
                    const auto *in = reinterpret_cast<const QRgb *>(text.constScanLine(yy));
                    for (int dx = -r; dx <= r; ++dx) {
                        const int xx = x + dx;
                        if (xx < 0 || xx >= text.width())
                            continue;
                        a += qAlpha(in[xx]);
                        red += qRed(in[xx]);
                        green += qGreen(in[xx]);
                        blue += qBlue(in[xx]);
                        ++n;
                    }
                }
                out[x] = qRgba(red / n, green / n, blue / n, a / n);
            }
        }
        // The new image starts at a ratio of 1. Without this, a display with a ratio of 2 would
        // show the text at twice its size.
        blurred.setDevicePixelRatio(devicePixelRatioF());
        text = blurred;
    }
    painter.drawImage(QPointF(0, 0), text);

    QPainterPath bar;
    bar.addRoundedRect(QRectF(w.right() - 7, w.y() + 18, 3, 24), 1.5, 1.5);
    painter.fillPath(bar, white(0.68));

    const QRectF s = selection(m_framing);
    QPainterPath dim;
    // With the odd-even rule, the selection lies inside two rectangles and stays unfilled, so only
    // what is around it is dimmed. This needs the selection to lie within the canvas, as all three
    // framings do.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(canvas);
    dim.addRect(s);
    painter.fillPath(dim, Theme::dim());
    QPen bracketPen(Qt::white, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    bracketPen.setMiterLimit(10);
    painter.strokePath(CornerBrackets(10).path(s), bracketPen);

    if (m_arrow) {
        const QPointF centre = s.center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 15, 15);
        SymbolIcons::icon(*m_arrow).paint(&painter, QRectF(centre.x() - 7, centre.y() - 7, 14, 14).toRect());
    }
    // The edge is drawn without the clip. Its 0.5-point pen is centred on a path inset by 0.25, so
    // its outer side falls exactly on the canvas edge.
    painter.setClipping(false);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.08f);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(canvas.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
}

// `page` counts from 0 and may be out of range, as `setPage` clamps it. Either callback may be
// empty.
ScrollingTipsPanel::ScrollingTipsPanel(
    int page, std::function<void()> start, std::function<void()> closed, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , m_start(std::move(start))
    , m_onClosed(std::move(closed))
{
    setObjectName(QStringLiteral("ScrollingTips"));
    // Closed is gone: the next request makes a new window on its first page.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Scrolling Capture Tips"));
    setFixedSize(600, 410);
    setAutoFillBackground(true);
    const QFont base = font();
    const QColor ink2 = Theme::ink2().resolve(palette());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 44, 32, 24);
    column->setSpacing(0);
    m_pages = new QStackedLayout;

    struct Card
    {
        TipScene::Framing framing;
        std::optional<QString> arrow;
        bool blurred;
        bool good;
        QString caption;
    };
    using F = TipScene::Framing;
    // Builds a page with the title, the message and a centred row of cards between two stretches.
    // An empty list leaves a row that holds only its own stretches, which the last page relies on
    // to put other content there.
    const auto cardPage = [&](const QString &title, const QString &message, const QList<Card> &cards) {
        auto *pageWidget = new QWidget;
        auto *pageColumn = new QVBoxLayout(pageWidget);
        pageColumn->setContentsMargins(0, 0, 0, 0);
        pageColumn->setSpacing(0);
        QFont titleFont = Theme::tabular(sized(base, 24, QFont::DemiBold));
        titleFont.setStretch(QFont::Expanded);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.12);
        auto *titleLabel = label(title, titleFont);
        titleLabel->setAlignment(Qt::AlignHCenter);
        titleLabel->setObjectName(QStringLiteral("tipTitle"));
        pageColumn->addWidget(titleLabel);
        auto *messageLabel = label(message, sized(base, 13), ink2);
        messageLabel->setAlignment(Qt::AlignHCenter);
        messageLabel->setContentsMargins(0, 8, 0, 0);
        pageColumn->addLayout(CentredRow::around(messageLabel, 470));
        auto *area = new QHBoxLayout;
        area->setSpacing(20);
        area->addStretch(1);
        for (const Card &c : cards)
            area->addWidget(card(c.framing, c.arrow, c.blurred, c.good, c.caption, base, palette()));
        area->addStretch(1);
        pageColumn->addStretch(1);
        pageColumn->addLayout(area);
        pageColumn->addStretch(1);
        return pageWidget;
    };
    m_pages->addWidget(cardPage(QStringLiteral("Frame only what scrolls"),
        QStringLiteral(
            "Keep the frame inside the part of the window that moves. Leave out the scroll bar, toolbars and "
            "anything else that stays put."),
        { { F::content, std::nullopt, false, true, QStringLiteral("Only what scrolls") },
            { F::scrollBar, std::nullopt, false, false, QStringLiteral("The scroll bar too") },
            { F::window, std::nullopt, false, false, QStringLiteral("The whole window") } }));
    m_pages->addWidget(cardPage(QStringLiteral("Scroll up or down"),
        QStringLiteral("The capture grows as new parts of the page scroll into the frame, above or below. Sideways "
                       "scrolling is not captured."),
        { { F::content, QStringLiteral("arrow.up.and.down"), false, true, QStringLiteral("Up or down") },
            { F::content, QStringLiteral("arrow.left.and.right"), false, false, QStringLiteral("Sideways") },
            { F::content, QStringLiteral("arrow.up.and.down.and.arrow.left.and.right"), false, false,
                QStringLiteral("Every way") } }));
    m_pages->addWidget(cardPage(QStringLiteral("Take it slowly"),
        QStringLiteral("The preview adds each new part as it comes into the frame. Scroll too fast and it loses its "
                       "place. Auto Scroll in the capture panel scrolls for you."),
        { { F::content, QStringLiteral("arrow.down"), false, true, QStringLiteral("Steady") },
            { F::content, QStringLiteral("arrow.down"), true, false, QStringLiteral("Too fast") } }));
    QWidget *last = cardPage(QStringLiteral("If it loses its place"),
        QStringLiteral("These can stop a new part lining up with the last one:"), {});
    auto *rows = new QWidget;
    rows->setFixedWidth(400);
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(12);
    rowColumn->addWidget(
        tipRow(QStringLiteral("play.rectangle"), QStringLiteral("Video or animation inside the frame"), base));
    rowColumn->addWidget(
        tipRow(QStringLiteral("arrow.left.and.right"), QStringLiteral("Scrolling sideways, or at an angle"), base));
    rowColumn->addWidget(
        tipRow(QStringLiteral("hare"), QStringLiteral("Scrolling faster than the preview can follow"), base));
    auto *closing = label(QStringLiteral("Lost its place? Scroll back slowly until the last view lines up, or click "
                                         "Done to keep what you have."),
        sized(base, 12), ink2);
    closing->setContentsMargins(0, 8, 0, 0);
    rowColumn->addWidget(closing);
    // The items of a page are the title (0), the message (1), a stretch (2), the cards' row (3)
    // and a stretch (4). Index 3 puts the rows after the first stretch, in front of the empty
    // cards' row. A new item in `cardPage` above that point shifts this index, and the cast needs
    // the page's layout to stay a QVBoxLayout.
    static_cast<QVBoxLayout *>(last->layout())->insertWidget(3, rows, 0, Qt::AlignHCenter);
    m_pages->addWidget(last);
    // The pages have no parent until now; adding the stack to the column makes them children of
    // this window.
    column->addLayout(m_pages, 1);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *dots = new PageDots(pageCount);
    m_dots = dots;
    footer->addWidget(dots);
    footer->addStretch(1);
    m_back = new QPushButton(QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("tipsBack"));
    // With no focus on the buttons, key presses reach the panel's own `keyPressEvent`.
    m_back->setFocusPolicy(Qt::NoFocus);
    m_main = new InkButton(QStringLiteral("Next"));
    m_main->setObjectName(QStringLiteral("tipsMain"));
    m_main->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(m_back);
    footer->addWidget(m_main);
    column->addLayout(footer);
    connect(m_back, &QPushButton::clicked, this, &ScrollingTipsPanel::back);
    connect(m_main, &QPushButton::clicked, this, &ScrollingTipsPanel::advance);
    // Comes last because it uses the stack, the dots and both buttons. The footer must also be in
    // the window by now: showing Back while it had no parent would open it as a window of its own.
    setPage(page);
}

ScrollingTipsPanel::~ScrollingTipsPanel() = default;

void ScrollingTipsPanel::setPage(int page)
{
    // A negative page becomes the first one, and a page past the end the last.
    m_page = std::clamp(page, 0, pageCount - 1);
    m_pages->setCurrentIndex(m_page);
    // The cast holds because the constructor stores a PageDots in `m_dots`.
    static_cast<PageDots *>(m_dots)->setCurrent(m_page);
    m_back->setVisible(m_page >= 1);
    m_main->setText(m_page == pageCount - 1 ? QStringLiteral("Start Capture") : QStringLiteral("Next"));
}

// Moves one page on, or starts the capture from the last page. Both the main button and the Return
// and Enter keys come here.
void ScrollingTipsPanel::advance()
{
    if (m_page < pageCount - 1) {
        setPage(m_page + 1);
        return;
    }
    // Starting is not a close: `closed` must not make the selection key again first.
    m_onClosed = nullptr;
    // Copied first because the window deletes itself once closed, so nothing below `close` reads a
    // member. `start` runs after the close, when the keyboard has been released and can be taken
    // by what comes next.
    const std::function<void()> start = m_start;
    close();
    if (start)
        start();
}

void ScrollingTipsPanel::back()
{
    if (m_page > 0)
        setPage(m_page - 1);
}

// Escape closes on whichever page is showing and so leads to `closed`. Return and the keypad's
// Enter act as the main button, which on the last page means starting the capture.
void ScrollingTipsPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        advance();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ScrollingTipsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Over the selection overlay no window manager hands out focus: the tips take the keyboard.
    raise();
    grabKeyboard();
}

void ScrollingTipsPanel::closeEvent(QCloseEvent *event)
{
    // Ends the grab made in `showEvent`, and does so before `closed` runs, so that the callback
    // can hand the keyboard to another window.
    releaseKeyboard();
    QWidget::closeEvent(event);
    // The member is emptied before the call, so `closed` runs at most once, even if another close
    // event arrives during it. When `advance` has cleared the member, there is nothing to run
    // here.
    if (auto closed = std::exchange(m_onClosed, nullptr))
        closed();
}

void ScrollingTipsPanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Theme::rule(palette()));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height. Taking 1 off
    // each keeps the right and bottom lines inside: in the 600 by 410 window they fall on column
    // 599 and row 409.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The window is returned without being shown, and it grabs the keyboard only once the caller shows
// it. It has no parent and deletes itself on closing, so a pointer kept beyond that needs a guard
// such as QPointer.
QWidget *ScrollingTipsPanels::open(int page, std::function<void()> start, std::function<void()> closed) const
{
    return new ScrollingTipsPanel(page, std::move(start), std::move(closed));
}
