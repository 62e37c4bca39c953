// The relay server's estimate of the memory that rooms hold for clients (what
// its memory limits count) against the heap it really takes, for the shapes of
// data a client may leave in a room: nested lists of small values, texts,
// byte arrays and room properties.

#include <gtest/gtest.h>
#include <malloc.h>

#include "netrelay/Protocol.h"
#include "netrelay/Server.h"

namespace nrtest {
namespace {

using namespace netrelay;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainHeap = false;
#else
constexpr bool kPlainHeap = true;
#endif

size_t HeapInUse() { return mallinfo2().uordblks; }

struct Shape {
  const char* name;
  Value data;            // of each networked creation
  Properties properties;  // of each room
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class MemoryEstimateTest : public testing::TestWithParam<Shape> {};

std::vector<uint8_t> Message(Msg type, const std::function<void(MessageWriter&)>& body) {
  MessageWriter m(type);
  body(m);
  return m.Finish();
}

// Heap and estimate taken by 200 rooms of 20 creations, with or without what
// the shape puts in them.
struct Taken {
  double heap = 0;
  double estimate = 0;
};

Taken FillRooms(const Shape& shape, bool withData) {
  ServerOptions o;
  o.host = "127.0.0.1";
  o.port = 0;
  o.limits.maxServerMemoryBytes = int64_t{1} << 40;
  o.limits.maxAddressMemoryBytes = int64_t{1} << 40;
  o.limits.maxRoomsPerAddress = 100000;
  o.limits.messagesPerSecond = o.limits.messageBurst = 1000000;
  o.limits.bytesPerSecond = o.limits.byteBurst = 1 << 30;
  Server server;
  if (!server.Start(o)) return {};
  auto send = [&](uint32_t client, const std::vector<uint8_t>& m) {
    server.HandleMessageForTesting(client, m.data(), m.size());
  };
  const size_t heapBefore = HeapInUse();
  for (int room = 0; room < 200; ++room) {
    uint32_t client = server.AddLocalClientForTesting();
    send(client, HelloMessage("1", "P" + std::to_string(room), "", false).Finish());
    RoomOptions options;
    options.maxPlayers = 20;
    options.emptyRoomTtlMs = 300000;
    if (withData) options.customRoomProperties = shape.properties;
    send(client, Message(Msg::CreateRoom, [&](MessageWriter& m) {
           m.Str("room" + std::to_string(room));
           m.Str("");
           Write(m, options);
         }));
    // A room's first player holds the view ids from 1000 on.
    for (int i = 0; i < 20; ++i) {
      Creation c;
      c.viewIds = {kFirstCreatedViewId + i};
      c.path = "Test/Avatar";
      if (withData) c.data = shape.data;
      send(client, Message(Msg::Instantiate, [&](MessageWriter& m) { Write(m, c); }));
    }
  }
  EXPECT_EQ(server.RoomCount(), 200u);
  return {static_cast<double>(HeapInUse() - heapBefore), static_cast<double>(server.MemoryInUse())};
}

TEST_P(MemoryEstimateTest, IsCloseToTheHeapTheRoomsTake) {
  if (!kPlainHeap) GTEST_SKIP() << "a sanitizer's heap is not the server's";
  const Shape& shape = GetParam();
  // The rooms themselves are the server's own; what clients put in them is counted.
  Taken bare = FillRooms(shape, false), full = FillRooms(shape, true);
  double real = full.heap - bare.heap, estimate = full.estimate - bare.estimate;
  ASSERT_GT(estimate, 0);
  EXPECT_GE(estimate / real, 0.85) << "estimated " << estimate << " bytes of " << real << " taken";
  EXPECT_LE(estimate / real, 1.2) << "estimated " << estimate << " bytes of " << real << " taken";
}

Value NestedSmallValues() {
  Value::Array inner(250);  // nulls: a byte each on the wire
  return Value(Value::Array(4, Value(inner)));
}

Properties BigProperties() {
  Properties p;
  for (int i = 0; i < 40; ++i) p["key" + std::to_string(i)] = Value(std::string(150, 'x'));
  return p;
}

const Shape kShapes[] = {
    {"NestedSmallValues", NestedSmallValues(), {}},
    {"Texts", Value(Value::Array(8, Value(std::string(100, 't')))), {}},
    {"ByteArrays", Value(Value::Bytes(900, 1)), {}},
    {"RoomProperties", Value(), BigProperties()},
};

INSTANTIATE_TEST_SUITE_P(Shapes, MemoryEstimateTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nrtest
