// The Machine panel of the side panel (its sections in a fixed order) and the pieces of it that
// other machine screens share: the colour of each controller state, the state badge and the length
// text. Everything draws from the application's copy of the link's status and acts through the
// machine jobs' operations, which post to the controller thread. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "gpu/color.h"
#include "machine/link.h"

namespace mirsel {

struct AppContext;

// The Machine panel, once a frame while the side panel shows it.
void drawMachinePanel(AppContext& app);

Color stateColour(ControllerState state);
// A full-width bar 26 x scale high in the state's colour with its name (and the note after two
// blanks when there is one), bold and white.
void drawStateBadge(AppContext& app, ControllerState state, const std::string& note);
// A length in the user's units: millimetres with 3 decimals, inches with 4, trailing zeros dropped.
std::string positionText(const AppContext& app, double mm);

// ---- Connection section ----
void connectionSection(AppContext& app);
std::vector<std::string> machineProfileNames(const AppContext& app);
// Each port found: its path, and its product name in brackets after two blanks when it has one.
std::vector<std::string> serialPortLabels(AppContext& app);
// The rates the baud list offers: those the serial transport accepts.
std::vector<int> baudChoices();
// The entry of the baud list a profile's rate shows: its own, else 115200's.
int baudChoiceIndex(int baud);

// ---- Status section ----
void statusSection(AppContext& app);
// The badge's note: "check mode", "complete" or "stopping" for a hold, else empty.
std::string stateBadgeNote(const ControllerStatus& status);

// ---- Macros section ----
// The current machine's macros with a Run button each; nothing at all when it has none.
void drawMacrosSection(AppContext& app);

}  // namespace mirsel
