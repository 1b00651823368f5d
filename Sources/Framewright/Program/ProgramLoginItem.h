#pragma once

#include "Framewright/Services/LoginItemSwitch.h"

#include <QObject>

// The XDG autostart entry as the setup window and the settings window switch it.
class ProgramLoginItem : public QObject, public LoginItemSwitch
{
public:
    explicit ProgramLoginItem(QObject *parent = nullptr) : QObject(parent) { }

    bool isOn() override;
    void set(bool on) override;
    bool needsApproval() override;
};
