/*
 * Checks the order of results within one thread and across two, and that queueing a frame does not
 * duplicate its pixels.
 */
#include "ResultQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace monitor::test {

namespace {

TEST(ResultQueue, KeepsOrderAndSharesPixels)
{
    ResultQueue queue;
    FrameResult out;
    EXPECT_FALSE(queue.tryPop(out));

    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    for (int i = 0; i < 3; ++i) {
        FrameResult r;
        r.frame = frame;
        r.selectedHead = i;
        queue.push(r);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.tryPop(out));
        EXPECT_EQ(out.selectedHead, i);
        // Copying a cv::Mat shares its pixel buffer, so equal data pointers show that no pixels
        // were copied on the way.
        EXPECT_EQ(out.frame.data, frame.data);
    }
    EXPECT_FALSE(queue.tryPop(out));
}

TEST(ResultQueue, WaitAndPopWakesOnPushFromAnotherThread)
{
    ResultQueue queue;
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) {
            FrameResult r;
            r.selectedHead = i;
            queue.push(r);
        }
    });
    // Either thread may run ahead; the pop blocks whenever the queue is empty, so the order holds
    // regardless.
    for (int i = 0; i < 100; ++i) {
        FrameResult out;
        queue.waitAndPop(out);
        EXPECT_EQ(out.selectedHead, i);
    }
    producer.join();
    EXPECT_EQ(queue.size(), 0u);
}

} // namespace

} // namespace monitor::test
