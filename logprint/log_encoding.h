// Log text to UTF-8. Server logs are written in the server's ANSI code page,
// so JSON and HTML output converts every text with ICU's converters.
#ifndef SQLGLEAN_LOGPRINT_LOG_ENCODING_H_
#define SQLGLEAN_LOGPRINT_LOG_ENCODING_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct UConverter;

namespace sqlglean::logprint {

inline constexpr char kDefaultLogEncoding[] = "windows-1252";

// Whether ICU knows the encoding name ("windows-1252", "UTF-8",
// "Shift_JIS", ...).
bool IsKnownEncoding(const std::string& name);

// Converts from one encoding to UTF-8. Bytes the encoding does not define
// become U+FFFD, so the result is valid UTF-8 for any input. One converter
// serves one thread.
class Utf8Converter {
 public:
  // Throws std::invalid_argument for a name ICU does not know, std::bad_alloc
  // when memory runs out.
  explicit Utf8Converter(const std::string& encoding);
  ~Utf8Converter();
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;

  std::string ToUtf8(std::string_view bytes);
  void AppendUtf8(std::string_view bytes, std::string& out);
  // The bytes as UTF-8: themselves where they are plain ASCII that the
  // encoding keeps as it is (no copy), else their conversion in `scratch`.
  std::string_view Utf8View(std::string_view bytes, std::string& scratch);

 private:
  UConverter* converter_;
  bool ascii_same_;  // ASCII bytes stand for themselves, with no state
  std::u16string units_;  // a piece of the text in UTF-16
};

// What settled an input's encoding, as the summary and the report tell it.
enum class EncodingOrigin {
  kDefault,   // nothing else did: windows-1252
  kGiven,     // --encoding
  kDetected,  // its first byte beyond ASCII begins a UTF-8 character
  kMark,      // its byte-order mark
};

// "default", "given", "detected", "byte-order mark".
const char* OriginName(EncodingOrigin origin);

// Converters to UTF-8 for the texts of several inputs, each in its own
// encoding: the one --encoding names, unless a byte-order mark or the text
// itself settled another (Set). Each converter is opened when first needed.
// One thread's.
class InputConverters {
 public:
  // `encoding`: for inputs not Set, and for null.
  explicit InputConverters(std::string encoding) : encoding_(std::move(encoding)) {}

  void Set(const std::string* input, std::string encoding, EncodingOrigin origin = EncodingOrigin::kGiven);
  const std::string& EncodingOf(const std::string* input) const;
  Utf8Converter& For(const std::string* input);

  // The encodings of the inputs Set and what settled them, in UTF-8 for
  // people: "windows-1252 (default)", or each input's ("a.log:
  // windows-1252 (default), b.log: UTF-8 (detected)") where they differ.
  std::string Describe();

 private:
  struct SetEncoding {
    const std::string* input;
    std::string encoding;
    EncodingOrigin origin;
  };
  std::string encoding_;
  std::vector<SetEncoding> set_;
  std::vector<std::pair<std::string, std::unique_ptr<Utf8Converter>>> open_;
};

// Whether the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace sqlglean::logprint

#endif  // SQLGLEAN_LOGPRINT_LOG_ENCODING_H_
