#pragma once

class QCoreApplication;

// For tests that end the program while the library's work is pending: FRAMEWRIGHT_TEST_PAUSE_AT
// names the point ("store": before a new capture is stored; "edits": before an edited picture is
// encoded) at which that work waits, after saying so on stderr ("Lumatrope paused before store"),
// until the program begins to end or a minute has passed. Without the variable nothing changes.
namespace WritePauses {

void fromEnvironment(QCoreApplication *app);

} // namespace WritePauses
