// SHA-1 and MD5 by Windows' own cryptography (bcrypt.dll, Windows Vista and
// later), which uses the CPU's SHA instructions where it has them.
#include <windows.h>

#include <bcrypt.h>

#include <new>

#include "inspect/hashing/checksums.h"

namespace banksmith {

namespace {

bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// A provider, opened on first use and kept for the process.
template <const wchar_t* Algorithm> BCRYPT_ALG_HANDLE Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!Succeeded(BCryptOpenAlgorithmProvider(&opened, Algorithm, nullptr, 0)))
            throw std::bad_alloc();
        return opened;
    }();
    return provider;
}

constexpr wchar_t kSha1[] = BCRYPT_SHA1_ALGORITHM;
constexpr wchar_t kMd5[] = BCRYPT_MD5_ALGORITHM;

// A running hash of either algorithm.
struct BcryptHash {
    explicit BcryptHash(BCRYPT_ALG_HANDLE provider)
    {
        if (!Succeeded(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0)))
            throw std::bad_alloc();
    }
    BcryptHash() = default;
    BcryptHash(const BcryptHash&) = delete;
    BcryptHash& operator=(const BcryptHash&) = delete;
    ~BcryptHash()
    {
        if (hash != nullptr)
            BCryptDestroyHash(hash);
    }

    void Update(const void* data, std::size_t size)
    {
        // BCryptHashData takes at most 4 GiB - 1 at a time.
        const auto* bytes = static_cast<const UCHAR*>(data);
        while (size > 0) {
            const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
            BCryptHashData(hash, const_cast<UCHAR*>(bytes), piece, 0);
            bytes += piece;
            size -= piece;
        }
    }

    // Finishes a copy, so that the running state stays open for more input.
    template <typename Digest> Digest Value() const
    {
        BcryptHash last;
        Digest digest{};
        if (!Succeeded(BCryptDuplicateHash(hash, &last.hash, nullptr, 0, 0)) ||
            !Succeeded(
                BCryptFinishHash(last.hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
            throw std::bad_alloc();
        return digest;
    }

    BCRYPT_HASH_HANDLE hash = nullptr;
};

} // namespace

struct Sha1::State : BcryptHash {
    State() : BcryptHash(Provider<kSha1>()) {}
};

Sha1::Sha1() : state_(new State) {}

Sha1::~Sha1() = default;

void Sha1::Update(const void* data, std::size_t size)
{
    state_->Update(data, size);
}

Sha1::Digest Sha1::Value() const
{
    return state_->Value<Digest>();
}

struct Md5::State : BcryptHash {
    State() : BcryptHash(Provider<kMd5>()) {}
};

Md5::Md5() : state_(new State) {}

Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t size)
{
    state_->Update(data, size);
}

Md5::Digest Md5::Value() const
{
    return state_->Value<Digest>();
}

} // namespace banksmith
