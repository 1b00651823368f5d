/*
 * Checks the panes of the settings window against a real preferences file in an isolated
 * directory. A case usually stores a value, builds a pane with `makePane`, finds its controls by
 * accessible name, and compares what they show with what the store holds. A spy on the store's
 * change signal and the raw bytes of the file reveal unwanted writes. Desktop services, the login
 * item, system shortcuts, the updater and the screenshot search are replaced by fakes whose
 * answers the case sets beforehand. The fakes kept as members outlive a single case, so `init`
 * puts them back to a known state each time.
 */
#include "Framewright/Design/AppIcon.h"
#include "Framewright/Services/ScreenshotSearchController.h"
#include "Framewright/Settings/AboutPane.h"
#include "Framewright/Settings/GeneralPane.h"
#include "Framewright/Settings/QuickAccessPane.h"
#include "Framewright/Settings/ScreenshotSearchSection.h"
#include "Framewright/Settings/ScreenshotsPane.h"
#include "Framewright/Settings/SettingsPanes.h"
#include "Framewright/Settings/SettingsServices.h"
#include "Framewright/Settings/SettingsWindow.h"
#include "Framewright/Settings/SettingsWindowController.h"
#include "Framewright/Settings/ShortcutsPane.h"
#include "Framewright/Settings/SystemKeysSheet.h"
#include "Framewright/Shortcuts/ShortcutRecorder.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"
#include "Framewright/Updates/SelfUpdateController.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/FramewrightDefaults.h"
#include "FramewrightSearch/Store/SearchModelStore.h"
#include "Platform/Updates/Updater.h"
#include "SettingsFakes.h"
#include "ShortcutFakes.h"
#include "ShownTexts.h"
#include "Support/IsolatedEnvironment.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <memory>

// Lets a pane be a column of the data tables.
Q_DECLARE_METATYPE(SettingsPane)

namespace {

// The control of a row, found by its accessible name.
template<typename Control> Control *findControl(QWidget *pane, const QString &name)
{
    // Searches the whole tree below the pane, hidden controls included, and takes the first match.
    for (Control *each : pane->findChildren<Control *>()) {
        if (each->accessibleName() == name)
            return each;
    }
    // Null also serves as the answer "this row is not offered", which the case without an updater
    // relies on.
    return nullptr;
}

// What a control shows, as one text: a checkbox "on"/"off", a picker its choice (empty for none), a
// slider its position, a stepper its value text.
QString shown(QWidget *pane, const QString &name)
{
    // Control types are tried in turn, so the same table can name a checkbox, picker, slider or
    // stepper without saying which it is.
    if (auto *box = findControl<QCheckBox>(pane, name))
        return box->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto *box = findControl<QComboBox>(pane, name))
        return box->currentText();
    if (auto *slider = findControl<QSlider>(pane, name))
        return QString::number(slider->value());
    if (auto *spin = findControl<QSpinBox>(pane, name)) {
        // The spin box shows no text of its own; its value stands in words in a label under the
        // same parent, such as "3 seconds".
        if (auto *label = spin->parentWidget()->findChild<QLabel *>())
            return label->text();
    }
    // A missing control comes back as a text with its name, so the failing comparison says what
    // was not found.
    return QStringLiteral("<no control %1>").arg(name);
}

// One user edit with the keyboard, as a user makes it on a focused control.
void edit(QWidget *pane, const QString &name, Qt::Key key)
{
    if (auto *box = findControl<QCheckBox>(pane, name)) {
        // A checkbox is clicked whatever key the row names; the key matters only for the other
        // controls.
        box->click();
        return;
    }
    QWidget *target = findControl<QComboBox>(pane, name);
    if (!target)
        target = findControl<QSlider>(pane, name);
    if (!target)
        target = findControl<QSpinBox>(pane, name);
    // Records the failure and leaves this helper before a null target could be used.
    QVERIFY2(target, qPrintable(name));
    QTest::keyClick(target, key);
}

// An updater that only records that it was asked to check; the test plays its answers.
class AskedUpdater : public Updater
{
public:
    // The case emits the updater's signals itself, so a check stays open until it plays `failed`
    // or `notFound`.
    int checks = 0;
    AskedUpdater() : Updater(UpdaterSettings {}) { }
    void check() override { ++checks; }
    // Left empty so that neither a download nor the release notes ever reach for the network.
    void download(const UpdateFeedItem &) override { }
    void fetchNotes(const UpdateFeedItem &) override { }
};

// With `prefix` only the start has to match, for lines that end in a time of day or go on after
// the part tested. Hidden labels count as well, since visibility is not looked at.
bool showsText(QWidget *pane, const QString &text, bool prefix = false)
{
    for (QLabel *label : pane->findChildren<QLabel *>()) {
        if (prefix ? label->text().startsWith(text) : label->text() == text)
            return true;
    }
    return false;
}

// Needs the exact title and returns null when no button carries it, which cases use to show that
// an action is not offered.
QPushButton *buttonTitled(QWidget *pane, const QString &title)
{
    for (QPushButton *button : pane->findChildren<QPushButton *>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

} // namespace

// The panes of the settings window against the preferences file: what a stored value shows, that a
// user's edit writes its one key once, that a value no choice names stays stored, and that showing
// panes writes nothing.
// The program's screenshot search as the settings see it: busy or not, as the test says.
class BusySearch : public ScreenshotSearchController
{
public:
    // Answers both forms of `isSearching`, so a single flag makes the program look busy for a
    // particular image as well as overall.
    bool busy = false;
    void setBusy(bool searching)
    {
        // Set before the signal goes out, because a slot that asks `isSearching()` in response
        // must already get the new state.
        busy = searching;
        Q_EMIT searchingChanged(searching);
    }
    // Declines to start a search and never calls the callback, so only `setBusy` changes the
    // state.
    bool search(const QImage &, QWidget *, const std::optional<QUuid> &, std::function<void()>) override
    {
        return false;
    }
    void cancel() override { }
    void cancel(const QUuid &) override { }
    bool isSearching(const std::optional<QUuid> &) const override { return busy; }
    bool isSearching() const override { return busy; }
    std::optional<Outcome> outcome(const std::optional<QUuid> &) const override { return std::nullopt; }
    void prepareForNote(const QUuid &, const QImage &, QWidget *, std::function<void(const NoteReadiness &)>) override
    { }
    void cancelNote(const QUuid &) override { }
};

// Builds panes and windows on stores that live for one case. `m_environment` holds plain pointers
// to the fakes below, which are members of this object and therefore outlive the panes that use
// them.
class SettingsPanesTest : public QObject
{
    Q_OBJECT

private:
    // The shortcut store works on the preferences, whose file lies in the isolated environment.
    // Reverse destruction and `cleanup` both follow that chain from its far end.
    std::unique_ptr<IsolatedEnvironment> m_isolated;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    FakeLoginItem m_loginItem;
    FakeSettingsDesktop m_desktop;
    // Passed to the panes when they are built, so a case that changes it has to do so before
    // calling `makePane`.
    SettingsServices m_environment;
    // These four are short names for fields of the fakes. They bind during construction, so they
    // must stay declared after `m_loginItem` and `m_desktop`.
    bool &m_loginOn = m_loginItem.on;
    bool &m_loginNeedsApproval = m_loginItem.approval;
    std::optional<QColor> &m_pickedColor = m_desktop.pickedColor;
    std::optional<QString> &m_chosenFolder = m_desktop.chosenFolder;

    // Valid only between `init` and `cleanup`, while the isolated environment exists.
    QString preferencesPath() const { return m_isolated->configHome() + QStringLiteral("/preferences.json"); }
    // A file that does not exist reads as empty, so "nothing written" can also be checked when the
    // store has never saved anything.
    QByteArray fileBytes() const
    {
        QFile file(preferencesPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QWidget> makePane(SettingsPane pane)
    {
        // Written without a default label, so a compiler that warns about unhandled enumerators
        // points here when a pane is added.
        switch (pane) {
        case SettingsPane::general:
            return std::make_unique<GeneralPane>(*m_preferences, m_environment);
        case SettingsPane::screenshots:
            return std::make_unique<ScreenshotsPane>(*m_preferences, m_environment);
        case SettingsPane::quickAccess:
            return std::make_unique<QuickAccessPane>(*m_preferences);
        case SettingsPane::shortcuts:
            return std::make_unique<ShortcutsPane>(*m_shortcuts);
        // Recording leads to the about pane too. A table row that names it would silently test
        // that pane, so the tables use only the others.
        case SettingsPane::recording:
        case SettingsPane::about:
            break;
        }
        return std::make_unique<AboutPane>(m_environment);
    }

    // Every row of the sheet shows its text whole, before and after the line that says where to look
    // (the desktop here opens no keyboard settings) appears under the button.
    static void sheetShowsEveryRowWhole(SystemKeysSheet &sheet)
    {
        const auto check = [&sheet](const char *when) {
            // Lets the pending layout work after a show or a click run, as the sizes would be
            // stale without it.
            QCoreApplication::processEvents();
            for (const QLabel *label : sheet.findChildren<QLabel *>()) {
                // Hidden and empty labels take no part, as their size says nothing about cut text.
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                const QString what = QStringLiteral("%1: \"%2\" %3×%4")
                                         .arg(QLatin1String(when), label->text())
                                         .arg(label->width())
                                         .arg(label->height());
                // A wrapping label can be narrow but must then be tall enough for its lines at the
                // width it was given. A label on one line must be wide enough for its whole text
                // and as high as the font.
                if (label->wordWrap()) {
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(what));
                } else {
                    QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(what));
                    QVERIFY2(label->height() >= label->fontMetrics().height(), qPrintable(what));
                }
            }
        };
        // Counts the visible labels, so that a newly shown line is noticed without knowing its
        // wording.
        const auto shownLabels = [&sheet] {
            int shown = 0;
            for (const QLabel *label : sheet.findChildren<QLabel *>())
                shown += label->isVisible() ? 1 : 0;
            return shown;
        };
        sheet.show();
        check("shown");
        // Both are measured before the click, to compare with the sheet once the extra line is
        // there.
        const int before = sheet.height();
        const int labelsBefore = shownLabels();
        QPushButton *open = nullptr;
        for (QPushButton *button : sheet.findChildren<QPushButton *>()) {
            // Matched by the beginning of the title, which leaves the ending of the button's text
            // open.
            if (button->text().startsWith(QStringLiteral("Open Keyboard Settings")))
                open = button;
        }
        QVERIFY(open);
        open->click();
        check("with the line of where to look");
        // The sheet has to grow only if a line was really added. The helper also runs a second
        // time on the same sheet, where the line can already be showing from the first pass.
        if (shownLabels() > labelsBefore)
            QVERIFY(sheet.height() > before);
    }

private Q_SLOTS:
    void init()
    {
        m_isolated = std::make_unique<IsolatedEnvironment>();
        m_preferences = std::make_unique<PreferencesStore>(preferencesPath());
        // As at every start of the program.
        FramewrightDefaults::registerDefaults(*m_preferences);
        // Built without system shortcuts, so the result does not depend on the key bindings of the
        // machine's desktop.
        m_shortcuts = std::make_unique<ShortcutStore>(*m_preferences, noSystemShortcuts());
        // The fakes are members and keep what the previous case did to them, so each of their
        // states is put back by hand.
        m_loginOn = false;
        m_loginNeedsApproval = false;
        m_pickedColor.reset();
        m_chosenFolder.reset();
        m_loginItem.refusesWrites = false;
        // Only screen recording is granted; the permissions case needs one granted and one missing
        // permission.
        m_desktop.granted = { PermissionKind::screenRecording };
        // Cleared as a whole first, so a service set by an earlier case cannot linger; in
        // particular no update controller is set unless a case provides one.
        m_environment = {};
        m_environment.loginItem = &m_loginItem;
        m_environment.desktop = &m_desktop;
        m_environment.version = QStringLiteral("1.2.3");
    }

    void cleanup()
    {
        // The shortcut store goes before the preferences it refers to, and the environment with
        // the file goes last.
        m_shortcuts.reset();
        m_preferences.reset();
        m_isolated.reset();
    }

    void storedValueShown_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");

        // An invalid variant stands for "nothing stored", so the row tests the registered default.
        const QVariant none;
        // Turns the literals into `QString`, because a table value must have exactly the type of
        // its column.
        const auto row = [](const char *name, SettingsPane pane, const char *controlName, const char *key,
                             const QVariant &stored, const char *expected) {
            QTest::newRow(name) << pane << QString::fromUtf8(controlName) << QString::fromUtf8(key) << stored
                                << QString::fromUtf8(expected);
        };
        row("format none", SettingsPane::screenshots, "Format", "screenshotFormat", none, "PNG");
        row("format heic", SettingsPane::screenshots, "Format", "screenshotFormat", QStringLiteral("heic"), "HEIC");
        // A format the picker does not know falls back to showing the default.
        row("format unknown", SettingsPane::screenshots, "Format", "screenshotFormat", QStringLiteral("gif"), "PNG");
        row("cursor on", SettingsPane::screenshots, "Capture cursor", "captureCursor", true, "on");
        // Text where a switch expects a boolean shows as off; it is not interpreted.
        row("cursor as text", SettingsPane::screenshots, "Capture cursor", "captureCursor", QStringLiteral("yes"),
            "off");
        row("magnifier none", SettingsPane::screenshots, "Show magnifier", "overlayMagnifier", none, "on");
        row("timer none", SettingsPane::screenshots, "Self-timer delay", "selfTimerSeconds", none, "3 seconds");
        row("timer one", SettingsPane::screenshots, "Self-timer delay", "selfTimerSeconds", qint64(1), "1 second");
        // A number outside the stepper's range is worded as it is stored, not pulled to the
        // nearest limit.
        row("timer out of range", SettingsPane::screenshots, "Self-timer delay", "selfTimerSeconds", qint64(45),
            "45 seconds");
        row("padding none", SettingsPane::screenshots, "Padding", "windowScreenshotPadding", none, "Medium");
        row("corner right", SettingsPane::quickAccess, "Corner", "quickAccessEdge", QStringLiteral("right"),
            "Bottom right");
        row("size none", SettingsPane::quickAccess, "Size", "quickAccessCardSize", none, "2");
        row("size largest", SettingsPane::quickAccess, "Size", "quickAccessCardSize", qint64(4), "4");
        // The slider cannot show 9 and falls back to the default position 2. The picker two rows
        // below behaves differently and shows no choice at all for a number it does not offer.
        row("size unknown", SettingsPane::quickAccess, "Size", "quickAccessCardSize", qint64(9), "2");
        row("close after 30", SettingsPane::quickAccess, "After", "quickAccessCloseAfter", qint64(30), "30 seconds");
        row("close after not offered", SettingsPane::quickAccess, "After", "quickAccessCloseAfter", qint64(7), "");
        row("follow pointer none", SettingsPane::quickAccess, "Follow the pointer", "quickAccessFollowsPointer", none,
            "on");
        row("appearance none", SettingsPane::general, "Light or dark", "appearance", none, "Same as the desktop");
        row("appearance dark", SettingsPane::general, "Light or dark", "appearance", QStringLiteral("dark"), "Dark");
        row("sounds none", SettingsPane::general, "Play sounds", "screenshotSounds", none, "on");
        row("after copy", SettingsPane::general, "Copy to the clipboard, recordings", "afterRecordingCopy", true, "on");
        row("wallpaper unknown", SettingsPane::general, "Wallpaper", "desktopWallpaper", QStringLiteral("video"),
            "Desktop picture");
    }

    // A stored value, usable or not, shows as the row says; showing it writes nothing.
    void storedValueShown()
    {
        QFETCH(SettingsPane, pane);
        QFETCH(QString, control);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);

        // A row without a value leaves the store untouched, so the control shows what the defaults
        // give.
        if (stored.isValid())
            QVERIFY(m_preferences->set(key, stored));
        // Taken after the value has been stored, so that this write does not count; the spy is
        // created here for the same reason.
        const QByteArray before = fileBytes();
        QSignalSpy changes(m_preferences.get(), &PreferencesStore::valuesChanged);
        const std::unique_ptr<QWidget> widget = makePane(pane);
        QCOMPARE(shown(widget.get(), control), expected);
        // The signal reveals a write through the store, the bytes below a change of the file
        // itself.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(fileBytes(), before);
    }

    void userEditWritesOneKey_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::addColumn<QString>("control");
        // The key travels as an `int` and is turned back into `Qt::Key` for the edit.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("storedKey");
        QTest::addColumn<QVariant>("written");

        QTest::newRow("toggle") << SettingsPane::screenshots << "Capture cursor" << int(Qt::Key_Space)
                                << "captureCursor" << QVariant(true);
        // Nothing is stored, so the picker starts at PNG and one step down reaches the next
        // choice, JPEG.
        QTest::newRow("picker") << SettingsPane::screenshots << "Format" << int(Qt::Key_Down) << "screenshotFormat"
                                << QVariant(QStringLiteral("jpeg"));
        // From the default of 3 seconds, one step up gives 4.
        QTest::newRow("stepper") << SettingsPane::screenshots << "Self-timer delay" << int(Qt::Key_Up)
                                 << "selfTimerSeconds" << QVariant(qint64(4));
        // From the default position 2, one step to the right gives 3.
        QTest::newRow("slider") << SettingsPane::quickAccess << "Size" << int(Qt::Key_Right) << "quickAccessCardSize"
                                << QVariant(qint64(3));
        QTest::newRow("delay picker") << SettingsPane::quickAccess << "Corner" << int(Qt::Key_Down) << "quickAccessEdge"
                                      << QVariant(QStringLiteral("right"));
        QTest::newRow("appearance") << SettingsPane::general << "Light or dark" << int(Qt::Key_Down) << "appearance"
                                    << QVariant(QStringLiteral("light"));
        QTest::newRow("after capture cell") << SettingsPane::general << "Pin to the screen, screenshots"
                                            << int(Qt::Key_Space) << "afterScreenshotPin" << QVariant(true);
    }

    // One edit: one write of one key, nothing else in the file changes; the same value again writes
    // nothing.
    void userEditWritesOneKey()
    {
        QFETCH(SettingsPane, pane);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, storedKey);
        QFETCH(QVariant, written);

        // A key no pane knows; it must still be in the file after the edit.
        QVERIFY(m_preferences->set(QStringLiteral("unrelated"), QStringLiteral("kept")));
        const QVariantMap before = m_preferences->persistentValues();
        const std::unique_ptr<QWidget> widget = makePane(pane);
        // Created after the pane, so it counts what the edit causes and nothing from building the
        // pane.
        QSignalSpy changes(m_preferences.get(), &PreferencesStore::valuesChanged);
        edit(widget.get(), control, Qt::Key(key));
        QCOMPARE(changes.count(), 1);
        // The signal carries the list of changed keys, and an edit may name only its own.
        QCOMPARE(changes.first().first().toStringList(), QStringList { storedKey });
        QVariantMap expected = before;
        expected.insert(storedKey, written);
        // A second store reads the file afresh, so this proves that the value reached the disk and
        // that the other entries survived, not merely that the first store remembers it.
        QCOMPARE(PreferencesStore(preferencesPath()).persistentValues(), expected);

        // Moving a slider or picker back to where it was writes again; writing the stored value
        // itself writes nothing.
        auto *box = findControl<QComboBox>(widget.get(), control);
        // Only the rows with a picker go on; for other controls the search gives null.
        if (box) {
            changes.clear();
            // Plays the user choosing the entry that is already current. The stored value equals
            // it by now, so nothing may be written.
            Q_EMIT box->activated(box->currentIndex());
            QCOMPARE(changes.count(), 0);
        }
    }

    // A value that names no choice stays stored until the user picks one.
    void badValueKeptUntilPicked()
    {
        QVERIFY(m_preferences->set(QStringLiteral("screenshotFormat"), QStringLiteral("gif")));
        const std::unique_ptr<QWidget> widget = makePane(SettingsPane::screenshots);
        // Building the pane must not repair the value, although the picker cannot show it.
        QCOMPARE(m_preferences->value(QStringLiteral("screenshotFormat")), QVariant(QStringLiteral("gif")));
        auto *format = findControl<QComboBox>(widget.get(), QStringLiteral("Format"));
        QVERIFY(format);
        QCOMPARE(format->currentText(), QStringLiteral("PNG"));
        // Picking the choice that shows is a pick: it replaces the unusable value.
        Q_EMIT format->activated(0);
        // Here the shown and the stored value differ, so picking the shown entry does write. That
        // sets this case apart from picking an entry that is already stored.
        QCOMPARE(m_preferences->value(QStringLiteral("screenshotFormat")), QVariant(QStringLiteral("png")));
    }

    // Values written elsewhere (the capture bar's menu, another pane) show at once.
    void valueWrittenElsewhereShows()
    {
        const std::unique_ptr<QWidget> screenshots = makePane(SettingsPane::screenshots);
        QCOMPARE(shown(screenshots.get(), QStringLiteral("Capture cursor")), QStringLiteral("off"));
        // Written straight to the store, as another part of the program would do it; the open pane
        // has to follow through the change signal.
        QVERIFY(m_preferences->set(QStringLiteral("captureCursor"), true));
        QCOMPARE(shown(screenshots.get(), QStringLiteral("Capture cursor")), QStringLiteral("on"));

        const std::unique_ptr<QWidget> quickAccess = makePane(SettingsPane::quickAccess);
        auto *after = findControl<QComboBox>(quickAccess.get(), QStringLiteral("After"));
        // Uses `isHidden`, because the pane itself is never shown and `isVisible` would be false
        // for each of its rows. The delay row stays hidden while closing by itself is off.
        QVERIFY(after && after->parentWidget()->isHidden());
        QVERIFY(m_preferences->set(QStringLiteral("quickAccessAutoClose"), true));
        QVERIFY(!after->parentWidget()->isHidden());
        // No delay was stored, so this is the default.
        QCOMPARE(after->currentText(), QStringLiteral("10 seconds"));

        // Transparent hides the padding row and leaves its value.
        auto *padding = findControl<QComboBox>(screenshots.get(), QStringLiteral("Padding"));
        // Stored before the row is hidden, to see below that hiding and showing it again leaves
        // the value alone.
        QVERIFY(m_preferences->set(QStringLiteral("windowScreenshotPadding"), QStringLiteral("large")));
        QVERIFY(m_preferences->set(QStringLiteral("windowScreenshotBackground"), QStringLiteral("transparent")));
        QVERIFY(padding->parentWidget()->isHidden());
        QVERIFY(m_preferences->set(QStringLiteral("windowScreenshotBackground"), QStringLiteral("wallpaper")));
        QVERIFY(!padding->parentWidget()->isHidden());
        QCOMPARE(padding->currentText(), QStringLiteral("Large"));
    }

    // Every pane built, one after another, in one window: nothing written.
    void switchingPanesWritesNothing()
    {
        // An unusable value is the one a pane could be tempted to replace while loading, so it
        // makes the check stricter.
        QVERIFY(m_preferences->set(QStringLiteral("screenshotFormat"), QStringLiteral("gif")));
        const QByteArray before = fileBytes();
        QSignalSpy changes(m_preferences.get(), &PreferencesStore::valuesChanged);
        SettingsWindow window(SettingsPane::general, *m_preferences, *m_shortcuts, m_environment);
        for (SettingsPane pane : SettingsPanes::all()) {
            // The sidebar's rows follow the order of `SettingsPanes::all()`, so the index there is
            // also the row.
            window.sidebar()->setCurrentRow(int(SettingsPanes::all().indexOf(pane)));
            QCOMPARE(window.pane(), pane);
            QCOMPARE(window.windowTitle(), SettingsPanes::title(pane));
        }
        QCOMPARE(changes.count(), 0);
        QCOMPARE(fileBytes(), before);
    }

    // One window; the title follows the pane; the pane survives a close.
    void controllerKeepsOneWindowAndTheLastPane()
    {
        SettingsWindowController controller(*m_preferences, *m_shortcuts, m_environment);
        int made = 0;
        // Counts the windows made, since equal pointers alone would not reveal an extra window.
        QObject::connect(&controller, &SettingsWindowController::windowMade, [&made](QWidget *) { ++made; });
        // Without a pane the controller opens the one used last, which at first is General.
        controller.show(std::nullopt);
        QVERIFY(controller.window());
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("General"));
        SettingsWindow *first = controller.window();
        // The window is already open, so only its pane changes.
        controller.show(SettingsPane::shortcuts);
        QCOMPARE(controller.window(), first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Shortcuts"));
        QCOMPARE(made, 1);

        // Switched in the sidebar and not through the controller, which must remember the pane all
        // the same.
        first->sidebar()->setCurrentRow(int(SettingsPanes::all().indexOf(SettingsPane::recording)));
        first->close();
        // The controller may let go of a closed window only once the event loop has run, so this
        // is polled.
        QTRY_VERIFY(!controller.window());
        controller.show(std::nullopt);
        QCOMPARE(controller.window()->pane(), SettingsPane::recording);
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Recording"));
        // The second window is a new one; only the choice of pane was carried over.
        QCOMPARE(made, 2);
    }

    // The login toggle shows the desktop's state after each change, and the approval line while
    // the desktop waits for one.
    void loginToggleShowsTheRealState()
    {
        const std::unique_ptr<QWidget> widget = makePane(SettingsPane::general);
        auto *toggle = findControl<QCheckBox>(widget.get(), QStringLiteral("Open at login"));
        QVERIFY(toggle && !toggle->isChecked());
        toggle->click();
        QVERIFY(m_loginOn && toggle->isChecked());

        // A refused registration turns the toggle back off.
        m_loginItem.refusesWrites = true;
        m_loginOn = false;
        toggle->click();
        QVERIFY(toggle->isChecked() == false);

        m_loginNeedsApproval = true;
        m_loginOn = true;
        // The fake's state was changed behind the pane's back, so the pane has to be told to read
        // it again. The cast holds because `makePane` builds a `GeneralPane` for `general`.
        static_cast<GeneralPane *>(widget.get())->refreshLoginItem();
        QVERIFY(toggle->isChecked());
        QVERIFY(!widget->findChildren<QLabel *>().isEmpty());
        bool approvalShown = false;
        // Looks only at how the line begins, so the rest of its wording can change.
        for (QLabel *label : widget->findChildren<QLabel *>())
            approvalShown = approvalShown || label->text().startsWith(QStringLiteral("Allow Lumatrope"));
        QVERIFY(approvalShown);
    }

    // The colour well writes upper-case digits; a cancelled chooser writes nothing.
    void colourWellWritesOnPick()
    {
        QVERIFY(m_preferences->set(QStringLiteral("desktopWallpaper"), QStringLiteral("color")));
        // Stored with lower-case digits, so the upper-case result below can come only from a new
        // pick.
        QVERIFY(m_preferences->set(QStringLiteral("desktopWallpaperColor"), QStringLiteral("#7e9fb0")));
        const std::unique_ptr<QWidget> widget = makePane(SettingsPane::general);
        auto *well = findControl<QPushButton>(widget.get(), QStringLiteral("Colour"));
        QVERIFY(well);
        QSignalSpy changes(m_preferences.get(), &PreferencesStore::valuesChanged);
        // `init` left the picked colour empty, which is how the fake chooser reports a cancel.
        well->click();
        QCOMPARE(changes.count(), 0);
        m_pickedColor = QColor(255, 0, 128);
        well->click();
        QCOMPARE(changes.count(), 1);
        // 255, 0 and 128 are FF, 00 and 80 in hexadecimal.
        QCOMPARE(m_preferences->value(QStringLiteral("desktopWallpaperColor")), QVariant(QStringLiteral("#FF0080")));
    }

    void exportFolderChosen()
    {
        const std::unique_ptr<QWidget> widget = makePane(SettingsPane::general);
        // Nothing is stored yet, so this is the name of the default folder.
        QCOMPARE(GeneralPane::exportName(m_preferences->value(GeneralPane::exportDirectoryKey)),
            QStringLiteral("Screenshots"));
        auto *choose = findControl<QPushButton>(widget.get(), QStringLiteral("Export location"));
        QVERIFY(choose);
        QSignalSpy changes(m_preferences.get(), &PreferencesStore::valuesChanged);
        // The fake returns no folder, as after a cancelled dialog, and so nothing is written.
        choose->click();
        QCOMPARE(changes.count(), 0);
        m_chosenFolder = QStringLiteral("/srv/shots/Exports");
        choose->click();
        QCOMPARE(changes.count(), 1);
        // The name is the last part of the path: "/srv/shots/Exports" gives "Exports". The pane
        // has to show that name and not the full path.
        QCOMPARE(
            GeneralPane::exportName(m_preferences->value(GeneralPane::exportDirectoryKey)), QStringLiteral("Exports"));
        bool nameShown = false;
        for (QLabel *label : widget->findChildren<QLabel *>())
            nameShown = nameShown || label->text() == QStringLiteral("Exports");
        QVERIFY(nameShown);
    }

    void permissionsReadOnCreation()
    {
        const std::unique_ptr<QWidget> widget = makePane(SettingsPane::screenshots);
        auto *screen = findControl<QPushButton>(widget.get(), QStringLiteral("Screen Recording"));
        auto *accessibility = findControl<QPushButton>(widget.get(), QStringLiteral("Accessibility"));
        QVERIFY(screen && accessibility);
        // `init` grants screen recording, so its button has nothing left to ask for and is hidden,
        // while the one for accessibility stays.
        QVERIFY(screen->isHidden());
        QVERIFY(!accessibility->isHidden());
    }

    void searchRule_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // An empty field does not filter.
        QTest::newRow("empty") << "Capture Area"
                               << "" << true;
        QTest::newRow("any case") << "Capture Previous Area"
                                  << "AREA" << true;
        // Tab and no-break space are trimmed at the ends like ordinary blanks, and case does not
        // matter.
        QTest::newRow("blanks trimmed") << "Hide or Show Pins"
                                        << " \tpins\u00a0" << true;
        // The trimmed term "pins" must occur as a whole; "Pin to Screen" holds only "Pin".
        QTest::newRow("pin to screen is no pins") << "Pin to Screen"
                                                  << " pins " << false;
        // Typed blanks are not the same as an empty field: they match nothing, even though
        // trimming leaves nothing of them.
        QTest::newRow("blanks only") << "Capture Area"
                                     << "   " << false;
        // A line break is not among the trimmed characters, so it stays part of the term and
        // cannot be found in the title.
        QTest::newRow("line break kept") << "Capture Area"
                                         << "area\n"
                                         << false;
        QTest::newRow("no title") << "Library"
                                  << "zebra" << false;
    }

    void searchRule()
    {
        QFETCH(QString, title);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(ShortcutsPane::matches(title, search), matches);
    }

    // The groups follow the search; a term that matches nothing says so, as typed.
    void shortcutsPaneFollowsTheSearch()
    {
        ShortcutsPane pane(*m_shortcuts);
        pane.searchField()->setText(QStringLiteral("clear"));
        int visibleRecorders = 0;
        for (QAbstractButton *button : pane.findChildren<QAbstractButton *>()) {
            // Rows that do not match are hidden and not removed, so the recorder's parent has to
            // be asked. `isHidden` works here although the pane is never shown.
            if (button->inherits("ShortcutRecorder") && !button->parentWidget()->isHidden())
                ++visibleRecorders;
        }
        QCOMPARE(visibleRecorders, 1);
        // Blanks match no title, and the message must quote both of them untrimmed.
        pane.searchField()->setText(QStringLiteral("  "));
        bool noMatch = false;
        for (QLabel *label : pane.findChildren<QLabel *>())
            noMatch = noMatch || label->text() == QStringLiteral("No shortcut matches “  ”.");
        QVERIFY(noMatch);
    }

    // Restore Defaults is off while every shortcut is its default.
    void restoreDefaultsFollowsTheShortcuts()
    {
        ShortcutsPane pane(*m_shortcuts);
        QPushButton *restore = nullptr;
        for (QPushButton *button : pane.findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Restore Defaults"))
                restore = button;
        }
        // The stored preferences are fresh, so each shortcut is still its default and there is
        // nothing to restore.
        QVERIFY(restore && !restore->isEnabled());
        QVERIFY(m_shortcuts->shortcut(CaptureAction::area));
        // The store accepts a new shortcut only while it records for an action, so this has to
        // come before the key event.
        m_shortcuts->startRecording(CaptureAction::area);
        // A function key is accepted without a modifier, unlike the plain letter in the recorder
        // case.
        QVERIFY(
            m_shortcuts->consume(ShortcutKeyEvent { ShortcutKeyEvent::Kind::keyDown, int(KeyCode::f5), {}, false }));
        QVERIFY(restore->isEnabled());
        restore->click();
        // Restoring leaves nothing that differs from the defaults, which turns the button off
        // again.
        QVERIFY(!restore->isEnabled());
    }

    // The recorder shows the store's state: the shortcut's caps, the recording prompts, the held
    // modifiers and the refusal; a recording ends when the pane goes.
    void recorderFollowsTheStore()
    {
        auto pane = std::make_unique<ShortcutsPane>(*m_shortcuts);
        ShortcutRecorder *recorder = nullptr;
        // There is one recorder for each action shown, so the right one is picked by its action
        // and not by position.
        for (ShortcutRecorder *each : pane->findChildren<ShortcutRecorder *>()) {
            if (each->action() == CaptureAction::area)
                recorder = each;
        }
        QVERIFY(recorder);
        // The caps are separate texts for drawing; the accessible description joins the same parts
        // with plus signs.
        QCOMPARE(recorder->caps(), (QStringList { "Ctrl", "Alt", "Super", "4" }));
        QCOMPARE(recorder->accessibleDescription(), QStringLiteral("Ctrl+Alt+Super+4"));

        recorder->click();
        QVERIFY(recorder->isRecording());
        QCOMPARE(recorder->text(), QStringLiteral("Type a shortcut…"));
        // The store takes the key although it refuses it as a shortcut, so the letter does not go
        // on to another handler, and the recording continues.
        QVERIFY(m_shortcuts->consume(ShortcutKeyEvent { ShortcutKeyEvent::Kind::keyDown, int(KeyCode::a), {}, false }));
        QCOMPARE(recorder->text(), QStringLiteral("Add Ctrl, Alt or Super"));
        // No key is given, only the modifiers now held; they replace the refusal in the recorder's
        // text.
        m_shortcuts->consume(ShortcutKeyEvent {
            ShortcutKeyEvent::Kind::modifiersChanged, std::nullopt, Modifier::ctrl | Modifier::shift, false });
        QCOMPARE(recorder->text(), QStringLiteral("Ctrl+Shift"));
        // The width has a lower limit, so the row does not jump while short and long texts
        // alternate.
        QVERIFY(recorder->sizeHint().width() >= 136);

        // Destroying the pane has to end the recording, or the store would go on taking keys with
        // nobody there to show them.
        pane.reset();
        QVERIFY(!m_shortcuts->recording());
    }

    // The sheet follows the desktop's Print-key bindings; once all three are free it hands them to
    // their actions.
    void systemKeysSheetTakesFreeKeys()
    {
        // Declared before the store that keeps a pointer to it, so it also outlives that store.
        FakeSystemShortcuts system;
        QSet<Shortcut> &held = system.keys;
        // Marks each of the keys to take over as held by the desktop, which is the state the sheet
        // exists for.
        for (const SystemScreenshotKeys::TakeOverKey &key : SystemScreenshotKeys::takeOverKeys())
            held.insert(key.shortcut);
        // A store of its own, since the one in the fixture knows no system shortcuts.
        ShortcutStore store(*m_preferences, &system);
        SystemKeysSheet sheet(store, m_environment);
        QVERIFY(!sheet.allFree());
        QVERIFY(!sheet.useButton()->isEnabled());
        // Run in both states, because the rows read differently for held and for free keys.
        sheetShowsEveryRowWhole(sheet);

        held.clear();
        // Emptying the fake's set is not noticed by itself; the store has to read it again, and
        // the sheet follows the store.
        store.reloadSystemShortcuts();
        QVERIFY(sheet.allFree());
        QVERIFY(sheet.useButton()->isEnabled());
        // Free keys are not yet taken keys: the actions get them only with the click below.
        QVERIFY(!store.hasSystemKeys());
        sheetShowsEveryRowWhole(sheet);
        sheet.useButton()->click();
        QVERIFY(store.hasSystemKeys());
        // The assignment must reach the preferences, or it would be gone at the next start.
        QVERIFY(m_preferences->value(ShortcutStore::storedKey).isValid());
    }

    // A frame kept from an earlier window is used only while a connected screen holds it.
    void frameRestoredOnlyOntoAConnectedScreen()
    {
        // The frame is stored as x, y, width and height. A position of 50000 lies on no connected
        // screen, so this frame must be ignored.
        QVERIFY(m_preferences->set(SettingsWindowController::frameKey,
            QVariantList { qint64(50000), qint64(50000), qint64(700), qint64(540) }));
        SettingsWindowController controller(*m_preferences, *m_shortcuts, m_environment);
        controller.show(std::nullopt);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The centre is tested rather than the position, as it shows that the window can really be
        // reached.
        QVERIFY(available.contains(controller.window()->geometry().center()));

        // Closing keeps the frame it had.
        const QPoint shown = controller.window()->pos();
        controller.window()->close();
        QTRY_VERIFY(!controller.window());
        // The first entry is x. The position was read before closing, because the window is gone
        // by now.
        QCOMPARE(m_preferences->value(SettingsWindowController::frameKey).toList().value(0).toLongLong(), shown.x());
        // A point inside the available area, so this frame is usable and has to be restored
        // exactly.
        const QPoint kept = available.topLeft() + QPoint(10, 20);
        QVERIFY(m_preferences->set(SettingsWindowController::frameKey,
            QVariantList { qint64(kept.x()), qint64(kept.y()), qint64(700), qint64(540) }));
        // The same controller reads the preferences again for the new window, so a frame stored in
        // between takes effect.
        controller.show(std::nullopt);
        QCOMPARE(controller.window()->pos(), kept);
    }

    void aboutStatus_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("expected");
        // A word in place of a date; the test turns it into a moment relative to its fixed clock.
        QTest::addColumn<QString>("lastCheck"); // "", "today", "yesterday", "old"
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("enabled");
        // Rows named "… C locale" word the moment in the C locale, the others in British English.
        using Stage = UpdateController::Stage;
        // 3,000,000 of 10,000,000 bytes are 30%.
        QTest::newRow("downloading") << int(Stage::downloading) << qint64(3000000) << qint64(10000000) << "" << false
                                     << "Lumatrope 2.5.0"
                                     << "Downloading… 30%" << false;
        // An expected size of 0 means that it is not known. There is then no share to work out,
        // and the text leaves the percentage away.
        QTest::newRow("downloading, size unknown")
            << int(Stage::downloading) << qint64(5) << qint64(0) << "" << false << "Lumatrope 2.5.0"
            << "Downloading…" << false;
        QTest::newRow("checking") << int(Stage::checking) << qint64(0) << qint64(0) << "" << false
                                  << "Checking for updates"
                                  << "Lumatrope 1.2.3" << false;
        // Without a last check there is no moment to name, so the detail falls back to the running
        // version.
        QTest::newRow("never checked") << int(Stage::idle) << qint64(0) << qint64(0) << "" << false << "Not checked yet"
                                       << "Lumatrope 1.2.3" << true;
        QTest::newRow("today") << int(Stage::idle) << qint64(0) << qint64(0) << "today" << false << "Up to date"
                               << "Checked today at 09:05" << true;
        // After a failure the line says "Tried", since nothing was really checked.
        QTest::newRow("yesterday, failed")
            << int(Stage::idle) << qint64(0) << qint64(0) << "yesterday" << true << "Couldn't check for updates"
            << "Tried yesterday at 09:05" << true;
        // Seven days before the fixed clock, and so neither today nor yesterday: the day is given
        // as a date.
        QTest::newRow("older") << int(Stage::idle) << qint64(0) << qint64(0) << "old" << false << "Up to date"
                               << "Checked 3 Mar at 09:05" << true;
        QTest::newRow("today, C locale") << int(Stage::idle) << qint64(0) << qint64(0) << "today" << false
                                         << "Up to date"
                                         << "Checked today at 09:05" << true;
    }

    // The status line with a fixed clock and locale.
    void aboutStatus()
    {
        QFETCH(int, stage);
        QFETCH(qint64, received);
        QFETCH(qint64, expected);
        QFETCH(QString, lastCheck);
        QFETCH(bool, failed);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, enabled);

        // A fixed moment, late in the day, so that 09:05 on the same date lies in the past and the
        // rows do not depend on the real clock.
        const QDateTime now(QDate(2026, 3, 10), QTime(18, 0));
        AboutPane::Facts facts;
        facts.state.stage = UpdateController::Stage(stage);
        // Set in each row, although only a download puts it in the title; the others must ignore
        // it and name the current version.
        facts.state.version = QStringLiteral("2.5.0");
        facts.state.received = received;
        facts.state.expected = expected;
        facts.lastCheckFailed = failed;
        facts.currentVersion = QStringLiteral("1.2.3");
        // An empty word matches none of the three, which leaves the last check unset.
        if (lastCheck == QLatin1String("today"))
            facts.lastCheck = QDateTime(QDate(2026, 3, 10), QTime(9, 5));
        else if (lastCheck == QLatin1String("yesterday"))
            facts.lastCheck = QDateTime(QDate(2026, 3, 9), QTime(9, 5));
        else if (lastCheck == QLatin1String("old"))
            facts.lastCheck = QDateTime(QDate(2026, 3, 3), QTime(9, 5));
        // The row's name decides the locale, so renaming a row can change what it tests.
        const QLocale locale = QString::fromUtf8(QTest::currentDataTag()).endsWith(QLatin1String("C locale"))
            ? QLocale::c()
            : QLocale(QLocale::English, QLocale::UnitedKingdom);
        // Works on facts, clock and locale alone, so no pane has to be built and nothing is read
        // from the system.
        const AboutPane::Status status = AboutPane::status(facts, now, locale);
        QCOMPARE(status.title, title);
        QCOMPARE(status.detail, detail);
        QCOMPARE(status.buttonEnabled, enabled);
    }

    // The search section over a store whose hub refuses every connection.
    void searchSectionStates()
    {
        ModelStoreSetup setup;
        setup.root = m_isolated->dataHome() + QStringLiteral("/models");
        setup.files = { { QStringLiteral("model.gguf"), 10, QString(64, QLatin1Char('0')) } };
        setup.hub = QUrl(QStringLiteral("http://127.0.0.1:9"));
        SearchModelStore store(setup);
        // On the heap, because the case destroys it halfway while the store lives on.
        auto section = std::make_unique<ScreenshotSearchSection>(*m_preferences, store);
        QCOMPARE(section->modelButton()->text(), QStringLiteral("Download"));
        QVERIFY(ScreenshotSearchSection::status(store).startsWith(QStringLiteral("Optional download: 1.55 GB.")));
        auto *engine = findControl<QComboBox>(section.get(), QStringLiteral("Search engine"));
        QVERIFY(engine);
        QCOMPARE(engine->currentText(), QStringLiteral("Google"));

        // A cancelled download says nothing and offers the download again.
        section->modelButton()->click();
        // The click starts the download at once; the failure to connect arrives only through the
        // event loop, which leaves time to cancel.
        QVERIFY(store.isDownloading());
        QCOMPARE(section->modelButton()->text(), QStringLiteral("Cancel"));
        QSignalSpy ended(&store, &SearchModelStore::downloadEnded);
        section->modelButton()->click();
        // The end may be signalled within the click or later, so both are accepted. Waiting alone
        // would miss a signal that has already come.
        QVERIFY(ended.count() == 1 || ended.wait(10000));
        // The user asked for this end, so it is not reported as a failure.
        QVERIFY(!section->alert());
        QCOMPARE(section->modelButton()->text(), QStringLiteral("Download"));

        // A failed one shows the alert, which goes with the section.
        section->modelButton()->click();
        QVERIFY(ended.wait(10000));
        QVERIFY(section->alert());
        QCOMPARE(section->alert()->windowTitle(), QStringLiteral("Image recognition"));
        // `QPointer` turns null when its object is destroyed, which shows that the alert went with
        // the section and was not left behind.
        const QPointer<QMessageBox> alert = section->alert();
        section.reset();
        QVERIFY(!alert);

        // A download started here that fails after the section went says nothing.
        section = std::make_unique<ScreenshotSearchSection>(*m_preferences, store);
        section->modelButton()->click();
        section.reset();
        // The store carries the download on without the section, so its end still has to be
        // awaited before looking for an alert.
        QVERIFY(ended.wait(10000));
        bool alertShown = false;
        // With the section gone there is no `alert()` to ask, so a stray box is looked for among
        // the top-level widgets.
        for (QWidget *widget : QApplication::topLevelWidgets())
            alertShown = alertShown || qobject_cast<QMessageBox *>(widget);
        QVERIFY(!alertShown);
    }

    // While a screenshot search runs, the model is neither downloaded nor removed from here (a
    // removal confirmed meanwhile does nothing); a running download can still be cancelled.
    void searchSectionWaitsForARunningSearch()
    {
        ModelStoreSetup setup;
        setup.root = m_isolated->dataHome() + QStringLiteral("/busy-models");
        setup.files = { { QStringLiteral("model.gguf"), 10, QString(64, QLatin1Char('0')) } };
        setup.hub = QUrl(QStringLiteral("http://127.0.0.1:9"));
        // Declared outside the block, since both the section in it and the one after it listen to
        // this search.
        BusySearch search;
        {
            // This store lives only for the download part. The installed state is tested with a
            // new store, made after the files are in place.
            SearchModelStore store(setup);
            ScreenshotSearchSection section(*m_preferences, store, &search);
            QCOMPARE(section.modelButton()->text(), QStringLiteral("Download"));
            QVERIFY(section.modelButton()->isEnabled());
            search.setBusy(true);
            // The button follows the signal at once, without the section being rebuilt.
            QVERIFY(!section.modelButton()->isEnabled());
            search.setBusy(false);
            QVERIFY(section.modelButton()->isEnabled());
            // A download under way stays cancellable when a search starts.
            section.modelButton()->click();
            QVERIFY(store.isDownloading());
            search.setBusy(true);
            QCOMPARE(section.modelButton()->text(), QStringLiteral("Cancel"));
            // While busy the button is blocked for starting and removing only; it now means
            // "Cancel", which has to stay possible.
            QVERIFY(section.modelButton()->isEnabled());
            QSignalSpy ended(&store, &SearchModelStore::downloadEnded);
            section.modelButton()->click();
            QVERIFY(ended.count() == 1 || ended.wait(10000));
            QCOMPARE(section.modelButton()->text(), QStringLiteral("Download"));
            // Once the download has ended the button means "Download" again, and so the running
            // search blocks it.
            QVERIFY(!section.modelButton()->isEnabled());
            search.setBusy(false);
        }

        // Installed: "Remove…" waits for the search too.
        const QString directory = QDir(setup.root).filePath(setup.directoryName);
        // Lays out by hand what a finished download leaves behind: the model file in the
        // configured directory and a marker naming the revision.
        QVERIFY(QDir().mkpath(directory));
        QFile model(QDir(directory).filePath(QStringLiteral("model.gguf")));
        // `resize` gives the file the 10 bytes that the setup lists for it, without real content.
        QVERIFY(model.open(QIODevice::WriteOnly) && model.resize(10));
        model.close();
        QFile marker(QDir(directory).filePath(QStringLiteral("verified-revision")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // The marker has to hold the configured revision for the store to count the model as
        // installed.
        marker.write(setup.revision.toUtf8());
        marker.close();
        // Created only now, so that it finds the files when it starts.
        SearchModelStore store(setup);
        QVERIFY(store.isInstalled());
        ScreenshotSearchSection section(*m_preferences, store, &search);
        QCOMPARE(section.modelButton()->text(), QStringLiteral("Remove…"));
        QVERIFY(section.modelButton()->isEnabled());
        search.setBusy(true);
        QVERIFY(!section.modelButton()->isEnabled());
        // Called directly, as if a confirmation opened before the search began were accepted only
        // now. It has to check again and do nothing.
        section.confirmRemoval();
        QVERIFY(store.isInstalled());
        // The file is checked as well, since the store's own answer would not reveal a deletion
        // behind it.
        QVERIFY(QFile::exists(model.fileName()));
        search.setBusy(false);
        QVERIFY(section.modelButton()->isEnabled());
        // With the search over, the same call does remove the model.
        section.confirmRemoval();
        QVERIFY(!store.isInstalled());
    }

    // The Updates section follows the controller live: the switches, a check that fails and one
    // that finds nothing, without the window going to the back and front again.
    void aboutUpdatesFollowTheController()
    {
        auto owned = std::make_unique<AskedUpdater>();
        // The controller takes ownership below; this plain pointer stays usable for playing
        // signals as long as the controller lives.
        AskedUpdater *updater = owned.get();
        SelfUpdateController controller(std::move(owned), QStringLiteral("1.2.3"));
        // Binds the controller's switches and the time of the last check to the preferences, which
        // the checks on stored keys need.
        controller.keepIn(*m_preferences);
        // `m_environment` outlives the local controller, so the pointer is cleared on each way
        // out, also when a failed check returns early. The pane is declared later and is therefore
        // destroyed before the guard runs.
        const auto restore = qScopeGuard([this] { m_environment.updates = nullptr; });
        m_environment.updates = &controller;
        const std::unique_ptr<QWidget> pane = makePane(SettingsPane::about);

        auto *checks = findControl<QCheckBox>(pane.get(), QStringLiteral("Check for updates automatically"));
        auto *downloads = findControl<QCheckBox>(pane.get(), QStringLiteral("Download updates in the background"));
        QVERIFY(checks && downloads);
        // Both switches are on by default.
        QVERIFY(checks->isChecked() && downloads->isChecked() && downloads->isEnabled());
        checks->click();
        QVERIFY(!controller.automaticallyChecks());
        // Downloading by itself makes no sense without checking, so its switch is greyed out while
        // its stored value stays as it is.
        QVERIFY(!downloads->isEnabled());
        QVERIFY(downloads->isChecked()); // keeps showing its stored value
        QCOMPARE(m_preferences->value(QStringLiteral("UpdateAutomaticallyChecks")), QVariant(false));
        checks->click();
        QVERIFY(downloads->isEnabled());
        downloads->click();
        QVERIFY(!controller.automaticallyDownloads());

        QVERIFY(showsText(pane.get(), QStringLiteral("Not checked yet")));
        QPushButton *checkNow = buttonTitled(pane.get(), QStringLiteral("Check Now"));
        QVERIFY(checkNow && checkNow->isEnabled());
        checkNow->click();
        // The updater is asked exactly once for a click, and within that click.
        QCOMPARE(updater->checks, 1);
        QVERIFY(showsText(pane.get(), QStringLiteral("Checking for updates")));
        // Turned off while a check runs, so that a second one cannot be started on top of it.
        QVERIFY(!checkNow->isEnabled());
        emit updater->failed(QStringLiteral("no route to host"), UpdateFailure::connection);
        QVERIFY(showsText(pane.get(), QStringLiteral("Couldn't check for updates")));
        // Only the beginning is compared, as the time that follows comes from the real clock.
        QVERIFY(showsText(pane.get(), QStringLiteral("Tried today at "), true));
        QVERIFY(checkNow->isEnabled());

        checkNow->click();
        // The check is answered with "nothing new", which also has to clear the failure shown
        // before.
        emit updater->notFound();
        QVERIFY(showsText(pane.get(), QStringLiteral("Up to date")));
        QVERIFY(showsText(pane.get(), QStringLiteral("Checked today at "), true));
        // The moment is stored, so that the line can name it after a restart.
        QVERIFY(m_preferences->value(QStringLiteral("UpdateLastCheck")).toDateTime().isValid());
    }

    // A copy that does not update itself (a package or a build tree) names the package manager and
    // offers neither a check nor the switches.
    // The check the panes below pass: it finds each retired word, and passes the words that replace them.
    void retiredWordsAreFound_data()
    {
        // The plain literals below fit a `QString` column, because `QTestData` converts them.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("retired");
        QTest::newRow("menu bar") << "Show time in the menu bar" << true;
        QTest::newRow("tray") << "Show time in the tray" << false;
        QTest::newRow("hide") << "Hide Lumatrope" << true;
        QTest::newRow("front") << "Bring All to Front" << true;
        QTest::newRow("alt-click") << "Alt-click Save to do the other." << true;
        QTest::newRow("hold alt") << "Hold Alt while dropping to keep the card." << true;
        QTest::newRow("ctrl+click") << "Ctrl+click Save to do the other." << false;
        QTest::newRow("symbol") << "⌥-click Save" << true;
        // The unit counts as a word by itself, while the row "Kept" below shows that the same
        // letters at the end of a word do not.
        QTest::newRow("unit alone") << "pt" << true;
        QTest::newRow("size in points") << "1280 × 720 pt" << true;
        QTest::newRow("size in pixels") << "1280 × 720 px" << false;
        QTest::newRow("points wide") << "210 points wide" << true;
        // Takes the text from the pane's own function, so a change of its wording is tested here
        // too.
        QTest::newRow("pixels wide") << QuickAccessPane::sizeDescription(2) << false;
        QTest::newRow("a word ending in pt") << "Kept" << false;
    }

    void retiredWordsAreFound()
    {
        QFETCH(QString, text);
        QFETCH(bool, retired);
        // A list with a single text; a result that is not empty means that a retired word was
        // found in it.
        QCOMPARE(!ShownTexts::retiredIn({ text }).isEmpty(), retired);
    }

    // No pane speaks of the other platform's parts, Option-clicks or sizes in points.
    void noPaneUsesRetiredWords_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::newRow("general") << SettingsPane::general;
        QTest::newRow("screenshots") << SettingsPane::screenshots;
        QTest::newRow("quick access") << SettingsPane::quickAccess;
        QTest::newRow("shortcuts") << SettingsPane::shortcuts;
        QTest::newRow("about") << SettingsPane::about;
    }

    void noPaneUsesRetiredWords()
    {
        QFETCH(SettingsPane, pane);
        const std::unique_ptr<QWidget> shown = makePane(pane);
        const QStringList texts = ShownTexts::of(shown.get());
        // Without this, a pane whose texts were not collected would pass the next check with an
        // empty list.
        QVERIFY(!texts.isEmpty());
        QCOMPARE(ShownTexts::retiredIn(texts), QStringList {});
    }

    // The gestures with the mouse name Ctrl: window managers keep Alt with the mouse for themselves.
    void theQuickAccessGesturesNameCtrl()
    {
        const std::unique_ptr<QWidget> pane = makePane(SettingsPane::quickAccess);
        // Only the beginning is compared, since the label may go on after this sentence.
        QVERIFY(showsText(pane.get(), QStringLiteral("Hold Ctrl while dropping to keep the card."), true));
        QVERIFY(showsText(pane.get(), QStringLiteral("Ctrl+click Save to do the other.")));
    }

    // The self-timer says its value once, in words: the stepper's arrows show no number of their own.
    void theStepperSaysItsValueOnce()
    {
        const std::unique_ptr<QWidget> pane = makePane(SettingsPane::screenshots);
        auto *spin = findControl<QSpinBox>(pane.get(), QStringLiteral("Self-timer delay"));
        QVERIFY(spin);
        QCOMPARE(shown(pane.get(), QStringLiteral("Self-timer delay")), QStringLiteral("3 seconds"));
        // The box itself stays empty, so that the number does not stand there a second time beside
        // the words.
        QCOMPARE(spin->text(), QString());
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(shown(pane.get(), QStringLiteral("Self-timer delay")), QStringLiteral("4 seconds"));
        QCOMPARE(spin->text(), QString());
        // Nothing typed into the box changes the value.
        QTest::keyClicks(spin, QStringLiteral("9"));
        // The typed 9 is neither taken as a value nor appended; only the arrows change the
        // stepper.
        QCOMPARE(spin->value(), 4);
        QCOMPARE(spin->text(), QString());
    }

    void theAboutHeaderShowsTheProgramsIcon()
    {
        // Has to come before the pane is built, so that the icon is there when the header asks for
        // it.
        AppIcon::install();
        const std::unique_ptr<QWidget> pane = makePane(SettingsPane::about);
        bool shown = false;
        for (QLabel *label : pane->findChildren<QLabel *>()) {
            const QPixmap pixmap = label->pixmap();
            // Labels with text have a null pixmap. The minimum width tells the header's icon from
            // smaller pictures.
            shown = shown || (!pixmap.isNull() && pixmap.width() >= 56);
        }
        QVERIFY(shown);
    }

    void aboutWithoutAnUpdater()
    {
        // A null updater stands for a copy that cannot replace itself.
        SelfUpdateController controller(nullptr, QStringLiteral("1.2.3"));
        // Clears the pointer to the local controller on each way out, as the environment lives on
        // after this case.
        const auto restore = qScopeGuard([this] { m_environment.updates = nullptr; });
        m_environment.updates = &controller;
        const std::unique_ptr<QWidget> pane = makePane(SettingsPane::about);
        bool packaged = false;
        for (QLabel *label : pane->findChildren<QLabel *>())
            packaged = packaged || label->text().contains(QStringLiteral("package manager"));
        QVERIFY(packaged);
        // The controls must be missing and not merely disabled, as there is nothing here that
        // could ever enable them.
        QVERIFY(!buttonTitled(pane.get(), QStringLiteral("Check Now")));
        QVERIFY(!showsText(pane.get(), QStringLiteral("Not checked yet")));
        QVERIFY(!findControl<QCheckBox>(pane.get(), QStringLiteral("Check for updates automatically")));
    }

    void wheelNeedsFocus_data()
    {
        QTest::addColumn<SettingsPane>("pane");
        QTest::newRow("general") << SettingsPane::general;
        QTest::newRow("screenshots") << SettingsPane::screenshots;
        QTest::newRow("quick access") << SettingsPane::quickAccess;
    }

    // A wheel over a combo box, spin box or slider without the focus leaves its value (the pane
    // scrolls instead); with the focus it changes it as before.
    void wheelNeedsFocus()
    {
        QFETCH(SettingsPane, pane);
        // Uses the real window rather than a loose pane, because focus and visibility count here.
        SettingsWindowController controller(*m_preferences, *m_shortcuts, m_environment);
        controller.show(pane);
        QWidget *window = controller.window();
        QVERIFY(window);
        // Taken after the window is shown, so only what the wheel causes is compared.
        const QByteArray before = fileBytes();
        int controls = 0;
        const auto roll = [](QWidget *control) {
            // A turn of -120 is one notch downward. The event is sent straight to the control, so
            // it arrives there whatever lies under the real pointer.
            QWheelEvent wheel(QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &wheel);
        };
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // Scroll bars are sliders to Qt as well, but they have to react to the wheel without
            // the focus and are left out.
            const bool guarded = qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractSpinBox *>(control)
                || (qobject_cast<QAbstractSlider *>(control) && !qobject_cast<QScrollBar *>(control));
            if (!guarded || !control->isVisibleTo(window))
                continue;
            ++controls;
            // `StrongFocus` takes the focus by Tab and click but not by wheel. With `WheelFocus`
            // the first notch would give the control the focus and so change its value.
            QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
            QVERIFY(!control->hasFocus());
            roll(control);
        }
        // Guards against a pass with nothing tested, for example if the controls were not found.
        QVERIFY(controls > 0);
        // Each control was rolled without the focus, so an edit of even one of them would show up
        // in the file.
        QCOMPARE(fileBytes(), before);
        controller.window()->close();
        QTRY_VERIFY(!controller.window());
    }

    void aboutShowsTheVersion()
    {
        const std::unique_ptr<QWidget> widget = makePane(SettingsPane::about);
        bool version = false;
        bool packaged = false;
        for (QLabel *label : widget->findChildren<QLabel *>()) {
            version = version || label->text() == QStringLiteral("Version 1.2.3");
            // `init` sets no update controller, and the pane then speaks of the package manager
            // just as it does for a controller without an updater.
            packaged = packaged || label->text().contains(QStringLiteral("package manager"));
        }
        QVERIFY(version);
        QVERIFY(packaged);
    }
};

// Creates the `QApplication` the panes need and runs the private slots in the order they are
// declared. The moc output is included below because the class with `Q_OBJECT` is defined in a
// .cpp.
QTEST_MAIN(SettingsPanesTest)
#include "tst_settingspanes.moc"
