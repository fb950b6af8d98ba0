#include "programs/told_words.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include "words/words.hpp"
#include <thread>
#include <type_traits>

#ifdef SLINGSHOT_SPEECH_DISPATCHER
#include <dlfcn.h>
#include <libspeechd.h>
#endif

namespace slingshot {
namespace {

void say_once(const std::string& program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), what.c_str());
}

// Every byte, through interruptions and short writes.
bool write_all(int fd, const std::string& text, int& error) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, or the loop could spin without moving on; it sets no
        // errno, so EIO serves as the reason. Of 10 bytes, a write of 4 leaves done at 4, and the
        // next call offers the remaining 6.
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::unique_ptr<LineCourier> describe_on_stdout(std::string_view program_name) {
    const std::string program(program_name);
    // A copy of standard output taken now, before the window opens: were
    // standard output closed, the window's own connection could later get
    // its number, and the words must never go there.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int dup_error = errno;
    return std::make_unique<LineCourier>(
        [fd, program](const std::string& line, Urgency) {
            int error = 0;
            if (write_all(fd, line + "\n", error)) return true;
            say_once(program, say(Words::window_describe_cannot_write, {{"why", std::strerror(error)}}));
            ::close(fd);
            return false;
        },
        [fd, dup_error, program] {
            if (fd >= 0) return true;
            say_once(program, say(Words::window_describe_not_open, {{"why", std::strerror(dup_error)}}));
            return false;
        });
}

#ifdef SLINGSHOT_SPEECH_DISPATCHER

namespace {

// libspeechd's reasons run over several lines, and where it could not start
// a server that gave no reason, it says so with an empty one.
std::string one_line(const char* text) {
    std::string line;
    for (const char* c = text; *c; ++c) {
        const bool blank = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : *c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    constexpr std::string_view no_reason = "stating this as a reason:";
    if (line.ends_with(no_reason)) {
        const auto sentence = line.rfind(". ", line.size() - no_reason.size());
        line.erase(sentence == std::string::npos ? 0 : sentence);
        if (line.starts_with("Error: ")) line.erase(0, 7);
        line = line.empty() ? say(Words::window_speak_no_reason)
                            : say(Words::window_speak_no_reason_after, {{"why", line}});
    }
    return line;
}

// How long speech-dispatcher may take to answer before the run is said to
// go on silent: a server that takes the connection and never answers would
// otherwise leave libspeechd waiting without end, and the run without a word.
constexpr std::chrono::seconds answer_wait{5};

// Watches the courier's calls into libspeechd, which wait for the server's
// answer as long as it takes: one still waiting after answer_wait is said,
// once, and nothing more is spoken.
class AnswerWatch : public std::enable_shared_from_this<AnswerWatch> {
public:
    explicit AnswerWatch(std::string program) : program_(std::move(program)) {}

    // Runs call, watched; false when it was given up (said already).
    template <class Call>
    bool watched(const std::string& if_stuck, Call call) {
        start(if_stuck);
        call();
        std::lock_guard lock(mutex_);
        waiting_since_.reset();
        changed_.notify_all();
        return !said_;
    }

    // Ends the watch: nothing more is called.
    void close() {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }

    // Says what, unless something has been said already.
    void say(const std::string& what) {
        std::lock_guard lock(mutex_);
        if (said_) return;
        said_ = true;
        say_once(program_, what);
    }

private:
    void start(const std::string& if_stuck) {
        std::lock_guard lock(mutex_);
        if (!watching_) {
            // Like the courier's thread, the watcher takes no signals (it
            // is made from that thread); it keeps its share of the watch.
            watching_ = true;
            std::thread([self = shared_from_this()] { self->watch(); }).detach();
        }
        if_stuck_ = if_stuck;
        waiting_since_ = std::chrono::steady_clock::now();
        changed_.notify_all();
    }

    void watch() {
        std::unique_lock lock(mutex_);
        while (!said_ && !closing_) {
            if (!waiting_since_) {
                changed_.wait(lock);
                continue;
            }
            const auto since = *waiting_since_;
            changed_.wait_until(lock, since + answer_wait, [&] { return waiting_since_ != since || closing_; });
            if (waiting_since_ == since && !said_) {
                said_ = true;
                say_once(program_, if_stuck_);
            }
        }
    }

    const std::string program_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> waiting_since_;
    std::string if_stuck_;
    bool watching_ = false;
    bool said_ = false;
    bool closing_ = false;
};

// speech-dispatcher's client library, loaded only when the window is to
// speak: loaded, it and the GLib it brings take some 850 KiB of the
// window's memory. It stays loaded for the program's life, as its threads
// may.
struct SpeechLibrary {
    decltype(&spd_open2) open = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_close) close = nullptr;
};

// The library's functions, or why it could not be loaded.
const SpeechLibrary* load_speech_library(std::string& why) {
    static SpeechLibrary library;
    static std::string failed;
    static const bool loaded = [] {
        void* handle = ::dlopen(SLINGSHOT_SPEECHD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        const auto find = [&](auto& function, const char* name) {
            if (handle) function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        if (find(library.open, "spd_open2") && find(library.say, "spd_say") && find(library.cancel, "spd_cancel") &&
            find(library.close, "spd_close")) {
            return true;
        }
        const char* error = ::dlerror();
        failed = error ? error : SLINGSHOT_SPEECHD_LIBRARY;
        return false;
    }();
    if (loaded) return &library;
    why = failed;
    return nullptr;
}

struct Connection {
    const SpeechLibrary* library = nullptr;
    SPDConnection* spd = nullptr;
    std::shared_ptr<AnswerWatch> watch;
    ~Connection() {
        if (spd) library->close(spd);
        watch->close();
    }
};

} // namespace

std::unique_ptr<LineCourier> speak_through_speech_dispatcher(std::string_view program_name) {
    const std::string program(program_name);
    const auto connection = std::make_shared<Connection>();
    connection->watch = std::make_shared<AnswerWatch>(program);
    return std::make_unique<LineCourier>(
        [connection](const std::string& line, Urgency urgency) {
            AnswerWatch* const watch = connection->watch.get();
            // Priority "message": queued behind what is being said, never
            // cut short by what follows. The answer to a key cuts short what
            // is being said, as a screen reader does at a key press, and goes
            // first; progress has priority "text": a message cancels it, and
            // newer progress takes its place.
            const SPDPriority priority = urgency == Urgency::may_give_way ? SPD_TEXT : SPD_MESSAGE;
            int said = -1;
            if (!watch->watched(say(Words::window_speak_stopped), [&] {
                    if (urgency == Urgency::first) connection->library->cancel(connection->spd);
                    said = connection->library->say(connection->spd, priority, line.c_str());
                })) {
                return false;
            }
            if (said >= 0) return true;
            watch->say(say(Words::window_speak_stopped));
            return false;
        },
        [connection, program] {
            AnswerWatch* const watch = connection->watch.get();
            std::string not_loaded;
            connection->library = load_speech_library(not_loaded);
            if (!connection->library) {
                watch->say(say(Words::window_speak_unreached_why, {{"why", one_line(not_loaded.c_str())}}));
                return false;
            }
            char* error = nullptr;
            const bool answered = watch->watched(
                say(Words::window_speak_silent),
                [&] {
                    connection->spd = connection->library->open(program.c_str(), "run", nullptr, SPD_MODE_THREADED,
                                                                nullptr, 1, &error);
                });
            if (connection->spd && answered) return true;
            if (!connection->spd && answered) {
                watch->say(error ? say(Words::window_speak_unreached_why, {{"why", one_line(error)}})
                                 : say(Words::window_speak_unreached));
            }
            std::free(error);
            return false;
        });
}

#else

std::unique_ptr<LineCourier> speak_through_speech_dispatcher(std::string_view program_name) {
    const std::string program(program_name);
    return std::make_unique<LineCourier>([](const std::string&, Urgency) { return false; },
                                         [program] {
                                             say_once(program, say(Words::window_speak_unbuilt));
                                             return false;
                                         });
}

#endif

} // namespace slingshot
