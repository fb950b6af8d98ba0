// The courier that carries the window's words to standard output and to
// speech-dispatcher: the cycle hands it lines and never waits, whatever the
// reader does.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "programs/line_courier.hpp"

namespace slingshot {
namespace {

// What a destination was given, shared with the courier's thread, which
// may outlive the test's own scope.
struct Given {
    std::mutex mutex;
    std::vector<std::string> lines;
    int opened = 0;

    void add(const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return lines;
    }
};

std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

TEST(LineCourier, DeliversEveryLineInOrderBeforeItGoes) {
    const auto given = std::make_shared<Given>();
    {
        LineCourier courier([given](const std::string& line, Urgency) {
            given->add(line);
            return true;
        }, [given] {
            ++given->opened;
            return true;
        });
        for (const std::string& line : numbered(1, 500)) courier.send(line);
    }
    EXPECT_EQ(given->all(), numbered(1, 500));
    EXPECT_EQ(given->opened, 1);
}

// A reader that has stopped reading (a full pipe, a speech server that
// does not answer) holds up neither send() nor the end: the lines wait, up
// to the limit, and the rest are dropped.
TEST(LineCourier, AStuckReaderHoldsUpNeitherSendNorTheEnd) {
    const auto given = std::make_shared<Given>();
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    auto entered = std::make_shared<std::promise<void>>();
    std::future<void> first_taken = entered->get_future();
    const int sent = static_cast<int>(LineCourier::queue_limit) + 100;
    {
        LineCourier courier([given, released, entered, first = true](const std::string& line, Urgency) mutable {
            if (first) {
                first = false;
                entered->set_value();
                released.wait();
            }
            given->add(line);
            return true;
        });
        courier.send("line 1");
        first_taken.wait(); // line 1 is being delivered, and stays so
        for (const std::string& line : numbered(2, sent)) courier.send(line);
        // The courier ends here, its reader still stuck.
    }
    EXPECT_TRUE(given->all().empty());
    release->set_value();
    // Once the reader goes on, the line it held and those that waited reach
    // it, in order; those beyond the limit never do.
    for (int i = 0; i < 200 && given->all().size() < LineCourier::queue_limit + 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(given->all(), numbered(1, static_cast<int>(LineCourier::queue_limit) + 1));
}

// While the reader is busy, the answer to a key drops the progress that
// waits: it is delivered next, before the lines in their turn after it;
// lines in their turn that waited before it are not dropped.
TEST(LineCourier, AnAnswerGoesBeforeTheProgressThatWaits) {
    const auto given = std::make_shared<Given>();
    auto release = std::make_shared<std::promise<void>>();
    const std::shared_future<void> released = release->get_future().share();
    auto entered = std::make_shared<std::promise<void>>();
    std::future<void> first_taken = entered->get_future();
    {
        LineCourier courier([given, released, entered, first = true](const std::string& line, Urgency u) mutable {
            if (first) {
                first = false;
                entered->set_value();
                released.wait();
            }
            given->add(line + (u == Urgency::first ? " (first)" : ""));
            return true;
        });
        courier.send("start", Urgency::first);
        first_taken.wait();
        courier.send("progress 1", Urgency::may_give_way);
        courier.send("closest", Urgency::in_turn);
        courier.send("progress 2", Urgency::may_give_way);
        courier.send("pause", Urgency::first);
        courier.send("progress 3", Urgency::may_give_way);
        release->set_value();
    }
    for (int i = 0; i < 200 && given->all().size() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(given->all(), (std::vector<std::string>{"start (first)", "closest", "pause (first)", "progress 3"}));
}

TEST(LineCourier, AGoneDestinationTakesNothingMore) {
    const auto given = std::make_shared<Given>();
    {
        LineCourier courier([given](const std::string& line, Urgency) {
            given->add(line);
            return given->all().size() < 3; // gone after its third line
        });
        for (const std::string& line : numbered(1, 10)) courier.send(line);
    }
    EXPECT_EQ(given->all(), numbered(1, 3));

    const auto unreached = std::make_shared<Given>();
    {
        LineCourier courier([unreached](const std::string& line, Urgency) {
            unreached->add(line);
            return true;
        }, [unreached] {
            ++unreached->opened;
            return false;
        });
        for (const std::string& line : numbered(1, 10)) courier.send(line);
    }
    EXPECT_TRUE(unreached->all().empty());
    EXPECT_EQ(unreached->opened, 1);
}

} // namespace
} // namespace slingshot
