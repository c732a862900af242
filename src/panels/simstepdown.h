// What the frame does when the graphics memory ran out: the stock simulation's resolution goes one
// step down and the simulations that hold graphics memory are let go, with a word to the user.
// Main thread, between frames.
#pragma once

namespace mirsel {

struct AppContext;

// True when the error was handled this way; false (nothing changed) at the lowest resolution or
// when no simulation shows, so that the error is reported as any other.
bool stepDownSimResolution(AppContext& app);

}  // namespace mirsel
