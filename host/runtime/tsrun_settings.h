/*
 * tsrun: INI settings (profile files).
 *
 * Contract
 *   Job:     read and write text values in profile files: sections of
 *            "key=value" lines, the way the catalogue keeps window geometry
 *            and the tester's details.
 *   Files:   a file is named without a directory ("SARNOVAX.INI") and lives
 *            in one per-user configuration directory:
 *              $SARNOVAX_CONFIG_DIR            when set and not empty, else
 *              $XDG_CONFIG_HOME/sarnovax       when set and not empty, else
 *              $HOME/.config/sarnovax.
 *            The name is matched case-insensitively against the directory's
 *            entries, so "SARNOVAX.INI" and "sarnovax.ini" are one file; a
 *            file that does not exist yet is created with the spelling of the
 *            first writer. A name that is empty, contains '/' or '\', or is
 *            "." or ".." is refused (TES_INI_BADNAME), so no name reaches
 *            outside the directory.
 *   Format:  sections "[name]" and keys are found case-insensitively (ASCII
 *            letters); the first matching section and key win; lines starting
 *            with ';' or '#' are comments. Blanks around keys and values are
 *            not part of them; a value wrapped in double quotes is read
 *            without the quotes (writing quotes any value whose outer blanks
 *            or quotes would otherwise be lost, so every value round-trips).
 *   Writing: keeps every other byte of the file (comments, other sections,
 *            order, line ends); a changed key keeps its place, a new key goes
 *            after the last entry of its section, a new section at the end.
 *            The new file is written beside the old one, flushed and renamed
 *            over it, so a crash leaves either the old or the new file.
 *   Threads: any thread; one process-wide mutex serialises every access,
 *            and writers in several processes take turns through a lock
 *            file (".ini-writers.lock") in the directory.
 *   Codes:   0 success; TES_INI_BADNAME (123) bad file name; TES_INI_BADARG
 *            (87) a section, key or value that cannot be stored (NULL where
 *            text is needed, line breaks, '=' or leading '[' in a key, ']' in
 *            a section); otherwise the OS error number of the failed file
 *            operation (5 access denied, 112 disk full, ...).
 */
#ifndef TSRUN_SETTINGS_H
#define TSRUN_SETTINGS_H

#include "tsrun_driver.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TES_INI_BADARG 87
#define TES_INI_BADNAME 123

/* Reads section/key of file into result (NUL-terminated, never more than
 * resultSize bytes written; resultSize 0 writes nothing). When the file,
 * the section or the key is missing, the result is defaultValue (NULL reads
 * as ""). *fullLength (when not NULL) receives the length of the whole value,
 * so fullLength >= resultSize tells the caller the result was cut.
 * Returns 0, or an error code with the default in result. */
TSRUN_API int32_t Tes_GETINI(const char* section, const char* key, const char* defaultValue,
                             const char* file, char* result, size_t resultSize,
                             size_t* fullLength);

/* Writes value as the text of section/key of file, creating the directory,
 * the file, the section and the key as needed. A NULL value removes the key;
 * a NULL key removes the whole section. Returns 0 or an error code; on error
 * the file is unchanged. */
TSRUN_API int32_t Tes_PUTINI(const char* section, const char* key, const char* value,
                             const char* file);

/* The configuration directory currently in effect (for messages and tests);
 * copies it like Tes_GETINI copies a value. Returns its full length. */
TSRUN_API size_t Tes_IniDirectory(char* result, size_t resultSize);

#ifdef __cplusplus
}

#include <string>

namespace tsrun {
// Reads a value of any length into a std::string (the default on error).
inline std::string GetIni(const char* section, const char* key, const char* defaultValue,
                          const char* file, int32_t* error = nullptr) {
    std::string out(128, '\0');
    size_t full = 0;
    int32_t rc = Tes_GETINI(section, key, defaultValue, file, out.data(), out.size() + 1, &full);
    if (full > out.size()) {
        out.assign(full, '\0');
        rc = Tes_GETINI(section, key, defaultValue, file, out.data(), out.size() + 1, &full);
    }
    out.resize(full < out.size() ? full : out.size());
    if (error) *error = rc;
    return out;
}
}  // namespace tsrun
#endif
#endif
