// The GTK surfaces of the program: message boxes, the error report window, OK/Cancel questions, the print
// dialog and the progress window of long work.
#include <gtk/gtk.h>

#include <string>

#include "platform/gtk/gtk_module_abi.h"
#include "platform/linux/linux_glib_handles.h"

namespace {

// GTK labels and text views want LF line breaks; the program's texts use CR and CR LF.
std::string ToGtkText(const char* text) {
  // A CR LF pair becomes one line break, not two: "a\r\nb" gives "a\nb", and "a\r\rb" keeps its
  // empty line. Looking at p[1] stays inside the text, since after a final CR it is the
  // terminating NUL.
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\r') {
      out.push_back('\n');
      if (p[1] == '\n') ++p;
    } else {
      out.push_back(*p);
    }
  }
  // GTK takes only valid UTF-8, so a text with stray bytes is repaired here instead of being
  // rejected by the widget that gets it.
  if (!g_utf8_validate(out.c_str(), static_cast<gssize>(out.size()), nullptr)) {
    const korvalen::platform::GCharPtr valid(g_utf8_make_valid(out.c_str(), static_cast<gssize>(out.size())));
    out = valid.get();
  }
  return out;
}

// The static runs gtk_init_check once; later calls repeat the first answer. Unlike gtk_init, it
// reports a display that cannot be opened instead of ending the program.
int Init() {
  static int opened = gtk_init_check(nullptr, nullptr) ? 1 : 0;
  return opened;
}

// Takes over the dialog: it is destroyed here, so the caller must not use the pointer afterwards.
// No main loop runs between calls into the module, so the pending events are handled before
// returning; otherwise the closed box could linger on the screen.
void RunModal(GtkWidget* dialog) {
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

// The caller owns the dialog and has to run and destroy it. The text goes in through "%s", because
// the function takes a printf format and a message containing a percent sign would otherwise be
// read as one.
GtkWidget* NewMessageDialog(GtkMessageType type, GtkButtonsType buttons, const char* title,
                            const char* text) {
  std::string body = ToGtkText(text);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ToGtkText(title).c_str());
  return dialog;
}

void ShowMessage(int kind, const char* title, const char* text) {
  // Only the error kind gets the error look; any other value is shown as information.
  GtkMessageType type = kind == KORVALEN_GTK_ERROR ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
  RunModal(NewMessageDialog(type, GTK_BUTTONS_OK, title, text));
}

// The dialog has no buttons, so it ends when its window is closed. It is built from a plain dialog
// rather than a message box so that a long text can scroll and be selected.
void ShowReport(const char* title, const char* text) {
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), ToGtkText(title).c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 564, 305);

  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  // Lines wrap, even inside a word too long for the window, so the horizontal bar is rarely
  // needed, while the vertical one is always there.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
  GtkWidget* memo = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(memo), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(memo), GTK_WRAP_WORD_CHAR);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo)), ToGtkText(text).c_str(), -1);
  gtk_container_add(GTK_CONTAINER(scrolled), memo);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_box_pack_start(GTK_BOX(content), scrolled, TRUE, TRUE, 0);
  // gtk_dialog_run shows the dialog itself but not the widgets packed into it, so they have to be
  // shown first.
  gtk_widget_show_all(dialog);
  RunModal(dialog);
}

// Runs the dialog itself instead of calling RunModal, which drops the response that is needed
// here.
int Ask(const char* title, const char* text, int default_answer) {
  GtkWidget* dialog = NewMessageDialog(GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, title, text);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog),
                                  default_answer == KORVALEN_GTK_OK ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (response == GTK_RESPONSE_OK) return KORVALEN_GTK_OK;
  if (response == GTK_RESPONSE_CANCEL) return KORVALEN_GTK_CANCEL;
  return default_answer;  // closed by the window manager: the default button
}

// Writes to `selected` and `copies` only when the dialog is confirmed; after a cancel they still
// hold the initial choice.
int PrintDialog(const char* const* printers, int count, int* selected, int* copies) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons("Print", nullptr, GTK_DIALOG_MODAL, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Print", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);

  GtkWidget* printer_box = gtk_combo_box_text_new();
  for (int i = 0; i < count; ++i)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(printer_box), printers[i]);
  // An initial index outside the list falls back to the first printer: with 3 printers, both -1
  // and 3 select entry 0.
  gtk_combo_box_set_active(GTK_COMBO_BOX(printer_box), *selected >= 0 && *selected < count ? *selected : 0);
  GtkWidget* copies_box = gtk_spin_button_new_with_range(1, 9999, 1);
  // Zero or a negative number starts at 1; the spin button itself holds larger values down to
  // 9999.
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(copies_box), *copies > 0 ? *copies : 1);

  gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Printer:"), 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), printer_box, 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), gtk_label_new("Copies:"), 0, 1, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), copies_box, 1, 1, 1, 1);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);
  gtk_widget_show_all(dialog);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

  // With no printers in the list, Print counts as cancelled, because the empty box would give -1
  // as its index.
  bool confirmed = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK && count > 0;
  if (confirmed) {
    *selected = gtk_combo_box_get_active(GTK_COMBO_BOX(printer_box));
    *copies = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(copies_box));
  }
  // The choice is read before this point because destroying the dialog destroys the two input
  // widgets with it.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  return confirmed ? 1 : 0;
}

// The progress window: the host in bold, what is happening, a bar and Cancel. It does not take the focus from
// the browser the user came from when it appears, but the user can click or switch to it: then Escape, and
// Enter or Space on Cancel, which has the focus, cancel as a click does.
struct ProgressWindow {
  GtkWidget* window = nullptr;
  GtkWidget* host = nullptr;
  GtkWidget* activity = nullptr;
  GtkWidget* bar = nullptr;
  bool cancelled = false;
};

// The returned handle is the ProgressWindow itself. The signal handlers keep the same pointer, so
// it must stay in place until ProgressClose frees it.
void* ProgressOpen() {
  auto* progress = new ProgressWindow;
  progress->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(progress->window);
  gtk_window_set_title(window, "Korvalen");
  gtk_window_set_default_size(window, 420, -1);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  progress->host = gtk_label_new(nullptr);
  progress->activity = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(progress->host), 0);
  gtk_label_set_xalign(GTK_LABEL(progress->activity), 0);
  // The window cannot be resized and follows its contents, so a long activity text would widen it.
  // Shortening in the middle keeps the start and the end readable.
  gtk_label_set_ellipsize(GTK_LABEL(progress->activity), PANGO_ELLIPSIZE_MIDDLE);
  progress->bar = gtk_progress_bar_new();
  GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
  GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_container_add(GTK_CONTAINER(buttons), cancel);
  for (GtkWidget* part : {progress->host, progress->activity, progress->bar, buttons})
    gtk_box_pack_start(GTK_BOX(box), part, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(progress->window), box);
  // The unary plus turns the lambda into a plain function pointer, which the G_CALLBACK cast
  // needs. The handler only sets the flag; the work learns of it at the next ProgressPoll.
  const auto stop = +[](GtkWidget*, gpointer data) { static_cast<ProgressWindow*>(data)->cancelled = true; };
  g_signal_connect(cancel, "clicked", G_CALLBACK(stop), progress);
  gtk_widget_set_can_default(cancel, TRUE);
  gtk_window_set_default(window, cancel);
  gtk_window_set_focus(window, cancel);
  // FALSE passes every key but Escape on to GTK, which is how Enter and Space still reach the
  // button.
  const auto escape = +[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    static_cast<ProgressWindow*>(data)->cancelled = true;
    return TRUE;
  };
  g_signal_connect(progress->window, "key-press-event", G_CALLBACK(escape), progress);
  // Without the TRUE, GTK would go on to destroy the window, and later updates would use dead
  // widgets.
  const auto closing = +[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
    static_cast<ProgressWindow*>(data)->cancelled = true;
    return TRUE;  // the window stays until the work has stopped
  };
  g_signal_connect(progress->window, "delete-event", G_CALLBACK(closing), progress);
  return progress;
}

// Handles the waiting events after each change, since nothing else redraws the window while the
// caller works. A click on Cancel may therefore be noted during an update.
void ProgressUpdate(void* handle, const char* host, const char* activity, double fraction) {
  auto* progress = static_cast<ProgressWindow*>(handle);
  // The host is escaped before it becomes markup: "a&b" turns into "<b>a&amp;b</b>" and cannot
  // break the label.
  const korvalen::platform::GCharPtr bold(g_markup_printf_escaped("<b>%s</b>", ToGtkText(host).c_str()));
  gtk_label_set_markup(GTK_LABEL(progress->host), bold.get());
  gtk_label_set_text(GTK_LABEL(progress->activity), ToGtkText(activity).c_str());
  // 0.5 fills half the bar. A negative value, one above 1 or a NaN fails the test and moves the
  // bar to and fro instead.
  if (fraction >= 0 && fraction <= 1) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress->bar), fraction);
  } else {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(progress->bar));
  }
  // The labels and the bar are set before the first showing, so the window never appears empty.
  if (!gtk_widget_get_visible(progress->window)) gtk_widget_show_all(progress->window);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The flag is never cleared, so once cancelled, each later poll answers 1 as well.
int ProgressPoll(void* handle) {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  return static_cast<ProgressWindow*>(handle)->cancelled ? 1 : 0;
}

// The struct goes last, after the window is destroyed and its remaining events are handled,
// because the handlers point into it. The handle is invalid afterwards.
void ProgressClose(void* handle) {
  auto* progress = static_cast<ProgressWindow*>(handle);
  gtk_widget_destroy(progress->window);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  delete progress;
}

// Filled by position, so the order must match the fields of KorvalenGtkModule; a change to that
// layout needs a new version number on both sides.
const KorvalenGtkModule kModule = {
    KORVALEN_GTK_ABI_VERSION, Init,         ShowMessage,  ShowReport, Ask, PrintDialog, ProgressOpen,
    ProgressUpdate,           ProgressPoll, ProgressClose};

}  // namespace

// C linkage keeps the name unmangled for the lookup by KORVALEN_GTK_ENTRY_POINT, and default
// visibility exports it even when the build hides symbols. The table is static, so the caller must
// not free it.
extern "C" __attribute__((visibility("default"))) const KorvalenGtkModule* korvalen_gtk_module(void) {
  return &kModule;
}
