#pragma once

#include <string>
#include <string_view>

#include "commands/client_options.h"
#include "net/server_client.h"
#include "platform/user_interface.h"
#include "printer/printer.h"

namespace korvalen::commands {

inline constexpr std::string_view kPrinterReportFailurePrefix =
    "Korvalen Error: Failed to send list of installed printers to the URL ";

// GET of url + "&printers=" + the printer list parameter, made anew for every attempt. A 2xx answer shows
// nothing; any other outcome shows the failure report, and a failure outside the attempts an error box.
void SendInstalledPrinters(platform::UserInterface& ui, printer::TPrinter& printer, const std::string& url,
                           const net::ClientOptions& options = ProgramClientOptions());

// POST to url + "&printersInfo" of the form field "printersInfoContent": the base64 of the printers' JSON
// description, collected once before the first attempt. Outcomes as for SendInstalledPrinters.
void SendInstalledPrintersInfo(platform::UserInterface& ui, printer::TPrinter& printer,
                               const std::string& url,
                               const net::ClientOptions& options = ProgramClientOptions());

}  // namespace korvalen::commands
