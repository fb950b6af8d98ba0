/*
 * Encodes samples into the caller's vector by letting libsndfile write to memory as if to a file.
 * encode_wav passes the library five callbacks with a MemoryFile as their user data; the vector
 * holds the contents, and `at` is the one position that seeking, reading and writing share. Each
 * callback must therefore leave `at` where a real file's position would be.
 */
#include "files/wav_file.hpp"
#include "words/words.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace slingshot {
namespace {

// libsndfile's virtual file: the bytes written, kept in memory, so that the
// file on disk is replaced whole as every output of the render tool is.
struct MemoryFile {
    std::vector<unsigned char>* bytes;
    sf_count_t at = 0;
};

sf_count_t memory_length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? memory_length(user) : 0;
    // A position past the end is kept, and the next write there grows the vector.
    f->at = std::max<sf_count_t>(0, base + offset);
    return f->at;
}

sf_count_t memory_read(void* to, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    // Clamped to what is left: with 44 bytes and `at` 40, a request for 10 gets 4, and at or past
    // the end it gets 0.
    const sf_count_t n = std::clamp<sf_count_t>(memory_length(user) - f->at, 0, count);
    std::memcpy(to, f->bytes->data() + f->at, static_cast<std::size_t>(n));
    f->at += n;
    return n;
}

sf_count_t memory_write(const void* from, sf_count_t count, void* user) {
    auto* f = static_cast<MemoryFile*>(user);
    const auto end = static_cast<std::size_t>(f->at + count);
    // Only ever grows: libsndfile goes back to complete the header, and that write must not cut
    // off the samples behind it.
    if (end > f->bytes->size()) f->bytes->resize(end);
    std::memcpy(f->bytes->data() + f->at, from, static_cast<std::size_t>(count));
    f->at += count;
    return count;
}

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->at; }

} // namespace

bool encode_wav(std::span<const std::int16_t> samples, int rate, std::vector<unsigned char>& bytes,
                std::string* error) {
    bytes.clear();
    MemoryFile file{&bytes};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sound) {
        if (error) *error = sf_strerror(nullptr);
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    bool ok = sf_write_short(sound, samples.data(), count) == count;
    if (!ok && error) *error = sf_strerror(sound);
    // Closes the handle whether or not the write succeeded, while `io` and `file` still exist.
    // Closing completes the header, so a failure here fails the encoding too; an earlier write
    // error keeps its own message.
    if (sf_close(sound) != 0 && ok) {
        ok = false;
        if (error) *error = say(Words::files_wav_unfinished);
    }
    return ok;
}

} // namespace slingshot
