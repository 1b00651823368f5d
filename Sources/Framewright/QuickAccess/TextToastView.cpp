/*
 * Lays out what a text capture shows: the small toast and the content of the larger text window.
 * The toast is settled in its constructor, which asks title(), detail(), firstLine() and
 * offersShow() once each or more and builds only the parts the text calls for; a new text needs a
 * new view. Its button merely passes the click on as a signal, and the owner opens the window.
 * RecognizedTextView stacks a scrolling page over a row with the Copy button, and mouse and
 * keyboard both reach copy() through that button's click.
 */
#include "Framewright/QuickAccess/TextToastView.h"

#include "Framewright/Design/ElidingLabel.h"
#include "Framewright/Design/Theme.h"
#include "FramewrightCore/Text/RecognizedTextLines.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFont sized(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The label is made first because the quiet colour is resolved against its own palette.
QLabel *quietLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::tabular(font));
    QPalette quiet = label->palette();
    quiet.setColor(QPalette::WindowText, Theme::ink2().resolve(label->palette()));
    label->setPalette(quiet);
    return label;
}

// The capsule button of the toast: faint fill, stronger while hovered and pressed.
class ToastButton : public QPushButton
{
public:
    ToastButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        setFont(sized(font(), 13, QFont::Medium));
        setFixedHeight(28);
        // Measured after setFont(), as the metrics follow the font. The extra 28 leaves 14 on each
        // side, the radius of the round ends: a text 32 wide gives at least 60.
        setMinimumWidth(fontMetrics().horizontalAdvance(text) + 28);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        // Repaints the button as the pointer enters and leaves; paintEvent() reads underMouse()
        // and would otherwise show an outdated fill.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::WindowText);
        // Pressed wins over hovered. The fill is the text colour thinned out, so it follows a
        // light or dark palette.
        fill.setAlphaF(isDown() ? 0.16f : underMouse() ? 0.10f : 0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

TextToastView::TextToastView(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setFixedWidth(380);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(14);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // title() and the other getters read m_text, which the initialiser list has already set.
    auto *heading = new QLabel(title(), this);
    heading->setFont(sized(font(), 13, QFont::DemiBold));
    column->addWidget(heading);
    column->addWidget(quietLabel(detail(), sized(font(), 11), this));
    // Text made up of blank lines only has no first line, yet it is not empty: the toast then says
    // "Text copied" and still offers "Show".
    if (!firstLine().isEmpty()) {
        column->addSpacing(4);
        auto *line = new ElidingLabel(firstLine(), this);
        line->setFont(sized(font(), 12));
        line->setElideMode(Qt::ElideRight);
        line->setMaximumLines(1);
        column->addWidget(line);
    }
    // The stretch gives the column all the width the button leaves: 380 less the margins (16 + 12)
    // and the spacing (14) is 338, so a button of 60 leaves 278.
    row->addLayout(column, 1);
    if (offersShow()) {
        auto *show = new ToastButton(QStringLiteral("Show"), this);
        show->setToolTip(QStringLiteral("Show the recognised text"));
        connect(show, &QPushButton::clicked, this, &TextToastView::showRequested);
        row->addWidget(show);
    }
}

QString TextToastView::title() const
{
    return m_text.isEmpty() ? QStringLiteral("No text found") : QStringLiteral("Text copied");
}

QString TextToastView::detail() const
{
    return m_text.isEmpty() ? QStringLiteral("Try a larger area with clearer text.")
                            : RecognizedTextLines::summary(m_text);
}

QString TextToastView::firstLine() const
{
    const QStringList lines = RecognizedTextLines::lines(m_text);
    return lines.isEmpty() ? QString() : lines.constFirst();
}

// The same test as in title() and detail(), so the "No text found" toast has no button.
bool TextToastView::offersShow() const
{
    return !m_text.isEmpty();
}

RecognizedTextView::RecognizedTextView(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setMinimumSize(320, 200);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    // The page takes the width of the view, so the label below wraps its lines to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    stack->addWidget(quietLabel(RecognizedTextLines::summary(text), sized(font(), 11), page));
    auto *whole = new QLabel(page);
    // Without this QLabel guesses the format, and captured text that looks like HTML would be
    // rendered instead of shown as it was read.
    whole->setTextFormat(Qt::PlainText);
    whole->setText(text);
    whole->setWordWrap(true);
    whole->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    whole->setFont(sized(font(), 13));
    whole->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(whole);
    stack->addStretch(1);
    scroll->setWidget(page);
    column->addWidget(scroll, 1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    column->addWidget(rule);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->addStretch(1);
    m_copy = new QPushButton(QStringLiteral("Copy"), this);
    m_copy->setMinimumWidth(72);
    // Qt acts on a default button only inside a QDialog; elsewhere the shortcuts below do the
    // work.
    m_copy->setDefault(true);
    connect(m_copy, &QPushButton::clicked, this, &RecognizedTextView::copy);
    // Return copies, as the default button of a dialog would.
    for (const int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // The keys count only while the focus is in this widget or one of its children, so Return
        // elsewhere does not copy.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_copy, &QPushButton::click);
    }
    buttons->addWidget(m_copy);
    column->addLayout(buttons);
}

// Copies the whole text, whatever part of it is selected in the label.
void RecognizedTextView::copy()
{
    QGuiApplication::clipboard()->setText(m_text);
    m_copy->setText(QStringLiteral("Copied"));
    // Each press resets on its own time, as the first one still does.
    QPointer<QPushButton> button(m_copy);
    // Earlier timers are not cancelled: after presses at 0 and 1000 ms the label turns back at
    // 1500, and the second timer at 2500 changes nothing.
    QTimer::singleShot(1500, m_copy, [button] {
        if (button)
            button->setText(QStringLiteral("Copy"));
    });
}
