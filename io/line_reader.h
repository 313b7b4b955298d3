#ifndef SQLGLEAN_IO_LINE_READER_H_
#define SQLGLEAN_IO_LINE_READER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "io/line_splitter.h"
#include "io/text_input.h"

namespace sqlglean::io {

// Hands out an input's lines one at a time, without their line ends (CR LF,
// LF or a lone CR, see line_ends.h). A line is handed out as soon as its
// line end has arrived, so a streamed input is answered line by line; the
// last line needs no line end; a line cut by a failed read or conversion is
// left out.
class LineReader {
 public:
  enum Event {
    kLine,     // `line` holds the next line (valid until the next call)
    kWaiting,  // a streamed input has nothing more for now: print what you have;
               // the next call waits for it
    kEnd,      // no more lines; check input.failed()
  };

  explicit LineReader(TextInput& input, std::size_t block_size = std::size_t{1} << 16)
      : input_(input), block_size_(block_size) {}

  Event Next(std::string_view& line);

 private:
  TextInput& input_;
  std::size_t block_size_;
  std::string buffer_;          // the text read last
  std::string_view rest_;       // what of it the splitter has yet to see
  LineSplitter splitter_;       // keeps an unfinished line across reads
  bool waited_ = false;         // kWaiting was returned: wait for bytes now
  bool ended_ = false;
};

}  // namespace sqlglean::io

#endif  // SQLGLEAN_IO_LINE_READER_H_
