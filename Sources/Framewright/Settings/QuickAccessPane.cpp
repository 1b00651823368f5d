#include "Framewright/Settings/QuickAccessPane.h"

#include "Framewright/Settings/PreferenceBinding.h"
#include "Framewright/Settings/SettingsControls.h"
#include "FramewrightCore/Keys/Modifiers.h"
#include "FramewrightCore/Settings/CaptureOptions.h"
#include "FramewrightCore/Settings/QuickAccessSettings.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>

namespace {

using Key = QuickAccessSettings::Key;

constexpr int largestSize = 4;

QString modifierName(Modifier modifier)
{
    return ModifierKeys::names(modifier).value(0);
}

} // namespace

QString QuickAccessPane::sizeDescription(int position)
{
    const QuickAccessSize size = Options::fromRawValue<QuickAccessSize>(position).value_or(QuickAccessSize::medium);
    return QStringLiteral("%1 pixels wide").arg(QuickAccessSizes::cardWidth(size));
}

QSlider *QuickAccessPane::makeSizeSlider(PreferencesStore &preferences)
{
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, largestSize);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setMinimumWidth(180);
    auto *binding = new PreferenceBinding(preferences, Key::size, slider);
    const auto fill = [slider, binding] {
        const QSignalBlocker blocker(slider);
        const std::optional<qint64> stored = StoredValues::wholeNumber(binding->value());
        const int position = stored && *stored >= 0 && *stored <= largestSize ? int(*stored) : 2;
        slider->setValue(position);
        slider->setAccessibleDescription(sizeDescription(position));
    };
    fill();
    connect(binding, &PreferenceBinding::changed, slider, fill);
    // Steps write at once; a drag writes once, where it ends.
    connect(slider, &QSlider::actionTriggered, binding, [slider, binding](int action) {
        // A wheel turn moves without a drag: that is a step too.
        if (action != QAbstractSlider::SliderMove || !slider->isSliderDown())
            binding->write(qint64(slider->sliderPosition()));
    });
    connect(slider, &QSlider::sliderReleased, binding, [slider, binding] { binding->write(qint64(slider->value())); });
    return slider;
}

QuickAccessPane::QuickAccessPane(PreferencesStore &preferences, QWidget *parent) : SettingsForm(parent)
{
    using SettingsControls::Choice;

    SettingsSection *position = addSection(QStringLiteral("Position"));
    position->addRow(QStringLiteral("Corner"), {},
        SettingsControls::picker(preferences, Key::edge,
            SettingsControls::choices<QuickAccessEdge>({ { QuickAccessEdge::left, QStringLiteral("Bottom left") },
                { QuickAccessEdge::right, QStringLiteral("Bottom right") } }),
            0, this));
    position->addRow(QStringLiteral("Size"), {}, makeSizeSlider(preferences));
    position->addRow(QStringLiteral("Follow the pointer"),
        QStringLiteral("Cards move to the screen you are working on."),
        SettingsControls::toggle(preferences, Key::followsPointer, true, this));

    SettingsSection *closing = addSection(QStringLiteral("Closing"));
    SettingsRow *autoClose = closing->addRow(
        QStringLiteral("Close automatically"), {}, SettingsControls::toggle(preferences, Key::autoClose, false, this));
    QList<Choice> delays;
    for (int seconds : QuickAccessSettings::closeDelays)
        delays.append({ QStringLiteral("%1 seconds").arg(seconds), qint64(seconds) });
    // A delay that is not on offer shows no selection; the cards then wait their default.
    SettingsRow *after = closing->addRow(
        QStringLiteral("After"), {}, SettingsControls::picker(preferences, Key::closeAfter, delays, -1, this));
    SettingsRow *then = closing->addRow(QStringLiteral("Then"), {},
        SettingsControls::picker(preferences, Key::closeAction,
            SettingsControls::choices<QuickAccessCloseAction>(
                { { QuickAccessCloseAction::close, QStringLiteral("Close") },
                    { QuickAccessCloseAction::saveAndClose, QStringLiteral("Save, then close") } }),
            0, this));
    closing->addRow(QStringLiteral("Close after dragging into an app"),
        QStringLiteral("Hold %1 while dropping to keep the card. Hold %2 as you start dragging to drag every card at "
                       "once.")
            .arg(modifierName(Modifier::ctrl), modifierName(Modifier::ctrl)),
        SettingsControls::toggle(preferences, Key::closeAfterDrag, true, this));
    auto *autoCloseBinding = new PreferenceBinding(preferences, Key::autoClose, this);
    const auto followAutoClose = [autoClose, after, then, autoCloseBinding] {
        const bool on = StoredValues::boolean(autoCloseBinding->value()).value_or(false);
        autoClose->setSubtitle(on ? QStringLiteral("The time starts again whenever the pointer leaves the cards.")
                                  : QStringLiteral("Cards wait until you close them."));
        after->setVisible(on);
        then->setVisible(on);
    };
    followAutoClose();
    connect(autoCloseBinding, &PreferenceBinding::changed, this, followAutoClose);

    SettingsSection *save = addSection(QStringLiteral("Save button"));
    save->addRow(QStringLiteral("Save"),
        QStringLiteral("%1+click Save to do the other.").arg(modifierName(Modifier::ctrl)),
        SettingsControls::picker(preferences, Key::saveButton,
            SettingsControls::choices<SaveButtonBehavior>(
                { { SaveButtonBehavior::exportFolder, QStringLiteral("Save to the export folder") },
                    { SaveButtonBehavior::ask, QStringLiteral("Ask where to save") } }),
            0, this));
    finish();
}
