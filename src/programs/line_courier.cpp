#include "programs/line_courier.hpp"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace slingshot {

struct LineCourier::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    struct Line {
        std::string text;
        Urgency urgency;
    };
    std::deque<Line> lines;
    bool closing = false;
    bool finished = false; // the thread has nothing more to do
    bool gone = false;     // the destination is gone: lines are dropped
    Deliver deliver;
    Open open;
};

LineCourier::LineCourier(Deliver deliver, Open open) : shared_(std::make_shared<Shared>()) {
    shared_->deliver = std::move(deliver);
    shared_->open = std::move(open);
    // Signals stay the main thread's: SIGINT and SIGTERM end the program
    // there, and a pipe with no reader makes a write fail instead of
    // ending the program.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread(carry, shared_).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

LineCourier::~LineCourier() {
    std::unique_lock lock(shared_->mutex);
    shared_->closing = true;
    shared_->changed.notify_all();
    // The thread keeps its share of the state: one still stuck after the
    // wait touches nothing that goes away.
    shared_->changed.wait_for(lock, std::chrono::milliseconds(drain_ms), [&] { return shared_->finished; });
}

void LineCourier::send(std::string line, Urgency urgency) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->gone) return;
    if (urgency == Urgency::first) {
        std::erase_if(shared_->lines, [](const Shared::Line& l) { return l.urgency == Urgency::may_give_way; });
    }
    if (shared_->lines.size() >= queue_limit) return;
    shared_->lines.push_back({std::move(line), urgency});
    shared_->changed.notify_all();
}

void LineCourier::carry(std::shared_ptr<Shared> s) {
    const bool reached = !s->open || s->open();
    std::unique_lock lock(s->mutex);
    if (!reached) {
        s->gone = true;
        s->lines.clear();
    }
    for (;;) {
        s->changed.wait(lock, [&] { return !s->lines.empty() || s->closing || s->gone; });
        if (s->gone || s->lines.empty()) break; // closing, with nothing left
        Shared::Line line = std::move(s->lines.front());
        s->lines.pop_front();
        lock.unlock();
        const bool delivered = s->deliver(line.text, line.urgency);
        lock.lock();
        if (!delivered) {
            s->gone = true;
            s->lines.clear();
        }
    }
    // The destination's own state (a connection to close) goes now, not
    // whenever the last share of it does: the program's end waits for this.
    lock.unlock();
    s->deliver = nullptr;
    s->open = nullptr;
    lock.lock();
    s->finished = true;
    s->changed.notify_all();
}

} // namespace slingshot
