// SHA-1 and MD5 by Nettle (Debian's libnettle8), which uses the CPU's SHA
// instructions where it has them. Nettle rather than OpenSSL's libcrypto:
// the dynamic loader binds some 4,200 symbols of libcrypto at every start,
// whatever the command, which cost a 512 KiB conversion more than the
// conversion itself; Nettle's SHA-1 runs within a tenth of libcrypto's.
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include "inspect/hashing/checksums.h"

namespace banksmith {

struct Sha1::State {
    sha1_ctx context;
};

Sha1::Sha1() : state_(new State)
{
    sha1_init(&state_->context);
}

Sha1::~Sha1() = default;

void Sha1::Update(const void* data, std::size_t size)
{
    sha1_update(&state_->context, size, static_cast<const std::uint8_t*>(data));
}

// Finishes a copy, so that the running state stays open for more input.
Sha1::Digest Sha1::Value() const
{
    sha1_ctx last = state_->context;
    Digest digest{};
    sha1_digest(&last, digest.size(), digest.data());
    return digest;
}

struct Md5::State {
    md5_ctx context;
};

Md5::Md5() : state_(new State)
{
    md5_init(&state_->context);
}

Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t size)
{
    md5_update(&state_->context, size, static_cast<const std::uint8_t*>(data));
}

Md5::Digest Md5::Value() const
{
    md5_ctx last = state_->context;
    Digest digest{};
    md5_digest(&last, digest.size(), digest.data());
    return digest;
}

} // namespace banksmith
