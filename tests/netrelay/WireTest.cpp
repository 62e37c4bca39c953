// The wire format's reader: every value type round-trips, and each kind of
// damage is caught with a reason instead of being trusted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "netrelay/Protocol.h"
#include "netrelay/Wire.h"

using namespace netrelay;

namespace {

// Takes ints so that a table can mix numbers, hex bytes and characters without narrowing errors;
// each is cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

}  // namespace

TEST(Wire, EveryValueTypeRoundTrips) {
  Value::Array nested{Value(int32_t{7}), Value(Value::Array{Value("deep")})};
  std::vector<Value> values = {
      Value(),
      Value(true),
      Value(uint8_t{255}),
      Value(int16_t{-32768}),
      Value(int32_t{-5}),
      Value(int64_t{2650467743999999999}),
      Value(0.8f),
      Value(-1.5),
      Value(std::string("Grüße, 世界")),
      Value(engine::Vector2(1, 2)),
      Value(engine::Vector3(1, -2, 3)),
      Value(engine::Quaternion(1, 0, 0, 0)),
      Value(Value::Bytes{0, 1, 2}),
      Value(nested),
  };
  // All values share one buffer, so one that reads a byte too many or too few spoils its
  // successor, and End at the bottom proves that the sizes add up exactly.
  Writer w;
  for (auto& v : values) w.Val(v);
  Reader r(w.buffer().data(), w.size());
  for (auto& expected : values) {
    Value got;
    ASSERT_TRUE(r.Val(got)) << r.error();
    EXPECT_EQ(got, expected) << expected.ToString();
    // Checked apart from equality, so that a number coming back in another width is noticed
    // whatever the comparison does.
    EXPECT_EQ(got.type(), expected.type());
  }
  EXPECT_TRUE(r.End());
}

TEST(Wire, DamagedFieldsAreRefusedWithAReason) {
  // Builds the field by hand: the type byte, then the float's four raw bytes, so NaN and infinity
  // arrive bit for bit.
  auto floatBytes = [](float f) {
    std::vector<uint8_t> v{static_cast<uint8_t>(ValueType::Float), 0, 0, 0, 0};
    std::memcpy(v.data() + 1, &f, 4);
    return v;
  };
  std::vector<uint8_t> deep;
  // Each round opens an array with a count of 1, low byte first, so the arrays nest six deep
  // around the single byte added last. The round-trip test above shows that two levels are
  // accepted.
  for (int i = 0; i < 6; ++i) {
    deep.push_back(static_cast<uint8_t>(ValueType::Array));
    deep.push_back(1);
    deep.push_back(0);
  }
  deep.push_back(0);
  // The reason is a part of the reader's error text. The text case announces 10 bytes and brings
  // one. C0 AF is a two-byte spelling of '/', which fits in one byte, and ED A0 80 encodes U+D800,
  // half of a surrogate pair; UTF-8 forbids both.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"truncated int", Bytes({4, 1, 2}), "truncated"},
      {"unknown type", Bytes({99}), "unknown value type"},
      {"bad flag", Bytes({1, 2}), "bad flag"},
      {"text longer than sent", Bytes({8, 10, 0, 'a'}), "truncated"},
      {"overlong UTF-8", Bytes({8, 2, 0, 0xC0, 0xAF}), "UTF-8"},
      {"UTF-16 surrogate", Bytes({8, 3, 0, 0xED, 0xA0, 0x80}), "UTF-8"},
      {"NaN", floatBytes(std::numeric_limits<float>::quiet_NaN()), "not finite"},
      {"infinity", floatBytes(std::numeric_limits<float>::infinity()), "not finite"},
      {"arrays too deep", deep, "too deep"},
      {"huge array count", Bytes({13, 0xFF, 0xFF}), "too many"},
      {"huge byte array", Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F}), "byte array"},
  };
  for (auto& c : cases) {
    Reader r(c.bytes.data(), c.bytes.size());
    Value v;
    // Either a failed read or leftover bytes would satisfy this line, so the check of the reason
    // below makes sure that the intended rule did the refusing.
    EXPECT_FALSE(r.Val(v) && r.End()) << c.what;
    EXPECT_NE(r.error().find(c.reason), std::string::npos) << c.what << ": " << r.error();
  }
}

TEST(Wire, RecordChecks) {
  // A rotation must be a unit quaternion; names carry no control characters;
  // property keys are unique; nothing may be left over.
  Writer q;
  // This quaternion has length 2 instead of 1.
  q.Quat(engine::Quaternion(2, 0, 0, 0));
  engine::Quaternion rot;
  Reader rq(q.buffer().data(), q.size());
  EXPECT_FALSE(rq.Quat(rot));

  Writer n;
  n.Str("a\nb");
  std::string name;
  Reader rn(n.buffer().data(), n.size());
  EXPECT_FALSE(ReadName(rn, name, "room name"));

  Writer p;
  // Announces two pairs, and both carry the key "map" with different values. The second must fail
  // the whole read, not overwrite the first.
  p.U16(2);
  p.Str("map");
  p.Val(Value(uint8_t{0}));
  p.Str("map");
  p.Val(Value(uint8_t{1}));
  Properties props;
  Reader rp(p.buffer().data(), p.size());
  EXPECT_FALSE(rp.Props(props));

  Writer extra;
  // The int reads well and one byte is left; only End notices it, so a caller has to ask End after
  // its last field.
  extra.I32(1);
  extra.U8(0);
  int32_t x;
  Reader re(extra.buffer().data(), extra.size());
  EXPECT_TRUE(re.I32(x));
  EXPECT_FALSE(re.End());

  Creation c;
  c.viewIds = {1000};
  c.path = "../secrets";
  Writer wc;
  Write(wc, c);
  Creation back;
  Reader rc(wc.buffer().data(), wc.size());
  EXPECT_FALSE(Read(rc, back));
  // The text is compared because a creation has other fields too, and a refusal over one of those
  // would otherwise pass for this one.
  EXPECT_NE(rc.error().find("unsafe resource path"), std::string::npos);
}

TEST(Wire, HeaderChecks) {
  MessageWriter m(Msg::Ping);
  m.U32(5);
  std::vector<uint8_t> good = m.Finish();
  ParsedMessage msg;
  std::string error;
  ASSERT_TRUE(ParseHeader(good.data(), good.size(), msg, error));
  EXPECT_EQ(msg.type, static_cast<uint8_t>(Msg::Ping));
  // The body is the single U32, so 4 bytes; the header is not counted.
  EXPECT_EQ(msg.bodySize, 4u);

  auto wrongVersion = good;
  // The version is the first byte of a message.
  wrongVersion[0] = 9;
  EXPECT_FALSE(ParseHeader(wrongVersion.data(), wrongVersion.size(), msg, error));
  EXPECT_NE(error.find("protocol version"), std::string::npos);
  auto shortBody = good;
  // The header still announces 4 bytes of body while 3 are left.
  shortBody.pop_back();
  EXPECT_FALSE(ParseHeader(shortBody.data(), shortBody.size(), msg, error));
  EXPECT_NE(error.find("does not match"), std::string::npos);
  EXPECT_FALSE(ParseHeader(good.data(), 3, msg, error));
}

TEST(Wire, ResourcePathsAndMethodNames) {
  for (const char* ok : {"Agents/Scout", "Enemys/Enemy0", "A/b c/d-e_f.g"}) EXPECT_TRUE(IsSafeResourcePath(ok)) << ok;
  // Covers an empty path, a leading or trailing slash, an empty part in the middle, steps to the
  // parent folder, and the backslash and colon that Windows reads as path syntax.
  for (const char* bad : {"", "/abs", "a/../b", "a//b", "a/", "..", "a\\b", "a:b"})
    EXPECT_FALSE(IsSafeResourcePath(bad)) << bad;
  EXPECT_TRUE(IsValidMethodName("SendChatMessageRPC"));
  EXPECT_FALSE(IsValidMethodName("Send Chat"));
  EXPECT_FALSE(IsValidMethodName(""));
}
