// SPDX-FileCopyrightText: 2026 The TavoxLink developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "channels/msg_queue.h"

namespace tavox {
namespace {

// Exercises the packet queue alone, with no device and no reader thread behind it. Packets go in
// raw with two header bytes in front, and payloads come out oldest first, one packet per Take.
// Take reads the buffer's capacity from its count argument and writes back the number of bytes
// delivered, which is why TakeAll passes a variable and trims its filler to that number
// afterwards. Beside the packet count the queue keeps a signal, which the tests poll with a wait
// of zero milliseconds.
std::vector<std::uint8_t> TakeAll(TMsgQueue& queue, std::size_t max) {
    std::vector<std::uint8_t> out(max + 4, 0xEE);
    std::size_t n = max;
    queue.Take(out.data(), n);
    out.resize(n);
    return out;
}

TEST(MsgQueue, TakesOldestFirstAndSkipsTheTwoHeaderBytes) {
    TMsgQueue queue;
    const std::uint8_t first[] = {0xAA, 0xBB, 1, 2, 3};
    const std::uint8_t second[] = {0xAA, 0xBB, 9};
    queue.Put(first, sizeof first);
    queue.Put(second, sizeof second);
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(TakeAll(queue, 16), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(TakeAll(queue, 16), (std::vector<std::uint8_t>{9}));
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(MsgQueue, RestOfALongPacketIsLostWithIt) {
    TMsgQueue queue;
    const std::uint8_t packet[] = {0, 0, 0x06, 0x01, 0x02};
    queue.Put(packet, sizeof packet);
    // With room for one byte, only 06 of the payload 06 01 02 is delivered. The count of 0 below
    // shows that 01 02 left the queue with it and cannot be fetched by a second Take.
    EXPECT_EQ(TakeAll(queue, 1), (std::vector<std::uint8_t>{0x06}));
    EXPECT_EQ(queue.Count(), 0u);
}

TEST(MsgQueue, TakeOnEmptyQueueGivesNothingAndWritesNothing) {
    TMsgQueue queue;
    std::uint8_t buffer[4] = {7, 7, 7, 7};
    std::size_t n = sizeof buffer;
    queue.Take(buffer, n);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buffer[0], 7);
}

TEST(MsgQueue, PutOfNothingQueuesNothing) {
    TMsgQueue queue;
    queue.Put(nullptr, 0);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_FALSE(queue.WaitForPacket(Millis{0}));
}

TEST(MsgQueue, SignalIsSetByPutAndClearedByEveryTakeAndByClear) {
    TMsgQueue queue;
    const std::uint8_t packet[] = {0, 0, 1};
    queue.Put(packet, 3);
    queue.Put(packet, 3);
    EXPECT_TRUE(queue.WaitForPacket(Millis{0}));
    std::uint8_t b = 0;
    std::size_t n = 1;
    queue.Take(&b, n);
    // Two packets went in and one came out, so the signal is down while the count is 1. A caller
    // that wants the remaining packet must look at the count, not wait for the signal.
    EXPECT_FALSE(queue.WaitForPacket(Millis{0})) << "cleared although a packet remains";
    EXPECT_EQ(queue.Count(), 1u);
    queue.Put(packet, 3);
    queue.Clear();
    EXPECT_FALSE(queue.WaitForPacket(Millis{0}));
    EXPECT_EQ(queue.Count(), 0u);
}

}  // namespace
}  // namespace tavox
