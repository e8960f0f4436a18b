// A fresh Ed25519 key pair for one test: its public key as a setting would hold it, and signatures made
// with its private half, which never leaves the test.
#pragma once

#include <string>

namespace Korvel::Testing
{

class TestSigningKey
{
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    std::string PublicPem() const;
    // The base64 of the public key's DER form, on one line.
    std::string PublicBase64() const;
    // The 64 raw signature bytes over data.
    std::string Sign(const std::string& data) const;

private:
    void* mKey; // EVP_PKEY
};

} // namespace Korvel::Testing
