#pragma once

#include "Framewright/Services/LoginItemSwitch.h"
#include "Framewright/Settings/SettingsDesktop.h"

#include <QList>

// A login item the test sets by hand; one that refuses writes stands for a refused registration.
struct FakeLoginItem : LoginItemSwitch
{
    bool on = false;
    bool approval = false;
    bool refusesWrites = false;

    bool isOn() override { return on; }
    void set(bool value) override
    {
        if (!refusesWrites)
            on = value;
    }
    bool needsApproval() override { return approval; }
};

// The desktop's choosers answer what the test put in them; the permissions listed are granted.
struct FakeSettingsDesktop : SettingsDesktop
{
    std::optional<QString> chosenFolder;
    std::optional<QColor> pickedColor;
    QList<PermissionKind> granted;

    std::optional<QString> chooseFolder(const QString &) override { return chosenFolder; }
    std::optional<QColor> chooseColor(const QColor &) override { return pickedColor; }
    bool isGranted(PermissionKind kind) override { return granted.contains(kind); }
    bool openKeyboardSettings() override { return false; }
};
