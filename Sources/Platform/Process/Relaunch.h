#pragma once

#include <QString>

// Reopening the program: the running instance starts its successor and quits. The successor has to
// wait for its predecessor to be gone before it claims the single instance, or it would find it still
// running, hand its arguments over and leave, and no instance would remain.
namespace Relaunch {

// Starts a new instance of this executable that waits for this process to end. Answers whether it
// started; the caller quits in either case.
bool startSuccessor();
// The same with another program as the successor: after an update, the new version's executable.
bool startSuccessor(const QString &program);

// In a successor (the environment names a predecessor): waits until that process has ended, for at
// most timeoutMs, and clears the mark so that programs started later do not inherit it. Does nothing
// in an ordinary start.
void waitForPredecessor(int timeoutMs = 15000);

} // namespace Relaunch
