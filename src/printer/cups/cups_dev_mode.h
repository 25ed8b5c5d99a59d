#pragma once

#include <cups/cups.h>

#include <string>
#include <vector>

#include "printer/cups/cups_capabilities.h"
#include "printer/cups/cups_resources.h"
#include "printer/cups/cups_saved_options.h"
#include "printer/dev_mode.h"

namespace korvalen::printer {

// The job settings a destination starts from: its options (the user's saved ones merged in by libcups) read
// against what it can do. Fields the printer lacks (no trays, no duplex) stay out of dmFields.
TDevMode DevModeFromOptions(const cups_dest_t* dest, const TCupsCapabilities& caps);

// The saved options that store one field of the settings; `remove` receives older spellings of the same
// setting. Empty for a field that has no saved form.
OptionList SavedOptionsForField(const TDevMode& devmode, int32_t flag, const TCupsCapabilities& caps,
                                std::vector<std::string>& remove);

// The job options of a job with these settings.
void AddJobOptions(const TDevMode& devmode, const TCupsCapabilities& caps, CupsOptions& options);

}  // namespace korvalen::printer
