// Native-messaging frames: lengths, frames over the cap, streams that end
// inside a frame, and the outgoing cap.
#include "apps/pathmere-host/native_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Frame(const std::string& body, uint32_t length) {
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return frame + body;
}
std::string Frame(const std::string& body) {
    return Frame(body, static_cast<uint32_t>(body.size()));
}

// A stream over bytes, read from the start.
struct MemoryStream {
    explicit MemoryStream(const std::string& bytes) : file(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    ~MemoryStream() { std::fclose(file); }
    std::FILE* file;
};

TEST(NativeFrames, ReadsFramesInOrderThenTheEnd) {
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
    char bytes[16] = {};
    size_t got = std::fread(bytes, 1, sizeof bytes, out);
    std::fclose(out);
    EXPECT_EQ(std::string(bytes, got), Frame("{}"));
}

}  // namespace
