/*
 * Checks Ed25519 signatures over bytes in memory or over an open file. VerifyBytes and VerifyFile
 * only supply the message; both end in Verify, which reads the key, checks the signature's length
 * and then lets OpenSSL decide.
 */
#include "signature.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace Korvel::Signature
{

namespace
{

constexpr size_t kSignatureSize = 64;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Takes a whole PEM text or just its base64 body, which gets the header and footer added. Returns
// null for text that does not parse and for any key type but Ed25519.
KeyPtr ReadKey(const std::string& text)
{
    std::string pem = text;
    if (pem.find("-----BEGIN") == std::string::npos)
        pem = "-----BEGIN PUBLIC KEY-----\n" + text + "\n-----END PUBLIC KEY-----\n";
    // The BIO reads pem in place without copying it, so pem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    if (!bio)
        return KeyPtr(nullptr, &EVP_PKEY_free);
    KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

// The key is judged first: a bad key with a bad signature gives BadKey.
Check Verify(const unsigned char* data, size_t length, const std::string& signature,
             const std::string& publicKey)
{
    KeyPtr key = ReadKey(publicKey);
    if (!key)
        return Check::BadKey;
    if (signature.size() != kSignatureSize)
        return Check::BadSignature;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest stays null because Ed25519 does its own hashing; naming one makes the call fail.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Check::BadKey;
    // Gives an empty message a non-null address; VerifyFile passes null for an empty file.
    static const unsigned char kEmpty = 0;
    const int ok = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), length ? data : &kEmpty, length);
    // Zero and negative results, mismatch and error alike, count as Invalid.
    return ok == 1 ? Check::Valid : Check::Invalid;
}

} // namespace

Check VerifyBytes(const std::string& data, const std::string& signature, const std::string& publicKey)
{
    return Verify(reinterpret_cast<const unsigned char*>(data.data()), data.size(), signature, publicKey);
}

// The descriptor stays open and the caller's; its read position does not matter, as the mapping
// starts at offset 0.
Check VerifyFile(int fd, const std::string& signature, const std::string& publicKey)
{
    struct stat st
    {
    };
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Check::Unreadable;
    const size_t length = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file takes its own path.
    if (length == 0)
        return Verify(nullptr, 0, signature, publicKey);
    // Ed25519 signs the message as a whole: the file is mapped, not copied.
    void* map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED)
        return Check::Unreadable;
    const Check check = Verify(static_cast<const unsigned char*>(map), length, signature, publicKey);
    munmap(map, length);
    return check;
}

} // namespace Korvel::Signature
