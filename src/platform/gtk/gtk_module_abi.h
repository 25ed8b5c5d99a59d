/* The C interface between the program and its GTK module (korvalen-gtk.so). The program loads the module
   only when a box must be shown on a display, so plain runs never pay for GTK. */
#ifndef KORVALEN_GTK_MODULE_ABI_H
#define KORVALEN_GTK_MODULE_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

#define KORVALEN_GTK_ABI_VERSION 3
#define KORVALEN_GTK_ENTRY_POINT "korvalen_gtk_module"

enum { KORVALEN_GTK_ERROR = 0, KORVALEN_GTK_INFORMATION = 1 };
enum { KORVALEN_GTK_OK = 0, KORVALEN_GTK_CANCEL = 1 };

typedef struct KorvalenGtkModule {
  int abi_version;
  /* Opens the display; 0 when there is none to open. Called once before any box. */
  int (*init)(void);
  void (*show_message)(int kind, const char* title, const char* text);
  void (*show_report)(const char* title, const char* text);
  int (*ask)(const char* title, const char* text, int default_answer);
  /* The print dialog: a printer out of `printers` and a number of copies; 1 when confirmed, 0 when cancelled.
     `selected` and `copies` carry the initial choice in and the user's choice out. */
  int (*print_dialog)(const char* const* printers, int count, int* selected, int* copies);
  /* A progress window that does not take the focus on appearing: made hidden, shown by the first update.
     `fraction` from 0 to 1, or negative when no total is known (the bar then moves to and fro). progress_poll
     handles the window's pending events and answers 1 once Cancel was pressed or the window closed. */
  void* (*progress_open)(void);
  void (*progress_update)(void* window, const char* host, const char* activity, double fraction);
  int (*progress_poll)(void* window);
  void (*progress_close)(void* window);
} KorvalenGtkModule;

typedef const KorvalenGtkModule* (*KorvalenGtkEntryPoint)(void);

#ifdef __cplusplus
}
#endif

#endif
