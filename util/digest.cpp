/*
 * Computes a message digest with OpenSSL's EVP interface and renders it as hexadecimal text,
 * mapping the program's algorithm ids to EVP digests.
 */
#include "util/digest.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace {

const EVP_MD* digestFor(int32_t algorithm) {
    switch (algorithm) {
        case kDigestMd5:
            return EVP_md5();
        case kDigestSha1:
            return EVP_sha1();
        case kDigestSha256:
            return EVP_sha256();
        case kDigestSha384:
            return EVP_sha384();
        case kDigestSha512:
            return EVP_sha512();
        default:
            return nullptr;
    }
}

}  // namespace

WideText ComputeDigestHex(const ByteBuffer& data, int32_t algorithm, int32_t digestLength) {
    const EVP_MD* md = digestFor(algorithm);
    // A requested length below the algorithm's digest size is refused; a longer length is accepted
    // and padded.
    if (!md || digestLength < EVP_MD_get_size(md)) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context) return {};
    // Zero-filled to digestLength, while Final writes only the digest's own size, so MD5 (16
    // bytes) with a length of 20 ends in eight '0' digits.
    std::vector<unsigned char> digest(static_cast<size_t>(digestLength), 0);
    unsigned int written = 0;
    if (EVP_DigestInit_ex(context.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &written) != 1)
        return {};
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    WideText hex;
    hex.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // High nibble first, two digits per byte.
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 15]);
    }
    return hex;
}

WideText Sha1Text(const ByteBuffer& data) {
    // 20 bytes is exactly the SHA-1 size, so no padding appears.
    return ComputeDigestHex(data, kDigestSha1, 20).toLowerAscii();
}
