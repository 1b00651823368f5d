/*
 * Draws the search panel's card and turns its clicks and keys into calls on the controller. The
 * constructor builds the rows for all three stages once; refresh() then fills, shows and hides
 * them from the state of the controller and the store, whenever either signals a change. Input
 * goes the other way: buttons, link and Return end in choose() or cancel(), typing in setWords(),
 * and what they change comes back through refresh(). Besides its widgets, the card remembers only
 * the stage and the height it last had.
 */
#include "Framewright/Search/ScreenshotSearchHUD.h"

#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/Intelligence.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Search/LocalScreenshotSearchController.h"
#include "Framewright/Search/SearchThumbnail.h"
#include "FramewrightCore/Search/SearchModelFile.h"
#include "FramewrightSearch/Download/DownloadProgressText.h"
#include "FramewrightSearch/Store/SearchModelStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using Stage = ScreenshotSearchController::Stage;
using Purpose = ScreenshotSearchController::Purpose;
using Choice = ScreenshotSearchController::Choice;

constexpr int cardWidth = 420;

QFont sized(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *wrappingLabel(const QFont &font)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setFont(font);
    // Plain text, so that a character such as < in a message is shown as it is and not read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    // Vertically the label may grow but is not squeezed below its size hint, which would cut
    // wrapped lines.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return label;
}

void setSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    // WindowText is the colour role a QLabel draws its text with; the other roles stay as they
    // were.
    palette.setColor(QPalette::WindowText, Theme::ink2().resolve(palette));
    widget->setPalette(palette);
}

// A row whose content sits below a gap of `top` points.
QWidget *padded(QWidget *content, int top)
{
    // Hiding the returned row takes the gap away along with the content. Hiding the content alone
    // would leave the gap standing, so refresh() switches the rows.
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return row;
}

QLabel *symbolLabel(const QString &symbol, int pixels)
{
    auto *label = new QLabel;
    label->setPixmap(SymbolIcons::icon(symbol).pixmap(pixels, pixels));
    label->setAlignment(Qt::AlignTop);
    return label;
}

} // namespace

ScreenshotSearchHUD::ScreenshotSearchHUD(LocalScreenshotSearchController &controller, QWidget *parent)
    : GlassFrame(GlassShape::roundedRect(18), nullptr, parent), m_controller(controller)
{
    auto *card = new QWidget;
    // With the width fixed, longer text can only make the card taller. Of the 420, margins take 32
    // and the gap 14, which leaves 374 for the thumbnail and the text column.
    card->setFixedWidth(cardWidth);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    m_thumbnail = new SearchThumbnail;
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    row->addLayout(column, 1);

    m_title = wrappingLabel(sized(font(), 13, QFont::DemiBold));
    column->addWidget(m_title);
    m_detail = wrappingLabel(Theme::tabular(sized(font(), 11)));
    setSecondary(m_detail);
    column->addWidget(padded(m_detail, 3));
    m_bar = new IntelligenceBar;
    m_barRow = padded(m_bar, 12);
    column->addWidget(m_barRow);

    // Offer: the privacy line, then (for a search) the link to type words instead.
    m_offerDetails = new QWidget;
    auto *offer = new QVBoxLayout(m_offerDetails);
    offer->setContentsMargins(0, 10, 0, 0);
    offer->setSpacing(0);
    auto *privacyLine = new QHBoxLayout;
    privacyLine->setSpacing(6);
    privacyLine->addWidget(symbolLabel(QStringLiteral("lock.fill"), 10), 0, Qt::AlignTop);
    m_privacy = wrappingLabel(sized(font(), 11));
    setSecondary(m_privacy);
    privacyLine->addWidget(m_privacy, 1);
    offer->addLayout(privacyLine);
    m_wordsLink = new SearchLinkButton(QStringLiteral("Type words instead"));
    m_wordsLink->setToolTip(QStringLiteral("Search with words you type, without downloading"));
    // Wrapped in a row of its own, so that a note's offer loses the link and the 8 points above it
    // together.
    m_linkRow = padded(m_wordsLink, 8);
    offer->addWidget(m_linkRow);
    column->addWidget(m_offerDetails);

    // Words: the field and, when the words were refused, why.
    m_wordsDetails = new QWidget;
    auto *words = new QVBoxLayout(m_wordsDetails);
    words->setContentsMargins(0, 10, 0, 0);
    words->setSpacing(6);
    m_field = new QLineEdit;
    m_field->setPlaceholderText(QStringLiteral("Name or description"));
    m_field->setAccessibleName(QStringLiteral("Search words"));
    m_field->setFont(sized(font(), 13));
    words->addWidget(m_field);
    m_problemRow = new QWidget;
    auto *problem = new QHBoxLayout(m_problemRow);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(4);
    problem->addWidget(symbolLabel(QStringLiteral("exclamationmark.circle"), 11), 0, Qt::AlignTop);
    m_problem = wrappingLabel(sized(font(), 11));
    setSecondary(m_problem);
    problem->addWidget(m_problem, 1);
    words->addWidget(m_problemRow);
    column->addWidget(m_wordsDetails);

    column->addSpacing(14);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addStretch(1);
    m_notNow = new HUDButton(QStringLiteral("Not Now"));
    m_notNow->setToolTip(QStringLiteral("Close, without downloading (Esc)"));
    m_cancel = new HUDButton(QStringLiteral("Cancel"));
    m_download = new HUDButton(QStringLiteral("Download"));
    m_download->setProminent(true);
    // Made without a label: refresh() writes it, since it names the engine chosen at the time.
    m_search = new HUDButton;
    m_search->setProminent(true);
    for (HUDButton *button : { m_notNow, m_cancel, m_download, m_search }) {
        // Without focus of their own the buttons do not pull the keyboard out of the words field
        // when clicked, and Return stays with handleKey.
        button->setFocusPolicy(Qt::NoFocus);
        footer->addWidget(button);
    }
    column->addLayout(footer);
    setContent(card);

    // A click can end in the controller's hidePanel. That deletes the panel later and not at once,
    // so the button is still there when its signal returns.
    connect(m_notNow, &HUDButton::clicked, &m_controller, [this] { m_controller.cancel(); });
    connect(m_cancel, &HUDButton::clicked, &m_controller, [this] { m_controller.cancel(); });
    connect(m_download, &HUDButton::clicked, &m_controller, [this] { m_controller.choose(Choice::download); });
    connect(m_search, &HUDButton::clicked, &m_controller, [this] { m_controller.choose(Choice::search); });
    connect(m_wordsLink, &SearchLinkButton::clicked, &m_controller, [this] { m_controller.choose(Choice::words); });
    // textEdited comes from the user's typing and not from setText, so refresh() can write the
    // field without calling back into the controller.
    connect(
        m_field, &QLineEdit::textEdited, &m_controller, [this](const QString &text) { m_controller.setWords(text); });
    // The card itself is the receiver, so Qt drops both refresh connections when it is destroyed,
    // though the controller and the store live on.
    connect(&m_controller, &ScreenshotSearchController::stateChanged, this, &ScreenshotSearchHUD::refresh);
    connect(&m_controller.store(), &SearchModelStore::changed, this, &ScreenshotSearchHUD::refresh);
    // Passed as a function, so that the setting can be asked for when it matters instead of being
    // fixed while the card is built.
    m_thumbnail->setReduceMotionSource([this] { return m_controller.reduceMotion(); });
    m_bar->setReduceMotionSource([this] { return m_controller.reduceMotion(); });
    // Last, because refresh() touches nearly every widget made above and measures the finished
    // layout.
    refresh();
}

QString ScreenshotSearchHUD::modelSize()
{
    return DownloadProgressText::amount(SearchModelFile::totalBytes(), false);
}

QString ScreenshotSearchHUD::title() const
{
    const SearchModelStore &store = m_controller.store();
    switch (m_controller.stage()) {
    case Stage::offer:
        return m_controller.purpose() == Purpose::note ? QStringLiteral("Write a note about this picture")
                                                       : QStringLiteral("Search what's in this screenshot");
    case Stage::download:
        return store.isVerifying() ? QStringLiteral("Checking the download")
                                   : QStringLiteral("Downloading image recognition");
    case Stage::words:
        return QStringLiteral("What would you like to search for?");
    }
    return {};
}

QString ScreenshotSearchHUD::detail() const
{
    const SearchModelStore &store = m_controller.store();
    const QString engine = ScreenshotSearchProviders::title(m_controller.provider());
    switch (m_controller.stage()) {
    case Stage::offer:
        return m_controller.purpose() == Purpose::note
            ? QStringLiteral("Lumatrope writes it on this computer, and you can change it. First it needs a one-time "
                             "%1 download.")
                  .arg(modelSize())
            : QStringLiteral("Lumatrope recognises it on this computer and opens web results. First it needs a "
                             "one-time %1 download.")
                  .arg(modelSize());
    case Stage::download:
        // Tested before isDownloading(), so that the checking text wins if the store reports both.
        if (store.isVerifying())
            return QStringLiteral("Making sure every file arrived complete.");
        if (store.isDownloading())
            return store.progressDescription();
        // The controller shows this stage just before it calls download(), so for a moment the
        // store is neither downloading nor verifying.
        return QStringLiteral("Starting · ") + modelSize();
    case Stage::words:
        return QStringLiteral("Type a name or description. %1 results open in your browser.").arg(engine);
    }
    return {};
}

QString ScreenshotSearchHUD::privacyText() const
{
    if (m_controller.purpose() == Purpose::note)
        return QStringLiteral("The picture never leaves this computer.");
    return QStringLiteral("The screenshot never leaves this computer. Only the search words go to %1, in your browser.")
        .arg(ScreenshotSearchProviders::title(m_controller.provider()));
}

// Writes the whole card anew from the current state, so it may run any number of times and after
// any signal. The measuring at the end must follow all changes of text and visibility, or the
// panel would be fitted to the old content.
void ScreenshotSearchHUD::refresh()
{
    const Stage stage = m_controller.stage();
    const bool note = m_controller.purpose() == Purpose::note;
    const SearchModelStore &store = m_controller.store();
    const QString engine = ScreenshotSearchProviders::title(m_controller.provider());

    m_thumbnail->setImage(m_controller.image());
    m_thumbnail->setLook(stage == Stage::offer ? SearchThumbnail::Look::offered : SearchThumbnail::Look::plain);
    m_title->setText(title());
    m_detail->setText(detail());
    m_barRow->setVisible(stage == Stage::download);
    // While the files are checked the bar gets no value at all instead of a fraction.
    if (stage == Stage::download)
        m_bar->setValue(store.isVerifying() ? std::nullopt : std::optional<double>(store.progress()));

    m_offerDetails->setVisible(stage == Stage::offer);
    m_privacy->setText(privacyText());
    // Typed words are of no use to a note: prepareForNote takes any choice but download as a
    // refusal.
    m_linkRow->setVisible(!note);

    m_wordsDetails->setVisible(stage == Stage::words);
    // Written only when it differs: setText puts the cursor at the end, which would disturb
    // someone typing in the middle of the words.
    if (m_field->text() != m_controller.words())
        m_field->setText(m_controller.words());
    const std::optional<QString> problem = m_controller.wordsProblem();
    m_problemRow->setVisible(problem.has_value());
    m_problem->setText(problem.value_or(QString()));

    m_notNow->setVisible(stage == Stage::offer);
    m_download->setVisible(stage == Stage::offer);
    m_download->setToolTip(QStringLiteral("Download image recognition (%1), then %2")
                               .arg(modelSize(), note ? QStringLiteral("write the note") : QStringLiteral("search")));
    m_cancel->setVisible(stage != Stage::offer);
    m_cancel->setToolTip(note ? QStringLiteral("Stop, without writing a note (Esc)")
                              : QStringLiteral("Stop, without opening any results (Esc)"));
    m_search->setVisible(stage == Stage::words);
    m_search->setText(QStringLiteral("Search ") + engine);
    // Trimmed for the test alone: three spaces leave the button off, while the controller keeps
    // the words as typed.
    m_search->setEnabled(!m_controller.words().trimmed().isEmpty());

    // The field takes the keyboard each time the words step begins.
    if (int(stage) != m_shownStage) {
        // Remembered so that the refresh after each keystroke, still in the same step, does not
        // set the focus again.
        m_shownStage = int(stage);
        if (stage == Stage::words)
            m_field->setFocus(Qt::OtherFocusReason);
    }
    // The nested layouts keep the heights they worked out for the old texts until their pending
    // requests run: a problem line shown just now would be measured at no height, and the panel would
    // keep its size and cut the line. The height is the one at the width the card has.
    for (QLayout *nested : findChildren<QLayout *>())
        nested->invalidate();
    // Carries out the pending layout now, so that the sizes read below belong to the new texts.
    if (QLayout *frame = layout())
        frame->activate();
    // A fixed width shows as equal minimum and maximum; without one the size hint has to do.
    const int width = minimumWidth() == maximumWidth() ? minimumWidth() : sizeHint().width();
    // Wrapped text needs more lines the narrower it is, so the height is asked for at this width
    // wherever the layout can tell.
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    // Only a new height asks for a refit. If a problem line takes the card from 200 to 220, the
    // panel is refitted once, and later refreshes at 220 leave it alone.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        m_controller.contentHeightChanged();
    }
}

// True means that the key was used up. The panel's onKeyDown hands this answer on, and
// keyPressEvent accepts the event by it.
bool ScreenshotSearchHUD::handleKey(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that one is masked out; Return with Ctrl,
    // Shift or Alt is left to others.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Return is the default action: Download on the offer; in the words step it submits the field
    // (blank words too: the controller says what is wrong with them).
    switch (m_controller.stage()) {
    case Stage::offer:
        m_controller.choose(Choice::download);
        return true;
    case Stage::words:
        m_controller.choose(Choice::search);
        return true;
    // There is nothing to confirm during a download, so Return is reported as unused.
    case Stage::download:
        return false;
    }
    return false;
}

// Serves a Return that arrives at this widget itself and not through the panel's onKeyDown; unused
// keys go on to GlassFrame.
void ScreenshotSearchHUD::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event)) {
        event->accept();
        return;
    }
    GlassFrame::keyPressEvent(event);
}
