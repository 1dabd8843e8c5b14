/*
 * Checks that RingBuffer overwrites its oldest entry when full and reads back by age, with 0 the
 * newest.
 */
#include "Containers/RingBuffer.h"

#include <gtest/gtest.h>

using Quendal::RingBuffer;

TEST(RingBufferTest, WrapsAndReadsByAge) {
    RingBuffer<char> ring(3);
    // The head moves before the write, so A, B, C land at 1, 2, 0 and D overwrites A at 1.
    for (char c : {'A', 'B', 'C', 'D'}) ring.push(c);
    EXPECT_EQ(ring.count(), 3);
    EXPECT_EQ(ring.head(), 1);
    EXPECT_EQ(ring.getByAge(0), 'D');
    EXPECT_EQ(ring.positionOfAge(1), 0);
    EXPECT_EQ(ring.getByAge(1), 'C');
    EXPECT_EQ(ring.positionOfAge(2), 2);
    EXPECT_EQ(ring.getByAge(2), 'B');
}

TEST(RingBufferTest, FirstPushLandsAtPositionOne) {
    RingBuffer<int> ring(3);
    ring.push(42);
    EXPECT_EQ(ring.head(), 1);
    EXPECT_EQ(ring.count(), 1);
    EXPECT_EQ(ring.getByAge(0), 42);

    RingBuffer<int> single(1);
    single.push(5);
    EXPECT_EQ(single.head(), 0);
    EXPECT_EQ(single.getByAge(0), 5);
}

TEST(RingBufferTest, SetCapacityEmpties) {
    RingBuffer<int> ring(3);
    ring.push(1);
    ring.push(2);
    // Even an unchanged capacity drops the contents and resets the head.
    ring.setCapacity(3);
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(ring.head(), 0);
}
