/*
 * Makes a throwaway Ed25519 key pair with OpenSSL and gives out its public half and signatures
 * made with its private half. The constructor generates the key that the other methods share
 * through mKey, and the destructor frees it. The bare base64 form is cut out of the PEM text, so
 * both forms describe the same key.
 */
#include "test_keys.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace Korvel::Testing
{

TestSigningKey::TestSigningKey() : mKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(mKey));
}

std::string TestSigningKey::PublicPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, static_cast<EVP_PKEY*>(mKey));
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // Copied before BIO_free, because data points into memory the BIO owns.
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string TestSigningKey::PublicBase64() const
{
    std::string body;
    const std::string pem = PublicPem();
    size_t start = pem.find('\n') + 1;
    while (start < pem.size() && pem.compare(start, 5, "-----") != 0)
    {
        const size_t end = pem.find('\n', start);
        body += pem.substr(start, end - start);
        start = end + 1;
    }
    return body;
}

std::string TestSigningKey::Sign(const std::string& data) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // No digest is named: Ed25519 does its own hashing.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(mKey));
    std::string signature(64, '\0');
    size_t length = signature.size();
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(&signature[0]), &length,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(context);
    signature.resize(length);
    return signature;
}

} // namespace Korvel::Testing
