/*
 * Builds the settings window, a sidebar list beside a scroll area that holds one pane at a time. A
 * row chosen by the user and a pane set from code both end in setPane, which brings the row and
 * title into line and replaces the pane's widget. makePane creates that widget and passes the
 * pane's requests on as the window's own signals, except the system keys request, which opens a
 * sheet here. The preferences, shortcuts and services are held by reference, so they must outlive
 * the window.
 */
#include "Framewright/Settings/SettingsWindow.h"

#include "Framewright/Settings/AboutPane.h"
#include "Framewright/Settings/GeneralPane.h"
#include "Framewright/Settings/QuickAccessPane.h"
#include "Framewright/Settings/ScreenshotSearchSection.h"
#include "Framewright/Settings/ScreenshotsPane.h"
#include "Framewright/Settings/SettingsHostedParts.h"
#include "Framewright/Settings/SettingsPanes.h"
#include "Framewright/Settings/SettingsServices.h"
#include "Framewright/Settings/ShortcutsPane.h"
#include "Framewright/Settings/SystemKeysSheet.h"
#include "Framewright/Settings/WheelNeedsFocus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(SettingsPane pane, PreferencesStore &preferences, ShortcutStore &shortcuts,
    const SettingsServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_preferences(preferences)
    , m_shortcuts(shortcuts)
    , m_services(services)
    , m_pane(pane)
{
    setObjectName(QStringLiteral("FramewrightSettings"));
    // No menu bar carries Close here: the window takes the desktop's key itself.
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar = new QListWidget(this);
    m_sidebar->setFixedWidth(sidebarWidth);
    m_sidebar->setIconSize(QSize(26, 26));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSpacing(3);
    m_sidebar->setAccessibleName(QStringLiteral("Settings"));
    QFont rowFont = m_sidebar->font();
    rowFont.setPointSizeF(rowFont.pointSizeF() * 1.1);
    // Rows are added in the order of the pane list, because the row handler and setPane both
    // translate between row number and list position.
    for (SettingsPane each : SettingsPanes::all()) {
        auto *item = new QListWidgetItem(SettingsPanes::icon(each), SettingsPanes::title(each), m_sidebar);
        item->setFont(rowFont);
        item->setData(Qt::UserRole, SettingsPanes::rawValue(each));
    }
    layout->addWidget(m_sidebar);

    m_detail = new QScrollArea(this);
    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setMinimumWidth(480);
    // Tab goes from the sidebar straight into the pane's controls.
    m_detail->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_detail, 1);

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // A selection cleared to none shows General.
        const SettingsPane chosen
            = row >= 0 && row < SettingsPanes::all().size() ? SettingsPanes::all().at(row) : SettingsPane::general;
        if (chosen == m_pane)
            return;
        setPane(chosen);
        Q_EMIT paneChosen(chosen);
    });
    // This comes last because setPane needs both the sidebar and the scroll area to exist.
    setPane(pane);
    resize(contentSize);
}

void SettingsWindow::setPane(SettingsPane pane)
{
    // Worked out before m_pane is overwritten. The constructor has already set m_pane to the pane
    // it passes, so the first call is recognised by the empty scroll area instead.
    const bool changed = pane != m_pane || !m_detail->widget();
    m_pane = pane;
    {
        // The list's signals are held back for this block, so moving the row from code does not
        // run the handler that reports a user's choice.
        const QSignalBlocker blocker(m_sidebar);
        m_sidebar->setCurrentRow(int(SettingsPanes::all().indexOf(pane)));
    }
    setWindowTitle(SettingsPanes::title(pane));
    // Asking for the pane already shown keeps its widget, along with any state it holds.
    if (!changed)
        return;
    // The old pane goes first, so that it ends what it started (a shortcut recording) before the new
    // one reads the state.
    if (QWidget *old = m_detail->takeWidget())
        delete old;
    // The new pane has no parent yet; setWidget below hands its ownership to the scroll area, and
    // takeWidget hands it back at the next change, which is why the old pane is deleted by hand.
    QWidget *content = makePane(pane);
    WheelNeedsFocus::guardAll(content);
    m_detail->setWidget(content);
}

QWidget *SettingsWindow::makePane(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: {
        auto *general = new GeneralPane(m_preferences, m_services);
        connect(general, &GeneralPane::pictureWanted, this, &SettingsWindow::pictureWanted);
        return general;
    }
    case SettingsPane::screenshots: {
        SettingsHostedParts *hosted = m_services.hostedParts;
        // The search section needs the model store, so without hosted parts or without a store the
        // pane gets a null section. A missing search alone does not prevent the section, which
        // then receives a null pointer.
        SearchModelStore *models = hosted ? hosted->searchModels() : nullptr;
        ScreenshotSearchController *search = hosted ? hosted->search() : nullptr;
        auto *screenshots = new ScreenshotsPane(
            m_preferences, m_services, models ? new ScreenshotSearchSection(m_preferences, *models, search) : nullptr);
        connect(screenshots, &ScreenshotsPane::permissionWindowWanted, this, &SettingsWindow::permissionWindowWanted);
        return screenshots;
    }
    case SettingsPane::quickAccess:
        return new QuickAccessPane(m_preferences);
    case SettingsPane::recording: {
        // The placeholder below serves both cases: no hosted parts at all, or hosted parts that
        // return no form.
        if (m_services.hostedParts) {
            if (QWidget *form = m_services.hostedParts->makeRecordingForm(nullptr))
                return form;
        }
        auto *form = new SettingsForm;
        auto *note = new QLabel(QStringLiteral("The recording settings show here."));
        note->setForegroundRole(QPalette::PlaceholderText);
        form->addSection(QStringLiteral("Recording"))->addWidget(note);
        form->finish();
        return form;
    }
    case SettingsPane::shortcuts: {
        auto *shortcutsPane = new ShortcutsPane(m_shortcuts);
        connect(shortcutsPane, &ShortcutsPane::systemKeysRequested, this, &SettingsWindow::showSystemKeys);
        return shortcutsPane;
    }
    case SettingsPane::about:
        return new AboutPane(m_services);
    }
    return new QWidget;
}

void SettingsWindow::showSystemKeys()
{
    // open() returns at once, so the sheet lives on the heap and deletes itself when it closes;
    // the window as parent also takes it down if the window goes first.
    auto *sheet = new SystemKeysSheet(m_shortcuts, m_services, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}
