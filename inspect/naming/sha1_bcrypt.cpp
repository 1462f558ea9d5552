// SHA-1 by Windows' own cryptography (bcrypt.dll, Windows Vista and later),
// which uses the CPU's SHA instructions where it has them.
#include <windows.h>

#include <bcrypt.h>

#include <new>

#include "inspect/naming/checksums.h"

namespace banksmith {

namespace {

bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// The SHA-1 provider, opened on first use and kept for the process.
BCRYPT_ALG_HANDLE Sha1Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!Succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
            throw std::bad_alloc();
        return opened;
    }();
    return provider;
}

} // namespace

struct Sha1::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State()
    {
        if (hash != nullptr)
            BCryptDestroyHash(hash);
    }
};

Sha1::Sha1() : state_(new State)
{
    if (!Succeeded(BCryptCreateHash(Sha1Provider(), &state_->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::bad_alloc();
}

Sha1::~Sha1() = default;

void Sha1::Update(const void* data, std::size_t size)
{
    // BCryptHashData takes at most 4 GiB - 1 at a time.
    const auto* bytes = static_cast<const UCHAR*>(data);
    while (size > 0) {
        const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        BCryptHashData(state_->hash, const_cast<UCHAR*>(bytes), piece, 0);
        bytes += piece;
        size -= piece;
    }
}

// Finishes a copy, so that the running state stays open for more input.
Sha1::Digest Sha1::Value() const
{
    State last;
    Digest digest{};
    if (!Succeeded(BCryptDuplicateHash(state_->hash, &last.hash, nullptr, 0, 0)) ||
        !Succeeded(
            BCryptFinishHash(last.hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw std::bad_alloc();
    return digest;
}

} // namespace banksmith
