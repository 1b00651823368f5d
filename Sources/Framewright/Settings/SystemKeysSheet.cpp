/*
 * Guides the user through freeing the desktop's screenshot keys and then takes them over. The
 * constructor lays out one status row per key, and refresh fills those rows, the second step and
 * the confirming button from the store's list of system shortcuts. That list is reloaded when the
 * sheet is built and when the application becomes active again, so the sheet follows changes made
 * in the desktop's settings. Since the sheet has a fixed size, fit must run after anything that
 * changes its texts or visible parts.
 */
#include "Framewright/Settings/SystemKeysSheet.h"

#include "Framewright/Settings/SettingsDesktop.h"
#include "Framewright/Settings/SettingsServices.h"
#include "Framewright/Shortcuts/ShortcutRecorder.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The key caps of a shortcut, painted in one row.
class KeyCaps : public QWidget
{
public:
    // The size is the same however many caps are painted, so the texts beside them line up from
    // row to row.
    KeyCaps(QStringList keys, QWidget *parent) : QWidget(parent), m_keys(std::move(keys)) { setFixedSize(120, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        qreal x = 0;
        for (const QString &key : m_keys) {
            const QSize size = ShortcutKeyCap::size(key, font());
            ShortcutKeyCap::paint(painter, QRectF(x, 0, size.width(), size.height()), key, palette());
            // Each cap starts 3 units after the one before: if the first is 40 wide, the second
            // begins at 43.
            x += size.width() + 3;
        }
    }

private:
    QStringList m_keys;
};

QLabel *badge(int step, QWidget *parent)
{
    auto *label = new QLabel(QString::number(step), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(20, 20);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // The radius is half the label's side of 20, which makes the badge a circle.
    label->setStyleSheet(QStringLiteral("border-radius: 10px; background: rgba(128, 128, 128, 38);"));
    return label;
}

} // namespace

SystemKeysSheet::SystemKeysSheet(ShortcutStore &store, const SettingsServices &services, QWidget *parent)
    : QDialog(parent), m_store(store), m_services(services)
{
    setWindowTitle(QStringLiteral("Desktop screenshot keys"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    const QList<SystemScreenshotKeys::TakeOverKey> &keys = SystemScreenshotKeys::takeOverKeys();
    QStringList names;
    for (const auto &key : keys)
        names.append(key.shortcut.description());
    auto *title = new QLabel(QStringLiteral("Use %1 for Lumatrope").arg(names.join(QStringLiteral(", "))), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setWordWrap(true);
    auto *intro
        = new QLabel(QStringLiteral("The desktop keeps these keys for its own screenshots. Turn them off in its "
                                    "keyboard settings, then Lumatrope takes them."),
            this);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(title);
    heading->addWidget(intro);
    layout->addLayout(heading);

    auto *stepOne = new QVBoxLayout;
    stepOne->setSpacing(8);
    auto *stepOneRow = new QHBoxLayout;
    stepOneRow->addWidget(badge(1, this));
    auto *stepOneText = new QLabel(
        QStringLiteral("In the desktop's keyboard shortcuts, find the screenshot keys and turn these off:"), this);
    stepOneText->setWordWrap(true);
    stepOneRow->addWidget(stepOneText, 1);
    stepOne->addLayout(stepOneRow);
    // Rows follow the order of takeOverKeys, and the status labels are appended in that order,
    // because refresh pairs label and key by index.
    for (const auto &key : keys) {
        auto *row = new QHBoxLayout;
        // The left margin of 30 sets the row in past the 20 wide step badge, under the step's
        // text.
        row->setContentsMargins(30, 0, 0, 0);
        row->setSpacing(10);
        // The modifiers come first and the key itself last, so the caps read in the order of a
        // written shortcut.
        QStringList caps = Shortcut::symbols(key.shortcut.modifiers);
        caps.append(key.shortcut.keyName());
        row->addWidget(new KeyCaps(caps, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new QLabel(key.name, this));
        auto *becomes = new QLabel(QStringLiteral("Becomes ") + CaptureActions::title(key.action), this);
        becomes->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(becomes);
        row->addLayout(texts, 1);
        auto *status = new QLabel(this);
        m_statuses.append(status);
        row->addWidget(status);
        stepOne->addLayout(row);
    }
    auto *open = new QPushButton(QStringLiteral("Open Keyboard Settings…"), this);
    m_whereToLook = new QLabel(QStringLiteral("Your desktop's keyboard settings are not installed here: look for the "
                                              "Print key in your window manager's key bindings."),
        this);
    m_whereToLook->setWordWrap(true);
    m_whereToLook->setForegroundRole(QPalette::PlaceholderText);
    // Hidden until an attempt to open the keyboard settings fails; while hidden it takes no room
    // in the layout.
    m_whereToLook->hide();
    auto *openRow = new QHBoxLayout;
    openRow->setContentsMargins(30, 0, 0, 0);
    openRow->addWidget(open);
    openRow->addStretch(1);
    stepOne->addLayout(openRow);
    m_whereToLook->setContentsMargins(30, 0, 0, 0);
    stepOne->addWidget(m_whereToLook);
    layout->addLayout(stepOne);
    connect(open, &QPushButton::clicked, this, [this] {
        // A missing desktop service counts as a failure to open. A later attempt that succeeds
        // hides the hint again.
        const bool opened = m_services.desktop && m_services.desktop->openKeyboardSettings();
        m_whereToLook->setVisible(!opened);
        fit();
    });

    auto *stepTwo = new QHBoxLayout;
    stepTwo->addWidget(badge(2, this));
    m_stepTwo = new QLabel(this);
    m_stepTwo->setWordWrap(true);
    stepTwo->addWidget(m_stepTwo, 1);
    layout->addLayout(stepTwo);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_use = new QPushButton(QStringLiteral("Use These Keys"), this);
    m_use->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_use);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_use, &QPushButton::clicked, this, [this] {
        // The button's state dates from the last refresh, so the store is asked once more before
        // the keys are taken. If one is still held, the sheet stays open and nothing changes.
        if (!allFree())
            return;
        m_store.takeOverSystemKeys();
        accept();
    });

    connect(&m_store, &ShortcutStore::systemShortcutsChanged, this, &SystemKeysSheet::refresh);
    // The user is expected to leave for the desktop's settings and come back, so becoming active
    // is the moment to read the shortcuts again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_store.reloadSystemShortcuts();
    });
    m_store.reloadSystemShortcuts();
    // Called directly so that the labels are filled and the sheet is sized even if the reload
    // reports no change.
    refresh();
}

// One key still present among the system shortcuts is enough for false. The whole shortcut is
// compared, modifiers included, so Print and Shift+Print are separate entries.
bool SystemKeysSheet::allFree() const
{
    for (const auto &key : SystemScreenshotKeys::takeOverKeys()) {
        if (m_store.systemShortcuts().contains(key.shortcut))
            return false;
    }
    return true;
}

void SystemKeysSheet::refresh()
{
    const QList<SystemScreenshotKeys::TakeOverKey> &keys = SystemScreenshotKeys::takeOverKeys();
    // Both lengths bound the loop, so it never reads past the shorter list.
    for (qsizetype i = 0; i < keys.size() && i < m_statuses.size(); ++i) {
        const bool held = m_store.systemShortcuts().contains(keys.at(i).shortcut);
        m_statuses.at(i)->setText(held ? QStringLiteral("○ On in the desktop") : QStringLiteral("✓ Off"));
        // The style sheet's green takes precedence over the colour role set next. For a held key
        // the style sheet is emptied, which removes the green and lets the placeholder colour
        // show.
        m_statuses.at(i)->setStyleSheet(held ? QString() : QStringLiteral("color: #2e9d4a;"));
        m_statuses.at(i)->setForegroundRole(QPalette::PlaceholderText);
    }
    const bool free = allFree();
    m_stepTwo->setText(free ? QStringLiteral("All three are off. Lumatrope can take them.")
                            : QStringLiteral("Come back here once all three are off."));
    m_stepTwo->setForegroundRole(free ? QPalette::WindowText : QPalette::PlaceholderText);
    // The button follows the same result as the text of step two, so the two cannot disagree.
    m_use->setEnabled(free);
    // The new texts may wrap to a different number of lines, so the fixed size is worked out
    // again.
    fit();
}

void SystemKeysSheet::fit()
{
    QLayout *rows = layout();
    // Cached sizes are dropped and the layout is redone first; otherwise the measurements below
    // could still describe the earlier texts.
    rows->invalidate();
    rows->activate();
    // sheetWidth is the lower limit, and the sheet grows wider only if the contents cannot be
    // narrower.
    const int width = std::max(sheetWidth, rows->totalMinimumSize().width());
    // Wrapped labels need more height the narrower they are, so the height is asked for at the
    // chosen width. The plain size hint serves a layout whose height does not depend on width, and
    // the minimum height is a floor for both.
    const int height = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->totalSizeHint().height();
    setFixedSize(width, std::max(height, rows->totalMinimumSize().height()));
}
