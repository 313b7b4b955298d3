/*
 * A C program built against an installed sqlglean, as a user would build it:
 *   cc -std=c99 format_and_convert.c $(pkg-config --cflags --libs sqlglean)
 * It tidies statements, converts time stamps, catches a failure through the
 * failure handler, and prints the version of the headers it was built with.
 * Exit status 0 when every result is the expected one.
 */
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <sqlglean/sqlglean.h>
#include <sqlglean/version.h>

/* As a program that needs a given version tests for it. */
#if SQLGLEAN_VERSION_NUMBER < 100
#error "sqlglean 0.1.0 or later is needed"
#endif

static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
  }
}

struct FormatCase {
  const char* input;
  int32_t size; /* 0: a buffer with room to spare */
  const char* expected;
  int32_t result;
};

static const struct FormatCase kFormatCases[] = {
    {"SELECT B, A, b FROM T", 0, "SELECT\r\n\tA,\r\n\tB\r\n   FROM T", 0},
    {"SELECT statement with ID: 1F2A\r\n"
     "SELECT\r\n      T1.NAME,\r\n      T1.ROW_ID,\r\n      t1.name\r\n"
     "   FROM S_ORG_EXT T1\r\n",
     0, "SELECT\r\n\tT1.NAME,\r\n\tT1.ROW_ID\r\n   FROM S_ORG_EXT T1", 0},
    /* The text reaches the buffer's end: cut, and reported as -1. */
    {"abcdef", 4, "abc", -1},
};

static void CheckFormat(void) {
  size_t i;
  for (i = 0; i < sizeof kFormatCases / sizeof kFormatCases[0]; ++i) {
    const struct FormatCase* c = &kFormatCases[i];
    char src[256];
    char dest[256];
    const int32_t size = c->size != 0 ? c->size : (int32_t)sizeof src;
    int32_t result;
    strcpy(src, c->input);
    memset(dest, '#', sizeof dest);
    result = FormatSiebSQL(src, dest, size);
    Check(result == c->result, c->input);
    Check(strcmp(dest, c->expected) == 0, c->input);
  }
  {
    /* The same buffer as source and destination: tidied in place. */
    char both[64] = "SELECT B, A FROM T";
    Check(FormatSiebSQL(both, both, (int32_t)sizeof both) == 0, "in place: result");
    Check(strcmp(both, "SELECT\r\n\tA,\r\n\tB\r\n   FROM T") == 0, "in place: text");
  }
}

struct DateCase {
  const char* text;
  int32_t seconds32;
  int64_t seconds;
};

static const struct DateCase kDateCases[] = {
    {"2005-07-14 10:30:00", 1121337000, INT64_C(1121337000)},
    {"2005-07-14 3 pm", 1121353200, INT64_C(1121353200)},
    {"1970-01-01", 0, 0},
    {"2038-01-19 03:14:08", INT32_MIN, INT64_C(2147483648)},
    {"2106-02-07 06:28:16", 0, INT64_C(4294967296)},
};

static void CheckDates(void) {
  size_t i;
  for (i = 0; i < sizeof kDateCases / sizeof kDateCases[0]; ++i) {
    const struct DateCase* c = &kDateCases[i];
    int64_t seconds = -7;
    char message[16] = "untouched";
    Check(StrDateToSystemTime(c->text) == c->seconds32, c->text);
    Check(TryStrDateToSystemTime(c->text, &seconds, message, (int32_t)sizeof message) == -1, c->text);
    Check(seconds == c->seconds, c->text);
    Check(strcmp(message, "untouched") == 0, c->text);
  }
  {
    int64_t seconds = -7;
    char message[16];
    char tiny[3];
    Check(TryStrDateToSystemTime("abc", &seconds, message, (int32_t)sizeof message) == 0, "try abc: result");
    Check(seconds == -7, "try abc: seconds untouched");
    Check(strcmp(message, "abcXXX") == 0, "try abc: message");
    Check(TryStrDateToSystemTime("abc", NULL, tiny, (int32_t)sizeof tiny) == 0, "try abc: tiny");
    Check(strcmp(tiny, "ab") == 0, "try abc: message cut to the buffer");
  }
}

#if !defined(_WIN32)
/* The failure channel (POSIX): the handler leaves by longjmp to the caller's
 * point. A Windows host catches a structured exception instead. */
static jmp_buf failure_point;
static char failure_message[64];
static void* failure_context;

static void OnFailure(const char* message, void* context) {
  failure_context = context;
  strncpy(failure_message, message, sizeof failure_message - 1);
  longjmp(failure_point, 1);
}

static void CheckFailureChannel(void) {
  static const char* const kUnreadable[] = {"abc", "2005-13-01", "2005-07-14\t10:30"};
  int context = 0;
  void* previous_context = &context;
  size_t i;
  Check(SqlgleanSetFailureHandler(OnFailure, &context, &previous_context) == NULL,
        "the default handler is installed first");
  Check(previous_context == NULL, "the default handler has no context");
  for (i = 0; i < sizeof kUnreadable / sizeof kUnreadable[0]; ++i) {
    /* volatile: the value is read after longjmp. */
    volatile int returned = 0;
    char expected[64];
    snprintf(expected, sizeof expected, "%sXXX", kUnreadable[i]);
    memset(failure_message, 0, sizeof failure_message);
    failure_context = NULL;
    if (setjmp(failure_point) == 0) {
      StrDateToSystemTime(kUnreadable[i]);
      returned = 1;
    }
    Check(!returned, "an unreadable text never yields a value");
    Check(strcmp(failure_message, expected) == 0, kUnreadable[i]);
    Check(failure_context == &context, "the handler gets its context");
  }
  Check(SqlgleanSetFailureHandler(NULL, NULL, NULL) == OnFailure, "the replaced handler is returned");
}
#endif

int main(void) {
  CheckFormat();
  CheckDates();
#if !defined(_WIN32)
  CheckFailureChannel();
#endif
  {
    char joined[32];
    snprintf(joined, sizeof joined, "%d.%d.%d", SQLGLEAN_VERSION_MAJOR, SQLGLEAN_VERSION_MINOR,
             SQLGLEAN_VERSION_PATCH);
    Check(strcmp(joined, SQLGLEAN_VERSION) == 0, "the version macros agree");
  }
  printf("sqlglean %s\n", SQLGLEAN_VERSION);
  return failures == 0 ? 0 : 1;
}
