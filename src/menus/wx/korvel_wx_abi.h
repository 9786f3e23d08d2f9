/* The native dialogs live in a module of their own (libkorvel_wx.so, korvel_wx.dll) that the game loads on
 * first use, so that the game starts and plays where wxWidgets is not installed. This is the whole contract
 * between the two: plain C, UTF-8 texts, no exceptions across it.
 *
 * Every dialog call returns one of the KORVEL_WX_* results. A text handed back through `out` was allocated by
 * the module and must be released with korvel_wx_free. `game_window` is the game window's native handle
 * (an X11 window id, or an HWND), 0 when unknown: the keyboard focus goes back to it when the dialog closes. */
#ifndef KORVEL_WX_ABI_H
#define KORVEL_WX_ABI_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define KORVEL_WX_EXPORT __declspec(dllexport)
#else
#define KORVEL_WX_EXPORT __attribute__((visibility("default")))
#endif

/* Raised whenever a signature below changes; the game refuses a module of another version. */
#define KORVEL_WX_ABI_VERSION 1

#define KORVEL_WX_OK 1        /* confirmed; for the text dialogs *out holds the text */
#define KORVEL_WX_CANCELLED 0 /* closed without confirming */
#define KORVEL_WX_FAILED (-1) /* the toolkit cannot be used here (no display, start-up failed ...) */

typedef int (*korvel_wx_abi_version_fn)(void);
typedef int (*korvel_wx_text_input_fn)(const char* title, const char* prompt, const char* def,
                                       unsigned long long game_window, char** out);
typedef int (*korvel_wx_feedback_text_input_fn)(const char* title, const char* prompt, const char* def,
                                                const char* send_label, const char* cancel_label,
                                                unsigned long long game_window, char** out);
typedef int (*korvel_wx_message_box_fn)(const char* title, const char* message, unsigned long long game_window);
typedef void (*korvel_wx_free_fn)(char* text);

KORVEL_WX_EXPORT int korvel_wx_abi_version(void);
KORVEL_WX_EXPORT int korvel_wx_text_input(const char* title, const char* prompt, const char* def,
                                          unsigned long long game_window, char** out);
KORVEL_WX_EXPORT int korvel_wx_feedback_text_input(const char* title, const char* prompt, const char* def,
                                                   const char* send_label, const char* cancel_label,
                                                   unsigned long long game_window, char** out);
KORVEL_WX_EXPORT int korvel_wx_message_box(const char* title, const char* message, unsigned long long game_window);
KORVEL_WX_EXPORT void korvel_wx_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
