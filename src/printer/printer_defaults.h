#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "printer/dev_mode.h"
#include "printer/printer.h"

namespace korvalen::printer {

// Routines that act on printers outside a job. None raises on its own; only the printer object can, inside
// SelectPrinterByName.

// "default" in any ASCII letter case selects the system default printer (true); otherwise the first printer
// whose name is exactly `name` is selected (true), or nothing changes (false).
bool SelectPrinterByName(TPrinter& printer, const std::string& name);

// Told the value that a change of a saved default is about to replace, before the change is made, so that
// the change can be journaled; what it throws stops the change. `own` is false when the value was not the
// user's own saved setting but came from the printer: putting it back is then removing the user's setting
// again, since writing the value would keep later changes of the printer's default from reaching the user.
using BeforeChange = std::function<void(int32_t previous, bool own)>;

// Changes one value of the selected printer's saved defaults (the user's own saved options) and returns the
// previous value; -1 when the printer's settings do not carry that field or cannot be read.
int32_t SetPrinterDefaultValue(TPrinter& printer, int32_t flag, int32_t value,
                               const BeforeChange& before = {});

// The same on the printer of that name, selected or not.
int32_t SetNamedPrinterDefaultValue(const std::string& name, int32_t flag, int32_t value,
                                    const BeforeChange& before = {});

// Removes the user's own saved value of one field of the printer of that name, so that the printer's own
// default applies again; true when nothing of the user's is left.
bool ForgetNamedPrinterDefaultValue(const std::string& name, int32_t flag);

// For 1 (one-sided), 2 (long edge) and 3 (short edge): the previous saved duplex value, or -1 on failure.
// Any other value does nothing and returns 0.
int32_t SetPrinterDuplex(TPrinter& printer, int32_t mode, const BeforeChange& before = {});

// Whether the selected printer can print on both sides; false with no printer or when it cannot be asked.
bool PrinterSupportsDuplex(TPrinter& printer);

// Makes the printer the user's default printer; false (and nothing changed) for a name that is not an
// installed printer.
bool SetDefaultPrinter(const std::string& name);

// Whether the user has chosen a default printer of their own rather than following the system's.
bool UserChoseDefaultPrinter();

// Removes the user's own choice of default printer, so that the system's default applies again.
bool ForgetDefaultPrinter();

// Whether the last of these routines that failed did so because the printing system could not be reached
// (rather than because of the printer or the value).
bool PrintingSystemUnreachable();

}  // namespace korvalen::printer
