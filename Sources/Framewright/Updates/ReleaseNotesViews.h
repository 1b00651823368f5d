#pragma once

#include <QString>

class QLabel;
class QWidget;

// The heading and bullet lines of release notes, shared by the update window and What's New. Texts from
// release notes are shown as plain text: a feed or a notes file never gets to render markup.
namespace ReleaseNotesViews {

QLabel *heading(const QString &title, QWidget *parent = nullptr);
QWidget *bullet(const QString &text, QWidget *parent = nullptr);
// A wrapping plain-text label in the secondary ink.
QLabel *secondaryText(const QString &text, int pointSize, QWidget *parent = nullptr);
// "2.4.0" shows as "2.4"; "2.0" and "2.4.1" stay whole.
QString displayVersion(const QString &version);

} // namespace ReleaseNotesViews
