// The packing tool's sound-sample writers: 'WAVE' resources (a RIFF WAVE image, format chunk
// first, mono) and 'aPCM' resources (4-bit ADPCM whose encoder mirrors the runtime's decoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A mono RIFF WAVE image. `pcm` holds unsigned 8-bit samples (bits 8) or signed 16-bit
// little-endian ones (bits 16). False with a message for a rate outside 1..65535, other bits,
// or a 16-bit byte count that is odd.
bool VZEncodeWave(uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm, std::vector<uint8_t>* out,
                  std::string* err);
// 4-bit ADPCM of 16-bit samples, two per byte, low nibble first (an odd count is padded with
// a repeat of the last sample). Each nibble is the one whose decoded value comes closest,
// with the decoder's own step adaptation, so decoding reproduces the encoder's track.
std::vector<uint8_t> VZEncodeAdpcm(const std::vector<int16_t>& samples);
