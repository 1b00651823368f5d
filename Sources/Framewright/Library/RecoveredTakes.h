#pragma once

#include <QString>
#include <QStringList>

// The movies of takes that never ended, left in the private temporary folder by a program that was
// killed during a take or a writer that failed at its end. Their fragments up to the last complete one
// play, so at start each is cut there and moved into the library's "Recovered" folder; one without a
// single fragment holds no picture and goes.
namespace RecoveredTakes {

struct Swept
{
    QStringList recovered; // the movies, now in the recovered folder
    QStringList removed; // leftovers without a picture
    QStringList errors;
};

Swept sweep(const QString &temporaryFolder, const QString &recoveredFolder);

} // namespace RecoveredTakes
