// Lets the views' form tools reach the project commands' form records and services: the open
// operation form's parameters (leads, tabs, corner choices), the selection transform and the
// clipboards, and what the form overlays draw of the leads and tabs.
#pragma once

namespace mirsel {

void installViewFormHooks();

}  // namespace mirsel
