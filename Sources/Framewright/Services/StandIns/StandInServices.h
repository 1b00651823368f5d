#pragma once

#include "Framewright/Services/AppServices.h"

class StandInJournal;

// Every service as its stand-in, made in the order the delegate's own services are made: capture,
// selection, library (over libraryRoot), desktop, settings, update announcer.
AppServices makeStandInServices(StandInJournal &journal, const QString &libraryRoot);
