/*
 * Lays out the fixed-size setup page and keeps it in step with SetupModel. The constructor builds
 * the widgets first, because makeRows and makePractice fill the pointers that the connections and
 * the first showStatus and showPicture rely on. From then on each model signal leads to a show
 * method that reads the model afresh and rewrites its widgets. In the other direction the login
 * check box writes to the model, while button presses and a drag on the card leave as signals.
 */
#include "Framewright/Setup/SetupView.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Permissions/InkButton.h"
#include "Framewright/Setup/SetupModel.h"
#include "Framewright/Setup/SetupPieces.h"
#include "Framewright/Setup/SetupPracticeCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Works on its own copy of the font, so the family and other traits of the caller's font carry
// over. The size is in pixels, which keeps the text in proportion to a page whose size is fixed.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// A label in the secondary ink, kept so when the appearance changes.
class InkLabel : public QLabel
{
public:
    InkLabel(const QString &text, int pixels, QWidget *parent, QFont::Weight weight = QFont::Normal)
        : QLabel(text, parent)
    {
        setFont(sized(font(), pixels, weight));
        applyInk();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The cleared palette drops the ink set earlier, so applyInk starts from the inherited
        // colours of the new appearance. setPalette raises PaletteChange, a different event type,
        // so this branch does not trigger itself.
        if (event->type() == QEvent::ApplicationPaletteChange) {
            setPalette(QPalette());
            applyInk();
        }
        QLabel::changeEvent(event);
    }

private:
    void applyInk()
    {
        // The ink is resolved against the label's palette of the moment, so the palette must be
        // current before this runs. Only WindowText, the role a label draws its text with, is
        // replaced.
        QPalette ink = palette();
        ink.setColor(QPalette::WindowText, Theme::ink2().resolve(ink));
        setPalette(ink);
    }
};

} // namespace

SetupView::SetupView(SetupModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setFixedSize(pageSize);
    // A plain child widget paints no background of its own; the role picks the colour and the next
    // line turns the filling on.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *page = new QVBoxLayout(this);
    // The window manager draws the title bar above the page.
    page->setContentsMargins(32, 28, 32, 24);
    page->setSpacing(0);

    auto *icon = new QLabel(this);
    icon->setFixedSize(64, 64);
    QIcon appIcon = QApplication::windowIcon();
    // The application may have set no window icon. If the theme has none either, the label still
    // keeps its fixed 64 × 64 box, so the header below does not move up.
    if (appIcon.isNull())
        appIcon = QIcon::fromTheme(QStringLiteral("lumatrope"));
    icon->setPixmap(appIcon.pixmap(64, 64));
    page->addWidget(icon);

    auto *title = new QLabel(QStringLiteral("Set up Lumatrope"), this);
    QFont titleFont = Theme::tabular(sized(font(), 26, QFont::DemiBold));
    titleFont.setStretch(QFont::Expanded);
    // Absolute spacing is in pixels, not a percentage, so it does not follow if the 26 pixel title
    // size is changed.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.13);
    title->setFont(titleFont);
    page->addSpacing(14);
    page->addWidget(title);

    page->addSpacing(6);
    page->addWidget(new InkLabel(
        QStringLiteral("What this desktop lets Lumatrope do. Everything stays on this computer."), 13, this));

    page->addSpacing(20);
    page->addWidget(makeRows());

    auto *divider = new SetupRule(this);
    page->addSpacing(22);
    page->addWidget(divider);

    page->addSpacing(18);
    page->addWidget(makePractice());

    // The stretch takes whatever height is left over, including that of a hidden shortcut block,
    // and so holds the footer at the bottom. The fixed spacing after it keeps a gap of 24 even
    // when nothing is left over.
    page->addStretch(1);
    page->addSpacing(24);

    auto *footer = new QHBoxLayout;
    footer->addWidget(new InkLabel(QStringLiteral("Change any of this later in Settings."), 11, this));
    footer->addStretch(1);
    m_done = new InkButton(QStringLiteral("Done"), this);
    // Return presses this button. The other push buttons switch autoDefault off, so that focus on
    // one of them does not make it the dialog's default instead.
    m_done->setDefault(true);
    footer->addWidget(m_done);
    page->addLayout(footer);

    connect(m_done, &QPushButton::clicked, this, &SetupView::doneClicked);
    connect(m_tryItNow, &QPushButton::clicked, this, &SetupView::tryItNowClicked);
    // A drag started on the picture is the same practice capture as Try It Now.
    connect(m_card, &SetupPracticeCard::practiceRequested, this, &SetupView::tryItNowClicked);
    // toggled also fires when code changes the box. makeRows sets the first state before this
    // connection exists, so building the page writes nothing back to the model.
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) { m_model.setOpenAtLogin(on); });
    connect(&m_model, &SetupModel::statusChanged, this, &SetupView::showStatus);
    // setChecked emits toggled only on a real change, which ends the round trip: if the model goes
    // from off to on, the box emits once and writes on back, and a further setChecked(true) is
    // silent. The detail is redrawn too, as it depends on the switch as well as on the status.
    connect(&m_model, &SetupModel::openAtLoginChanged, this, [this] {
        m_login->setChecked(m_model.openAtLogin());
        showLoginDetail();
    });
    connect(&m_model, &SetupModel::pictureChanged, this, &SetupView::showPicture);
    // The signals only tell of later changes, so what the model already holds is drawn here once.
    showStatus();
    showPicture();
}

QString SetupView::approvalHint()
{
    return QStringLiteral("Allow Lumatrope in the desktop's settings › Startup Applications.");
}

QString SetupView::loginDetail()
{
    return QStringLiteral("Keep Lumatrope in the tray after a restart.");
}

// Gives the stack back twice: through the reference, for the member that showStatus switches
// later, and as the widget to put in the row. The order of the pages is a contract: index 0 is the
// button and index 1 the done mark, as showStatus and showsOn assume.
QWidget *SetupView::makeAccessory(PermissionKind kind, QStackedWidget *&stack)
{
    stack = new QStackedWidget;
    auto *allow = new QPushButton(QStringLiteral("Allow…"));
    allow->setAutoDefault(false);
    // kind is captured by value, because the connection outlives this call.
    connect(allow, &QPushButton::clicked, this, [this, kind] { Q_EMIT allowClicked(kind); });
    stack->addWidget(allow);
    stack->addWidget(new SetupOn(QStringLiteral("Ready")));
    // A stacked widget asks for the size of its largest page, so with a fixed policy the accessory
    // keeps its width when the button gives way to the mark.
    stack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return stack;
}

// The rows start with the details of a default SetupStatus: no access and no microphone. The
// constructor's showStatus replaces these before the page can be shown.
QWidget *SetupView::makeRows()
{
    auto *group = new SetupGroup(this);
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Each row says what this desktop lets Lumatrope do: an X11 display that lets it in, input it may
    // post (Auto Scroll) and watch (the keys in a recording), and what the sound server has.
    m_displayRow = new SetupRow(QStringLiteral("display"), QStringLiteral("Display access"), displayDetail(false),
        makeAccessory(PermissionKind::screenRecording, m_screenRecording), group);
    rows->addWidget(m_displayRow);
    rows->addWidget(new SetupRule(group));
    m_inputRow = new SetupRow(QStringLiteral("keyboard"), QStringLiteral("Input"), inputDetail(false, false),
        makeAccessory(PermissionKind::accessibility, m_accessibility), group);
    rows->addWidget(m_inputRow);
    rows->addWidget(new SetupRule(group));
    m_soundRow = new SetupRow(QStringLiteral("mic"), QStringLiteral("Sound"),
        soundDetail(PermissionProbes::Microphone::noInput), makeAccessory(PermissionKind::microphone, m_sound), group);
    rows->addWidget(m_soundRow);
    rows->addWidget(new SetupRule(group));
    m_login = new QCheckBox;
    // The box has no text of its own, since the row carries the title, so assistive tools need the
    // name given here.
    m_login->setAccessibleName(QStringLiteral("Open at login"));
    m_login->setChecked(m_model.openAtLogin());
    m_loginRow = new SetupRow(QStringLiteral("power"), QStringLiteral("Open at login"), loginDetail(), m_login, group);
    rows->addWidget(m_loginRow);
    return group;
}

QWidget *SetupView::makePractice()
{
    auto *practice = new QWidget(this);
    auto *column = new QVBoxLayout(practice);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The heading, the caps and the spacing around them share one widget, so that showStatus can
    // hide them together.
    m_shortcutBlock = new QWidget(practice);
    auto *block = new QVBoxLayout(m_shortcutBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    block->addWidget(new InkLabel(QStringLiteral("Your shortcut"), 11, m_shortcutBlock, QFont::DemiBold));
    block->addSpacing(10);
    m_caps = new QHBoxLayout;
    m_caps->setSpacing(8);
    // This stretch pushes the caps to the left and must stay the last item: showStatus inserts the
    // caps before it and counts on it when clearing them.
    m_caps->addStretch(1);
    block->addLayout(m_caps);
    block->addSpacing(10);
    column->addWidget(m_shortcutBlock);

    m_card = new SetupPracticeCard(practice);
    column->addSpacing(4);
    column->addWidget(m_card);
    column->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->addWidget(new InkLabel(QStringLiteral("Drag across the picture, then release."), 13, practice));
    row->addStretch(1);
    m_tryItNow = new QPushButton(QStringLiteral("Try It Now"), practice);
    m_tryItNow->setAutoDefault(false);
    m_tryItNow->setToolTip(QStringLiteral("Start Capture Area"));
    row->addWidget(m_tryItNow);
    column->addLayout(row);
    return practice;
}

void SetupView::showStatus()
{
    const SetupStatus &status = m_model.status();
    m_screenRecording->setCurrentIndex(status.screenRecording ? 1 : 0);
    m_accessibility->setCurrentIndex(status.accessibility ? 1 : 0);
    m_sound->setCurrentIndex(status.microphone == PermissionProbes::Microphone::ready ? 1 : 0);
    m_displayRow->setDetail(displayDetail(status.screenRecording));
    m_inputRow->setDetail(inputDetail(status.accessibility, status.inputWatching));
    m_soundRow->setDetail(soundDetail(status.microphone));
    showLoginDetail();

    // The caps are compared as shown, so a change elsewhere in the status does not destroy and
    // rebuild them.
    if (keyCaps() != status.shortcut) {
        // Leaves only the stretch: with two caps the count goes 3, 2, 1 and stops. takeAt hands
        // over just the layout item, and the cap would remain a child of the block, so both are
        // deleted.
        while (m_caps->count() > 1) {
            QLayoutItem *item = m_caps->takeAt(0);
            delete item->widget();
            delete item;
        }
        // Each cap goes in at its own index, ahead of the stretch: "Ctrl" lands at 0, "4" at 1,
        // and the stretch moves on to 2.
        for (int i = 0; i < status.shortcut.size(); ++i)
            m_caps->insertWidget(i, new SetupKeyCap(status.shortcut.at(i), m_shortcutBlock), 0, Qt::AlignVCenter);
    }
    m_shortcutBlock->setVisible(!status.shortcut.isEmpty());
    m_shortcutBlock->setAccessibleName(QStringLiteral("Capture Area shortcut: ") + status.shortcut.join(QString()));
}

// The hint needs both conditions: an approval still missing does not matter while the switch is
// off, and then the ordinary detail shows. Either input can change alone, so showStatus and the
// openAtLoginChanged handler both call this.
void SetupView::showLoginDetail()
{
    const bool waiting = m_model.status().loginNeedsApproval && m_model.openAtLogin();
    m_loginRow->setDetail(waiting ? approvalHint() : loginDetail());
}

void SetupView::showPicture()
{
    m_card->setPicture(m_model.picture());
}

// Several permissions share a row: camera goes with sound, keystrokes with input. There is no
// default label, so the compiler can warn when a new kind is not placed.
QStackedWidget *SetupView::stackOf(PermissionKind kind) const
{
    switch (kind) {
    case PermissionKind::screenRecording:
        return m_screenRecording;
    case PermissionKind::microphone:
    case PermissionKind::camera:
        return m_sound;
    case PermissionKind::accessibility:
    case PermissionKind::keystrokes:
        break;
    }
    return m_accessibility;
}

// Must group the kinds exactly as stackOf does, or showsOn and rowDetail would speak of different
// rows for one permission.
SetupRow *SetupView::rowOf(PermissionKind kind) const
{
    switch (kind) {
    case PermissionKind::screenRecording:
        return m_displayRow;
    case PermissionKind::microphone:
    case PermissionKind::camera:
        return m_soundRow;
    case PermissionKind::accessibility:
    case PermissionKind::keystrokes:
        break;
    }
    return m_inputRow;
}

bool SetupView::showsOn(PermissionKind kind) const
{
    return stackOf(kind)->currentIndex() == 1;
}

QString SetupView::rowDetail(PermissionKind kind) const
{
    return rowOf(kind)->detail();
}

QString SetupView::displayDetail(bool reachable)
{
    return reachable ? QStringLiteral("Lumatrope reads the screen of this X11 display.")
                     : QStringLiteral("No X11 display lets Lumatrope in, so nothing can be captured.");
}

// The first test takes the case where both hold, so each later one means that ability alone. The
// row's done mark follows posting only: with watching but no posting, the button stays beside a
// text that says keys can be shown.
QString SetupView::inputDetail(bool posting, bool watching)
{
    if (posting && watching)
        return QStringLiteral("Auto Scroll can scroll for you, and recordings can show your keys.");
    if (posting)
        return QStringLiteral("Auto Scroll can scroll for you. This display cannot show your keys.");
    if (watching)
        return QStringLiteral("Recordings can show your keys. Optional: Auto Scroll needs XTEST.");
    return QStringLiteral("Optional. This display takes no scrolling and shows no keys.");
}

// Only ready also earns the done mark in showStatus; the other three states keep the button. A
// missing sound server leaves the switch for the last line.
QString SetupView::soundDetail(PermissionProbes::Microphone microphone)
{
    switch (microphone) {
    case PermissionProbes::Microphone::ready:
        return QStringLiteral("Recordings can take your microphone and your computer's sound.");
    case PermissionProbes::Microphone::muted:
        return QStringLiteral("The microphone is muted. Recordings can take your computer's sound.");
    case PermissionProbes::Microphone::noInput:
        return QStringLiteral("No microphone found. Recordings can take your computer's sound.");
    case PermissionProbes::Microphone::noSoundServer:
        break;
    }
    return QStringLiteral("No sound server answers, so recordings have no sound.");
}

QString SetupView::loginRowDetail() const
{
    return m_loginRow->detail();
}

// Reads the widgets, not the model, so showStatus can compare what is on the page with what should
// be. The trailing stretch has no widget, so its cast gives null and it is skipped.
QStringList SetupView::keyCaps() const
{
    QStringList keys;
    for (int i = 0; i < m_caps->count(); ++i) {
        if (const auto *cap = qobject_cast<const SetupKeyCap *>(m_caps->itemAt(i)->widget()))
            keys.append(cap->key());
    }
    return keys;
}
