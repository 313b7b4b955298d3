// Compressed input taken off under the text input: each form, in pieces of
// any size from a file or a pipe with pauses, gives its text byte for byte;
// streams one after another read on; cut-off, damaged and trailing data fail
// after the text before them, saying what is wrong; plain bytes pass as
// they are, however they start.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <memory>
#include <string>
#include <vector>

#include "io/decoding_source.h"
#include "io/text_input.h"
#include "tests/scripted_source.h"

namespace sqlglean::io {
namespace {

const std::string kLog =
    "SqlLog\tDetail\t4\t0003a2f1:0\t2005-07-14 10:30:00\tSELECT statement with ID: 1D4A2F10\r\n"
    "SELECT\r\n      T1.NAME\r\n   FROM CRMAPP.S_ORG T1\r\n   WHERE T1.ROW_ID = :1\r\n"
    "SqlLog\tDetail\t4\t0003a2f1:0\t2005-07-14 10:30:00\tBind variable 1: 1-3P9X\r\n";

// `text` compressed by the library itself, one stream.
std::string Compress(Compression compression, const std::string& text) {
  std::string out(text.size() + 1024, '\0');
  switch (compression) {
    case Compression::kGzip: {
      z_stream stream{};
      EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
      stream.avail_in = static_cast<uInt>(text.size());
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
      out.resize(stream.total_out);
      deflateEnd(&stream);
      break;
    }
    case Compression::kBzip2: {
      unsigned int size = static_cast<unsigned int>(out.size());
      EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                                         static_cast<unsigned int>(text.size()), 1, 0, 0),
                BZ_OK);
      out.resize(size);
      break;
    }
    case Compression::kXz: {
      std::size_t size = 0;
      EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                        text.size(), reinterpret_cast<uint8_t*>(out.data()), &size, out.size()),
                LZMA_OK);
      out.resize(size);
      break;
    }
    case Compression::kZstd:
      out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
      break;
    case Compression::kNone:
      return text;
  }
  return out;
}

struct Outcome {
  std::string text;
  bool failed = false;
  std::string error;
};

// Reads the decoded bytes to their end in reads of `read_size`, waiting
// only when nothing has arrived, as the commands read.
Outcome ReadAll(ByteSource& source, std::size_t read_size) {
  Outcome outcome;
  std::string memory(read_size, '\0');
  Wait wait = Wait::kNone;
  while (true) {
    const ReadResult got = source.Read(memory.data(), memory.size(), wait);
    if (got.status == ReadResult::kNothingYet) {
      wait = Wait::kForever;
      continue;
    }
    wait = Wait::kNone;
    if (got.status == ReadResult::kEnd) return outcome;
    if (got.status == ReadResult::kFailed) {
      outcome.failed = true;
      outcome.error = source.FailureText(got.error);
      return outcome;
    }
    outcome.text.append(memory.data(), got.size);
  }
}

constexpr Compression kForms[] = {Compression::kGzip, Compression::kBzip2, Compression::kXz, Compression::kZstd};

// Every way the bytes may arrive: pieces of 1, 3 and 1000 bytes, from a
// file, from a pipe, from a pipe that pauses after each piece; read in
// memory of 1, 7 and 64 kB.
template <typename Check>
void ForEveryArrival(const std::string& bytes, Check check) {
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    for (const bool streamed : {false, true}) {
      for (const bool pauses : {false, true}) {
        if (pauses && (!streamed || piece == 1)) continue;
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
          SCOPED_TRACE("pieces of " + std::to_string(piece) + (streamed ? ", a pipe" : ", a file") +
                       (pauses ? " that pauses" : "") + ", reads of " + std::to_string(read_size));
          ScriptedSource raw(ScriptedSource::Pieces(bytes, piece, pauses), streamed);
          DecodingSource source(raw);
          check(source, ReadAll(source, read_size));
        }
      }
    }
  }
}

TEST(DecodingSourceTest, EachFormGivesItsTextAndStreamsOneAfterAnotherReadOn) {
  for (const Compression form : kForms) {
    SCOPED_TRACE(CompressionName(form));
    ForEveryArrival(Compress(form, kLog), [&](DecodingSource& source, const Outcome& outcome) {
      EXPECT_FALSE(outcome.failed) << outcome.error;
      EXPECT_EQ(outcome.text, kLog);
      EXPECT_EQ(source.compression(), form);
      EXPECT_FALSE(source.Size());  // read from the start, never in parts
    });
    // Three streams, the middle one empty, cut inside a line.
    const std::string joined = Compress(form, kLog.substr(0, 50)) + Compress(form, "") + Compress(form, kLog.substr(50));
    ForEveryArrival(joined, [&](DecodingSource&, const Outcome& outcome) {
      EXPECT_FALSE(outcome.failed) << outcome.error;
      EXPECT_EQ(outcome.text, kLog);
    });
  }
}

TEST(DecodingSourceTest, CutOffDamagedAndTrailingDataFailAfterTheTextBefore) {
  const std::string long_log = [] {
    std::string text;
    for (int k = 0; k < 300; ++k) text += kLog;
    return text;
  }();
  for (const Compression form : kForms) {
    SCOPED_TRACE(CompressionName(form));
    const std::string name = CompressionName(form);
    const std::string whole = Compress(form, long_log);
    // Cut off: the text decoded is the start of the log, and the failure says so.
    ForEveryArrival(whole.substr(0, whole.size() - 9), [&](DecodingSource& source, const Outcome& outcome) {
      EXPECT_TRUE(outcome.failed);
      EXPECT_EQ(outcome.error, name + " data ends early (unexpected end of data), after " +
                                   std::to_string(whole.size() - 9) + " of its bytes");
      EXPECT_EQ(outcome.text, long_log.substr(0, outcome.text.size()));
      EXPECT_EQ(source.compressed_bytes_read(), whole.size() - 9);
    });
    // Bytes after a whole stream that are none of its kind.
    ForEveryArrival(whole + "trailing text\n", [&](DecodingSource&, const Outcome& outcome) {
      EXPECT_TRUE(outcome.failed);
      EXPECT_EQ(outcome.error, name + " data ends at byte " + std::to_string(whole.size()) +
                                   ", and what follows is not " + name + " data");
      EXPECT_EQ(outcome.text, long_log);
    });
    // Damaged in the middle: some forms find it only at their check, so
    // only the failure is certain.
    std::string damaged = whole;
    for (std::size_t k = damaged.size() / 2; k < damaged.size() / 2 + 8; ++k) damaged[k] ^= 0x55;
    ScriptedSource raw({damaged}, false);
    DecodingSource source(raw);
    const Outcome outcome = ReadAll(source, 65536);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.error.rfind(name + " data is corrupt (", 0), 0u) << outcome.error;
  }
}

// A run keeps its decoders from one input to the next. Whatever the input
// before left its decoder in (read to the end, left halfway, failed), the
// next input gets all its text; a decoder that failed is not kept.
TEST(DecodingSourceTest, DecodersKeptForTheNextInputReadItWhole) {
  std::string long_log;
  for (int k = 0; k < 300; ++k) long_log += kLog;
  const std::string other_log = "SELECT 1 FROM CRMAPP.S_DUAL\r\n" + kLog;
  for (const Compression form : kForms) {
    SCOPED_TRACE(CompressionName(form));
    const std::string whole = Compress(form, long_log);
    std::string damaged = whole;
    for (std::size_t k = damaged.size() / 2; k < damaged.size() / 2 + 8; ++k) damaged[k] ^= 0x55;
    DecoderShelf shelf;
    struct Input {
      std::string bytes;
      std::size_t read = 0;  // 0: to the end
      std::string text;      // what is read, or empty where it fails
    };
    const std::vector<Input> inputs = {
        {whole, 0, long_log},
        {whole, 4096, long_log.substr(0, 4096)},  // left halfway
        {Compress(form, other_log), 0, other_log},
        {damaged, 0, ""},
        {kLog, 0, kLog},  // plain bytes between
        {whole.substr(0, whole.size() - 9), 0, ""},
        {whole, 0, long_log},
    };
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      SCOPED_TRACE("input " + std::to_string(k));
      ScriptedSource raw({inputs[k].bytes}, false);
      DecodingSource source(raw, &shelf);
      if (inputs[k].read != 0) {
        std::string text(inputs[k].read, '\0');
        std::size_t got = 0;
        while (got < text.size()) {
          const ReadResult read = source.Read(text.data() + got, text.size() - got, Wait::kForever);
          ASSERT_EQ(read.status, ReadResult::kData);
          got += read.size;
        }
        EXPECT_EQ(text, inputs[k].text);
        continue;
      }
      const Outcome outcome = ReadAll(source, 65536);
      EXPECT_EQ(outcome.failed, inputs[k].text.empty()) << outcome.error;
      if (!outcome.failed) {
        EXPECT_EQ(outcome.text, inputs[k].text);
      }
    }
  }
}

TEST(DecodingSourceTest, AShelfGivesBackTheDecoderPutOnItStartedAgain) {
  for (const Compression form : kForms) {
    SCOPED_TRACE(CompressionName(form));
    DecoderShelf shelf;
    std::string error;
    std::unique_ptr<Decoder> decoder = shelf.Take(form, error);
    ASSERT_TRUE(decoder) << error;
    const Decoder* kept = decoder.get();
    shelf.Put(form, std::move(decoder));
    decoder = shelf.Take(form, error);
    EXPECT_EQ(decoder.get(), kept);
    EXPECT_NE(shelf.Take(form, error).get(), kept) << "one taken, none left: a new one";
    // Another kind is not given for it.
    shelf.Put(form, std::move(decoder));
    const Compression other = form == Compression::kGzip ? Compression::kZstd : Compression::kGzip;
    EXPECT_NE(shelf.Take(other, error).get(), kept);
  }
}

TEST(DecodingSourceTest, PlainBytesPassAsTheyAreHoweverTheyStart) {
  // Starts of magic numbers that go no further, and nothing at all.
  for (const std::string& plain : {std::string("BZh9 notes\r\n") + kLog, std::string("BZh"), std::string("\x1F"),
                                  std::string("\xFD\x37\x7A\r\n"), std::string()}) {
    SCOPED_TRACE(plain);
    ForEveryArrival(plain, [&](DecodingSource& source, const Outcome& outcome) {
      EXPECT_FALSE(outcome.failed);
      EXPECT_EQ(outcome.text, plain);
      EXPECT_EQ(source.compression(), Compression::kNone);
      // A plain file is still read in parts.
      if (!source.streamed()) {
        EXPECT_EQ(source.Size(), plain.size());
      }
    });
  }
}

// The text input on top: a mark inside the compressed text is read as in a
// plain file; UTF-16 is converted, checked whole first (decoded twice).
TEST(DecodingSourceTest, AMarkInsideTheCompressedTextIsReadAsInAPlainFile) {
  std::string utf16 = "\xFF\xFE";
  for (const char c : kLog) utf16 += std::string{c, '\0'};
  for (const Compression form : kForms) {
    SCOPED_TRACE(CompressionName(form));
    for (const auto& [bytes, encoding] : {std::pair{"\xEF\xBB\xBF" + kLog, InputEncoding::kUtf8},
                                          std::pair{utf16, InputEncoding::kUtf16Le}}) {
      for (const bool streamed : {false, true}) {
        ScriptedSource raw(ScriptedSource::Pieces(Compress(form, bytes), 5, false), streamed);
        DecodingSource source(raw);
        TextInput input(source, "UTF-8");
        ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
        EXPECT_EQ(input.encoding(), encoding);
        std::string text;
        while (input.Read(text, 100, Wait::kForever) == TextInput::kText) {
        }
        EXPECT_FALSE(input.failed()) << input.error();
        EXPECT_EQ(text, kLog);
      }
    }
  }
}

// The look ahead for UTF-8 keeps what it read: a fault within it fails only
// after the text before it is taken.
TEST(DecodingSourceTest, AFaultMetLookingAheadComesAfterTheTextBeforeIt) {
  const std::string text = kLog + "-- caf\xC3\xA9\r\n";
  const std::string whole = Compress(Compression::kGzip, text);
  ScriptedSource raw({whole.substr(0, whole.size() - 4)}, false);
  DecodingSource source(raw);
  TextInput input(source, "UTF-8");
  ASSERT_EQ(input.Start(Wait::kForever), TextInput::kText);
  EXPECT_EQ(input.FindUtf8Sign(1 << 20, Wait::kForever), Utf8Sign::kUtf8);
  EXPECT_FALSE(input.failed());
  std::string read;
  TextInput::Status status;
  while ((status = input.Read(read, 100, Wait::kForever)) == TextInput::kText) {
  }
  EXPECT_EQ(status, TextInput::kFailed);
  EXPECT_EQ(read, text);
  EXPECT_EQ(input.error(), "gzip data ends early (unexpected end of data), after " +
                               std::to_string(whole.size() - 4) + " of its bytes");
}

}  // namespace
}  // namespace sqlglean::io
