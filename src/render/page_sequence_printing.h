#pragma once

#include <functional>
#include <string_view>

#include "platform/user_interface.h"
#include "printer/printer.h"
#include "render/page_sequence.h"

namespace korvalen::render {

// Prints a page sequence: one printer job, or for manual two-sided printing two, with the "Duplex" prompt
// between them; a cancelled prompt ends after the first. `draw_page` draws one page (1-based number): it
// calls `start_page` once the page is ready to be drawn, which begins a new page of the job for every page
// but the first, so that a page that fails before it leaves no empty page behind. A job in progress is ended
// on a way out through an error, so that the pages already drawn come out; when the user cancels
// (platform::ECancelled, from the page progress that every page reports), it is aborted instead.
using StartPage = std::function<void()>;
void PrintPageSequence(printer::TPrinter& printer, platform::UserInterface& ui, const PageSequence& sequence,
                       std::string_view duplex_message,
                       const std::function<void(int page, const StartPage& start_page)>& draw_page);

}  // namespace korvalen::render
