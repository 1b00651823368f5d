#pragma once

class CapturePlatform;

// The display system's platform the program runs on, chosen once at start (the factory's choice for
// this session unless one was installed before). The start asks for it once and hands it to every part
// that reaches the display; no other part looks it up.
CapturePlatform &programPlatform();
