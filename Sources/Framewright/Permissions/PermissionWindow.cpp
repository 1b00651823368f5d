/*
 * Builds the dialog once and afterwards only changes its texts and what is visible. The
 * constructor reads the grant, the settings check and the microphone state into members; texts()
 * picks the wording from those members and showState() puts it on the widgets. A timer calls
 * poll(), which reads the grant and the microphone again and either closes the window or refreshes
 * it. The constructor makes the timer but does not start it, so startWatching() has to be called
 * for the window to notice a grant.
 */
#include "Framewright/Permissions/PermissionWindow.h"

#include "Framewright/Design/Theme.h"
#include "Framewright/Permissions/InkButton.h"
#include "Framewright/Permissions/PermissionTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int pollIntervalMs = 1000;
// Labels are 64 narrower than this, for the left and right margins of 32 each: 440 - 64 = 376.
constexpr int contentWidth = 440;

QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor secondaryInk(const QPalette &palette)
{
    return Theme::ink2().resolve(palette);
}

// The step's number in a small filled circle.
class StepNumber : public QWidget
{
public:
    StepNumber(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved at each paint, so the circle uses the palette the widget has at that moment.
        painter.setBrush(Theme::raised().resolve(palette()));
        painter.drawEllipse(rect());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(Theme::tabular(sizedFont(font(), 11, QFont::DemiBold)));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// Makes one row and appends its still empty label to labels. The order of calls matters:
// showState() matches label i with step i of the texts.
QWidget *makeStep(int number, QList<QLabel *> &labels, QWidget *parent)
{
    auto *step = new QWidget(parent);
    auto *row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Aligned to the top so that the number stays beside the first line when the step wraps.
    row->addWidget(new StepNumber(number, step), 0, Qt::AlignTop);
    auto *label = new QLabel(step);
    labels.append(label);
    label->setWordWrap(true);
    label->setFont(sizedFont(label->font(), 13));
    row->addWidget(label, 1);
    return step;
}

} // namespace

// isGranted must hold a function, since it is called without a test; the two session functions may
// be empty. An empty canOpenSettings means no settings button, and an empty microphone probe
// leaves the state at noInput.
PermissionWindow::PermissionWindow(PermissionKind kind, GrantCheck isGranted, QWidget *parent, Session session)
    : QDialog(parent), m_kind(kind), m_isGranted(std::move(isGranted)), m_session(std::move(session))
{
    // Only screen recording has a granted view. Another kind starts as not granted even if the
    // grant is already there, and the first poll() then closes the window.
    m_granted = kind == PermissionKind::screenRecording && m_isGranted(PermissionKind::screenRecording);
    // A button that would start nothing is not offered.
    m_settingsOpen
        = PermissionTexts::settingsCanGrant(kind) && m_session.canOpenSettings && m_session.canOpenSettings(kind);
    if (kind == PermissionKind::microphone && m_session.microphone)
        m_microphone = m_session.microphone();
    // Reads m_granted, m_settingsOpen and m_microphone, so it has to come after they are set. The
    // local variable hides the method's name, hence this->.
    const PermissionTexts texts = this->texts();
    // Set once: the title of a kind is the same in all its states, so showState() leaves it alone.
    setWindowTitle(texts.windowTitle);
    // The object is deleted after closing, so whoever keeps a pointer to it needs a guarded one,
    // as PermissionWindows does with QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    // The window manager draws the title bar, so the content starts right under it.
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(0);
    // Ties the window to the layout's size hint: the user cannot resize it, and it shrinks or
    // grows when showState() hides or shows parts.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *icon = new QLabel(this);
    icon->setFixedSize(64, 64);
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull())
        appIcon = QIcon::fromTheme(QStringLiteral("lumatrope"));
    icon->setPixmap(appIcon.pixmap(64, 64));
    column->addWidget(icon);

    m_heading = new QLabel(this);
    m_heading->setFont(sizedFont(font(), 26, QFont::DemiBold));
    m_heading->setFixedWidth(contentWidth - 64);
    m_heading->setWordWrap(true);
    column->addSpacing(14);
    column->addWidget(m_heading);

    m_text = new QLabel(this);
    m_text->setFont(sizedFont(font(), 13));
    m_text->setWordWrap(true);
    m_text->setFixedWidth(contentWidth - 64);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, secondaryInk(palette()));
    m_text->setPalette(textPalette);
    column->addSpacing(6);
    column->addWidget(m_text);

    m_steps = new QWidget(this);
    auto *steps = new QVBoxLayout(m_steps);
    // The gap of 20 above the steps lies inside their widget, so it disappears with them when they
    // are hidden. The note's top margin works the same way.
    steps->setContentsMargins(0, 20, 0, 0);
    steps->setSpacing(10);
    // As many steps as the missing permission's texts have; showState fills them.
    for (int i = 0; i < PermissionTexts::missing(kind).steps.size(); ++i)
        steps->addWidget(makeStep(i + 1, m_stepLabels, m_steps));
    m_steps->setFixedWidth(contentWidth - 64);
    column->addWidget(m_steps);

    m_note = new QLabel(PermissionTexts::listNote(), this);
    m_note->setFont(sizedFont(font(), 12));
    m_note->setWordWrap(true);
    m_note->setFixedWidth(contentWidth - 64);
    m_note->setPalette(textPalette);
    m_note->setContentsMargins(0, 16, 0, 0);
    column->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    // Keeps this button from becoming the default when it gets the focus, so Return stays with the
    // confirm button.
    m_cancel->setAutoDefault(false);
    m_confirm = new InkButton(QString(), this);
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addSpacing(38);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    // One connection serves both meanings of the button, because m_granted is read at the click.
    // onReopen is read then too, so it may be set after construction.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_granted) {
            if (onReopen)
                onReopen();
        } else {
            openSettings();
        }
    });

    m_timer = new QTimer(this);
    m_timer->setInterval(pollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &PermissionWindow::poll);
    // Comes last because it writes to the labels and buttons made above.
    showState();
}

// Starting a running timer restarts its interval, so the next check comes a full second after the
// latest call.
void PermissionWindow::startWatching()
{
    m_timer->start();
}

void PermissionWindow::poll()
{
    const bool granted = m_isGranted(m_kind);
    // The timer stops first so that no further check runs while the closed window waits to be
    // deleted.
    if (granted && m_kind != PermissionKind::screenRecording) {
        m_timer->stop();
        close();
        return;
    }
    // The microphone's window follows what the sound server says meanwhile (a device plugged in but
    // muted, say).
    const PermissionProbes::Microphone microphone
        = m_kind == PermissionKind::microphone && m_session.microphone ? m_session.microphone() : m_microphone;
    // Refreshes only on a difference, so an unchanged state costs no new layout each second. For
    // screen recording it works both ways: a grant that goes away brings the steps back.
    // m_settingsOpen is not asked again and keeps its value from construction.
    if (granted != m_granted || microphone != m_microphone) {
        m_granted = granted;
        m_microphone = microphone;
        showState();
    }
}

// The granted texts need no test of the kind: the constructor sets m_granted for screen recording
// alone, and poll() closes the other kinds before storing a grant.
PermissionTexts PermissionWindow::texts() const
{
    if (m_granted)
        return PermissionTexts::grantedScreenRecording();
    if (m_kind == PermissionKind::microphone)
        return PermissionTexts::microphone(m_microphone, m_settingsOpen);
    return PermissionTexts::missing(m_kind, m_settingsOpen);
}

void PermissionWindow::showState()
{
    const PermissionTexts texts = this->texts();
    m_heading->setText(texts.heading);
    m_text->setText(texts.text);
    // value() gives an empty string past the end of the list, which the granted texts rely on, as
    // they have no steps.
    for (int i = 0; i < m_stepLabels.size(); ++i)
        m_stepLabels.at(i)->setText(texts.steps.value(i));
    m_steps->setVisible(!m_granted);
    m_note->setVisible(!m_granted && PermissionTexts::showsListNote(m_kind));
    m_cancel->setText(m_granted ? PermissionTexts::laterTitle() : PermissionTexts::notNowTitle());
    m_confirm->setText(m_granted ? PermissionTexts::reopenTitle() : PermissionTexts::openSettingsTitle(m_kind));
    // A button that opens settings that cannot help, or that the session does not have, would do
    // nothing real: it is not there.
    m_confirm->setVisible(m_granted || m_settingsOpen);
    // The new title can change the button's size hint, so the layout is told to measure it again.
    m_confirm->updateGeometry();
}

// Nothing is read back here; a later poll() sees the outcome.
void PermissionWindow::openSettings()
{
    PermissionKinds::request(m_kind);
}
