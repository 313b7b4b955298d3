/*
 * Turns a byte source into the text the commands read. Sniff reads at most four bytes to find a
 * byte-order mark, then either passes bytes straight through (ReadRaw) or converts them through
 * the Utf16Converter (ReadConverted). Text produced ahead of a caller's request, by Start,
 * FindUtf8Sign or a conversion for ReadInto, waits in ready_, and every read hands that out before
 * touching the source again. A read error met while looking ahead is kept in held_failure_ until
 * that text is taken. A converted regular file is converted once as a check, then read again from
 * just after its mark.
 */
#include "io/text_input.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace sqlglean::io {
namespace {

// The size of each raw read made while looking ahead, converting or checking a file's conversion.
constexpr std::size_t kRawBlock = std::size_t{1} << 16;

}  // namespace

std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  // A null or empty codeset falls back to US-ASCII.
  return codeset != nullptr && *codeset != '\0' ? codeset : "US-ASCII";
}

TextInput::TextInput(ByteSource& source, std::string codeset)
    : source_(source), codeset_(std::move(codeset)) {}

// Setting ended_ as well as error_ makes every later Read return kFailed without reading.
TextInput::Status TextInput::Fail(std::string error) {
  error_ = std::move(error);
  ended_ = true;
  return kFailed;
}

std::optional<std::uint64_t> TextInput::PartsSize() const {
  const bool unconverted = encoding_ == InputEncoding::kLocale || encoding_ == InputEncoding::kUtf8;
  const std::optional<std::uint64_t> size = source_.Size();
  // Converted text has no fixed byte offsets in the source, so only unconverted text can be read
  // in parts.
  if (!unconverted || failed() || !size) return std::nullopt;
  // For example, a 100-byte file with a 3-byte mark gives 97; a size below the mark gives 0.
  return *size > mark_size_ ? *size - mark_size_ : 0;
}

ReadResult TextInput::ReadAt(char* into, std::size_t capacity, std::uint64_t offset) const {
  return source_.ReadAt(into, capacity, mark_size_ + offset);
}

void TextInput::SetReadFailure(int error) { Fail(source_.FailureText(error)); }

TextInput::Status TextInput::Start(Wait wait) {
  // Once the encoding is known, a further Start reads nothing and only reports.
  if (encoding_ != InputEncoding::kUndecided) return failed() ? kFailed : kText;
  // Sniffing into ready_ keeps the text read after the mark for the next Read or ReadInto.
  return Sniff(ready_, kRawBlock, wait);
}

Utf8Sign TextInput::FindUtf8Sign(std::size_t limit, Wait wait) {
  if (encoding_ != InputEncoding::kLocale || failed()) return Utf8Sign::kNone;
  const std::optional<std::uint64_t> size = PartsSize();
  // A file's bytes are looked at a block at a time and let go; a streamed
  // input's gather in ready_, the text still to be handed out.
  std::string file_bytes;
  // Bytes read at offsets leave the source where it was, so they can be let go; a stream's cannot
  // be read again and must be kept.
  std::string& bytes = size ? file_bytes : ready_;
  std::uint64_t base = 0;    // where `bytes` starts in the text
  std::size_t looked = 0;    // the plain ASCII at the start of `bytes`
  bool at_end = !size && ended_;
  while (true) {
    const Utf8Look look = LookForUtf8(std::string_view(bytes).substr(looked), at_end);
    looked += look.at;
    // The limit counts from the text's start: base plus the bytes passed.
    if (base + looked >= limit) return Utf8Sign::kNone;
    if (look.sign == Utf8Sign::kUtf8 || look.sign == Utf8Sign::kNotUtf8) return look.sign;
    if (at_end) return Utf8Sign::kNone;
    if (size) {
      // Only the tail not yet passed is kept, so file_bytes stays about one block; base moves by
      // what was erased.
      base += looked;
      bytes.erase(0, looked);
      looked = 0;
      const std::size_t kept = bytes.size();
      bytes.resize(kept + kRawBlock);
      const ReadResult got = ReadAt(bytes.data() + kept, kRawBlock, base + kept);
      bytes.resize(kept + got.size);
      if (got.status == ReadResult::kFailed) {
        SetReadFailure(got.error);
        return Utf8Sign::kNone;
      }
      at_end = got.status == ReadResult::kEnd;
      continue;
    }
    const std::size_t kept = bytes.size();
    bytes.resize(kept + kRawBlock);
    const ReadResult got = source_.Read(bytes.data() + kept, kRawBlock, wait);
    bytes.resize(kept + got.size);
    // The bytes gathered so far stay in ready_ and are handed out as text.
    if (got.status == ReadResult::kNothingYet) return Utf8Sign::kNone;
    if (got.status == ReadResult::kFailed) {
      // The text gathered so far is still handed out; the failure comes after it.
      held_failure_ = source_.FailureText(got.error);
      ended_ = true;
      return Utf8Sign::kNone;
    }
    at_end = got.status == ReadResult::kEnd;
    // Read returns kEnd only after ready_ has been drained.
    if (at_end) ended_ = true;
  }
}

TextInput::Status TextInput::Read(std::string& text, std::size_t max_bytes, Wait wait) {
  // All of ready_ is appended at once, whatever max_bytes is.
  if (!ready_.empty()) {
    text += ready_;
    ready_.clear();
    return kText;
  }
  // The held failure becomes error() only once the text read before it has been taken.
  if (held_failure_) {
    std::string error = std::move(*held_failure_);
    held_failure_.reset();
    return Fail(std::move(error));
  }
  if (ended_) return failed() ? kFailed : kEnd;
  if (encoding_ == InputEncoding::kUndecided) return Sniff(text, max_bytes, wait);
  if (IsConverted(encoding_)) {
    return ReadConverted(text, max_bytes, wait);
  }
  // Text without a mark goes straight into the caller's buffer.
  const std::size_t old_size = text.size();
  // The string grows by max_bytes for the read, then shrinks to what came.
  text.resize(old_size + max_bytes);
  std::size_t size = 0;
  const Status status = ReadRaw(text.data() + old_size, max_bytes, size, wait);
  text.resize(old_size + size);
  return status;
}

TextInput::Status TextInput::ReadRaw(char* into, std::size_t capacity, std::size_t& size, Wait wait) {
  const ReadResult got = source_.Read(into, capacity, wait);
  size = got.size;
  switch (got.status) {
    case ReadResult::kData:
      return kText;
    case ReadResult::kNothingYet:
      return kNothingYet;
    case ReadResult::kEnd:
      ended_ = true;
      return kEnd;
    case ReadResult::kFailed:
      break;
  }
  return Fail(source_.FailureText(got.error));
}

TextInput::Status TextInput::ReadInto(char* into, std::size_t capacity, std::size_t& size, Wait wait) {
  size = 0;
  // Zero room returns kText with nothing written and nothing read.
  if (capacity == 0) return kText;
  while (ready_.empty()) {
    const bool unconverted = encoding_ == InputEncoding::kLocale || encoding_ == InputEncoding::kUtf8;
    // Unconverted text that has not ended goes straight into the caller's memory; anything else is
    // gathered in ready_ first.
    if (unconverted && !ended_) return ReadRaw(into, capacity, size, wait);
    // Sniffing and conversion give text of their own sizes: kept until taken.
    const Status status = Read(ready_, capacity, wait);
    // A kText that added nothing (a conversion that gave no text yet) loops and reads again.
    if (ready_.empty() && status != kText) return status;
  }
  // For example, with capacity 10 and 25 bytes ready, 10 are copied and 15 wait for the next call.
  size = std::min(capacity, ready_.size());
  std::memcpy(into, ready_.data(), size);
  ready_.erase(0, size);
  return kText;
}

// Reads until the first bytes show whether a mark starts the input. They
// may arrive one at a time from a pipe.
TextInput::Status TextInput::Sniff(std::string& text, std::size_t max_bytes, Wait wait) {
  bool at_end = false;
  ByteOrderMark mark{InputEncoding::kUndecided, 0};
  while (mark.encoding == InputEncoding::kUndecided) {
    char bytes[4];
    // Asking only for the bytes head_ lacks keeps it to at most four bytes; head_ survives
    // kNothingYet, so a later call resumes the look.
    const ReadResult got = source_.Read(bytes, sizeof bytes - head_.size(), wait);
    if (got.status == ReadResult::kNothingYet) return kNothingYet;
    if (got.status == ReadResult::kFailed) return Fail(source_.FailureText(got.error));
    at_end = got.status == ReadResult::kEnd;
    head_.append(bytes, got.size);
    mark = DetectByteOrderMark(head_, at_end);
  }
  encoding_ = mark.encoding;
  mark_size_ = mark.size;
  std::string rest = head_.substr(mark.size);
  head_.clear();
  head_.shrink_to_fit();
  if (IsConverted(encoding_)) {
    converter_ = std::make_unique<Utf16Converter>(encoding_, codeset_);
    if (!converter_->ok()) {
      conversion_failed_ = true;
      return Fail(converter_->error());
    }
    raw_ = std::move(rest);
    const Status status = ReadConverted(text, max_bytes, wait);
    return status == kNothingYet ? kText : status;  // the mark itself was read
  }
  if (at_end) ended_ = true;
  // With nothing after the mark, the next read follows at once, so the caller gets text or a
  // status.
  if (rest.empty()) return at_end ? kEnd : Read(text, max_bytes, wait);
  text += rest;
  return kText;
}

// Converts the whole file once, keeping nothing: a character that cannot be
// converted refuses the file before any of it is printed.
bool TextInput::CheckWholeFileConverts() {
  std::string raw(kRawBlock, '\0');
  std::string scratch;
  // The bytes that came with the mark stay in raw_ to be converted again after the check.
  const std::string kept_raw = raw_;
  bool ok = converter_->Convert(kept_raw, false, scratch);
  while (ok) {
    scratch.clear();
    const ReadResult got = source_.Read(raw.data(), raw.size(), Wait::kForever);
    if (got.status == ReadResult::kFailed) {
      // A read failure here leaves conversion_failed_ unset, so it is told as a read error.
      error_ = source_.FailureText(got.error);
      return false;
    }
    const bool at_end = got.status == ReadResult::kEnd;
    ok = converter_->Convert(std::string_view(raw.data(), got.size), at_end, scratch);
    if (at_end) break;
  }
  if (!ok) {
    conversion_failed_ = true;
    error_ = converter_->error();
    return false;
  }
  // The converter starts afresh, and the source goes back to just past the bytes in raw_: a 2-byte
  // mark with 2 bytes in raw_ seeks to 4.
  converter_->Reset();
  if (!source_.SeekTo(mark_size_ + kept_raw.size())) {
    error_ = "cannot go back to its start after checking its conversion";
    return false;
  }
  return true;
}

TextInput::Status TextInput::ReadConverted(std::string& text, std::size_t max_bytes, Wait wait) {
  if (!checked_) {
    checked_ = true;
    // The check runs once, and only for inputs that are not streamed.
    if (!source_.streamed() && !CheckWholeFileConverts()) {
      ended_ = true;
      return kFailed;
    }
  }
  const std::size_t old_size = text.size();
  bool at_end = false;
  // raw_ holds bytes only right after Sniff; then this call converts them without reading.
  if (raw_.empty()) {
    raw_.resize(std::min(max_bytes, kRawBlock));
    const ReadResult got = source_.Read(raw_.data(), raw_.size(), wait);
    raw_.resize(got.size);
    if (got.status == ReadResult::kNothingYet) return kNothingYet;
    if (got.status == ReadResult::kFailed) return Fail(source_.FailureText(got.error));
    at_end = got.status == ReadResult::kEnd;
  }
  const bool converted = converter_->Convert(raw_, at_end, text);
  raw_.clear();
  if (!converted) {
    conversion_failed_ = true;
    return Fail(converter_->error());
  }
  if (at_end) {
    ended_ = true;
    // An end that added no text gives kEnd, as a Status with nothing appended must.
    return text.size() > old_size ? kText : kEnd;
  }
  return kText;
}

}  // namespace sqlglean::io
