#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// Algorithm ids as the program names them (the CryptoAPI's ALG_ID values).
inline constexpr int32_t kDigestMd5 = 0x8003;
inline constexpr int32_t kDigestSha1 = 0x8004;
inline constexpr int32_t kDigestSha256 = 0x800C;
inline constexpr int32_t kDigestSha384 = 0x800D;
inline constexpr int32_t kDigestSha512 = 0x800E;

// The digest of the bytes as upper-case hexadecimal, `digestLength` bytes ("%02X" each); a buffer
// longer than the digest is zero-filled. The empty text for an unknown algorithm, a length shorter
// than the digest, or any failure.
[[nodiscard]] WideText ComputeDigestHex(const ByteBuffer& data, int32_t algorithm, int32_t digestLength);
// SHA-1 as 40 lower-case hexadecimal digits; empty on failure.
[[nodiscard]] WideText Sha1Text(const ByteBuffer& data);
