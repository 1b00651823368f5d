#include "Framewright/Settings/SettingsControls.h"

#include "Framewright/Settings/PreferenceBinding.h"
#include "FramewrightCore/Settings/StoredValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace SettingsControls {
namespace {

// The arrows of a stepper. The label beside them says the value in words ("3 seconds"); a number in
// the box as well would say it twice. The box shows no text and takes none: the arrows and the arrow
// keys step.
class StepperArrows : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QString textFromValue(int) const override { return {}; }
    int valueFromText(const QString &) const override { return value(); }
    QValidator::State validate(QString &input, int &) const override
    {
        return input.isEmpty() ? QValidator::Acceptable : QValidator::Invalid;
    }
};

} // namespace

QCheckBox *toggle(PreferencesStore &preferences, const QString &key, bool fallback, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    auto *binding = new PreferenceBinding(preferences, key, box);
    const auto fill = [box, binding, fallback] {
        const QSignalBlocker blocker(box);
        box->setChecked(StoredValues::boolean(binding->value()).value_or(fallback));
    };
    fill();
    QObject::connect(binding, &PreferenceBinding::changed, box, fill);
    QObject::connect(box, &QCheckBox::clicked, binding, [binding](bool on) { binding->write(on); });
    return box;
}

int indexOf(const QList<Choice> &choices, const QVariant &stored)
{
    for (int i = 0; i < choices.size(); ++i) {
        const QVariant &choice = choices.at(i).stored;
        if (choice.metaType().id() == QMetaType::QString) {
            if (StoredValues::text(stored) == choice.toString())
                return i;
        } else if (StoredValues::wholeNumber(stored) == choice.toLongLong()) {
            return i;
        }
    }
    return -1;
}

QComboBox *picker(
    PreferencesStore &preferences, const QString &key, const QList<Choice> &choices, int fallbackIndex, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (const Choice &choice : choices)
        box->addItem(choice.title);
    auto *binding = new PreferenceBinding(preferences, key, box);
    const auto fill = [box, binding, choices, fallbackIndex] {
        const QSignalBlocker blocker(box);
        const int index = indexOf(choices, binding->value());
        box->setCurrentIndex(index >= 0 ? index : fallbackIndex);
    };
    fill();
    QObject::connect(binding, &PreferenceBinding::changed, box, fill);
    QObject::connect(box, &QComboBox::activated, binding, [binding, choices](int index) {
        if (index >= 0 && index < choices.size())
            binding->write(choices.at(index).stored);
    });
    return box;
}

Stepper stepper(PreferencesStore &preferences, const QString &key, int minimum, int maximum, int fallback,
    QString (*describe)(qint64), QWidget *parent)
{
    Stepper stepper;
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    stepper.valueText = new QLabel(holder);
    stepper.valueText->setForegroundRole(QPalette::PlaceholderText);
    stepper.spinBox = new StepperArrows(holder);
    stepper.spinBox->setRange(minimum, maximum);
    stepper.spinBox->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    stepper.spinBox->setFixedWidth(stepper.spinBox->sizeHint().width());
    layout->addWidget(stepper.valueText);
    layout->addWidget(stepper.spinBox);
    auto *binding = new PreferenceBinding(preferences, key, holder);
    QSpinBox *spinBox = stepper.spinBox;
    QLabel *valueText = stepper.valueText;
    const auto fill = [spinBox, valueText, binding, fallback, describe] {
        const QSignalBlocker blocker(spinBox);
        const qint64 stored = StoredValues::wholeNumber(binding->value()).value_or(fallback);
        spinBox->setValue(int(std::clamp<qint64>(stored, spinBox->minimum(), spinBox->maximum())));
        valueText->setText(describe(stored));
    };
    fill();
    QObject::connect(binding, &PreferenceBinding::changed, holder, fill);
    QObject::connect(
        spinBox, &QSpinBox::valueChanged, binding, [binding](int value) { binding->write(qint64(value)); });
    return stepper;
}

} // namespace SettingsControls
