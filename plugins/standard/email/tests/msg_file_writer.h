// Outlook message files made by the tests: an OLE compound file with the message's properties as
// "__substg1.0_" streams (subject, plain body, sender name and address) and one "__attach_version1.0_#n"
// storage per attachment (file name, MIME type, data), written through the Perl module that the converter
// itself reads such files with. Every value reaches the script as hexadecimal, so any bytes can be given.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Korvel::Testing
{

struct MsgAttachment
{
    std::string mName;
    std::string mMimeType;
    std::string mBytes;
};

struct MsgFile
{
    std::string mSubject;
    std::string mBody;
    std::string mFromName;
    std::string mFromAddress; // empty: the sender is known by name alone
    std::vector<MsgAttachment> mAttachments;
};

inline std::string PerlBytes(const std::string& bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "pack('H*', '";
    for (const unsigned char c : bytes)
    {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + "')";
}

// Writes the file at path; false when the script failed.
inline bool WriteMsgFile(const std::string& path, const MsgFile& msg)
{
    const auto stream = [](const char* property, const std::string& value)
    {
        return std::string("OLE::Storage_Lite::PPS::File->new(OLE::Storage_Lite::Asc2Ucs('__substg1.0_") +
               property + "'), " + PerlBytes(value) + ")";
    };
    std::string children;
    const auto add = [&](const std::string& entry) { children += entry + ",\n"; };
    add(stream("0037001E", msg.mSubject));
    add(stream("1000001E", msg.mBody));
    if (!msg.mFromName.empty())
        add(stream("0C1A001E", msg.mFromName));
    if (!msg.mFromAddress.empty())
    {
        add(stream("0C1E001E", "SMTP"));
        add(stream("0C1F001E", msg.mFromAddress));
    }
    for (size_t i = 0; i < msg.mAttachments.size(); ++i)
    {
        const MsgAttachment& attachment = msg.mAttachments[i];
        char name[64];
        std::snprintf(name, sizeof name, "__attach_version1.0_#%08zX", i);
        add(std::string("OLE::Storage_Lite::PPS::Dir->new(OLE::Storage_Lite::Asc2Ucs('") + name +
            "'), undef, undef, [" + stream("3707001E", attachment.mName) + ", " +
            stream("370E001E", attachment.mMimeType) + ", " + stream("37010102", attachment.mBytes) + "])");
    }
    const std::string script = path + ".pl";
    std::ofstream(script)
        << "use strict; use OLE::Storage_Lite;\n"
           "my @s = (\n"
        << children << ");\nOLE::Storage_Lite::PPS::Root->new(undef, undef, \\@s)->save($ARGV[0]) or die;\n";
    const std::string command = "/usr/bin/perl '" + script + "' '" + path + "'";
    const bool written = std::system(command.c_str()) == 0;
    std::remove(script.c_str());
    return written;
}

} // namespace Korvel::Testing
