// Native-messaging frames: lengths, frames over the cap, streams that end
// inside a frame, and the outgoing cap.
#include "apps/pathmere-host/native_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "apps/pathmere-host/page_body_cut.h"

namespace {

// Four length bytes, lowest first (7 gives 07 00 00 00), then the body. The length may differ from
// the body's size, so that a frame can announce more than it holds.
std::string Frame(const std::string& body, uint32_t length) {
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return frame + body;
}
// A frame whose length matches its body.
std::string Frame(const std::string& body) {
    return Frame(body, static_cast<uint32_t>(body.size()));
}

// A stream over bytes, read from the start.
struct MemoryStream {
    // The bytes go to a temporary file so the reader gets a real FILE*, and the rewind makes
    // reading start at the first byte.
    explicit MemoryStream(const std::string& bytes) : file(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~MemoryStream() { std::fclose(file); }
    std::FILE* file;
};

TEST(NativeFrames, ReadsFramesInOrderThenTheEnd) {
    // A frame of length 0 is a message with an empty body, not the end. kEnd comes only once the
    // last frame has been read.
    MemoryStream in(Frame("{\"a\":1}") + Frame("") + Frame("xyz"));
    CFrameReader reader(in.file);
    std::string message;
    size_t announced = 0;
    ASSERT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kMessage);
    EXPECT_EQ(message, "{\"a\":1}");
    ASSERT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kMessage);
    EXPECT_EQ(message, "");
    ASSERT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kMessage);
    EXPECT_EQ(message, "xyz");
    EXPECT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kEnd);
}

TEST(NativeFrames, DropsAFrameOverTheCapAndReadsTheNextOne) {
    // One byte past the cap: the reader reports kTooLarge and the announced length, and skips that
    // body so the next frame is read from its own length.
    std::string big(kMaxIncomingBytes + 1, 'x');
    MemoryStream in(Frame(big) + Frame("next"));
    CFrameReader reader(in.file);
    std::string message;
    size_t announced = 0;
    EXPECT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kTooLarge);
    EXPECT_EQ(announced, kMaxIncomingBytes + 1);
    ASSERT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kMessage);
    EXPECT_EQ(message, "next");
}

// A page message larger than the body Pathmere keeps is read with its body
// cut, and the frame after it whole.
TEST(NativeFrames, APageOverTheBodyLimitComesWithItsBodyCut) {
    // The html runs 3 MiB past kMaxPageBodyBytes. announced still gives the whole frame's length,
    // while the message keeps the first kMaxPageBodyBytes of the body and the JSON around it.
    const std::string body(kMaxPageBodyBytes + 3 * 1024 * 1024, 'w');
    const std::string page = R"({"type":"page","html":")" + body + R"(","title":"t"})";
    MemoryStream in(Frame(page) + Frame("{\"b\":2}"));
    CFrameReader reader(in.file);
    std::string message;
    size_t announced = 0;
    ASSERT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kMessage);
    EXPECT_EQ(announced, page.size());
    EXPECT_EQ(message, R"({"type":"page","html":")" + body.substr(0, kMaxPageBodyBytes) +
                           R"(","title":"t"})");
    ASSERT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kMessage);
    EXPECT_EQ(message, "{\"b\":2}");
}

TEST(NativeFrames, AStreamEndingInsideAFrameIsTheEnd) {
    for (const std::string& bytes :
         {std::string("\x05\x00", 2), Frame("abc", 10), Frame("", 0xFFFFFFFFu)}) {
        MemoryStream in(bytes);
        CFrameReader reader(in.file);
        std::string message;
        size_t announced = 0;
        EXPECT_EQ(reader.Read(&message, &announced), CFrameReader::Result::kEnd);
    }
}

TEST(NativeFrames, WritesTheLengthFirstAndRefusesMoreThanTheOutgoingCap) {
    std::FILE* out = std::tmpfile();
    CFrameWriter writer(out);
    EXPECT_TRUE(writer.Write("{}"));
    EXPECT_FALSE(writer.Write(std::string(kMaxOutgoingBytes + 1, 'x')));
    std::rewind(out);
    // Sixteen bytes is room for more than the 6 bytes of the "{}" frame. So reading back exactly
    // that frame shows the refused write left nothing in the file.
    char bytes[16] = {};
    size_t got = std::fread(bytes, 1, sizeof bytes, out);
    std::fclose(out);
    EXPECT_EQ(std::string(bytes, got), Frame("{}"));
}

}  // namespace
