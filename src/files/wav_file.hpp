#pragma once
// Sound as a WAV file: mono, signed 16-bit PCM, as every player reads it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace slingshot {

// The samples, at `rate` per second, as the bytes of a WAV file. Returns
// false, with the reason in *error, when they cannot be encoded.
bool encode_wav(std::span<const std::int16_t> samples, int rate, std::vector<unsigned char>& bytes,
                std::string* error = nullptr);

} // namespace slingshot
