/*
 * Builds the bar on which a take is sized, set up and started, and keeps it in step with the
 * stored preferences. Toggles and menus write to the preferences or go through RecordingInputs;
 * when the store reports changed values, refresh sets the controls from it. The model supplies the
 * devices, the area size and the shared parts, while the constructor's callbacks start a take,
 * resize the area or fill the display. The bar also filters the key events of its parent, which
 * holds the keyboard, and opens at most one settings popover at a time.
 */
#include "Framewright/Recording/RecordBar.h"

#include "Framewright/Design/HUDButton.h"
#include "Framewright/Design/KeyCap.h"
#include "Framewright/Design/LiveDot.h"
#include "Framewright/Design/SizeUnit.h"
#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/RecordBarControls.h"
#include "Framewright/Recording/RecordBarModel.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingSettingsForm.h"
#include "Framewright/Shortcuts/Shortcut.h"
#include "FramewrightCore/Layout/PopupPlacement.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/RecordingSettings.h"

#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Key = RecordingSettings::Key;

constexpr int popoverGap = 4;

QString keyText(const QKeySequence &keys)
{
    return Shortcut::describe(keys);
}

QFrame *hairline(Qt::Orientation orientation, int length)
{
    auto *line = new QFrame;
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // The length counts for a vertical line only. A horizontal one takes its width from the layout
    // it is put in, so its callers can pass 0.
    if (orientation == Qt::Vertical)
        line->setFixedSize(1, length);
    else
        line->setFixedHeight(1);
    QPalette faint = line->palette();
    // A plain frame line is drawn in the WindowText colour, so that is the role to change for a
    // fainter line.
    faint.setColor(QPalette::WindowText, Theme::rule(faint));
    line->setPalette(faint);
    return line;
}

QWidget *sizeFieldPlate(AreaSizeField *field)
{
    auto *plate = new QFrame;
    plate->setObjectName(QStringLiteral("areaSizePlate"));
    // The rule names the plate's object, since a rule without a selector would also give the field
    // inside it the background and border.
    plate->setStyleSheet(QStringLiteral("#areaSizePlate { background: rgba(127,127,127,40); border-radius: 8px;"
                                        " border: 1px solid rgba(127,127,127,60); }"));
    auto *layout = new QHBoxLayout(plate);
    layout->setContentsMargins(7, 4, 7, 4);
    layout->addWidget(field);
    plate->setFixedHeight(28);
    return plate;
}

QLabel *quietText(const QString &text, qreal points)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    QPalette quiet = label->palette();
    quiet.setColor(QPalette::WindowText, Theme::ink2().resolve(quiet));
    label->setPalette(quiet);
    return label;
}

// A start button: its title (after the live dot, for a video), then the key cap of the key that does the
// same in the overlay. The title and the cap take the button's label colour (HUDButton).
HUDButton *labelledButton(const QString &title, const QString &keys, bool liveDot = false)
{
    auto *button = new HUDButton;
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(8);
    if (liveDot)
        // The red dot before "Record Video".
        row->addWidget(new LiveDot(9));
    auto *text = new QLabel(title);
    text->setObjectName(QStringLiteral("title"));
    // The title and the cap are left out of mouse handling, so a press on either counts as a press
    // on the button.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = text->font();
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    auto *cap = new KeyCap(keys);
    cap->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text);
    row->addWidget(cap);
    // The title is a child label and not the button's own text, so assistive tools need the name
    // set here.
    button->setAccessibleName(title);
    // expandedTo takes the larger value in each direction: a row hint of 150 × 24 gives a minimum
    // of 150 × 32, and a very short title still gets 36 × 32.
    button->setMinimumSize(row->sizeHint().expandedTo(QSize(36, 32)));
    return button;
}

} // namespace

RecordBar::RecordBar(RecordBarModel &model, std::function<void(RecordingFormat)> record,
    std::function<void(QSizeF)> resize, std::function<void()> fillDisplay, QWidget *parent)
    : GlassFrame(GlassShape::roundedRect(16), nullptr, parent), m_model(&model), m_resize(std::move(resize))
{
    setObjectName(QStringLiteral("recordBar"));
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(8);

    // The top row: settings, the size, the whole display, and the two starts.
    auto *top = new QWidget;
    top->setFixedHeight(40);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_settings = new HUDButton;
    m_settings->setIcon(SymbolIcons::icon(QStringLiteral("slider.horizontal.3")));
    m_settings->setToolTip(QStringLiteral("Recording settings"));
    m_settings->setAccessibleName(QStringLiteral("Recording settings"));
    row->addWidget(m_settings);
    row->addSpacing(2);
    row->addWidget(hairline(Qt::Vertical, 22));
    row->addSpacing(2);

    // The size fields hold the bar weakly, so a callback that comes after the bar has gone does
    // nothing.
    QPointer<RecordBar> self(this);
    // Only the edited side comes from the field; the other is read from the model. With an area of
    // 800 × 600, entering 1024 as the width asks for 1024 × 600. The fields follow the area
    // through areaSizeChanged, so a size that was adjusted on the way is shown as it turned out.
    m_width = new AreaSizeField(QStringLiteral("Width"), [self](qint64 width) {
        if (self && self->m_model && self->m_resize)
            self->m_resize(QSizeF(qreal(width), self->m_model->areaSize().height()));
    });
    m_height = new AreaSizeField(QStringLiteral("Height"), [self](qint64 height) {
        if (self && self->m_model && self->m_resize)
            self->m_resize(QSizeF(self->m_model->areaSize().width(), qreal(height)));
    });
    row->addWidget(sizeFieldPlate(m_width));
    row->addWidget(quietText(QStringLiteral("×"), 11));
    row->addWidget(sizeFieldPlate(m_height));
    row->addWidget(quietText(Theme::sizeUnit(), 9));

    auto *fill = new HUDButton;
    fill->setIcon(SymbolIcons::icon(QStringLiteral("arrow.up.left.and.arrow.down.right")));
    fill->setToolTip(QStringLiteral("Full Screen (F)"));
    fill->setAccessibleName(QStringLiteral("Full Screen"));
    row->addWidget(fill);
    // The gap of 16 is the least distance kept, and the stretch after it pushes the two start
    // buttons to the trailing edge.
    row->addSpacing(16);
    row->addStretch(1);

    // This sequence, like the one for video below, is only text for the key cap and the tooltip.
    // The bar installs no shortcut for either, so a change here does not change which key starts a
    // take.
    const QString gifKeys = keyText(QKeySequence(Qt::ALT | Qt::Key_Return));
    auto *gif = labelledButton(QStringLiteral("Record GIF"), gifKeys);
    gif->setObjectName(QStringLiteral("recordGIF"));
    gif->setFilled(true);
    gif->setToolTip(QStringLiteral("Record an animated GIF (%1)").arg(gifKeys));
    row->addWidget(gif);

    const QString videoKey = keyText(QKeySequence(Qt::Key_Return));
    auto *video = labelledButton(QStringLiteral("Record Video"), videoKey, true);
    video->setObjectName(QStringLiteral("recordVideo"));
    video->setProminent(true);
    video->setToolTip(QStringLiteral("Record a video (%1)").arg(videoKey));
    row->addWidget(video);
    stack->addWidget(top);
    stack->addWidget(hairline(Qt::Horizontal, 0));

    // The inputs of the take.
    auto *inputs = new QHBoxLayout;
    inputs->setSpacing(4);
    // The last argument is true for the microphone and the camera, the two toggles whose menus are
    // filled and whose menu buttons join the tab order below.
    m_microphone
        = new RecordToggle(QStringLiteral("Microphone"), QStringLiteral("mic"), QStringLiteral("mic.slash"), true);
    m_systemAudio = new RecordToggle(
        QStringLiteral("System Audio"), QStringLiteral("speaker.wave.2"), QStringLiteral("speaker.slash"), false);
    m_camera = new RecordToggle(QStringLiteral("Camera"), QStringLiteral("video"), QStringLiteral("video.slash"), true);
    m_clicks = new RecordToggle(
        QStringLiteral("Clicks"), QStringLiteral("cursorarrow.rays"), QStringLiteral("cursorarrow"), false);
    m_keystrokes
        = new RecordToggle(QStringLiteral("Keystrokes"), QStringLiteral("keyboard"), QStringLiteral("keyboard"), false);
    // The keystrokes toggle gets no help text here because its text depends on the settings and on
    // permission; refresh sets it.
    m_microphone->setHelp(QStringLiteral("Record your voice"));
    m_systemAudio->setHelp(QStringLiteral("Record sound playing on this computer"));
    m_camera->setHelp(QStringLiteral("Show yourself in a bubble inside the area"));
    m_clicks->setHelp(QStringLiteral("Show a ring where you click"));
    for (RecordToggle *toggle : { m_microphone, m_systemAudio, m_camera, m_clicks, m_keystrokes })
        inputs->addWidget(toggle);
    inputs->addStretch(1);
    stack->addLayout(inputs);
    setContent(content);
    // The bar is held at its layout's size hint, so it grows and shrinks with its contents, for
    // example when a toggle takes on a long device name.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The connections below capture these two by reference, so both must live at least as long as
    // the bar.
    PreferencesStore &preferences = model.parts().preferences;
    RecordingInputs &recordingInputs = model.parts().inputs;
    const std::function<void()> beforeWindow = model.beforePermissionWindow();
    // A switch says only on or off and passes nullopt for the device, while a choice in the device
    // menu passes an id as well. The camera works the same way.
    connect(m_microphone, &RecordToggle::toggled, this,
        [&recordingInputs, beforeWindow](bool on) { recordingInputs.setMicrophone(on, std::nullopt, beforeWindow); });
    connect(m_camera, &RecordToggle::toggled, this,
        [&recordingInputs, beforeWindow](bool on) { recordingInputs.setCamera(on, std::nullopt, beforeWindow); });
    connect(m_keystrokes, &RecordToggle::toggled, this,
        [&recordingInputs, beforeWindow](bool on) { recordingInputs.setKeystrokes(on, beforeWindow); });
    connect(m_systemAudio, &RecordToggle::toggled, this,
        [&preferences](bool on) { preferences.set(Key::systemAudio, on); });
    connect(
        m_clicks, &RecordToggle::toggled, this, [&preferences](bool on) { preferences.set(Key::highlightClicks, on); });
    // Both menus are filled anew each time they are about to open, so their devices and ticks
    // match the present state and nothing has to update them in between.
    connect(m_microphone->menu(), &QMenu::aboutToShow, this, &RecordBar::fillMicrophoneMenu);
    connect(m_camera->menu(), &QMenu::aboutToShow, this, &RecordBar::fillCameraMenu);

    connect(m_settings, &QAbstractButton::clicked, this, [this] { setShowsSettings(!m_popover); });
    connect(fill, &QAbstractButton::clicked, this, [fillDisplay = std::move(fillDisplay)] {
        if (fillDisplay)
            fillDisplay();
    });
    // The start buttons do nothing if the bar was given no record callback.
    connect(gif, &QAbstractButton::clicked, this, [record] {
        if (record)
            record(RecordingFormat::gif);
    });
    connect(video, &QAbstractButton::clicked, this, [record] {
        if (record)
            record(RecordingFormat::video);
    });
    // A mouse click on these buttons leaves the keyboard focus where it is, while Tab can still
    // reach them.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { m_settings, fill, gif, video })
        button->setFocusPolicy(Qt::TabFocus);
    // Tab from the overlay reaches the size first; the settings come last.
    QList<QWidget *> &order = m_tabOrder;
    order << m_width << m_height << fill << gif << video << m_microphone->mainButton() << m_microphone->menuButton()
          << m_systemAudio->mainButton() << m_camera->mainButton() << m_camera->menuButton() << m_clicks->mainButton()
          << m_keystrokes->mainButton() << m_settings;
    // setTabOrder links two widgets at a time, so the chain is made from neighbouring pairs, first
    // to last.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    connect(&preferences, &PreferencesStore::valuesChanged, this, &RecordBar::refresh);
    connect(&model, &RecordBarModel::areaSizeChanged, this, [this](const QSizeF &size) {
        m_width->setValue(size.width());
        m_height->setValue(size.height());
    });
    // The signal above reports later changes only, so the first size is set by hand. The same goes
    // for refresh and the preferences.
    m_width->setValue(model.areaSize().width());
    m_height->setValue(model.areaSize().height());
    refresh();
}

RecordBar::~RecordBar()
{
    // The popover goes while the bar's members and child widgets still exist, because the handler
    // of its destroyed signal refers to m_settings.
    delete m_popover;
}

bool RecordBar::event(QEvent *event)
{
    // The overlay holds the keyboard, so "Open Recording Settings…" is heard there, also while the
    // popover is open.
    if (event->type() == QEvent::ParentChange) {
        // The filter is taken off the old parent before the new one is stored; otherwise the bar
        // would go on hearing keys from a widget it no longer belongs to. A bar without a parent
        // listens to nothing.
        if (m_keysFrom)
            m_keysFrom->removeEventFilter(this);
        m_keysFrom = parentWidget();
        if (m_keysFrom)
            m_keysFrom->installEventFilter(this);
        // A new parent can mean another window with its own focus chain, so the bar's order is
        // laid down again.
        for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
            setTabOrder(m_tabOrder.at(i - 1), m_tabOrder.at(i));
    }
    return GlassFrame::event(event);
}

bool RecordBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keysFrom && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be Ctrl alone: Ctrl+Shift+Comma is not taken.
        if (key->key() == Qt::Key_Comma && key->modifiers() == Qt::ControlModifier) {
            // Qt sends ShortcutOverride before the key press. Accepting it claims the key, so that
            // it arrives as a normal press and does not set off a shortcut elsewhere; settings
            // open on the press alone, and so once per stroke.
            if (event->type() == QEvent::KeyPress)
                openSettings();
            event->accept();
            return true;
        }
        // From the overlay itself, Tab enters the bar at the width and Shift+Tab at the settings.
        const bool backTab = key->key() == Qt::Key_Backtab;
        // Tab is taken only while the overlay itself, or nothing in it, has the focus. Once a
        // control of the bar is focused, Qt's own tab order carries on, and an open menu or
        // popover keeps its Tab. Qt reports Shift+Tab as Key_Backtab, which starts at the last
        // entry.
        if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Tab || backTab) && !m_tabOrder.isEmpty()
            && (!m_keysFrom->focusWidget() || m_keysFrom->focusWidget() == m_keysFrom)
            && !QApplication::activePopupWidget()) {
            (backTab ? m_tabOrder.last() : m_tabOrder.first())->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return GlassFrame::eventFilter(watched, event);
}

// Runs after each change of the preferences and reads everything again, so it can be called at any
// time and in any number.
void RecordBar::refresh()
{
    if (!m_model)
        return;
    const RecordingControlsParts &parts = m_model->parts();
    const RecordingSettings settings(parts.preferences.completeView());
    m_microphone->setOn(settings.microphone);
    // The device's name becomes the title only if the input is on and the model finds a device.
    // With the microphone on and a device called "Desk Mic" the toggle reads "Desk Mic"; switched
    // off, or with no device found, it reads "Microphone".
    const std::optional<CaptureDevice> microphone = m_model->microphone(settings.microphoneID.value_or(QString()));
    m_microphone->setTitle(settings.microphone && microphone ? microphone->name : QStringLiteral("Microphone"));
    m_camera->setOn(settings.camera);
    const std::optional<CaptureDevice> camera = m_model->camera(settings.cameraID.value_or(QString()));
    m_camera->setTitle(settings.camera && camera ? camera->name : QStringLiteral("Camera"));
    m_systemAudio->setOn(settings.systemAudio);
    m_clicks->setOn(settings.highlightClicks);
    // The permission check is called only when keystrokes are wanted, and a missing check counts
    // as granted. If they are wanted but the check answers false, the toggle shows as off with
    // "Allow" beside it, although the stored setting stays on.
    const bool trusted = !settings.showKeystrokes || !parts.keystrokesTrusted || parts.keystrokesTrusted();
    m_keystrokes->setOn(settings.showKeystrokes && trusted);
    m_keystrokes->setAttention(settings.showKeystrokes && !trusted ? QStringLiteral("Allow") : QString());
    if (settings.showKeystrokes && !trusted)
        m_keystrokes->setHelp(QStringLiteral("Keystrokes need Accessibility. Click to allow."));
    else if (settings.keystrokeKeys == KeystrokeKeys::allKeys)
        m_keystrokes->setHelp(QStringLiteral("Show every key you press"));
    else
        m_keystrokes->setHelp(QStringLiteral("Show shortcuts you press with Ctrl, Super or Alt"));
    // Titles and the "Allow" mark change the width the bar needs.
    adjustSize();
}

namespace {

// "No …", "Default (name)", the devices, ticked as the stored choice says; a stored id of a device
// that is gone ticks the default.
void addDeviceItems(QMenu *menu, const QString &none, const QList<CaptureDevice> &devices,
    const std::optional<QString> &defaultID, bool on, const QString &storedID, std::function<void()> turnOff,
    std::function<void(const QString &)> choose)
{
    // The actions belong to the menu, so clearing it removes them together with their callbacks.
    menu->addAction(none, menu, std::move(turnOff));
    QString defaultTitle = QStringLiteral("Default");
    bool listed = false;
    for (const CaptureDevice &device : devices) {
        if (defaultID && device.id == *defaultID)
            defaultTitle = QStringLiteral("Default (%1)").arg(device.name);
        // Remembers whether any device matched the stored id. With devices a and b, a stored b
        // ticks b; a stored c matches neither, so the default gets the tick. With the input off,
        // no entry is ticked.
        listed = listed || device.id == storedID;
    }
    QAction *defaultItem = menu->addAction(defaultTitle, menu, [choose] { choose(QString()); });
    defaultItem->setCheckable(true);
    defaultItem->setChecked(on && !listed);
    menu->addSeparator();
    for (const CaptureDevice &device : devices) {
        // The id is copied into the callback, because the action outlives the loop and the device
        // list it runs over.
        QAction *item = menu->addAction(device.name, menu, [choose, id = device.id] { choose(id); });
        item->setCheckable(true);
        item->setChecked(on && device.id == storedID);
    }
    menu->addSeparator();
}

void addChoiceGroup(QMenu *menu, PreferencesStore &preferences, const QString &key, const QString &current,
    const QList<std::pair<QString, QString>> &choices)
{
    // No action group makes the choices exclusive. Just the entry equal to the current value is
    // ticked, and a choice takes effect through the store, to be read back when the menu is next
    // filled.
    for (const auto &[title, value] : choices) {
        QAction *item = menu->addAction(title, menu, [&preferences, key, value] { preferences.set(key, value); });
        item->setCheckable(true);
        item->setChecked(current == value);
    }
}

void addToggle(QMenu *menu, PreferencesStore &preferences, const QString &key, const QString &title, bool on)
{
    // The callback writes the opposite of the state the menu was filled with: an entry shown
    // ticked stores false. This holds because the menu is filled again before each opening.
    QAction *item = menu->addAction(title, menu, [&preferences, key, on] { preferences.set(key, !on); });
    item->setCheckable(true);
    item->setChecked(on);
}

} // namespace

void RecordBar::fillMicrophoneMenu()
{
    QMenu *menu = m_microphone->menu();
    // Clearing comes before the test of the model, so a bar without a model shows an empty menu
    // and no stale entries.
    menu->clear();
    if (!m_model)
        return;
    const RecordingControlsParts &parts = m_model->parts();
    PreferencesStore &preferences = parts.preferences;
    RecordingInputs &inputs = parts.inputs;
    const std::function<void()> beforeWindow = m_model->beforePermissionWindow();
    const RecordingSettings settings(preferences.completeView());
    // Turning the microphone off is a plain write to the preferences. Choosing a device goes
    // through RecordingInputs with the callback for the permission window, and asks for the
    // microphone to be on, so a device can be picked while the input is off.
    addDeviceItems(
        menu, QStringLiteral("No Microphone"), m_model->microphones(), m_model->defaultMicrophoneID(),
        settings.microphone, settings.microphoneID.value_or(QString()),
        [&preferences] { preferences.set(Key::microphone, false); },
        [&inputs, beforeWindow](const QString &id) { inputs.setMicrophone(true, id, beforeWindow); });
    addToggle(menu, preferences, Key::mono, QStringLiteral("Record in Mono"), settings.mono);
    Notices *notices = parts.notices;
    menu->addAction(
        QStringLiteral("Audio Settings…"), menu, [notices] { RecordingInputs::openSoundSettings(notices); });
}

void RecordBar::fillCameraMenu()
{
    QMenu *menu = m_camera->menu();
    menu->clear();
    if (!m_model)
        return;
    const RecordingControlsParts &parts = m_model->parts();
    PreferencesStore &preferences = parts.preferences;
    RecordingInputs &inputs = parts.inputs;
    const std::function<void()> beforeWindow = m_model->beforePermissionWindow();
    const RecordingSettings settings(preferences.completeView());
    addDeviceItems(
        menu, QStringLiteral("No Camera"), m_model->cameras(), m_model->defaultCameraID(), settings.camera,
        settings.cameraID.value_or(QString()), [&preferences] { preferences.set(Key::camera, false); },
        [&inputs, beforeWindow](const QString &id) { inputs.setCamera(true, id, beforeWindow); });
    // The second string of each pair is both the value stored and the one compared with rawValue.
    // A spelling that differs from rawValue's would leave the current choice without a tick.
    addChoiceGroup(menu, preferences, Key::cameraShape, Options::rawValue(settings.cameraShape),
        { { QStringLiteral("Circle"), QStringLiteral("circle") },
            { QStringLiteral("Rounded Square"), QStringLiteral("roundedSquare") } });
    menu->addSeparator();
    addChoiceGroup(menu, preferences, Key::cameraSize, Options::rawValue(settings.cameraSize),
        { { QStringLiteral("Small"), QStringLiteral("small") }, { QStringLiteral("Medium"), QStringLiteral("medium") },
            { QStringLiteral("Large"), QStringLiteral("large") } });
    menu->addSeparator();
    addToggle(menu, preferences, Key::mirror, QStringLiteral("Mirror"), settings.mirror);
}

void RecordBar::setShowsSettings(bool shows)
{
    if (!shows) {
        if (m_popover)
            m_popover->close();
        return;
    }
    // At most one popover exists at a time; a second request to show it changes nothing.
    if (m_popover || !m_model)
        return;
    // A popup window closes by itself on a click outside it, so closing does not always come
    // through this method.
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("recordingSettingsPopover"));
    popover->setWindowTitle(QStringLiteral("Lumatrope Recording Settings"));
    // Closing also deletes the popover, which makes its destroyed signal the one place that hears
    // of every way it can go.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<RecordBar> self(this);
    layout->addWidget(new RecordingSettingsForm(
        m_model->parts(), true,
        [self] {
            if (self)
                self->openSettings();
        },
        m_model->beforePermissionWindow()));
    // An open popup receives the keys first, so the popover carries the shortcut for the settings
    // window itself.
    auto *openShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), popover);
    openShortcut->setContext(Qt::WindowShortcut);
    connect(openShortcut, &QShortcut::activated, this, &RecordBar::openSettings);
    m_popover = popover;
    m_settings->setOn(true);
    // Puts the settings button back to off however the popover was closed. The weak pointer covers
    // the case that the bar is being destroyed too.
    connect(popover, &QObject::destroyed, this, [self] {
        if (self)
            self->m_settings->setOn(false);
    });
    // The size must be final before the place is worked out, since placement depends on the
    // popover's height.
    popover->adjustSize();
    // Under the button, or above it where the area lies low: every row stays within reach.
    const QRect button(m_settings->mapToGlobal(QPoint(0, 0)), m_settings->size());
    // The button's own screen is preferred, so the popover stays on the display where the bar is.
    // With no screen at all, the available space is taken as a rectangle of the popover's size at
    // the button's corner.
    QScreen *screen = m_settings->screen() ? m_settings->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(button.topLeft(), popover->size());
    popover->move(PopupPlacement::hungFrom(button, popover->size(), available, popoverGap).topLeft());
    popover->show();
}

void RecordBar::openSettings()
{
    // The popover is closed first, so that it does not stay open over the settings window. Qt
    // defers the deletion to the event loop, so the form or shortcut whose callback led here still
    // exists while this method runs.
    setShowsSettings(false);
    if (m_model)
        m_model->requestSettings();
}
