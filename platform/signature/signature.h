// Detached Ed25519 signatures, checked with OpenSSL against one public key: the check that decides
// whether a downloaded program may run. Only that key's signature over exactly these bytes counts.
#pragma once

#include <string>

namespace Korvel::Signature
{

enum class Check
{
    Valid,
    Invalid,      // a well-formed signature that does not match the bytes and key
    BadKey,       // the key text is no Ed25519 public key
    BadSignature, // the signature is not 64 bytes
    Unreadable,   // the signed file could not be read
};

// The key as PEM text ("-----BEGIN PUBLIC KEY-----" ...) or as the base64 of its DER form alone (the
// PEM text's one body line, handy as a setting). The signature: the 64 raw bytes, as
// "openssl pkeyutl -sign -rawin" writes them.
Check VerifyBytes(const std::string& data, const std::string& signature, const std::string& publicKey);
// The same over the whole content of an open file, read from its start.
Check VerifyFile(int fd, const std::string& signature, const std::string& publicKey);

} // namespace Korvel::Signature
