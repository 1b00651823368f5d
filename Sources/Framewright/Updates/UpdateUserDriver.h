#pragma once

#include <QObject>

#include <optional>

class SelfUpdateController;
class Updater;

// Forwards every report of the updater to the controller, which turns it into the update state, and
// counts the bytes of a download. Shows nothing itself.
class UpdateUserDriver : public QObject
{
    Q_OBJECT

public:
    UpdateUserDriver(Updater &updater, SelfUpdateController &controller);

private:
    SelfUpdateController &m_controller;
    std::optional<qint64> m_expected;
    qint64 m_received = 0;
};
