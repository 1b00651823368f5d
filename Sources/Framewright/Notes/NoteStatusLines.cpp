#include "Framewright/Notes/NoteStatusLines.h"

#include "Framewright/Design/LiveDot.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Notes/NoteFieldButtons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont statusFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(8.5);
    return font;
}

void inkStyle(QWidget *widget)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, Theme::ink2().resolve(colors));
    colors.setColor(QPalette::ButtonText, Theme::ink2().resolve(colors));
    widget->setPalette(colors);
    widget->setFont(statusFont());
}

} // namespace

QString NoteDictationStatus::preparingLine()
{
    return QStringLiteral("Getting speech recognition ready. The first time takes a moment.");
}

QString NoteDictationStatus::deniedMessage(NoteDictation::Access access)
{
    if (access == NoteDictation::Access::microphone)
        return QStringLiteral("Lumatrope can't hear you: the microphone is off for it. Turn it on for Lumatrope in "
                              "the desktop's sound settings. Typing still works.");
    return QStringLiteral("Speech recognition is off for Lumatrope. Turn it on in the desktop's sound settings. "
                          "Typing still works.");
}

NoteDictationStatus::NoteDictationStatus(NoteDictation &dictation, QWidget *parent)
    : QWidget(parent), m_dictation(&dictation)
{
    setObjectName(QStringLiteral("note.dictationStatus"));
    inkStyle(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_row = new QWidget(this);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_spinner = new NoteSpinner(m_row);
    // The listening line's disc.
    m_dot = new LiveDot(7, m_row);
    m_label = new QLabel(m_row);
    m_label->setObjectName(QStringLiteral("note.dictationStatus.text"));
    m_label->setWordWrap(true);
    inkStyle(m_label);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1);
    column->addWidget(m_row);
    m_actions = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    m_settings = new QPushButton(QStringLiteral("Open System Settings"), m_actions);
    m_settings->setFont(statusFont());
    m_ok = new QPushButton(QStringLiteral("OK"), m_actions);
    m_ok->setFlat(true);
    m_ok->setCursor(Qt::PointingHandCursor);
    inkStyle(m_ok);
    actions->addWidget(m_settings);
    actions->addWidget(m_ok);
    actions->addStretch();
    column->addWidget(m_actions);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_dictation)
            m_dictation->openSystemSettings();
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_dictation && !m_dictation->isActive())
            m_dictation->dismiss();
    });
    connect(&dictation, &NoteDictation::stateChanged, this, &NoteDictationStatus::refresh);
    refresh();
}

QString NoteDictationStatus::text() const
{
    return isHidden() ? QString() : m_label->text();
}

void NoteDictationStatus::refresh()
{
    if (!m_dictation)
        return;
    using Kind = NoteDictation::State::Kind;
    const NoteDictation::State state = m_dictation->state();
    m_spinner->setVisible(state.kind() == Kind::preparing);
    m_dot->setVisible(state.kind() == Kind::listening);
    bool action = false;
    bool dismiss = false;
    switch (state.kind()) {
    case Kind::idle:
    case Kind::starting:
        m_label->clear();
        break;
    case Kind::preparing:
        m_label->setText(preparingLine());
        break;
    case Kind::listening:
        m_label->setText(NoteDictation::listeningLine());
        break;
    case Kind::failed:
        m_label->setText(state.message());
        dismiss = true;
        break;
    case Kind::denied:
        m_label->setText(deniedMessage(state.access()));
        action = m_dictation->canOpenSystemSettings();
        dismiss = true;
        break;
    }
    m_settings->setVisible(action);
    m_actions->setVisible(dismiss);
    setAccessibleName(m_label->text());
    setVisible(!m_label->text().isEmpty());
}

NoteWriterStatus::NoteWriterStatus(AINoteWriter &writer, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("note.writerStatus"));
    setWordWrap(true);
    inkStyle(this);
    connect(&writer, &AINoteWriter::stateChanged, this, &NoteWriterStatus::refresh);
    refresh(writer.state());
}

void NoteWriterStatus::refresh(const AINoteWriter::State &state)
{
    switch (state.kind()) {
    case AINoteWriter::State::Kind::writing:
        setText(AINoteWriter::writingLine());
        break;
    case AINoteWriter::State::Kind::said:
        setText(state.text());
        break;
    default:
        clear();
        break;
    }
    setVisible(!text().isEmpty());
}
