/*
 * Wraps the Brotli encoder and GLib checksum calls behind two functions that build tools call on
 * page file bytes. Each C handle is held by a unique_ptr with a matching deleter, so it is
 * released on every return and on every throw.
 */
#include "tools/asset_codec.h"

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace plovet::tools {
namespace {

struct EncoderDeleter {
    void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};
struct ChecksumDeleter {
    void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};
struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};

}  // namespace

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> input)
{
    std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
    // The size hint is clamped to 1 GiB so the cast to 32 bits cannot wrap. Any setup failure
    // throws, and so does a null instance.
    if (!encoder ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, kBrotliQuality) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kBrotliWindowBits) ||
        !BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
            static_cast<std::uint32_t>(std::min<std::size_t>(input.size(), 1U << 30)))) {
        throw std::runtime_error("cannot set up the Brotli encoder");
    }

    // The buffer starts at the encoder's worst-case bound, or 64 bytes if that is larger, so one
    // pass normally finishes. The loop doubles the buffer only when it is full.
    std::vector<std::uint8_t> out(
        std::max<std::size_t>(BrotliEncoderMaxCompressedSize(input.size()), 64));
    std::size_t written = 0;
    std::size_t available_in = input.size();
    const std::uint8_t* next_in = input.data();
    while (!BrotliEncoderIsFinished(encoder.get())) {
        if (written == out.size()) out.resize(out.size() * 2);
        std::size_t available_out = out.size() - written;
        std::uint8_t* next_out = out.data() + written;
        if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in,
                &next_in, &available_out, &next_out, nullptr)) {
            throw std::runtime_error("the Brotli encoder failed");
        }
        // available_out is the space left unused after the call, so size minus it is the stream
        // length so far. For example, a 64-byte buffer with 10 bytes left gives written = 54.
        written = out.size() - available_out;
    }
    out.resize(written);
    return out;
}

// Hashes the bytes with SHA-256, base64-encodes the raw 32-byte digest rather than its hex form,
// and quotes the result with the sha256- prefix.
std::string csp_sha256(std::span<const std::uint8_t> content)
{
    std::unique_ptr<GChecksum, ChecksumDeleter> checksum(g_checksum_new(G_CHECKSUM_SHA256));
    g_checksum_update(checksum.get(), content.data(), static_cast<gssize>(content.size()));
    guint8 digest[32];
    gsize digest_size = sizeof digest;
    g_checksum_get_digest(checksum.get(), digest, &digest_size);
    std::unique_ptr<gchar, GFreeDeleter> base64(g_base64_encode(digest, digest_size));
    return "'sha256-" + std::string(base64.get()) + "'";
}

}  // namespace plovet::tools
