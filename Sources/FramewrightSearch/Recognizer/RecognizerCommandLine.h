#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the recognition program is asked: the prompts, the JSON schemas its answer must follow and the
// whole command line of a search and of a note.
namespace RecognizerCommandLine {

QString textPagePrompt();
// The prompt for a picture, with the page's headline in double quotes when there is one.
QString picturePrompt(const std::optional<QString> &headline);
QString notePrompt();

QString searchSchema();
QString noteSchema();

struct Files
{
    QString model; // the language model
    QString projector; // the vision projector
    QString image; // "capture.png" in the work folder
};

QStringList searchArguments(const Files &files, const QString &prompt, int threads);
QStringList noteArguments(const Files &files, int threads);

} // namespace RecognizerCommandLine
