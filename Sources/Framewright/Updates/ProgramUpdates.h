#pragma once

#include <memory>

class Notices;
class SelfUpdateController;

// The program's update controller: with our updater over the built-in feed and key when the running
// executable lies in a self-updating install, without one (never a request) for a distribution's
// package or a build tree. Its notices go to `notices`.
std::unique_ptr<SelfUpdateController> makeProgramUpdateController(Notices &notices);
