/*
 * sqlglean: tidies SQL statements and time stamps copied from CRM server logs.
 *
 * The C interface:
 *   FormatSiebSQL              one SQL statement, tidied into your buffer
 *   StrDateToSystemTime        time stamp to seconds since 1970, 32 bits;
 *                              unreadable text raises a failure
 *   TryStrDateToSystemTime     the same, full 64-bit count; unreadable text
 *                              is a result, never a failure
 *   SqlgleanSetFailureHandler  (POSIX) where failures go
 * sqlglean/version.h holds the version macros; sqlglean/sqlglean.hpp is the
 * C++ interface (POSIX shared library only).
 *
 * Building against it:
 *   POSIX    cc app.c $(pkg-config --cflags --libs sqlglean)
 *            or, in CMake: find_package(sqlglean CONFIG REQUIRED) and
 *            target_link_libraries(app PRIVATE sqlglean::sqlglean).
 *            The library is libsqlglean.so.MAJOR; nothing else needs to be
 *            found or linked.
 *   Windows  the 32-bit sqlglean.dll exports the three C functions by name
 *            and at ordinals 1, 2 and 3, stdcall. Link its import library
 *            (the declarations below then resolve), or load it with
 *            LoadLibrary and GetProcAddress. The guide (docs/guide.md, and
 *            share/doc/sqlglean/guide.md once installed) shows both.
 *
 * Rules for every function:
 *   Threads  Safe to call from several threads at once, each call with its
 *            own buffers. The library starts no threads of its own.
 *   Texts    Bytes in the caller's code page, moved as they are; a text ends
 *            at its first NUL.
 *   Results  32 bits; a Boolean is 0 for false and -1 for true.
 *   Memory   The caller owns every buffer; the library keeps no address of
 *            it after the call. Nothing the library allocates for a call
 *            outlives the call, except the message of a failure.
 *   Failures No C++ exception ever leaves these functions. A failure (an
 *            unreadable time stamp, exhausted memory) leaves a call as a
 *            structured exception on Windows ("Failures (Windows)" below) and
 *            through the failure handler on POSIX ("Failures (POSIX)").
 */
#ifndef SQLGLEAN_SQLGLEAN_H_
#define SQLGLEAN_SQLGLEAN_H_

#include <stdint.h>

#if defined(_WIN32)
#define SQLGLEAN_CALL __stdcall
#if defined(SQLGLEAN_BUILDING_LIBRARY)
#define SQLGLEAN_API __declspec(dllexport)
#else
#define SQLGLEAN_API __declspec(dllimport)
#endif
#else
#define SQLGLEAN_CALL
#define SQLGLEAN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * FormatSiebSQL: tidies one SQL statement copied from the SQL log.
 *
 * The log's header line (the one holding "statement with ID") is dropped and
 * the select list (between the first six characters and the first "FROM")
 * is rewritten one column per line behind a TAB, sorted case-insensitively,
 * a column that repeats an earlier one in another letter case dropped, a
 * comma after every column but the last; the rest follows unchanged. A
 * statement without "FROM", with a nested "SELECT " in its select list or
 * with a blank one comes back with only the header line dropped. The result
 * stays valid SQL: what qualifies the keyword (DISTINCT, UNIQUE, ALL, a hint
 * or another comment, or whatever stands on the keyword's own line) stays on
 * the keyword's line; quoted text ('...' or "...") is opaque, so its commas,
 * parentheses, line breaks and "FROM" belong to their column; a column is
 * taken without the blanks around it. Tidying a result again gives it back
 * (at most its final line break goes, or a blank appears before a "FROM"
 * that had none). Line ends
 * written by the library are CR LF. Columns are ordered as CompareStringA
 * orders them under the user's locale; on POSIX, columns beyond ASCII follow
 * the locale named by LC_ALL, LC_COLLATE or LANG, read once.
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
 * Failure: only exhausted memory, with the message "Out of memory"; `src`
 * then holds the NUL of step 1 and `dest` is untouched. Every text is
 * tidied: nothing in it makes the call fail.
 *   Windows: the structured exception 0x0EEDFADE ("Failures (Windows)").
 *   POSIX: the failure handler ("Failures (POSIX)").
 *
 * Threads: safe from several threads at once, each with its own buffers.
 *
 * Windows: exported at ordinal 1, stdcall (12 bytes of arguments).
 *
 * Example: a buffer with room to spare, tidied in place. A text that fills
 * the buffer gives -1 even when nothing was lost, so leave room.
 *   char sql[4096] = "SELECT T1.B, T1.A FROM T1";
 *   if (FormatSiebSQL(sql, sql, (int32_t)sizeof sql) == 0) {
 *     fputs(sql, stdout);  // "SELECT\r\n\tT1.A,\r\n\tT1.B\r\n   FROM T1"
 *   } else {
 *     // the text filled the buffer, or the result was cut: use a larger one
 *   }
 */
SQLGLEAN_API int32_t SQLGLEAN_CALL FormatSiebSQL(char* src, char* dest, int32_t size);

/*
 * StrDateToSystemTime: reads a time stamp written year-month-day with "-"
 * ("2005-07-14 10:30:00", "2005-07-14 3 pm", "07-14 10:20", "10:20:30.500")
 * and returns the seconds from 1970-01-01 00:00:00 on the same wall clock,
 * with no time-zone correction, cut to their low 32 bits (read the result as
 * unsigned to reach 2106; TryStrDateToSystemTime gives the full count).
 * A NULL `text` is read as the empty text.
 *
 * The text: a date, year-month-day with "-" (a year of one or two digits is
 * placed within 50 years of the current one; month-day alone is in the
 * current year, read from the local clock at each call), then optionally a
 * time of day: hours, then minutes, seconds and milliseconds, on a 24-hour
 * clock or with AM or PM before or after the numbers. A time alone is taken
 * on 1899-12-30. Spaces may stand around every part; a tab may not. Text
 * after a complete time is not read, except a following AM or PM mark.
 *
 * Result: the count of seconds, cut to 32 bits; no value is reserved for
 * failure. Two rules hold for every date from 0001-01-01 to 9999-12-31:
 *   - A valid text never fails: every text that reads as a date and time
 *     gives its count, the days just before 1899-12-30 as well
 *     ("1899-12-29 00:00:00" gives -2209248000 before the cut).
 *   - The time of day counts forward from the date's midnight on every day,
 *     before 1899-12-30 too: "1899-12-29 06:00:00" gives -2209226400, six
 *     hours after that midnight.
 *
 * Failure: an unreadable text never yields a value: the call raises a
 * failure whose message is the text followed by "XXX" ("abc" gives
 * "abcXXX"). Exhausted memory raises "Out of memory" the same way.
 *   Windows: a structured exception, code 0x0EEDFADE, non-continuable
 *   (see "Failures (Windows)" below).
 *   POSIX: the failure handler is called (SqlgleanSetFailureHandler); by
 *   default it writes the message and a line end to standard error and ends
 *   the process with abort(), as an unhandled exception ends a Windows host.
 * A host that must not stop on bad input calls TryStrDateToSystemTime.
 *
 * Threads: safe from several threads at once.
 *
 * Windows: exported at ordinal 2, stdcall (4 bytes of arguments).
 *
 * Example:
 *   int32_t seconds = StrDateToSystemTime("2005-07-14 10:30:00");  // 1121337000
 *   StrDateToSystemTime("2005-07-14 3 pm");                          // 1121353200
 *   StrDateToSystemTime("abc");  // no value: raises the failure "abcXXX"
 */
SQLGLEAN_API int32_t SQLGLEAN_CALL StrDateToSystemTime(const char* text);

/*
 * TryStrDateToSystemTime: the same reading, but it never raises a failure.
 *
 * Returns -1 (true) on success and stores the full 64-bit count of seconds in
 * *seconds (when `seconds` is not NULL). Returns 0 (false) when the text
 * cannot be read, or memory ran out; *seconds is then untouched, and the
 * failure message ("abcXXX", or "Out of memory") is copied into `message`,
 * cut to message_size - 1 bytes and always NUL-terminated, when `message` is
 * not NULL and message_size is 1 or more. A NULL `text` is the empty text.
 *
 * Buffers: `text` is only read; at most message_size bytes of `message` are
 * written, and `message` may be the caller's `text` buffer itself.
 *
 * Failure: none is ever raised, on any platform; every outcome is the
 * result.
 *
 * Threads: safe from several threads at once, each with its own buffers.
 *
 * Windows: exported at ordinal 3, stdcall (16 bytes of arguments).
 *
 * Example:
 *   int64_t seconds;
 *   char why[128];
 *   if (TryStrDateToSystemTime(text, &seconds, why, (int32_t)sizeof why)) {
 *     printf("%lld\n", (long long)seconds);  // "2106-02-07 06:28:16": 4294967296
 *   } else {
 *     fprintf(stderr, "cannot read %s\n", why);  // "abc": why is "abcXXX"
 *   }
 */
SQLGLEAN_API int32_t SQLGLEAN_CALL TryStrDateToSystemTime(const char* text, int64_t* seconds,
                                                          char* message, int32_t message_size);

#if defined(_WIN32)
/*
 * Failures (Windows). A failure leaves the call as a structured exception,
 * raised with RaiseException and never caught inside the library:
 *   code        SQLGLEAN_FAILURE_CODE (0x0EEDFADE)
 *   flags       EXCEPTION_NONCONTINUABLE
 *   parameters  7 words: [0] an address in the library's code, just after
 *               the call that raised; [1] the address of the failure object
 *               (SqlgleanFailure); [2] to [6] the raising code's ebx, esi,
 *               edi, ebp and esp, for debugging only.
 * The failure object is three 32-bit words (three 64-bit words in a 64-bit
 * build of the same sources, which only tests them): its class record, which names
 * the class "Exception"; the NUL-terminated message ("abcXXX", or "Out of
 * memory"); a help context, always 0. The object and its message belong to
 * the raising thread and are reused by its next failure: they stay valid
 * until the next failure on the same thread, or until the thread ends. The
 * host releases nothing, and a million failed calls use no more memory than
 * one. Everything else of the call is released before the exception is
 * raised, so a handler may unwind past the call or longjmp out of it.
 */
#define SQLGLEAN_FAILURE_CODE 0x0EEDFADEu

typedef struct SqlgleanFailureClass {
  const char* class_name; /* "Exception" */
  uint32_t instance_size; /* of the failure object: 12 (24 in a 64-bit build) */
} SqlgleanFailureClass;

typedef struct SqlgleanFailure {
  const SqlgleanFailureClass* failure_class;
  const char* message;
  uintptr_t help_context; /* 0; a 32-bit word in the 32-bit DLL */
} SqlgleanFailure;
#endif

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
 * SqlgleanSetFailureHandler installs `handler` (NULL restores the default)
 * for the whole process and returns the one it replaces; the replaced
 * context is stored in *previous_context when that is not NULL.
 *
 * Threads: it may be called at any time from any thread; a call that fails
 * at the same moment runs either the old handler or the new one. The handler
 * runs on the thread whose call failed, so a handler that leaves by longjmp
 * needs a jump point for every thread that may fail (thread-local, say).
 *
 * Example: turning a failure into an error path.
 *   static jmp_buf back;
 *   static void OnFailure(const char* message, void* context) {
 *     snprintf((char*)context, 256, "%s", message);
 *     longjmp(back, 1);
 *   }
 *   ...
 *   char why[256];
 *   SqlgleanSetFailureHandler(OnFailure, why, NULL);
 *   if (setjmp(back) == 0) {
 *     int32_t seconds = StrDateToSystemTime(text);  // may not return
 *     ...
 *   } else {
 *     fprintf(stderr, "sqlglean: %s\n", why);  // "abcXXX"
 *   }
 */
typedef void (*SqlgleanFailureHandler)(const char* message, void* context);
SQLGLEAN_API SqlgleanFailureHandler SqlgleanSetFailureHandler(SqlgleanFailureHandler handler,
                                                              void* context,
                                                              void** previous_context);
#endif

#ifdef __cplusplus
}
#endif

#endif /* SQLGLEAN_SQLGLEAN_H_ */
