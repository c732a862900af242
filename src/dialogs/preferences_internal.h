// The Preferences pages drawn from their own file: Setup sheets, Quote rates, Quotes and invoices.
#pragma once

namespace mirsel {

struct AppContext;

void prefsSheetsPage(AppContext& app);
void prefsRatesPage(AppContext& app);
void prefsQuotesPage(AppContext& app);

}  // namespace mirsel
