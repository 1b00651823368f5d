#pragma once

#include "Framewright/Settings/SettingsForm.h"

class PreferencesStore;
class QSlider;

// The Quick Access pane: where the cards stand, their size, how they close and what Save does. It
// only writes the stored settings; the cards read them when they need them.
class QuickAccessPane : public SettingsForm
{
    Q_OBJECT

public:
    explicit QuickAccessPane(PreferencesStore &preferences, QWidget *parent = nullptr);

    // The card width a slider position stands for, as the slider's accessible value says it.
    static QString sizeDescription(int position);

private:
    QSlider *makeSizeSlider(PreferencesStore &preferences);
};
