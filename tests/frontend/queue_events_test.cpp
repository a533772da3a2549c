// session::queueEvents: more input into a run that is going on.  The
// undelivered events and the new ones come out ordered by frame, the events
// of one frame in the order they were queued (those queued before first),
// whatever order a batch comes in and whichever frames it names, delivered
// or not; the events already delivered stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "frontend/headless/script.h"
#include "frontend/session/session.h"

namespace {

headless::InputEvent eventOf(uint32_t frame, uint32_t id) {
    headless::InputEvent e;
    e.frame = frame;
    e.kind = headless::EventKind::Mouse;
    e.dx = 1;
    e.line = id;  // which event it is: the queue's order is read through it
    return e;
}

// What the queue must hold: every event queued, the undelivered tail ordered
// by frame, stably.
std::vector<headless::InputEvent> expectedQueue(std::vector<headless::InputEvent> queue, size_t delivered,
                                                const std::vector<headless::InputEvent>& batch) {
    queue.insert(queue.end(), batch.begin(), batch.end());
    std::stable_sort(queue.begin() + static_cast<std::ptrdiff_t>(delivered), queue.end(),
                     [](const headless::InputEvent& a, const headless::InputEvent& b) { return a.frame < b.frame; });
    return queue;
}

std::vector<std::pair<uint32_t, uint32_t>> framesAndIds(const std::vector<headless::InputEvent>& events) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const headless::InputEvent& e : events) {
        out.emplace_back(e.frame, e.line);
    }
    return out;
}

TEST(QueueEvents, MergesEachBatchIntoTheUndeliveredEventsInFrameOrderKeepingTheOrderOfEachFrame) {
    // A run going on: the frame rises, the events of the frames run are
    // delivered (nextEvent passes them), and batches come between frames:
    // in frame order or not, for frames already run, this one, later ones,
    // few frames (many events a frame) or many.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        session::Session s;
        uint32_t frame = 0;
        uint32_t id = 0;
        for (int call = 0; call < 12; ++call) {
            const uint32_t spread = 1u + random() % (call % 3 == 0 ? 3u : 60u);
            std::vector<headless::InputEvent> batch(random() % 40);
            for (headless::InputEvent& e : batch) {
                const uint32_t base = frame >= 5 && random() % 4 == 0 ? frame - 5 : frame;
                e = eventOf(base + static_cast<uint32_t>(random() % spread), ++id);
            }
            if (random() % 2 == 0) {
                std::stable_sort(batch.begin(), batch.end(),
                                 [](const auto& a, const auto& b) { return a.frame < b.frame; });
            }
            const auto expected = expectedQueue(s.config.events, s.nextEvent, batch);
            const auto delivered = framesAndIds({s.config.events.begin(),
                                                 s.config.events.begin() + static_cast<std::ptrdiff_t>(s.nextEvent)});
            session::queueEvents(s, batch);
            ASSERT_EQ(framesAndIds(s.config.events), framesAndIds(expected)) << "seed " << seed << ", call " << call;
            ASSERT_EQ(framesAndIds({s.config.events.begin(),
                                    s.config.events.begin() + static_cast<std::ptrdiff_t>(s.nextEvent)}),
                      delivered);
            // Frames run: what they are due is delivered.
            frame += random() % 20;
            while (s.nextEvent < s.config.events.size() && s.config.events[s.nextEvent].frame <= frame) {
                ++s.nextEvent;
            }
        }
    }
}

TEST(QueueEvents, ABatchInAnyOrderTakesItsPlacesByFrameAfterTheEventsOfEachFrameQueuedBefore) {
    session::Session s;
    s.config.events = {eventOf(2, 1), eventOf(6, 2), eventOf(6, 3), eventOf(9, 4)};
    s.nextEvent = 1;  // frame 2's event delivered; the run stands before frame 6
    session::queueEvents(s, {eventOf(9, 5), eventOf(6, 6), eventOf(3, 7), eventOf(6, 8), eventOf(20, 9)});
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {2, 1}, {3, 7}, {6, 2}, {6, 3}, {6, 6}, {6, 8}, {9, 4}, {9, 5}, {20, 9}};
    EXPECT_EQ(framesAndIds(s.config.events), expected);
}

}  // namespace
