// Only a signature by the one trusted key over exactly the bytes at hand is valid.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "signature.h"
#include "temp_dir.h"
#include "test_keys.h"

using Korvel::Signature::Check;
using Korvel::Testing::TestSigningKey;

namespace
{

// Each refusal changes one input of a call that is otherwise valid, so the result names the input
// that caused it.
TEST(Signature, OnlyTheTrustedKeysSignatureOverTheseBytesIsValid)
{
    TestSigningKey trusted, other;
    const std::string data = "#!/bin/sh\necho setup\n";
    const std::string signature = trusted.Sign(data);
    using Korvel::Signature::VerifyBytes;
    EXPECT_EQ(VerifyBytes(data, signature, trusted.PublicPem()), Check::Valid);
    EXPECT_EQ(VerifyBytes(data, signature, trusted.PublicBase64()), Check::Valid);
    EXPECT_EQ(VerifyBytes(data, other.Sign(data), trusted.PublicPem()), Check::Invalid);
    // One byte more is a different message, although the signed bytes are still its beginning.
    EXPECT_EQ(VerifyBytes(data + " ", signature, trusted.PublicPem()), Check::Invalid);
    std::string flipped = signature;
    // One bit changes and the length stays 64, so this reaches the comparison with the key and is
    // Invalid, not BadSignature.
    flipped[10] ^= 1;
    EXPECT_EQ(VerifyBytes(data, flipped, trusted.PublicPem()), Check::Invalid);
    EXPECT_EQ(VerifyBytes(data, "", trusted.PublicPem()), Check::BadSignature);
    EXPECT_EQ(VerifyBytes(data, signature + "x", trusted.PublicPem()), Check::BadSignature);
    EXPECT_EQ(VerifyBytes(data, signature, ""), Check::BadKey);
    EXPECT_EQ(VerifyBytes(data, signature, "bm90IGEga2V5"), Check::BadKey);
    EXPECT_EQ(VerifyBytes("", trusted.Sign(""), trusted.PublicPem()), Check::Valid);
}

// A key of another kind is refused, even when the signature would be its own.
TEST(Signature, KeysOfOtherKindsAreRefused)
{
    // An RSA public key (2048 bits), from "openssl genpkey -algorithm RSA | openssl pkey -pubout".
    const std::string rsa =
        "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAu1SU1LfVLPHCozMxH2Mo4lgOEePzNm0tRgeLezV6ffAt"
        "0gunVTLw7onLRnrq0/IzW7yWR7QkrmBL7jTKEn5u+qKhbwKfBstIs+bMY2Zkp18gnTxKLxoS2tFczGkPLPgizskuemMghRni"
        "WaoLcyehkd3qqGElvW/VDL5AaWTg0nLVkjRo9z+40RQzuVaE8AkAFmxZzow3x+VJYKdjykkJ0iT9wCS0DRTXu269V264Vf/3"
        "jvredZiKRkgwlL9xNAwxXFg0x/XFw005UWVRIkdgcKWTjpBP2dPwVZ4WWC+9aGVd+Gyn1o0CLelf4rEjGoXbAAEgAqeGUxrc"
        "IlbjXfbcmwIDAQAB";
    // An Ed25519 key makes the signature, so its length is right and the kind of the public key is
    // left as the reason for refusal.
    TestSigningKey key;
    EXPECT_EQ(Korvel::Signature::VerifyBytes("x", key.Sign("x"), rsa), Check::BadKey);
}

TEST(Signature, AFileIsCheckedWhole)
{
    Korvel::Testing::TempDir dir;
    TestSigningKey key;
    const std::string data(3 << 20, 'q');
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before open reads it.
    std::ofstream(dir.File("f"), std::ios::binary) << data;
    const int fd = open(dir.File("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Korvel::Signature::VerifyFile(fd, key.Sign(data), key.PublicPem()), Check::Valid);
    // The bytes are all equal, so this signature covers the same content one byte shorter: 3145727
    // instead of 3145728.
    EXPECT_EQ(Korvel::Signature::VerifyFile(fd, key.Sign(data.substr(1)), key.PublicPem()), Check::Invalid);
    close(fd);
    // Key and signature are good here and -1 is no descriptor, so the result comes from reading
    // alone.
    EXPECT_EQ(Korvel::Signature::VerifyFile(-1, key.Sign(data), key.PublicPem()), Check::Unreadable);
}

} // namespace
