#include "Framewright/Recording/RecordingSettingsForm.h"

#include "Framewright/Design/KeyCap.h"
#include "Framewright/Design/Theme.h"
#include "Framewright/Recording/RecordingInputs.h"
#include "Framewright/Recording/RecordingPickers.h"
#include "Framewright/Settings/PreferenceBinding.h"
#include "Framewright/Settings/SettingsControls.h"
#include "Framewright/Settings/SettingsForm.h"
#include "Framewright/Shortcuts/CaptureAction.h"
#include "Framewright/Shortcuts/Shortcut.h"
#include "Framewright/Shortcuts/ShortcutStore.h"
#include "FramewrightCore/Preferences/PreferencesStore.h"
#include "FramewrightCore/Settings/RecordingSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

namespace {

using Key = RecordingSettings::Key;
using SettingsControls::Choice;

constexpr int sliderSteps = 1000;

QLabel *smallQuiet(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(9);
    label->setFont(font);
    QPalette quiet = label->palette();
    quiet.setColor(QPalette::WindowText, Theme::ink2().resolve(quiet));
    label->setPalette(quiet);
    return label;
}

// A continuous slider over a number key in [minimum, maximum], with its two end labels. It writes when
// the user lets go or steps it, once per edit.
QWidget *slider(PreferencesStore &preferences, const QString &key, double minimum, double maximum, double fallback,
    const QString &lowTitle, const QString &highTitle)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(smallQuiet(lowTitle));
    auto *bar = new QSlider(Qt::Horizontal);
    bar->setRange(0, sliderSteps);
    bar->setMinimumWidth(120);
    layout->addWidget(bar, 1);
    layout->addWidget(smallQuiet(highTitle));
    auto *binding = new PreferenceBinding(preferences, key, bar);
    const auto fill = [binding, bar, minimum, maximum, fallback] {
        // As the recording settings read it: a number inside the range, else the default.
        const std::optional<double> stored = StoredValues::realNumber(binding->value());
        const double value = stored && *stored >= minimum && *stored <= maximum ? *stored : fallback;
        const QSignalBlocker blocker(bar);
        bar->setValue(qRound((value - minimum) / (maximum - minimum) * sliderSteps));
    };
    fill();
    QObject::connect(binding, &PreferenceBinding::changed, bar, fill);
    const auto write = [&preferences, bar, key, minimum, maximum] {
        preferences.set(key, minimum + (maximum - minimum) * bar->value() / double(sliderSteps));
    };
    QObject::connect(bar, &QSlider::sliderReleased, bar, write);
    QObject::connect(bar, &QSlider::actionTriggered, bar, [bar, write](int action) {
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(bar, write, Qt::QueuedConnection);
    });
    return row;
}

QList<Choice> numberChoices(const QList<int> &values, const QString &unit)
{
    QList<Choice> list;
    for (const int value : values)
        list.append({ QString::number(value) + unit, qint64(value) });
    return list;
}

QString positionTitle(KeystrokePosition position)
{
    static const QHash<KeystrokePosition, QString> titles {
        { KeystrokePosition::topLeft, QStringLiteral("Top left") },
        { KeystrokePosition::topCentre, QStringLiteral("Top centre") },
        { KeystrokePosition::topRight, QStringLiteral("Top right") },
        { KeystrokePosition::bottomLeft, QStringLiteral("Bottom left") },
        { KeystrokePosition::bottomCentre, QStringLiteral("Bottom centre") },
        { KeystrokePosition::bottomRight, QStringLiteral("Bottom right") },
    };
    return titles.value(position);
}

QString fadeTitle(InkFadeDelay delay)
{
    switch (delay) {
    case InkFadeDelay::two:
        return QStringLiteral("2 seconds");
    case InkFadeDelay::three:
        return QStringLiteral("3 seconds");
    case InkFadeDelay::five:
        return QStringLiteral("5 seconds");
    case InkFadeDelay::ten:
        return QStringLiteral("10 seconds");
    case InkFadeDelay::never:
        return QStringLiteral("Never");
    }
    return {};
}

} // namespace

QString RecordingSettingsForm::drawingFooter(const ShortcutStore &shortcuts)
{
    const std::optional<Shortcut> draw = shortcuts.shortcut(CaptureAction::drawOnScreen);
    const std::optional<Shortcut> clear = shortcuts.shortcut(CaptureAction::clearDrawings);
    if (!draw || !clear)
        return QStringLiteral("Set the shortcuts to draw and clear while recording in Shortcuts.");
    return QStringLiteral("While recording, %1 draws on screen and %2 clears it. Change them in Shortcuts.")
        .arg(draw->description(), clear->description());
}

QString RecordingSettingsForm::defaultNote(const QString &what, const std::optional<QString> &name)
{
    if (name)
        return QStringLiteral("Default follows %1, now %2.").arg(what, *name);
    return QStringLiteral("Default follows %1.").arg(what);
}

RecordingSettingsForm::RecordingSettingsForm(const RecordingControlsParts &parts, bool compact,
    std::function<void()> openSettings, std::function<void()> beforePermissionWindow, QWidget *parent)
    : QWidget(parent), m_parts(parts), m_compact(compact), m_beforePermissionWindow(std::move(beforePermissionWindow))
{
    setObjectName(QStringLiteral("recordingSettingsForm"));
    if (!m_beforePermissionWindow)
        m_beforePermissionWindow = [] {};
    const RecordingControlsParts::Devices &devices = m_parts.devices;
    if (devices.microphones)
        m_microphones = devices.microphones();
    if (devices.cameras)
        m_cameras = devices.cameras();
    if (devices.systemMicrophone)
        m_systemMicrophone = devices.systemMicrophone();
    if (devices.systemCamera)
        m_systemCamera = devices.systemCamera();
    m_keystrokesAllowed = !m_parts.keystrokesTrusted || m_parts.keystrokesTrusted();

    PreferencesStore &preferences = m_parts.preferences;
    auto *form = new SettingsForm;
    const auto toggle = [&preferences](const QString &key, bool fallback) {
        QCheckBox *box = SettingsControls::toggle(preferences, key, fallback, nullptr);
        box->setObjectName(key);
        return box;
    };
    const auto picker = [&preferences](const QString &key, const QList<Choice> &choices, int fallbackIndex) {
        QComboBox *box = SettingsControls::picker(preferences, key, choices, fallbackIndex, nullptr);
        box->setObjectName(key);
        return box;
    };
    const auto indent = [](SettingsRow *row) {
        QMargins margins = row->contentsMargins();
        margins.setLeft(margins.left() + 16);
        row->setContentsMargins(margins);
        return row;
    };
    const auto when = [this](QWidget *row, std::function<bool()> condition) {
        m_conditional.append({ row, std::move(condition) });
    };
    const auto settings = [&preferences] { return RecordingSettings(preferences.completeView()); };

    SettingsSection *recording = form->addSection(QStringLiteral("Recording"));
    recording->addRow(QStringLiteral("Show controls while recording"),
        QStringLiteral("Pause, restart and stop under the area."), toggle(Key::showControls, true));
    recording->addRow(QStringLiteral("Show time in the tray"), {}, toggle(Key::showTimeInMenuBar, true));
    recording->addRow(QStringLiteral("Dim outside the area"), {}, toggle(Key::dimOutside, true));
    recording->addRow(QStringLiteral("Count down before recording"), QStringLiteral("3, 2, 1 over the area."),
        toggle(Key::countdown, false));
    recording->addRow(QStringLiteral("Remember the last area"),
        QStringLiteral("Record Screen starts with the area you used last."), toggle(Key::rememberArea, false));

    SettingsSection *cursor = form->addSection(QStringLiteral("Cursor"));
    cursor->addRow(QStringLiteral("Show cursor"), {}, toggle(Key::showCursor, true));
    cursor->addRow(QStringLiteral("Highlight clicks"), {}, toggle(Key::highlightClicks, false));
    const auto clicksOn = [settings] { return settings().highlightClicks; };
    when(indent(cursor->addRow(QStringLiteral("Size"), {},
             slider(preferences, Key::clickSize, RecordingSettings::clickSizeMinimum,
                 RecordingSettings::clickSizeMaximum, 36, QStringLiteral("Small"), QStringLiteral("Large")))),
        clicksOn);
    when(indent(
             cursor->addRow(QStringLiteral("Colour"), {}, RecordingPickers::clickColors(preferences, Key::clickColor))),
        clicksOn);
    when(indent(cursor->addRow(QStringLiteral("Style"), {},
             picker(Key::clickStyle,
                 { { QStringLiteral("Outline"), QStringLiteral("outline") },
                     { QStringLiteral("Filled"), QStringLiteral("filled") } },
                 -1))),
        clicksOn);
    when(indent(cursor->addRow(QStringLiteral("Animate clicks"), {}, toggle(Key::animateClicks, true))), clicksOn);
    if (!m_compact) {
        auto *preview = new ClickPreview(preferences);
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(16, 0, 0, 0);
        holderLayout->addWidget(preview);
        cursor->addWidget(holder);
        when(holder, clicksOn);
    }

    SettingsSection *keystrokes = form->addSection(QStringLiteral("Keystrokes"));
    auto *showKeys = new QCheckBox;
    showKeys->setObjectName(Key::showKeystrokes);
    connect(showKeys, &QCheckBox::clicked, this, [this](bool on) {
        m_parts.inputs.setKeystrokes(on, m_beforePermissionWindow);
        refresh();
    });
    keystrokes->addRow(QStringLiteral("Show keystrokes"), {}, showKeys);
    const auto keysOn = [settings] { return settings().showKeystrokes; };
    auto *allow = new QPushButton(QStringLiteral("Allow…"));
    connect(allow, &QPushButton::clicked, this, [this] {
        m_beforePermissionWindow();
        if (m_parts.showPermissionWindow)
            m_parts.showPermissionWindow(PermissionKind::keystrokes);
    });
    when(indent(keystrokes->addRow(QStringLiteral("Accessibility is off"),
             QStringLiteral("No keys show in recordings until Lumatrope is allowed under Accessibility."), allow)),
        [this, keysOn] { return keysOn() && !m_keystrokesAllowed; });
    when(indent(keystrokes->addRow(QStringLiteral("Size"), {},
             slider(preferences, Key::keystrokeSize, 0, 1, 0.5, QStringLiteral("Small"), QStringLiteral("Large")))),
        keysOn);
    when(indent(keystrokes->addRow(QStringLiteral("Look"), {},
             picker(Key::keystrokeLook,
                 { { QStringLiteral("Light"), QStringLiteral("light") },
                     { QStringLiteral("Dark"), QStringLiteral("dark") } },
                 -1))),
        keysOn);
    SettingsRow *position = indent(keystrokes->addRow(
        QStringLiteral("Position"), {}, RecordingPickers::keystrokePositions(preferences, Key::keystrokePosition)));
    when(position, keysOn);
    when(indent(keystrokes->addRow(QStringLiteral("Keys"),
             QStringLiteral("Shortcuts only shows keys pressed with Ctrl, Super or Alt. All keys shows everything you "
                            "type, passwords included."),
             picker(Key::keystrokeKeys,
                 { { QStringLiteral("Shortcuts only"), QStringLiteral("shortcutsOnly") },
                     { QStringLiteral("All keys"), QStringLiteral("allKeys") } },
                 -1))),
        keysOn);
    when(
        indent(keystrokes->addRow(QStringLiteral("Glass behind keys"), {}, toggle(Key::keystrokeGlass, true))), keysOn);

    SettingsSection *drawing = form->addSection(QStringLiteral("Drawing"));
    drawing->addRow(QStringLiteral("Show Draw in the recording controls"),
        QStringLiteral("Draw and Clear on the pill. The shortcuts work either way."),
        toggle(Key::drawingShowInControls, true));
    QList<Choice> fades;
    for (const InkFadeDelay delay : Options::allCases<InkFadeDelay>())
        fades.append({ fadeTitle(delay), Options::rawValue(delay) });
    drawing->addRow(QStringLiteral("Marks fade after"), QStringLiteral("Never keeps every mark until you clear it."),
        picker(Key::drawingFadeDelay, fades, -1));
    drawing->addRow(QStringLiteral("Colour"), {}, RecordingPickers::clickColors(preferences, Key::drawingColor));
    drawing->addRow(QStringLiteral("Size"), {},
        picker(Key::drawingSize,
            { { QStringLiteral("Small"), qint64(0) }, { QStringLiteral("Medium"), qint64(1) },
                { QStringLiteral("Large"), qint64(2) } },
            -1));
    drawing->setFooter(drawingFooter(m_parts.shortcuts));
    connect(&m_parts.shortcuts, &ShortcutStore::FramewrightShortcutsDidChange, drawing,
        [drawing, this] { drawing->setFooter(drawingFooter(m_parts.shortcuts)); });

    SettingsSection *video = form->addSection(QStringLiteral("Video"));
    video->addRow(QStringLiteral("Frame rate"), {},
        picker(Key::videoFPS, numberChoices(RecordingSettings::videoFrameRates, QStringLiteral(" fps")), -1));
    QList<Choice> sizes;
    for (const LargestSize size : Options::allCases<LargestSize>())
        sizes.append({ size == LargestSize::original ? QStringLiteral("Original")
                : size == LargestSize::p2160         ? QStringLiteral("4K")
                                                     : QString::number(Options::rawValue(size)) + QStringLiteral("p"),
            Options::rawValue(size) });
    video->addRow(QStringLiteral("Largest size"), QStringLiteral("Smaller files for sharing. Never enlarges."),
        picker(Key::largestSize, sizes, -1));
    video->addRow(QStringLiteral("Record HiDPI at 1x"), QStringLiteral("Halves the size on HiDPI displays."),
        toggle(Key::retinaAt1x, false));

    SettingsSection *audio = form->addSection(QStringLiteral("Audio"));
    m_microphonePicker = new QComboBox;
    m_microphonePicker->setObjectName(QStringLiteral("microphoneChoice"));
    m_microphonePicker->addItem(QStringLiteral("No Microphone"), QStringLiteral("none"));
    m_microphonePicker->addItem(QStringLiteral("Default"), QStringLiteral("default"));
    m_microphonePicker->insertSeparator(2);
    for (const CaptureDevice &device : std::as_const(m_microphones))
        m_microphonePicker->addItem(device.name, device.id);
    audio->addRow(QStringLiteral("Microphone"),
        defaultNote(QStringLiteral("the input chosen in the desktop's sound settings"),
            m_systemMicrophone ? std::optional<QString>(m_systemMicrophone->name) : std::nullopt),
        m_microphonePicker);
    connect(m_microphonePicker, &QComboBox::activated, this, [this](int index) {
        const QString value = m_microphonePicker->itemData(index).toString();
        if (value == QLatin1String("none"))
            m_parts.inputs.setMicrophone(false, std::nullopt, m_beforePermissionWindow);
        else
            m_parts.inputs.setMicrophone(
                true, value == QLatin1String("default") ? QString() : value, m_beforePermissionWindow);
        refresh();
    });
    audio->addRow(QStringLiteral("System audio"), QStringLiteral("Sound playing on this computer."),
        toggle(Key::systemAudio, false));
    audio->addRow(QStringLiteral("Mono"), {}, toggle(Key::mono, false));
    audio->addRow(QStringLiteral("Tracks"),
        QStringLiteral("Separate tracks keep the microphone and system audio apart for editing."),
        picker(Key::tracks,
            { { QStringLiteral("One track"), QStringLiteral("one") },
                { QStringLiteral("Separate tracks"), QStringLiteral("separate") } },
            -1));

    SettingsSection *camera = form->addSection(QStringLiteral("Camera"));
    m_cameraPicker = new QComboBox;
    m_cameraPicker->setObjectName(QStringLiteral("cameraChoice"));
    m_cameraPicker->addItem(QStringLiteral("No Camera"), QStringLiteral("none"));
    m_cameraPicker->addItem(QStringLiteral("Default"), QStringLiteral("default"));
    m_cameraPicker->insertSeparator(2);
    for (const CaptureDevice &device : std::as_const(m_cameras))
        m_cameraPicker->addItem(device.name, device.id);
    camera->addRow(QStringLiteral("Camera"),
        defaultNote(QStringLiteral("the first camera found"),
            m_systemCamera ? std::optional<QString>(m_systemCamera->name) : std::nullopt),
        m_cameraPicker);
    connect(m_cameraPicker, &QComboBox::activated, this, [this](int index) {
        const QString value = m_cameraPicker->itemData(index).toString();
        if (value == QLatin1String("none"))
            m_parts.inputs.setCamera(false, std::nullopt, m_beforePermissionWindow);
        else
            m_parts.inputs.setCamera(
                true, value == QLatin1String("default") ? QString() : value, m_beforePermissionWindow);
        refresh();
    });
    camera->addRow(QStringLiteral("Shape"), {},
        picker(Key::cameraShape,
            { { QStringLiteral("Circle"), QStringLiteral("circle") },
                { QStringLiteral("Rounded square"), QStringLiteral("roundedSquare") } },
            -1));
    camera->addRow(QStringLiteral("Size"), {},
        picker(Key::cameraSize,
            { { QStringLiteral("Small"), QStringLiteral("small") },
                { QStringLiteral("Medium"), QStringLiteral("medium") },
                { QStringLiteral("Large"), QStringLiteral("large") } },
            -1));
    camera->addRow(QStringLiteral("Mirror"), {}, toggle(Key::mirror, true));

    SettingsSection *gif = form->addSection(QStringLiteral("GIF"));
    gif->addRow(QStringLiteral("Frame rate"), {},
        picker(Key::gifFPS, numberChoices(RecordingSettings::gifFrameRates, QStringLiteral(" fps")), -1));
    QList<Choice> widths;
    for (const std::optional<int> width : RecordingSettings::gifWidths)
        widths.append({ width ? QString::number(*width) + QStringLiteral(" px") : QStringLiteral("Original"),
            qint64(width.value_or(0)) });
    gif->addRow(QStringLiteral("Width"), QStringLiteral("Height follows."), picker(Key::gifWidth, widths, -1));
    gif->addRow(
        QStringLiteral("Optimise"), QStringLiteral("Smaller files, same look."), toggle(Key::gifOptimise, true));
    gif->addRow(QStringLiteral("Quality"), {},
        slider(preferences, Key::gifQuality, 0, 1, 0.8, QStringLiteral("Smaller"), QStringLiteral("Sharper")));
    form->finish();

    m_refreshRows = [this, showKeys, position, settings] {
        const RecordingSettings now = settings();
        showKeys->setChecked(now.showKeystrokes);
        position->setSubtitle(positionTitle(now.keystrokePosition) + QStringLiteral(" of the area."));
        for (const auto &[row, condition] : std::as_const(m_conditional))
            row->setVisible(condition());
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (m_compact) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        // It scrolls up and down only: the upright bar's share of the width left the form a pixel too
        // wide, which brought a sideways bar for that pixel.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(form);
        scroll->setFixedSize(360, 520);
        outer->addWidget(scroll);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        outer->addWidget(divider);
        const QKeySequence openKeys(Qt::CTRL | Qt::Key_Comma);
        auto *open = new QPushButton;
        open->setObjectName(QStringLiteral("openRecordingSettings"));
        open->setFlat(true);
        open->setAccessibleName(QStringLiteral("Open Recording Settings…"));
        auto *openRow = new QHBoxLayout(open);
        openRow->setContentsMargins(16, 0, 16, 0);
        openRow->addWidget(new QLabel(QStringLiteral("Open Recording Settings…")));
        openRow->addStretch(1);
        openRow->addWidget(new KeyCap(Shortcut::describe(openKeys)));
        open->setFixedSize(360, 44);
        connect(open, &QPushButton::clicked, this, [openSettings] {
            if (openSettings)
                openSettings();
        });
        outer->addWidget(open);
    } else {
        outer->addWidget(form);
    }
    connect(&preferences, &PreferencesStore::valuesChanged, this, &RecordingSettingsForm::refresh);
    refresh();
}

bool RecordingSettingsForm::event(QEvent *event)
{
    // Coming back from the desktop's settings, the keyboard may be watchable now.
    if (event->type() == QEvent::WindowActivate && m_parts.keystrokesTrusted) {
        m_keystrokesAllowed = m_parts.keystrokesTrusted();
        refresh();
    }
    return QWidget::event(event);
}

void RecordingSettingsForm::refresh()
{
    if (m_refreshRows)
        m_refreshRows();
    const RecordingSettings now(m_parts.preferences.completeView());
    const auto select
        = [](QComboBox *box, const QList<CaptureDevice> &list, bool on, const std::optional<QString> &id) {
              QString value = QStringLiteral("none");
              if (on) {
                  value = QStringLiteral("default");
                  for (const CaptureDevice &device : list) {
                      if (id && device.id == *id)
                          value = device.id;
                  }
              }
              const QSignalBlocker blocker(box);
              box->setCurrentIndex(box->findData(value));
          };
    select(m_microphonePicker, m_microphones, now.microphone, now.microphoneID);
    select(m_cameraPicker, m_cameras, now.camera, now.cameraID);
}
