#pragma once

#include "Framewright/App/AppServices.h"

class AppEnvironment;
class StandInJournal;

// A stand-in for every service the program does not build yet; the program fills its empty slots
// with them. The update, setup, settings and editor services have no stand-in: the program always
// builds the real ones, tests bring their own fakes.
void addStandInServices(AppServices &services, StandInJournal &journal);

// Every service as its stand-in, for tests: also the capture gate, errors, capture, selection and
// library, which the program always builds for real (the library stand-in works over libraryRoot).
AppServices makeStandInServices(StandInJournal &journal, const QString &libraryRoot, AppEnvironment &environment);
