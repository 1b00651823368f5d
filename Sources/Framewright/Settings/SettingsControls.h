#pragma once

#include "FramewrightCore/Settings/OptionTable.h"

#include <QList>
#include <QString>
#include <QVariant>

class PreferenceBinding;
class PreferencesStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QWidget;

// Controls bound to one preference each. Each shows the stored value, or its fallback when nothing
// usable is stored, follows changes made elsewhere at once, and writes only on a user's action
// (a click, an activated choice, a slider or stepper step), one key once per edit. Filling never
// writes: the stored value, usable or not, stays until the user picks.
namespace SettingsControls {

struct Choice
{
    QString title;
    QVariant stored; // a QString or a qint64, the kind the key is read as
};

// A checkbox over a Boolean key.
QCheckBox *toggle(PreferencesStore &preferences, const QString &key, bool fallback, QWidget *parent);

// A pop-up menu over a text or number key. A stored value that names no choice shows the choice at
// fallbackIndex, or no selection when it is -1.
QComboBox *picker(PreferencesStore &preferences, const QString &key, const QList<Choice> &choices, int fallbackIndex,
    QWidget *parent);

template<TextOption Enum> QList<Choice> choices(const QList<std::pair<Enum, QString>> &titled)
{
    QList<Choice> list;
    for (const auto &[option, title] : titled)
        list.append({ title, Options::rawValue(option) });
    return list;
}

// The index of the choice that the stored value names, by the kind the choices are stored as.
int indexOf(const QList<Choice> &choices, const QVariant &stored);

// A whole-number stepper over [minimum, maximum]; the label shows the stored number as it is (also
// one outside the range), through describe.
struct Stepper
{
    QSpinBox *spinBox = nullptr;
    QLabel *valueText = nullptr;
};
Stepper stepper(PreferencesStore &preferences, const QString &key, int minimum, int maximum, int fallback,
    QString (*describe)(qint64), QWidget *parent);

} // namespace SettingsControls
