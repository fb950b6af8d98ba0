/*
 * Builds the two couriers that put a run into words, one writing to standard output, the other
 * handing sentences to speech-dispatcher. Both are made from two callbacks that answer true or
 * false: the first delivers a line, the second opens or checks the output. The second has to
 * succeed before the first is of use, since the first relies on the descriptor or connection it
 * vouches for. A failure is told on standard error and answered with false.
 */
#include "programs/told_words.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef SLINGSHOT_SPEECH_DISPATCHER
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
    // Kept at once, because later calls may change errno before the second callback builds its
    // message. It has a meaning only when fd is -1.
    const int dup_error = errno;
    return std::make_unique<LineCourier>(
        [fd, program](const std::string& line) {
            int error = 0;
            if (write_all(fd, line + "\n", error)) return true;
            say_once(program, "--describe: cannot write to standard output (" + std::string(std::strerror(error)) +
                                  "); the run goes on without its words");
            ::close(fd);
            return false;
        },
        [fd, dup_error, program] {
            if (fd >= 0) return true;
            say_once(program, "--describe: standard output is not open (" + std::string(std::strerror(dup_error)) +
                                  "); the run goes on without its words");
            return false;
        });
}

#ifdef SLINGSHOT_SPEECH_DISPATCHER

namespace {

// libspeechd's reasons run over several lines.
std::string one_line(const char* text) {
    std::string line;
    for (const char* c = text; *c; ++c) {
        const bool blank = *c == '\n' || *c == '\r' || *c == '\t' || *c == ' ';
        // A blank is dropped at the start or after another blank, so "no\n  server\n" becomes "no
        // server" once the loop below has trimmed the end.
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : *c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Shared by both callbacks, and closes the connection when the last of them is gone. While spd is
// null there is nothing to close.
struct Connection {
    SPDConnection* spd = nullptr;
    ~Connection() {
        if (spd) spd_close(spd);
    }
};

} // namespace

std::unique_ptr<LineCourier> speak_through_speech_dispatcher(std::string_view program_name) {
    const std::string program(program_name);
    const auto connection = std::make_shared<Connection>();
    return std::make_unique<LineCourier>(
        [connection, program](const std::string& line) {
            // Priority "message": queued behind what is being said, never
            // cut short by what follows.
            if (spd_say(connection->spd, SPD_MESSAGE, line.c_str()) >= 0) return true;
            say_once(program, "--speak: speech-dispatcher stopped answering; the run goes on silent");
            return false;
        },
        [connection, program] {
            char* error = nullptr;
            connection->spd = spd_open2(program.c_str(), "run", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
            if (connection->spd) return true;
            say_once(program, "--speak: no speech-dispatcher could be reached" +
                                  (error ? " (" + one_line(error) + ")" : std::string()) + "; the run goes on silent");
            // The library allocates the reason and leaves it to the caller, so it is freed here,
            // after the message has copied it; freeing null does nothing.
            std::free(error);
            return false;
        });
}

#else

std::unique_ptr<LineCourier> speak_through_speech_dispatcher(std::string_view program_name) {
    const std::string program(program_name);
    return std::make_unique<LineCourier>([](const std::string&) { return false; },
                                         [program] {
                                             say_once(program,
                                                      "--speak: this build has no speech (it was built without "
                                                      "libspeechd); the run goes on silent");
                                             return false;
                                         });
}

#endif

} // namespace slingshot
