#pragma once

#include "Framewright/Services/AppServices.h"

class AppEnvironment;
class StandInJournal;

// A stand-in for every service that is still missing: the program fills in what it does not build
// yet, tests fill in everything. The library stand-in works over libraryRoot. The update services have
// no stand-in: the program always builds the real ones, tests bring their own fakes.
void addStandInServices(
    AppServices &services, StandInJournal &journal, const QString &libraryRoot, AppEnvironment &environment);

// Every service as its stand-in (the update services left empty).
AppServices makeStandInServices(StandInJournal &journal, const QString &libraryRoot, AppEnvironment &environment);
