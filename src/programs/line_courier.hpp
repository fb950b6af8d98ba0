#pragma once
// Lines handed over by the cycle and passed on by a thread of their own, in
// the order given, so that a reader that is slow or stuck (a full pipe, a
// speech server that does not answer) never holds up the run.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace slingshot {

// How a line stands to those before it: said in its turn; the answer to
// the user's own key, which goes first, cutting short what is being said;
// or progress, which gives way to that answer while it waits, and to newer
// progress where its destination has no time for both.
enum class Urgency { in_turn, first, may_give_way };

class LineCourier {
public:
    // Passes one line on; false when its destination is gone, after which
    // the courier drops whatever else it is given.
    using Deliver = std::function<bool(const std::string& line, Urgency urgency)>;
    // Run once on the courier's thread before the first line; false: the
    // destination cannot be reached, and nothing is delivered.
    using Open = std::function<bool()>;

    explicit LineCourier(Deliver deliver, Open open = {});
    // Gives the lines still waiting until `drain_ms` to go out, then leaves
    // a courier that is stuck to end with the program.
    ~LineCourier();
    LineCourier(const LineCourier&) = delete;
    LineCourier& operator=(const LineCourier&) = delete;

    // Never waits: the line is queued. More than `queue_limit` lines
    // waiting means the reader has stopped reading; further lines are
    // dropped until it catches up. A line that goes first drops the
    // progress still waiting.
    void send(std::string line, Urgency urgency = Urgency::in_turn);

    static constexpr std::size_t queue_limit = 4096;
    static constexpr int drain_ms = 2000;

private:
    struct Shared;
    static void carry(std::shared_ptr<Shared> s);
    std::shared_ptr<Shared> shared_;
};

} // namespace slingshot
