/*
 * Lays out the shortcut settings and keeps them in step with the shortcut store. The constructor
 * builds a row with a recorder for each action, then the fixed rows, the system keys row and the
 * restore button. From then on two methods update what exists: applySearch decides which sections
 * and rows are visible, and refresh rewrites conflicts and button states when the store signals a
 * change. Showing the pane or returning to the application reloads the system shortcuts, and
 * hiding or destroying the pane cancels a recording.
 */
#include "Framewright/Settings/ShortcutsPane.h"

#include "Framewright/Shortcuts/ShortcutRecorder.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"
#include "FramewrightCore/Text/UnicodeText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The tab is tested by itself because Unicode classes it as a control character, not as a space
// separator. No-break and ideographic spaces fall under the category test.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Narrows a range from both ends and copies it once: two spaces, "area" and a tab give start 2 and
// end 6, so four characters are taken. With blanks alone, start meets end and the result is empty.
QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

const QString whileRecordingFooter
    = QStringLiteral("Draw on Screen and Clear Drawings work while recording; the rest of the time other apps keep "
                     "those keys.");

// "Print, Shift+Print and Alt+Print for Full Screen, Area and Window.", from the keys themselves.
QString systemKeysLine()
{
    QStringList keys;
    for (const SystemScreenshotKeys::TakeOverKey &key : SystemScreenshotKeys::takeOverKeys())
        keys.append(key.shortcut.description());
    // The sentence has exactly three places and names the actions in a fixed order, so any other
    // number of keys gives no text.
    if (keys.size() != 3)
        return {};
    return QStringLiteral("%1, %2 and %3 for Full Screen, Area and Window.").arg(keys.at(0), keys.at(1), keys.at(2));
}

} // namespace

bool ShortcutsPane::matches(const QString &title, const QString &search)
{
    if (search.isEmpty())
        return true;
    const QString needle = trimmedBlanks(search);
    // An empty needle is contained in every title, so without this test a term of blanks would
    // match everything.
    if (needle.isEmpty())
        return false;
    return UnicodeText::lowercased(title).contains(UnicodeText::lowercased(needle));
}

ShortcutsPane::ShortcutsPane(ShortcutStore &store, QWidget *parent) : SettingsForm(parent), m_store(store)
{
    SettingsSection *searchSection = addSection({});
    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search shortcuts"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    searchSection->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &ShortcutsPane::applySearch);

    for (const ShortcutStore::Group &group : ShortcutStore::groups()) {
        // Keeps the section, the rows and the order of the actions together, so that applySearch
        // and refresh can find each row by its action without rebuilding anything.
        GroupRows rows;
        rows.section = addSection(group.title);
        rows.actions = group.actions;
        for (CaptureAction action : group.actions)
            rows.rows.insert(
                action, rows.section->addRow(CaptureActions::title(action), {}, new ShortcutRecorder(action, m_store)));
        m_groups.append(rows);
    }

    m_whileSelecting = addSection(QStringLiteral("While selecting"));
    const QList<std::pair<QString, QString>> overlay { { QStringLiteral("Capture or confirm"),
                                                           QStringLiteral("Enter") },
        { QStringLiteral("Cancel"), QStringLiteral("Esc") },
        { QStringLiteral("Move the frame"), QStringLiteral("Space") } };
    // These keys are shown as plain labels without a recorder. They are not part of m_groups, so
    // the search hides or shows their section as a whole.
    for (const auto &[what, key] : overlay) {
        auto *label = new QLabel(key);
        label->setForegroundRole(QPalette::PlaceholderText);
        m_whileSelecting->addRow(what, {}, label);
    }
    m_noMatch = addSection({});
    m_noMatchText = new QLabel;
    m_noMatchText->setForegroundRole(QPalette::PlaceholderText);
    m_noMatchText->setContentsMargins(12, 8, 12, 8);
    m_noMatchText->setWordWrap(true);
    m_noMatch->addWidget(m_noMatchText);

    SettingsSection *systemKeys = addSection({});
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    m_inUse = new QLabel(QStringLiteral("✓ In use"), holder);
    m_inUse->setForegroundRole(QPalette::PlaceholderText);
    m_setUp = new QPushButton(QStringLiteral("Set Up…"), holder);
    layout->addWidget(m_inUse);
    layout->addWidget(m_setUp);
    systemKeys->addRow(QStringLiteral("Use the desktop's screenshot keys"), systemKeysLine(), holder);
    connect(m_setUp, &QPushButton::clicked, this, &ShortcutsPane::systemKeysRequested);

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addStretch(1);
    m_restore = new QPushButton(QStringLiteral("Restore Defaults"), footer);
    footerLayout->addWidget(m_restore);
    // The button sits under the last plate, at its trailing edge.
    this->layout()->addWidget(footer);
    connect(m_restore, &QPushButton::clicked, this, [this] { m_store.restoreDefaults(); });

    // The store's signals all lead to the same full refresh, so neither their order nor a repeated
    // signal matters.
    connect(&m_store, &ShortcutStore::FramewrightShortcutsDidChange, this, &ShortcutsPane::refresh);
    connect(&m_store, &ShortcutStore::shortcutsChanged, this, &ShortcutsPane::refresh);
    connect(&m_store, &ShortcutStore::systemShortcutsChanged, this, &ShortcutsPane::refresh);
    connect(&m_store, &ShortcutStore::unavailableChanged, this, &ShortcutsPane::refresh);
    // The desktop's keys may have been changed in another application, so they are read again on
    // return, but not for a hidden pane, which reloads when it is shown.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            m_store.reloadSystemShortcuts();
    });
    // The form is finished after the footer is added, so that the spare height falls below the
    // button. The two calls after it set the first visibility and texts.
    finish();
    applySearch();
    refresh();
}

ShortcutsPane::~ShortcutsPane()
{
    // Needed besides hideEvent, because once this destructor has run, the base classes no longer
    // reach the override.
    m_store.cancelRecording();
}

void ShortcutsPane::showEvent(QShowEvent *event)
{
    SettingsForm::showEvent(event);
    m_store.reloadSystemShortcuts();
}

void ShortcutsPane::hideEvent(QHideEvent *event)
{
    // No recording outlives the pane.
    m_store.cancelRecording();
    SettingsForm::hideEvent(event);
}

void ShortcutsPane::applySearch()
{
    const QString search = m_search->text();
    bool any = false;
    for (const GroupRows &group : std::as_const(m_groups)) {
        bool shown = false;
        bool whileRecording = false;
        // Rows are matched one by one, and the group's section stays visible if at least one
        // matches. The footer about recording appears only if a matching action is among those
        // that work while recording.
        for (CaptureAction action : group.actions) {
            const bool match = matches(CaptureActions::title(action), search);
            group.rows.value(action)->setVisible(match);
            shown = shown || match;
            whileRecording = whileRecording || (match && ShortcutStore::whileRecording().contains(action));
        }
        group.section->setVisible(shown);
        group.section->setFooter(whileRecording ? whileRecordingFooter : QString());
        any = any || shown;
    }
    // This tests the term as typed, not trimmed: a single space hides this section, matches no
    // title and so brings up the no-match text.
    m_whileSelecting->setVisible(search.isEmpty());
    m_noMatch->setVisible(!search.isEmpty() && !any);
    m_noMatchText->setText(QStringLiteral("No shortcut matches “%1”.").arg(search));
}

void ShortcutsPane::refresh()
{
    for (const GroupRows &group : std::as_const(m_groups)) {
        // An action without a conflict gets an empty subtitle, which also clears the text of a
        // conflict since resolved.
        for (CaptureAction action : group.actions)
            group.rows.value(action)->setSubtitle(m_store.conflict(action).value_or(QString()));
    }
    const bool inUse = m_store.hasSystemKeys();
    // Exactly one of the label and the button is visible at a time.
    m_inUse->setVisible(inUse);
    m_setUp->setVisible(!inUse);
    m_restore->setEnabled(m_store.shortcuts() != ShortcutStore::defaults());
}
