/*
 * siebtidy: tidies SQL statements and time stamps copied from CRM server logs.
 *
 * The C interface. Every function is safe to call from several threads at
 * once, each call with its own buffers. No C++ exception ever leaves these
 * functions. Nothing the library allocates for a call outlives the call,
 * except the message of a failure (see "Failures" below).
 */
#ifndef SIEBTIDY_SIEBTIDY_H_
#define SIEBTIDY_SIEBTIDY_H_

#include <stdint.h>

#if defined(_WIN32)
#define SIEBTIDY_CALL __stdcall
#if defined(SIEBTIDY_BUILDING_LIBRARY)
#define SIEBTIDY_API __declspec(dllexport)
#else
#define SIEBTIDY_API __declspec(dllimport)
#endif
#else
#define SIEBTIDY_CALL
#define SIEBTIDY_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * FormatSiebSQL: tidies one SQL statement copied from the SQL log.
 *
 * The log's header line (the one holding "statement with ID") is dropped and
 * the select list is rewritten one column per line behind a TAB, sorted
 * case-insensitively, a column that repeats an earlier one in another letter
 * case dropped. Line ends written by the library are CR LF.
 *
 * Buffer contract (`size` bounds both buffers):
 *  1. A NUL is stored at src[size - 1]; that is the only write into `src`.
 *  2. The text taken is src up to its first NUL: at most size - 1 bytes.
 *  3. The tidied text is written to `dest`, cut to size - 1 bytes if longer,
 *     followed by a NUL. At most `size` bytes of `dest` are written; the bytes
 *     after the NUL keep their values.
 *  `src` and `dest` may be the same buffer or overlap in any way.
 *
 * Result: 0 when the whole text was taken and the whole result fits;
 *        -1 when the taken text reached src[size - 1] (so the caller's text
 *        may have been cut, or filled the buffer exactly), or when the tidied
 *        text had to be cut to fit `dest`. Give a larger buffer and call again.
 *        -1 also when size is 0 or below, or src or dest is NULL: then neither
 *        buffer is touched.
 *
 * Failure: only exhausted memory, through the failure channel below; `src`
 * then holds the NUL of step 1 and `dest` is untouched.
 *
 * Windows: exported at ordinal 1, stdcall.
 *
 * Example:
 *   char sql[] = "SELECT\r\n      T1.B,\r\n      T1.A\r\n   FROM T1\r\n";
 *   char out[256];
 *   if (FormatSiebSQL(sql, out, sizeof sql) == 0) puts(out);
 */
SIEBTIDY_API int32_t SIEBTIDY_CALL FormatSiebSQL(char* src, char* dest, int32_t size);

/*
 * StrDateToSystemTime: reads a time stamp written year-month-day with "-"
 * ("2005-07-14 10:30:00", "2005-07-14 3 pm", "07-14 10:20", "10:20:30.500")
 * and returns the seconds from 1970-01-01 00:00:00 on the same wall clock,
 * with no time-zone correction, cut to their low 32 bits (read the result as
 * unsigned to reach 2106; TryStrDateToSystemTime gives the full count).
 * A NULL `text` is read as the empty text.
 *
 * An unreadable text never yields a value: the call raises a failure whose
 * message is the text followed by "XXX" ("abc" gives "abcXXX").
 *   Windows: a structured exception, code 0x0EEDFADE, non-continuable.
 *   POSIX: the failure handler is called (SiebtidySetFailureHandler); by
 *   default it writes the message and a line end to standard error and ends
 *   the process with abort(), as an unhandled exception ends a Windows host.
 *
 * Windows: exported at ordinal 2, stdcall.
 */
SIEBTIDY_API int32_t SIEBTIDY_CALL StrDateToSystemTime(const char* text);

/*
 * TryStrDateToSystemTime: the same reading, but it never raises a failure.
 *
 * Returns -1 (true) on success and stores the full 64-bit count of seconds in
 * *seconds (when `seconds` is not NULL). Returns 0 (false) when the text
 * cannot be read, or memory ran out; *seconds is then untouched, and the
 * failure message ("abcXXX", or "Out of memory") is copied into `message`,
 * cut to message_size - 1 bytes and always NUL-terminated, when `message` is
 * not NULL and message_size is 1 or more. A NULL `text` is the empty text.
 */
SIEBTIDY_API int32_t SIEBTIDY_CALL TryStrDateToSystemTime(const char* text, int64_t* seconds,
                                                          char* message, int32_t message_size);

#if !defined(_WIN32)
/*
 * Failures (POSIX). A failure calls the installed handler with its message
 * and the context given at installation. The handler must not return: it
 * may end the process, or leave by longjmp to a point the host set before the
 * call; the library has released everything of the call before the handler
 * runs, so nothing leaks. If a handler returns, the process ends as by
 * default. The message stays valid until the next failure on the same
 * thread; failures never accumulate memory.
 *
 * SiebtidySetFailureHandler installs `handler` (NULL restores the default)
 * for the whole process and returns the one it replaces; the replaced
 * context is stored in *previous_context when that is not NULL.
 */
typedef void (*SiebtidyFailureHandler)(const char* message, void* context);
SIEBTIDY_API SiebtidyFailureHandler SiebtidySetFailureHandler(SiebtidyFailureHandler handler,
                                                              void* context,
                                                              void** previous_context);
#endif

#ifdef __cplusplus
}
#endif

#endif /* SIEBTIDY_SIEBTIDY_H_ */
