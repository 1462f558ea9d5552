// SHA-1 and MD5 by OpenSSL's libcrypto, which uses the CPU's SHA instructions
// where it has them. Its plain digest functions, rather than EVP: they need
// no provider, no configuration file and nothing that a statically linked
// program cannot load, and they bring little code into the program. OpenSSL
// 3 keeps them under the 1.1.1 interface.
#define OPENSSL_API_COMPAT 0x10101000L
#include <openssl/md5.h>
#include <openssl/sha.h>

#include "inspect/hashing/checksums.h"

namespace banksmith {

struct Sha1::State {
    SHA_CTX context;
};

Sha1::Sha1() : state_(new State)
{
    SHA1_Init(&state_->context);
}

Sha1::~Sha1() = default;

void Sha1::Update(const void* data, std::size_t size)
{
    SHA1_Update(&state_->context, data, size);
}

// Finishes a copy, so that the running state stays open for more input.
Sha1::Digest Sha1::Value() const
{
    SHA_CTX last = state_->context;
    Digest digest{};
    SHA1_Final(digest.data(), &last);
    return digest;
}

struct Md5::State {
    MD5_CTX context;
};

Md5::Md5() : state_(new State)
{
    MD5_Init(&state_->context);
}

Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t size)
{
    MD5_Update(&state_->context, data, size);
}

Md5::Digest Md5::Value() const
{
    MD5_CTX last = state_->context;
    Digest digest{};
    MD5_Final(digest.data(), &last);
    return digest;
}

} // namespace banksmith
