/* SPDX-License-Identifier: MIT */
#ifndef VESSA_UTILITY_H
#define VESSA_UTILITY_H

/* The profile library's C interface. Plain C, so that any program can bind
 * to it; no C++ type or exception crosses these two calls.
 *
 * Texts are zero-terminated byte strings in the encoding the system uses for
 * file names. A null pointer stands for the empty text. The library only
 * reads them during the call and keeps no pointer to them. */

#include <stdint.h>

#if defined(VESSA_UTILITY_BUILDING)
#define VESSA_UTILITY_API __attribute__((visibility("default")))
#else
#define VESSA_UTILITY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the contract table "tcontract.dbf" (name matched without regard to
 * case) in contractFolder and writes one profile file per contract record
 * into profilesFolder, replacing profiles of the same name. Returns non-zero
 * on success, all profiles then replaced. Returns 0 when a folder is null or
 * empty, the contract folder holds no contract table, the table cannot be
 * read or the profiles folder cannot be written; the profiles folder is then
 * as it was before the call. */
VESSA_UTILITY_API unsigned char CreateProfileFromTContractDbf(const char* contractFolder,
                                                              const char* profilesFolder);

/* Shows the profile screen: a modal window listing the profiles of the
 * folder this process last wrote profiles into, owned by ownerWindow.
 * Returns once the user has closed it.
 *
 * ownerWindow is the native window id of the owning window (Qt's
 * QWidget::winId() of a window of the calling process), 0 for none; an id
 * that names no window of this process is treated as 0. flags is reserved:
 * any value is accepted and none changes the screen.
 * Requires: a Qt application object exists in the process and this is its
 * thread; otherwise the call returns at once without showing anything. */
VESSA_UTILITY_API void ShowProfileScreenEx(uintptr_t ownerWindow, int32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_UTILITY_H */
